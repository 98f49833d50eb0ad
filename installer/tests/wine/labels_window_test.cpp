// The side windows of the real program under Wine, in the prefix's Tahoma: the About box and
// the feedback form show the whole text of every label that sizes itself (the wizard's pages
// are checked as the page walk shows them), and the progress window's status lines are
// measured against its line. The feedback twin sends its request to a port of this test that
// takes the connection and never answers, so the progress window stays up until the twin's
// 3-second limit.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "label_room.h"
#include "untAbout.form.h"
#include "untFeedback.form.h"
#include "wine_util.h"

namespace {
using wine_util::Captioned;
using wine_util::ClassOf;
using wine_util::Descendant;
using wine_util::SaveBitmap;
using wine_util::Text;
using wine_util::TopWhere;
using wine_util::WaitFor;
using wine_util::WinPath;

HWND WaitForForm(DWORD pid, const std::string& title, int ms = 15000) {
    HWND found = nullptr;
    WaitFor([&] {
        found = TopWhere(pid, [&](HWND h) { return ClassOf(h) == "VsForm" && Text(h) == title; });
        return found != nullptr;
    }, ms);
    return found;
}

class SideWindows : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        dir = WinPath(VS_ARTIFACTS_DIR);
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    void TearDown() override {
        program.End();
        if (listener != INVALID_SOCKET) closesocket(listener);
        WSACleanup();
    }
    void Picture(HWND h, const std::string& name) {
        Sleep(300);
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Sleep(200);
        EXPECT_TRUE(SaveBitmap(h, dir + "\\vs1setup-" + name + ".bmp"));
    }

    wine_util::Program program;
    SOCKET listener = INVALID_SOCKET;
    std::string dir;
};

}  // namespace

TEST_F(SideWindows, AboutBoxFeedbackFormAndProgressWindowShowTheirWholeTexts) {
    // Connections to the feedback port are taken by the system and never answered.
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(u_short(VS_FEEDBACK_TEST_PORT));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "port " << VS_FEEDBACK_TEST_PORT << " is taken";
    ASSERT_EQ(listen(listener, 4), 0);

    ASSERT_TRUE(program.Start(WinPath(VS1SETUP_FEEDBACK_TWIN)));
    HWND wizard = wine_util::WaitForTop(program.Id(), "", 30000);
    ASSERT_TRUE(wizard) << "no wizard window";

    PostMessageA(Captioned(wizard, "&Info"), BM_CLICK, 0, 0);
    HWND about = WaitForForm(program.Id(), "About");
    ASSERT_TRUE(about) << "no About box";
    EXPECT_TRUE(WaitFor([&] { return Descendant(about, [](HWND h) { return Text(h).rfind("version: ", 0) == 0; }); }, 5000));
    Picture(about, "about");
    label_room::CheckLabels(about, FrmAboutDescription(), "About box", dir);
    std::set<std::string> links;
    label_room::CheckLinks(about, FrmAboutDescription(), "About box", links);
    EXPECT_EQ(links, label_room::Links(FrmAboutDescription())) << "every link label was shown and checked";

    PostMessageA(Captioned(about, "&Feedback"), BM_CLICK, 0, 0);
    HWND feedback = WaitForForm(program.Id(), "Vault Seeker Deluxe Setup Feedback Module");
    ASSERT_TRUE(feedback) << "no feedback form";
    Picture(feedback, "feedback");
    label_room::CheckLabels(feedback, FrmFeedbackDescription(), "feedback form", dir);

    HWND memo = Descendant(feedback, [](HWND h) { return ClassOf(h) == "Edit" && (GetWindowLongPtrA(h, GWL_STYLE) & ES_MULTILINE); });
    ASSERT_TRUE(memo);
    SendMessageA(memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Hello"));
    SendMessageA(GetParent(memo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(memo), EN_CHANGE), reinterpret_cast<LPARAM>(memo));
    PostMessageA(Captioned(feedback, "&Send"), BM_CLICK, 0, 0);
    HWND progress = WaitForForm(program.Id(), "", 10000);
    ASSERT_TRUE(progress) << "no progress window";
    HWND line = Descendant(progress, [](HWND h) { return ClassOf(h) == "Static"; });
    ASSERT_TRUE(line);
    // The program waits for the server meanwhile and paints nothing: the status lines are
    // read as they come and measured here in the window's font.
    std::set<std::string> statuses;
    bool pictured = false;
    for (int t = 0; t < 400 && IsWindowVisible(progress); ++t) {
        if (!Text(line).empty()) statuses.insert(Text(line));
        if (!pictured && Text(line) == "Sending your comments to the author...") pictured = SaveBitmap(progress, dir + "\\vs1setup-progress.bmp");
        Sleep(25);
    }
    EXPECT_FALSE(IsWindowVisible(progress)) << "the progress window stays";
    std::string seen;
    for (const std::string& t : statuses) seen += " \"" + t + "\"";
    EXPECT_TRUE(pictured) << "the status while the server holds the request was not seen; seen:" << seen;
    RECT box;
    GetClientRect(line, &box);
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::string& s : statuses) {
        RECT r{0, 0, 0, 0};
        DrawTextA(dc, s.c_str(), int(s.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        if (r.right > box.right)
            label_room::Note(dir, "progress window: frmProgress.lblStatus \"" + s + "\" in its " +
                                      std::to_string(box.right) + " x " + std::to_string(box.bottom) + " box");
    }
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
}
