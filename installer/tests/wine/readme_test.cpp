// Read Me of the real VS1SETUP.EXE under Wine: with no readme.txt beside the program the
// warning names the file. The program runs as a copy in a folder of the test's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "wine_util.h"

namespace {
using wine_util::WinPath;

std::string TextOf(HWND h) {
    char buf[1024] = {};
    SendMessageA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return buf;
}

struct Find {
    DWORD pid = 0;      // 0: any process
    std::string text;   // empty: the wizard form
    bool contains = false;
    HWND found = nullptr;
};

bool Matches(const Find& f, HWND h) {
    const std::string t = TextOf(h);
    if (f.text.empty()) {
        char cls[64] = {};
        GetClassNameA(h, cls, sizeof cls);
        return std::string(cls) == "VsForm";
    }
    if (!f.contains) return t == f.text;
    std::string lower = t;
    CharLowerBuffA(lower.data(), DWORD(lower.size()));
    return lower.find(f.text) != std::string::npos;
}

BOOL CALLBACK FindTopProc(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<Find*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if ((f->pid == 0 || pid == f->pid) && IsWindowVisible(h) && Matches(*f, h)) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

HWND WaitTop(DWORD pid, const std::string& text, bool contains, int ms) {
    for (int t = 0; t <= ms; t += 100) {
        Find f{pid, text, contains};
        EnumWindows(FindTopProc, reinterpret_cast<LPARAM>(&f));
        if (f.found) return f.found;
        Sleep(100);
    }
    return nullptr;
}

BOOL CALLBACK FindChildProc(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<Find*>(lp);
    if (Matches(*f, h)) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

HWND Child(HWND parent, const std::string& text, bool contains = false) {
    Find f{0, text, contains};
    EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

class ReadMe : public ::testing::Test {
protected:
    void SetUp() override {
        char tmp[MAX_PATH] = {};
        GetTempPathA(sizeof tmp, tmp);
        dir = std::string(tmp) + "vs-readme-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir.c_str(), nullptr);
        DeleteFileA((dir + "\\readme.txt").c_str());
        // The read-me is looked for beside the program: run a copy of it from this folder.
        exe = dir + "\\VS1SETUP.EXE";
        ASSERT_TRUE(CopyFileA(WinPath(VS1SETUP_EXE).c_str(), exe.c_str(), FALSE));
    }
    void Start() {
        std::string cmd = "\"" + exe + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        ASSERT_TRUE(CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   dir.c_str(), &si, &pi));
        form = WaitTop(pi.dwProcessId, "", false, 30000);
        ASSERT_NE(form, nullptr) << "the wizard window did not come up";
    }
    void TearDown() override {
        if (pi.hProcess) {
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        DeleteFileA((dir + "\\readme.txt").c_str());
        DeleteFileA(exe.c_str());
        RemoveDirectoryA(dir.c_str());
    }
    void ClickReadMe() {
        HWND button = Child(form, "&Read Me");
        ASSERT_NE(button, nullptr);
        PostMessageA(button, BM_CLICK, 0, 0);
    }
    std::string dir, exe;
    PROCESS_INFORMATION pi{};
    HWND form = nullptr;
};

TEST_F(ReadMe, MissingFileGivesTheWarningWithItsPath) {
    Start();
    ClickReadMe();
    HWND box = WaitTop(pi.dwProcessId, "Warning", false, 15000);
    ASSERT_NE(box, nullptr) << "no warning box";
    const std::string lead = "could not display readme file because the following file could not be found:\r\n\r\n";
    HWND text = Child(box, lead, true);
    ASSERT_NE(text, nullptr) << "the box does not carry the warning";
    const std::string got = TextOf(text);
    EXPECT_EQ(got.substr(0, lead.size()),
              "Could not display ReadMe file because the following file could not be found:\r\n\r\n");
    std::string name = got.substr(lead.size());
    CharLowerBuffA(name.data(), DWORD(name.size()));
    std::string want = dir + "\\readme.txt";
    CharLowerBuffA(want.data(), DWORD(want.size()));
    EXPECT_EQ(name, want);
    HWND ok = Child(box, "OK");
    ASSERT_NE(ok, nullptr);
    PostMessageA(ok, BM_CLICK, 0, 0);
}

}  // namespace
