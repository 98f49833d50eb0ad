// The real VS1SETUP.EXE under Wine walked page by page through its buttons: every page's
// controls as the window reports them (text, place, state), the whole text of every label
// that sizes itself (label_room.h), and a picture of every page, kept under build/artifacts/.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "label_room.h"
#include "untMain.form.h"
#include "wine_util.h"

namespace {
using wine_util::ControlText;
using wine_util::Descendant;
using wine_util::SaveBitmap;
using wine_util::WaitForTop;
using wine_util::WinPath;

// Registry key that SetUp creates, with a DisplayVersion value, before the program starts; the
// VDMSound page is expected to show "VDMSound 2.1.0". TearDown deletes it again, and the test
// without VDMSound deletes it early.
const char* const kVdmKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VDMSound";

// The child with this text, asked of the control itself (the memo's text lives there); with
// visibleOnly, the one that shows (page texts repeat).
HWND ChildWith(HWND parent, const std::string& text, bool visibleOnly = true) {
    // The first match that Descendant returns. With visibleOnly false, a hidden child with the
    // same text can also be returned.
    return Descendant(parent, [&](HWND h) { return ControlText(h) == text && (!visibleOnly || IsWindowVisible(h)); });
}

// Client rectangle of a child in the coordinates of the wizard's client area.
RECT PlaceOf(HWND form, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    // The two corners of the screen rectangle are mapped as two POINTs into the form's client
    // coordinates. For example, a child at screen 110, 60 in a form whose client origin is at
    // screen 100, 40 gives 10, 20.
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// One control as a page shows it. Places are in the wizard's client area: a page's origin
// lies at 2, 2 (the page control at -2, -22, its sheets at 4, 24 inside it). A width or
// height of 0 is not checked (labels that size themselves to their text).
struct Expect {
    std::string text;
    // Values are compared exactly. A four-number brace list keeps enabled at true, and a fifth
    // value (false) expects the control to be greyed.
    int left, top, width, height;
    bool enabled = true;
};

class PagesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        HKEY k;
        // Creates the key, or opens it if it exists, with write access. Failing here stops the
        // test before any program is started.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kVdmKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
        // The length of 6 covers the five characters of "2.1.0" plus the terminating null that
        // REG_SZ data carries.
        RegSetValueExA(k, "DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>("2.1.0"), 6);
        RegCloseKey(k);
        // The key is written first, so it is already present when the program starts.
        ASSERT_TRUE(program.Start(WinPath(VS1SETUP_EXE)));
        wnd = WaitForTop(program.Id(), "", 30000);
        ASSERT_TRUE(wnd) << "no wizard window";
        dir = WinPath(VS_ARTIFACTS_DIR);
        // Artifact folder for pictures and notes. If the folder already exists, the failure is
        // ignored.
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    void TearDown() override {
        // Ends the program before removing the key. In the test that has already deleted the key,
        // this delete simply finds nothing.
        program.End();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVdmKey);
    }
    HWND Button(const char* text) {
        HWND b = ChildWith(wnd, text);
        // Uses EXPECT rather than ASSERT, so a missing button is reported and the test goes on
        // with a null handle, which Press skips.
        EXPECT_TRUE(b) << "no button " << text;
        return b;
    }
    void Press(const char* text) {
        // SendMessage returns only once the program has handled the click. The next lookup
        // therefore sees the page the click leads to.
        if (HWND b = Button(text)) SendMessageA(b, BM_CLICK, 0, 0);
    }
    // Checks each control of the shown page and keeps the page's picture.
    void CheckPage(const char* picture, const std::vector<Expect>& controls) {
        // Every failure below is tagged with the page's picture name.
        SCOPED_TRACE(picture);
        Sleep(400);
        // The wait and a forced repaint of every child let the page finish painting, so the
        // picture, the label spill check and the link colours all read the finished page.
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(SaveBitmap(wnd, dir + "\\vs1setup-page-" + picture + ".bmp"));
        label_room::CheckLabels(wnd, FrmMainDescription(), std::string("page ") + picture, dir);
        // Links found on this page are added to the links member. The first test compares the
        // whole set once every page has been walked.
        label_room::CheckLinks(wnd, FrmMainDescription(), std::string("page ") + picture, links);
        for (const Expect& e : controls) {
            HWND c = ChildWith(wnd, e.text);
            if (!c) {
                ADD_FAILURE() << "no visible control \"" << e.text << "\"";
                continue;
            }
            RECT r = PlaceOf(wnd, c);
            EXPECT_EQ(r.left, e.left) << e.text;
            EXPECT_EQ(r.top, e.top) << e.text;
            // A width or height of 0 means "not checked" (labels that size themselves). Left and
            // top are always checked.
            if (e.width) {
                EXPECT_EQ(r.right - r.left, e.width) << e.text;
            }
            if (e.height) {
                EXPECT_EQ(r.bottom - r.top, e.height) << e.text;
            }
            EXPECT_EQ(bool(IsWindowEnabled(c)), e.enabled) << e.text;
        }
    }
    // When no child has this text, ChildWith gives null, and SendMessage to a null window returns
    // 0, so a missing control counts as unchecked.
    bool Checked(const char* text) { return SendMessageA(ChildWith(wnd, text), BM_GETCHECK, 0, 0) == BST_CHECKED; }

    wine_util::Program program;
    HWND wnd = nullptr;
    std::string dir;
    std::set<std::string> links;   // the link labels checked on the pages shown
};

const int X = 2, Y = 2;   // a page's origin in the client area

}  // namespace

