// The real VS1SETUP.EXE under Wine: its window, caption and buttons, driven from outside
// through the Win32 API as a user's clicks and keys arrive.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wine_util.h"

namespace {
using wine_util::WinPath;
using wine_util::Text;


// A Windows path for a path of the build (a Unix path is reached through drive Z:).
// An edit's text lives in the control, not in the window's caption: ask the control.
std::string EditText(HWND h) {
    char buf[256] = {};
    SendMessageA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return buf;
}

struct Find {
    DWORD pid;
    std::string title;   // empty: the wizard's own class
    HWND found = nullptr;
};

BOOL CALLBACK FindTop(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<Find*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    bool match = f->title.empty() ? std::string(cls) == "VsForm" : Text(h) == f->title;
    if (pid == f->pid && IsWindowVisible(h) && match) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForTop(DWORD pid, const std::string& title, int ms = 30000) {
    for (int t = 0; t < ms; t += 100) {
        Find f{pid, title};
        EnumWindows(FindTop, reinterpret_cast<LPARAM>(&f));
        if (f.found) return f.found;
        Sleep(100);
    }
    return nullptr;
}

struct FindChild {
    std::string text;
    HWND found = nullptr;
};

BOOL CALLBACK FindChildProc(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<FindChild*>(lp);
    if (Text(h) == f->text) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

HWND Child(HWND parent, const std::string& text) {
    FindChild f{text};
    EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

// Saves the window's picture as a 24-bit BMP.
bool SaveWindowBitmap(HWND h, const std::string& file) {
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

bool Checked(HWND h) { return SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }

class WizardWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string exe = WinPath(VS1SETUP_EXE);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        std::string cmd = "\"" + exe + "\"";
        ASSERT_TRUE(CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            << exe << " error " << GetLastError();
        wnd = WaitForTop(pi.dwProcessId, "");
        ASSERT_TRUE(wnd) << "no wizard window";
    }
    void TearDown() override {
        if (pi.hProcess) {
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    // Waits until the wizard shows the close question and answers it with the given button
    // (or with Esc when button is empty).
    void AnswerCloseQuestion(const std::string& button) {
        HWND box = WaitForTop(pi.dwProcessId, "Confirm", 10000);
        ASSERT_TRUE(box) << "no close question";
        EXPECT_TRUE(Child(box, "Do you really want to quit installer?"));
        HWND yes = Child(box, "&Yes"), no = Child(box, "&No");
        ASSERT_TRUE(yes && no);
        EXPECT_FALSE(Child(box, "OK"));
        EXPECT_EQ(GetWindowLongPtrA(yes, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON) << "Yes is the default button";
        EXPECT_FALSE(IsWindowEnabled(wnd)) << "the wizard takes input while the box is open";
        if (button.empty()) {
            HWND focus = (SendMessageA(yes, BM_GETSTATE, 0, 0) & BST_FOCUS) ? yes : no;
            PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0);
        } else {
            PostMessageA(button == "&Yes" ? yes : no, BM_CLICK, 0, 0);
        }
        for (int t = 0; t < 100 && IsWindow(box); ++t) Sleep(100);
        EXPECT_FALSE(IsWindow(box));
    }
    bool Exited(int ms) { return WaitForSingleObject(pi.hProcess, DWORD(ms)) == WAIT_OBJECT_0; }

    PROCESS_INFORMATION pi{};
    HWND wnd = nullptr;
};

}  // namespace

TEST_F(WizardWindow, StartsOnTheWelcomePageWithTheVersionInItsCaption) {
    EXPECT_EQ(Text(wnd), "Vault Seeker Deluxe Setup v1.06 (build 1.0.6.92)");
    LONG style = LONG(GetWindowLongPtrA(wnd, GWL_STYLE));
    EXPECT_FALSE(style & WS_SYSMENU) << "no system menu, no close box";
    Sleep(500);
    std::string dir = WinPath(VS_ARTIFACTS_DIR);
    CreateDirectoryA(dir.c_str(), nullptr);
    EXPECT_TRUE(SaveWindowBitmap(wnd, dir + "\\vs1setup-welcome.bmp"));
    HWND next = Child(wnd, "&Next"), back = Child(wnd, "&Back");
    ASSERT_TRUE(next && back);
    EXPECT_TRUE(IsWindowEnabled(next));
    EXPECT_FALSE(IsWindowEnabled(back));
    EXPECT_TRUE(IsWindowVisible(Child(wnd, "Welcome")));
}

TEST_F(WizardWindow, NextBackAndRadioButtonsOfTheEditionPage) {
    HWND next = Child(wnd, "&Next"), back = Child(wnd, "&Back");
    HWND original = Child(wnd, "Vault Seeker Original"), gold = Child(wnd, "Vault Seeker Gold (Lost Depths)");
    ASSERT_TRUE(next && back && original && gold);
    EXPECT_FALSE(IsWindowVisible(original));
    SendMessageA(next, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowVisible(original));
    EXPECT_FALSE(IsWindowVisible(Child(wnd, "Welcome")));
    EXPECT_FALSE(IsWindowEnabled(next)) << "no edition chosen yet";
    EXPECT_TRUE(IsWindowEnabled(back));
    SendMessageA(gold, BM_CLICK, 0, 0);
    EXPECT_TRUE(Checked(gold));
    EXPECT_TRUE(IsWindowEnabled(next));
    SendMessageA(original, BM_CLICK, 0, 0);
    EXPECT_TRUE(Checked(original));
    EXPECT_FALSE(Checked(gold)) << "one group per parent";
    SendMessageA(next, BM_CLICK, 0, 0);
    HWND glidos = Child(wnd, "I am using Glidos");
    ASSERT_TRUE(glidos);
    EXPECT_TRUE(IsWindowVisible(glidos));
    EXPECT_TRUE(Checked(original)) << "the choice stays on a hidden page";
    SendMessageA(back, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowVisible(original));
    EXPECT_TRUE(IsWindowEnabled(next));
}

BOOL CALLBACK FindVisibleEdit(HWND h, LPARAM lp) {
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (lstrcmpiA(cls, "Edit") == 0 && IsWindowVisible(h)) {
        *reinterpret_cast<HWND*>(lp) = h;
        return FALSE;
    }
    return TRUE;
}

HWND EditChild(HWND parent) {
    HWND found = nullptr;
    EnumChildWindows(parent, FindVisibleEdit, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND FocusOf(DWORD thread) {
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    return GetGUIThreadInfo(thread, &gi) ? gi.hwndFocus : nullptr;
}

void Key(HWND h, WPARAM vk) {
    PostMessageA(h, WM_KEYDOWN, vk, 1);
    PostMessageA(h, WM_KEYUP, vk, 0xC0000001);
    Sleep(300);
}

TEST_F(WizardWindow, ARadioButtonReachedWithTabStaysUnchecked) {
    SendMessageA(Child(wnd, "&Next"), BM_CLICK, 0, 0);
    HWND original = Child(wnd, "Vault Seeker Original");
    ASSERT_TRUE(original);
    SetForegroundWindow(wnd);
    Sleep(300);
    for (int i = 0; i < 12 && FocusOf(pi.dwThreadId) != original; ++i) {
        HWND focus = FocusOf(pi.dwThreadId);
        Key(focus ? focus : wnd, VK_TAB);
    }
    ASSERT_EQ(FocusOf(pi.dwThreadId), original) << "Tab never reached the radio button";
    EXPECT_FALSE(Checked(original));
    EXPECT_FALSE(IsWindowEnabled(Child(wnd, "&Next")));
    Key(original, VK_SPACE);   // the keyboard's way to check it
    EXPECT_TRUE(Checked(original));
    EXPECT_TRUE(IsWindowEnabled(Child(wnd, "&Next")));
}

TEST_F(WizardWindow, IdlePriorityIsBroughtIntoRangeWhenTheFocusLeaves) {
    SendMessageA(Child(wnd, "&Next"), BM_CLICK, 0, 0);
    SendMessageA(Child(wnd, "Vault Seeker Original"), BM_CLICK, 0, 0);
    SendMessageA(Child(wnd, "&Next"), BM_CLICK, 0, 0);
    SendMessageA(Child(wnd, "I would like to use dgVoodoo (included in setup)"), BM_CLICK, 0, 0);
    SendMessageA(Child(wnd, "&Next"), BM_CLICK, 0, 0);
    HWND v131 = Child(wnd, "dgVoodoo version 1.31");
    ASSERT_TRUE(v131 && IsWindowVisible(v131));
    EXPECT_FALSE(IsWindowEnabled(Child(wnd, "&Next")));
    HWND edit = EditChild(wnd);
    ASSERT_TRUE(edit);
    EXPECT_EQ(EditText(edit), "50");
    SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));   // the user clicks into it
    SendMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("250"));
    EXPECT_EQ(EditText(edit), "250");
    SendMessageA(v131, BM_CLICK, 0, 0);   // the focus moves to the radio button
    EXPECT_EQ(EditText(edit), "100");
    EXPECT_TRUE(Checked(v131));
    EXPECT_TRUE(IsWindowEnabled(Child(wnd, "&Next")));
}

TEST_F(WizardWindow, TheCloseQuestionFromEscAndCancel) {
    // Esc on the wizard asks; Esc in the box answers No.
    PostMessageA(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(wnd, WM_KEYUP, VK_ESCAPE, 0);
    AnswerCloseQuestion("");
    EXPECT_FALSE(Exited(500));
    EXPECT_TRUE(IsWindowEnabled(wnd));
    // Cancel asks again; No keeps the wizard, Yes ends it.
    HWND cancel = Child(wnd, "&Cancel");
    ASSERT_TRUE(cancel);
    PostMessageA(cancel, BM_CLICK, 0, 0);
    AnswerCloseQuestion("&No");
    EXPECT_FALSE(Exited(500));
    PostMessageA(cancel, BM_CLICK, 0, 0);
    AnswerCloseQuestion("&Yes");
    ASSERT_TRUE(Exited(10000));
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

TEST_F(WizardWindow, AWindowCloseAsksToo) {
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    AnswerCloseQuestion("&Yes");
    EXPECT_TRUE(Exited(10000));
}
