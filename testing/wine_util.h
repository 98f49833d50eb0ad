#pragma once
// Small helpers shared by the Wine tests: paths, texts, starting programs and checking how
// they end, and finding, waiting for and picturing a program's windows from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wine_util {

// A Linux path as the Windows programs under Wine see it (drive Z: is the root folder).
inline std::string WinPath(std::string p) {
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// A window's caption. It asks nothing of the window's thread, so it answers while the
// program is busy (in a blocking run, say).
inline std::string Text(HWND h) {
    char buf[1024] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

// The text a control keeps itself (an edit's or memo's), asked of the control: this waits
// for the window's thread.
inline std::string ControlText(HWND h) {
    char buf[1024] = {};
    SendMessageA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return buf;
}

inline std::string Lower(std::string s) {
    CharLowerBuffA(s.data(), DWORD(s.size()));
    return s;
}

inline std::string ClassOf(HWND h) {
    char buf[64] = {};
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

inline bool Checked(HWND h) { return SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Asks again every 50 ms until done answers true or ms have passed; the last answer.
inline bool WaitFor(const std::function<bool()>& done, int ms) {
    for (int t = 0; t < ms; t += 50) {
        if (done()) return true;
        Sleep(50);
    }
    return done();
}

using Match = std::function<bool(HWND)>;

namespace detail {
struct Search {
    DWORD pid;   // 0: any process
    const Match* match;
    HWND found = nullptr;
};

inline BOOL CALLBACK SearchProc(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if ((s->pid == 0 || pid == s->pid) && (*s->match)(h)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}
}  // namespace detail

// The first visible top-level window of process pid (0: any process) that matches.
inline HWND TopWhere(DWORD pid, const Match& match) {
    Match visible = [&](HWND h) { return IsWindowVisible(h) && match(h); };
    detail::Search s{pid, &visible};
    EnumWindows(detail::SearchProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The first window below parent, at any depth, that matches.
inline HWND Descendant(HWND parent, const Match& match) {
    detail::Search s{0, &match};
    EnumChildWindows(parent, detail::SearchProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

inline HWND Captioned(HWND parent, const std::string& text) {
    return Descendant(parent, [&](HWND h) { return Text(h) == text; });
}

// A visible top-level window of the process with this caption; an empty caption stands for
// the program's first form window (the wizard's). Null when none came within ms.
inline HWND WaitForTop(DWORD pid, const std::string& title, int ms = 15000) {
    HWND found = nullptr;
    WaitFor([&] {
        found = TopWhere(pid, [&](HWND h) { return title.empty() ? ClassOf(h) == "VsForm" : Text(h) == title; });
        return found != nullptr;
    }, ms);
    return found;
}

// The longest static text of a message box: its message.
inline std::string BoxText(HWND box) {
    std::string longest;
    Descendant(box, [&](HWND h) {
        if (lstrcmpiA(ClassOf(h).c_str(), "Static") == 0 && Text(h).size() > longest.size()) longest = Text(h);
        return false;
    });
    return longest;
}

// A program the test starts (or takes over), ended when the test lets go of it: a test that
// fails half-way leaves no process behind to disturb the next one.
class Program {
public:
    Program() = default;
    Program(Program&& other) noexcept : pi_(std::exchange(other.pi_, PROCESS_INFORMATION{})) {}
    Program& operator=(Program&& other) noexcept {
        if (this != &other) {
            End();
            pi_ = std::exchange(other.pi_, PROCESS_INFORMATION{});
        }
        return *this;
    }
    ~Program() { End(); }

    // Starts exe (a Windows path, or a name looked for as the system does) with the arguments,
    // in folder dir (null: this one's). With output, the program's standard output and error
    // go to that inheritable handle. False when it cannot start: GetLastError says why.
    bool Start(const std::string& exe, const std::string& args = "", const char* dir = nullptr,
               HANDLE output = nullptr) {
        End();
        std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (output) {
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            si.hStdOutput = output;
            si.hStdError = output;
        }
        return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, output != nullptr, 0, nullptr, dir, &si, &pi_) !=
               FALSE;
    }
    // Takes over a process that another program started (a viewer the wizard opened, say).
    bool Open(DWORD pid) {
        End();
        pi_.hProcess = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid);
        if (pi_.hProcess) pi_.dwProcessId = pid;
        return pi_.hProcess != nullptr;
    }

    bool Started() const { return pi_.hProcess != nullptr; }
    HANDLE Handle() const { return pi_.hProcess; }
    DWORD Id() const { return pi_.dwProcessId; }
    DWORD ThreadId() const { return pi_.dwThreadId; }

    // True when the program has ended, or ends within ms.
    bool Wait(DWORD ms) const { return Started() && WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0; }
    DWORD ExitCode() const {
        DWORD code = STILL_ACTIVE;
        if (Started()) GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }

    // Ends the program unless it has ended, and lets go of it.
    void End() {
        if (!Started()) return;
        if (!Wait(0)) TerminateProcess(pi_.hProcess, 1);
        WaitForSingleObject(pi_.hProcess, 5000);
        CloseHandle(pi_.hProcess);
        if (pi_.hThread) CloseHandle(pi_.hThread);
        pi_ = PROCESS_INFORMATION{};
    }

private:
    PROCESS_INFORMATION pi_{};
};

// Checks that the program ends within ms with exit code `code`; one that is still running
// then is ended. True when it did. Called through EXPECT_ENDS, its failures name the
// caller's line.
inline bool ExpectEnds(const char* file, int line, Program& program, DWORD code, DWORD ms) {
    if (!program.Started()) {
        ADD_FAILURE_AT(file, line) << "the program did not start";
        return false;
    }
    if (!program.Wait(ms)) {
        ADD_FAILURE_AT(file, line) << "process " << program.Id() << " did not end within " << ms << " ms";
        program.End();
        return false;
    }
    DWORD got = program.ExitCode();
    if (got != code) {
        ADD_FAILURE_AT(file, line) << "process " << program.Id() << " ended with exit code " << got << ", not " << code;
        return false;
    }
    return true;
}
#define EXPECT_ENDS(program, code, ms) ::wine_util::ExpectEnds(__FILE__, __LINE__, program, code, ms)

struct Output {
    DWORD exitCode;
    std::string text;   // standard output and error together
};

// Runs a program to its end and gives its exit code and its output. The limit counts from the
// start and holds: a program still running at ms is a failure, ended there; so is a program
// whose output is still open then (a program it started holds the pipe). What it wrote until
// then is returned either way.
inline Output Run(const std::string& exe, const std::string& args, DWORD ms = 60000) {
    Output out{STILL_ACTIVE, ""};
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) {
        ADD_FAILURE() << "no pipe for " << exe << ": error " << GetLastError();
        return out;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const DWORD start = GetTickCount();
    Program program;
    bool started = program.Start(exe, args, nullptr, writeEnd);
    DWORD startError = GetLastError();
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        ADD_FAILURE() << "cannot start " << exe << ": error " << startError;
        return out;
    }
    // An anonymous pipe reads only blocking: it is asked first how much waits in it, and only
    // that much is read, so no read outlasts the limit. A broken pipe has no writer left, and
    // what it still holds is read to its end.
    char buffer[4096];
    bool open = true;
    for (;;) {
        DWORD waiting = 0, n = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE)
                while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n) out.text.append(buffer, n);
            open = false;
        } else if (waiting) {
            if (ReadFile(readEnd, buffer, waiting < sizeof buffer ? waiting : sizeof buffer, &n, nullptr))
                out.text.append(buffer, n);
            continue;
        }
        DWORD spent = GetTickCount() - start, left = spent < ms ? ms - spent : 0;
        if (!open) {
            program.Wait(left);
            break;
        }
        if (left == 0) break;
        Sleep(left < 10 ? left : 10);
    }
    CloseHandle(readEnd);
    if (!program.Wait(0)) {
        ADD_FAILURE() << exe << " " << args << " did not end within " << ms << " ms";
        program.End();
        return out;
    }
    out.exitCode = program.ExitCode();
    if (open) ADD_FAILURE() << exe << " " << args << " ended, but its output stayed open past " << ms << " ms";
    return out;
}

// Saves the window's picture, as the screen shows it, as a 24-bit BMP file.
inline bool SaveBitmap(HWND h, const std::string& file) {
    RECT r;
    GetWindowRect(h, &r);
    int w = r.right - r.left, hgt = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, hgt);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, hgt, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = hgt;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
    int stride = (w * 3 + 3) & ~3;
    std::vector<char> pixels(size_t(stride) * hgt);
    GetDIBits(mem, bmp, 0, hgt, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi;
    fh.bfSize = DWORD(fh.bfOffBits + pixels.size());
    HANDLE f = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n;
    WriteFile(f, &fh, sizeof fh, &n, nullptr);
    WriteFile(f, &bi, sizeof bi, &n, nullptr);
    WriteFile(f, pixels.data(), DWORD(pixels.size()), &n, nullptr);
    CloseHandle(f);
    return true;
}

}  // namespace wine_util