TEST_F(PagesWindow, EveryPageWalkedThroughItsButtons) {
    const std::vector<Expect> buttons = {
        {"&Info", 8, 241, 75, 25}, {"&Read Me", 98, 241, 75, 25}, {"&Cancel", 208, 241, 75, 25}};
    // Appends the bottom button row shared by every page, so each page list names only its own
    // controls.
    auto with = [&](std::vector<Expect> page) {
        page.insert(page.end(), buttons.begin(), buttons.end());
        return page;
    };
    RECT client;
    GetClientRect(wnd, &client);
    // The client area is expected to be 485 x 276; all the places below are measured inside it.
    EXPECT_EQ(client.right, 485);
    EXPECT_EQ(client.bottom, 276);

    // Page coordinates are shifted by the origin: "Welcome" at X + 8, Y + 8 is expected at 10, 10
    // in the client area.
    CheckPage("0-welcome", with({
        {"Welcome", X + 8, Y + 8, 0, 0},
        {"Hi and welcome to Vault Seeker Deluxe Setup. This program will help you to install Vault Seeker 1 and "
         "Vault Seeker Gold on your computer. Installer may also configure the game to work with Glidos, dgVoodoo "
         "and VDMSound.", X + 160, Y + 38, 313, 53},
        {" You may contact the author by sending the text message using the feedback module. Just click"
         "           .", X + 160, Y + 150, 313, 41},
        {"HERE", X + 410, Y + 176, 0, 0},
        {"Please click on Next button when you are ready", X + 176, Y + 204, 271, 17},
        {"&Next", 400, 241, 75, 25},
        {"&Back", 304, 241, 75, 25, false},
    }));

    Press("&Next");
    // On the edition page, Next stays disabled until an edition is picked. The radio press that
    // follows enables it.
    EXPECT_FALSE(IsWindowEnabled(Button("&Next")));
    Press("Vault Seeker Gold (Lost Depths)");
    CheckPage("1-edition", with({
        {"Step 1: Select Vault Seeker Version", X + 8, Y + 8, 0, 0},
        {"Vault Seeker Original", X + 160, Y + 86, 313, 17},
        {"Vault Seeker Gold (Lost Depths)", X + 160, Y + 138, 313, 17},
        {"click here", X + 321, Y + 114, 0, 0},
        {"&Next", 400, 241, 75, 25},
        {"&Back", 304, 241, 75, 25},
    }));
    // Beyond its place, the radio pressed before the check must also hold its checked state.
    EXPECT_TRUE(Checked("Vault Seeker Gold (Lost Depths)"));

    Press("&Next");
    // Choosing dgVoodoo here leads to the extra "Step 2a" page. The test without VDMSound picks
    // "No" and goes straight on to the VDMSound page.
    Press("I would like to use dgVoodoo (included in setup)");
    CheckPage("2-glide", with({
        {"Step 2: Setting up Glidos or dgVoodoo", X + 8, Y + 8, 0, 0},
        {"I am using Glidos", X + 160, Y + 100, 313, 17},
        {"I would like to use dgVoodoo (included in setup)", X + 160, Y + 133, 313, 17},
        {"No, I'm not using Glidos or dgVoodoo", X + 160, Y + 166, 313, 17},
        {"Installer will copy Glide version of VALT.EXE that works with Glidos.", X + 179, Y + 117, 0, 0},
        {"Recommended option. A Glide VALT.EXE version will be copied.", X + 178, Y + 149, 0, 0},
        {"Installer will copy the original version of VALT.EXE file from the CD.", X + 177, Y + 183, 0, 0},
        {"&Next", 400, 241, 75, 25},
    }));

    Press("&Next");
    // As on the edition page, Next waits for a dgVoodoo version to be chosen.
    EXPECT_FALSE(IsWindowEnabled(Button("&Next")));
    Press("dgVoodoo version 1.40+");
    CheckPage("3-dgvoodoo", with({
        {"Step 2a: Choose dgVoodoo version", X + 8, Y + 8, 0, 0},
        {"dgVoodoo version 1.31", X + 160, Y + 86, 313, 17},
        {"dgVoodoo version 1.40+", X + 160, Y + 122, 313, 17},
        {"Idle Priority:", X + 178, Y + 171, 0, 0},
        {"Sound:", X + 338, Y + 171, 0, 0},
        {"Timer boosting, may force W-buffering, auto colorkeying method.", X + 176, Y + 139, 295, 22},
        {"&Next", 400, 241, 75, 25},
    }));

    Press("&Next");
    const char* yes = "Yes, I want the installer to configure my sound card";
    const char* irq7 = "Use IRQ 7 (recommended, working on most computers)";
    // The IRQ choice is greyed until "Yes" is picked. "Yes" alone still leaves Next disabled, so
    // both presses are needed to go on.
    EXPECT_FALSE(IsWindowEnabled(ChildWith(wnd, irq7)));
    Press(yes);
    EXPECT_FALSE(IsWindowEnabled(Button("&Next"))) << "Yes alone";
    Press(irq7);
    CheckPage("4-vdmsound", with({
        {"Step 3: Setting up VDM Sound", X + 8, Y + 8, 0, 0},
        {"VDMSound 2.1.0", X + 365, Y + 64, 0, 0},
        {"Do you want that installer configure VDMSound now?", X + 160, Y + 90, 0, 0},
        {yes, X + 160, Y + 112, 313, 17},
        {irq7, X + 175, Y + 130, 289, 17},
        {"Use IRQ 5 (only if there is no sound with IRQ7)", X + 175, Y + 148, 289, 17},
        {"No, thanks. I will configure my sound card manually", X + 160, Y + 175, 313, 17},
        {"&Next", 400, 241, 75, 25},
    }));
    EXPECT_TRUE(Checked(yes) && Checked(irq7));

    Press("&Next");
    CheckPage("5-install", with({
        {"Step 4: Installing Vault Seeker CD files", X + 8, Y + 8, 0, 0},
        {"File Progress:", X + 160, Y + 116, 0, 0},
        {"Total Progress:", X + 160, Y + 155, 0, 0},
        {"&Next", 400, 241, 75, 25},
        {"&Back", 304, 241, 75, 25},
    }));
    // The memo's text is matched in full, line breaks included, because ControlText asks the
    // control itself.
    HWND memo = ChildWith(wnd, "In this step, installer will copy needed files from the CD to \r\n"
                               "C:\\VALTSEEK directory. It will also configure it for Glidos and \r\n"
                               "VDMSound if needed. Please insert Vault Seeker 1 CD in the \r\n"
                               "CD-ROM drive and quit AUTORUN. Then click Next. If you have \r\n"
                               "more than one CD-ROM drives, use the one with lower letter.");
    ASSERT_TRUE(memo) << "the install page's memo";
    RECT mr = PlaceOf(wnd, memo);
    EXPECT_EQ(mr.left, X + 157);
    EXPECT_EQ(mr.top, Y + 37);
    // Both style checks read the memo's window styles directly, not its picture.
    EXPECT_FALSE(GetWindowLongPtrA(memo, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) << "no border";
    EXPECT_TRUE(GetWindowLongPtrA(memo, GWL_STYLE) & ES_READONLY);

    // The game's files on the first CD-ROM drive (the sample folder mapped by the fixture).
    std::string cd;
    // Stops at the first drive, in letter order from C to Z, that reports itself as a CD-ROM.
    for (char l = 'C'; l <= 'Z' && cd.empty(); ++l) {
        std::string root = std::string(1, l) + ":\\";
        if (GetDriveTypeA(root.c_str()) == DRIVE_CDROM) cd = root;
    }
    ASSERT_FALSE(cd.empty()) << "no CD-ROM drive";
    for (const char* name : {"VALT.EXE", "HMIDET.386", "HMIDRV.386", "DOS4GW.EXE", "INSTALL.EXE", "VALT.SP", "HMISET.CFG"}) {
        // Each file is created or overwritten with its own name as its content. A file that cannot
        // be created is skipped here, and the run's message boxes then report it.
        HANDLE h = CreateFileA((cd + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD n;
            WriteFile(h, name, DWORD(strlen(name)), &n, nullptr);
            CloseHandle(h);
        }
    }
    // The install run, from the sample CD; page 6 once it has completed. Posted: the run
    // shows message boxes that this test answers meanwhile.
    PostMessageA(Button("&Next"), BM_CLICK, 0, 0);
    HWND finish = nullptr;
    // Waits up to 1200 rounds of 100 ms, that is two minutes, and stops as soon as a Finish button
    // is visible.
    for (int t = 0; t < 1200 && !(finish = ChildWith(wnd, "&Finish")); ++t) {
        // A message box of the run (a missing stand-in file, say) is answered with its default.
        if (HWND box = WaitForTop(program.Id(), "Warning", 0)) PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
        // Warning and error boxes are both closed by posting Enter to the box, which takes its
        // default button. Posting keeps this loop from waiting on the box.
        if (HWND box = WaitForTop(program.Id(), "Error", 0)) PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
        Sleep(100);
    }
    ASSERT_TRUE(finish) << "the install run did not reach the finish page";
    // Back is expected to be disabled on the finish page, as it is on the welcome page.
    CheckPage("6-finish", with({
        {"Step 5: Finish Installation", X + 8, Y + 8, 0, 0},
        {"Please select  one or more post-install options below:", X + 160, Y + 103, 0, 0},
        {"Disable dgVoodoo VDD Mode (ATI cards only)", X + 160, Y + 128, 305, 17},
        {"I want that Installer create a game shortcut on desktop.", X + 160, Y + 152, 305, 17},
        {"I want to setup dgVoodoo after Installer closes itself.", X + 160, Y + 176, 305, 17},
        {"Please click on Finish button to close the Installer", X + 176, Y + 204, 282, 17},
        {"&Finish", 400, 241, 75, 25},
        {"&Back", 304, 241, 75, 25, false},
    }));
    // Of the three post-install options, only the desktop shortcut is expected to start checked.
    EXPECT_FALSE(Checked("Disable dgVoodoo VDD Mode (ATI cards only)"));
    EXPECT_TRUE(Checked("I want that Installer create a game shortcut on desktop."));
    EXPECT_FALSE(Checked("I want to setup dgVoodoo after Installer closes itself."));
    // The set of links checked across all the pages must equal every link label in the form's
    // description. A link that never showed, or never matched, fails here.
    EXPECT_EQ(links, label_room::Links(FrmMainDescription())) << "every link label was shown and checked";
}

TEST_F(PagesWindow, WithoutVdmSoundThePageWarnsAndOffersOnlyNo) {
    // The key is removed after SetUp started the program. The expected warning therefore relies on
    // the program reading the key only when it reaches the VDMSound page.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVdmKey);
    Press("&Next");
    Press("Vault Seeker Original");
    Press("&Next");
    Press("No, I'm not using Glidos or dgVoodoo");
    Press("&Next");
    const std::string warning =
        "The installer may not configure VDMSound because it is not installed on the system. Please install VDMSound "
        "using the link above, reboot your computer and then start this installation again. ";
    // Passed without `with`, so the bottom button row is not checked on this page. The warning
    // text is compared with its trailing space.
    CheckPage("4-no-vdmsound", {
        {warning, X + 176, Y + 130, 297, 45},
        {"Yes, I want the installer to configure my sound card", X + 160, Y + 112, 313, 17, false},
        {"&Next", 400, 241, 75, 25, false},
    });
    // With the default visibleOnly, a hidden IRQ radio is not found, so null here means the panel
    // is not shown.
    EXPECT_FALSE(ChildWith(wnd, "Use IRQ 7 (recommended, working on most computers)")) << "the IRQ panel is hidden";
    Press("No, thanks. I will configure my sound card manually");
    EXPECT_TRUE(IsWindowEnabled(Button("&Next")));
}

TEST_F(PagesWindow, TheButtonsShowTheirHintsAndAGreyedGlyphWhenDisabled) {
    // Back is disabled on the welcome page: its glyph is drawn from the greyed image, which
    // has no yellow in it.
    Sleep(400);
    HWND back = Button("&Back"), next = Button("&Next");
    ASSERT_TRUE(back && next);
    // Counts, pixel by pixel from the screen, the colours with strong red, fairly strong green and
    // little blue. For example, 255, 200, 0 counts, while a grey of 192, 192, 192 does not.
    auto yellowPixels = [&](HWND b) {
        RECT r;
        GetWindowRect(b, &r);
        HDC dc = GetDC(nullptr);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                COLORREF c = GetPixel(dc, x, y);
                if (GetRValue(c) > 200 && GetGValue(c) > 150 && GetBValue(c) < 100) ++n;
            }
        ReleaseDC(nullptr, dc);
        return n;
    };
    // More than 20 such pixels stand for the coloured glyph of the enabled Next button. The
    // disabled Back button must have none.
    EXPECT_GT(yellowPixels(next), 20) << "the normal glyph";
    EXPECT_EQ(yellowPixels(back), 0) << "the greyed glyph";
    // An owner-drawn button is painted by the program itself, which is where its glyph comes from.
    EXPECT_EQ(GetWindowLongPtrA(next, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}
