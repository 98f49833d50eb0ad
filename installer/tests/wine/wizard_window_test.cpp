// The real VS1SETUP.EXE under Wine: its window, caption and buttons, driven from outside
// through the Win32 API as a user's clicks and keys arrive.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "wine_util.h"

namespace {
using wine_util::Captioned;
using wine_util::Checked;
using wine_util::ClassOf;
using wine_util::ControlText;
using wine_util::Descendant;
using wine_util::SaveBitmap;
using wine_util::Text;
using wine_util::WaitForTop;
using wine_util::WinPath;

class WizardWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Launches the wizard program from its Linux path translated to a Windows path. On
        // failure, the Win32 error code goes into the message.
        ASSERT_TRUE(program.Start(WinPath(VS1SETUP_EXE))) << "error " << GetLastError();
        // The first top-level window of the wizard's process is awaited for up to 30 s, and every
        // test then drives that window.
        wnd = WaitForTop(program.Id(), "", 30000);
        ASSERT_TRUE(wnd) << "no wizard window";
    }
    // Waits until the wizard shows the close question and answers it with the given button
    // (or with Esc when button is empty).
    void AnswerCloseQuestion(const std::string& button) {
        HWND box = WaitForTop(program.Id(), "Confirm", 10000);
        ASSERT_TRUE(box) << "no close question";
        EXPECT_TRUE(Captioned(box, "Do you really want to quit installer?"));
        HWND yes = Captioned(box, "&Yes"), no = Captioned(box, "&No");
        ASSERT_TRUE(yes && no);
        EXPECT_FALSE(Captioned(box, "OK"));
        // The low four bits of a button's style hold its type, so they equal BS_DEFPUSHBUTTON only
        // for the default button.
        EXPECT_EQ(GetWindowLongPtrA(yes, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON) << "Yes is the default button";
        // While the question is open, the wizard window itself is disabled, so clicks on it are
        // not taken.
        EXPECT_FALSE(IsWindowEnabled(wnd)) << "the wizard takes input while the box is open";
        if (button.empty()) {
            // Esc is sent to whichever of the two buttons holds the focus, found from its
            // BST_FOCUS state bit.
            HWND focus = (SendMessageA(yes, BM_GETSTATE, 0, 0) & BST_FOCUS) ? yes : no;
            PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0);
        } else {
            PostMessageA(button == "&Yes" ? yes : no, BM_CLICK, 0, 0);
        }
        // The box is polled every 100 ms, up to 100 times, so it has about 10 s to close after the
        // answer.
        for (int t = 0; t < 100 && IsWindow(box); ++t) Sleep(100);
        EXPECT_FALSE(IsWindow(box));
    }

    wine_util::Program program;
    HWND wnd = nullptr;
};

}  // namespace

TEST_F(WizardWindow, StartsOnTheWelcomePageWithTheVersionInItsCaption) {
    EXPECT_EQ(Text(wnd), "Vault Seeker Deluxe Setup v1.06 (build 1.0.6.92)");
    LONG style = LONG(GetWindowLongPtrA(wnd, GWL_STYLE));
    // The window has no system menu, so a user can close it only with Cancel, Esc or a WM_CLOSE.
    EXPECT_FALSE(style & WS_SYSMENU) << "no system menu, no close box";
    Sleep(500);
    std::string dir = WinPath(VS_ARTIFACTS_DIR);
    CreateDirectoryA(dir.c_str(), nullptr);
    // The screenshot goes into the artifacts folder; the folder is created first if it does not
    // yet exist.
    EXPECT_TRUE(SaveBitmap(wnd, dir + "\\vs1setup-welcome.bmp"));
    HWND next = Captioned(wnd, "&Next"), back = Captioned(wnd, "&Back");
    ASSERT_TRUE(next && back);
    EXPECT_TRUE(IsWindowEnabled(next));
    EXPECT_FALSE(IsWindowEnabled(back));
    EXPECT_TRUE(IsWindowVisible(Captioned(wnd, "Welcome")));
}

TEST_F(WizardWindow, NextBackAndRadioButtonsOfTheEditionPage) {
    HWND next = Captioned(wnd, "&Next"), back = Captioned(wnd, "&Back");
    HWND original = Captioned(wnd, "Vault Seeker Original"), gold = Captioned(wnd, "Vault Seeker Gold (Lost Depths)");
    ASSERT_TRUE(next && back && original && gold);
    // The edition page's radio buttons exist from the start but stay hidden until Next is clicked
    // on the welcome page.
    EXPECT_FALSE(IsWindowVisible(original));
    SendMessageA(next, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowVisible(original));
    EXPECT_FALSE(IsWindowVisible(Captioned(wnd, "Welcome")));
    // Next stays disabled until one edition radio button is checked.
    EXPECT_FALSE(IsWindowEnabled(next)) << "no edition chosen yet";
    EXPECT_TRUE(IsWindowEnabled(back));
    SendMessageA(gold, BM_CLICK, 0, 0);
    EXPECT_TRUE(Checked(gold));
    EXPECT_TRUE(IsWindowEnabled(next));
    SendMessageA(original, BM_CLICK, 0, 0);
    EXPECT_TRUE(Checked(original));
    EXPECT_FALSE(Checked(gold)) << "one group per parent";
    SendMessageA(next, BM_CLICK, 0, 0);
    HWND glidos = Captioned(wnd, "I am using Glidos");
    ASSERT_TRUE(glidos);
    EXPECT_TRUE(IsWindowVisible(glidos));
    EXPECT_TRUE(Checked(original)) << "the choice stays on a hidden page";
    SendMessageA(back, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowVisible(original));
    EXPECT_TRUE(IsWindowEnabled(next));
}

// The edit that shows.
HWND EditChild(HWND parent) {
    // Class names are compared case-insensitively. Visible edits are the only ones accepted, so
    // edits on hidden pages are passed over.
    return Descendant(parent, [](HWND h) { return lstrcmpiA(ClassOf(h).c_str(), "Edit") == 0 && IsWindowVisible(h); });
}

// GetGUIThreadInfo reads the focus of another process's thread, which GetFocus cannot do. It fails
// unless cbSize is set, and then nullptr is returned.
HWND FocusOf(DWORD thread) {
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    return GetGUIThreadInfo(thread, &gi) ? gi.hwndFocus : nullptr;
}

void Key(HWND h, WPARAM vk) {
    PostMessageA(h, WM_KEYDOWN, vk, 1);
    // The key-up's lParam carries a repeat count of 1 with the previous-state and transition bits
    // set, as a real key release has. The 300 ms pause lets the wizard's thread handle both
    // messages before the next check.
    PostMessageA(h, WM_KEYUP, vk, 0xC0000001);
    Sleep(300);
}

TEST_F(WizardWindow, ARadioButtonReachedWithTabStaysUnchecked) {
    SendMessageA(Captioned(wnd, "&Next"), BM_CLICK, 0, 0);
    HWND original = Captioned(wnd, "Vault Seeker Original");
    ASSERT_TRUE(original);
    SetForegroundWindow(wnd);
    Sleep(300);
    // Tab is pressed at most 12 times, each time at the control that has the focus, or at the form
    // when nothing has it.
    for (int i = 0; i < 12 && FocusOf(program.ThreadId()) != original; ++i) {
        HWND focus = FocusOf(program.ThreadId());
        Key(focus ? focus : wnd, VK_TAB);
    }
    ASSERT_EQ(FocusOf(program.ThreadId()), original) << "Tab never reached the radio button";
    // Reaching a radio button with Tab must not check it, and Next stays disabled until something
    // is checked.
    EXPECT_FALSE(Checked(original));
    EXPECT_FALSE(IsWindowEnabled(Captioned(wnd, "&Next")));
    Key(original, VK_SPACE);   // the keyboard's way to check it
    EXPECT_TRUE(Checked(original));
    EXPECT_TRUE(IsWindowEnabled(Captioned(wnd, "&Next")));
}

TEST_F(WizardWindow, IdlePriorityIsBroughtIntoRangeWhenTheFocusLeaves) {
    SendMessageA(Captioned(wnd, "&Next"), BM_CLICK, 0, 0);
    SendMessageA(Captioned(wnd, "Vault Seeker Original"), BM_CLICK, 0, 0);
    SendMessageA(Captioned(wnd, "&Next"), BM_CLICK, 0, 0);
    // The path to the version page is Next, then an edition, then Next, then this option, then
    // Next.
    SendMessageA(Captioned(wnd, "I would like to use dgVoodoo (included in setup)"), BM_CLICK, 0, 0);
    SendMessageA(Captioned(wnd, "&Next"), BM_CLICK, 0, 0);
    HWND v131 = Captioned(wnd, "dgVoodoo version 1.31");
    ASSERT_TRUE(v131 && IsWindowVisible(v131));
    EXPECT_FALSE(IsWindowEnabled(Captioned(wnd, "&Next")));
    HWND edit = EditChild(wnd);
    ASSERT_TRUE(edit);
    EXPECT_EQ(ControlText(edit), "50");
    SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));   // the user clicks into it
    SendMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // WM_SETTEXT changes the text without any keystrokes. The value is corrected only when the
    // focus leaves the edit, which the next click causes.
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("250"));
    EXPECT_EQ(ControlText(edit), "250");
    SendMessageA(v131, BM_CLICK, 0, 0);   // the focus moves to the radio button
    EXPECT_EQ(ControlText(edit), "100");
    EXPECT_TRUE(Checked(v131));
    EXPECT_TRUE(IsWindowEnabled(Captioned(wnd, "&Next")));
}

TEST_F(WizardWindow, TheCloseQuestionFromEscAndCancel) {
    // Esc on the wizard asks; Esc in the box answers No.
    PostMessageA(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(wnd, WM_KEYUP, VK_ESCAPE, 0);
    AnswerCloseQuestion("");
    // After Esc in the box, the program must still be running 500 ms later, and the wizard must
    // take input again.
    EXPECT_FALSE(program.Wait(500));
    EXPECT_TRUE(IsWindowEnabled(wnd));
    // Cancel asks again; No keeps the wizard, Yes ends it.
    HWND cancel = Captioned(wnd, "&Cancel");
    ASSERT_TRUE(cancel);
    PostMessageA(cancel, BM_CLICK, 0, 0);
    AnswerCloseQuestion("&No");
    EXPECT_FALSE(program.Wait(500));
    PostMessageA(cancel, BM_CLICK, 0, 0);
    AnswerCloseQuestion("&Yes");
    EXPECT_ENDS(program, 0, 10000);
}

TEST_F(WizardWindow, AWindowCloseAsksToo) {
    // Even without a close box, a posted WM_CLOSE raises the same question, and Yes ends the
    // program.
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    AnswerCloseQuestion("&Yes");
    EXPECT_ENDS(program, 0, 10000);
}
