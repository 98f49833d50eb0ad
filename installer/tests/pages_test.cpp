// The wizard's pages, headless: show rules, radio clicks, step pictures, the VDMSound version
// test, the finish page's options, and the side actions of the links and buttons.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "case_names.h"
#include "os/host/sys_host.h"
#include "os/host/sys_start_host.h"
#include "untAbout.h"
#include "untFeedback.h"
#include "untLog.h"
#include "untMain.h"
#include "untMainLinks.h"
#include "untMainRun.h"
#include "vcl/host/vcl_host.h"

namespace fs = std::filesystem;
namespace h = os::host;

namespace {

// Registry key whose DisplayVersion value the VDM page reads; SetVdmVersion writes it, and
// RemoveVdmSound's host reset drops it.
const char* const kVdmKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VDMSound";

// Expected warning caption when the version is absent or empty. The trailing space belongs to the
// text and must match exactly.
const std::string kNotInstalled =
    "The installer may not configure VDMSound because it is not installed on the system. "
    "Please install VDMSound using the link above, reboot your computer and then start this installation again. ";

// Expected warning for a version that is present but rejected. For example, Unsupported("2.0.4")
// puts 2.0.4 between "version" and "is not supported".
std::string Unsupported(const std::string& version) {
    return "The installer may not configure VDMSound because version " + version + " is not supported. "
           "Please install the proper VDMSound version using the link above, reboot your computer and then start "
           "this installation again. ";
}

// Writes the version as a string value under HKLM. Every fixture starts with 2.1.0, which the
// version table counts as supported.
void SetVdmVersion(const std::string& version) {
    h::SetRegString(os::kHkeyLocalMachine, kVdmKey, "DisplayVersion", version);
}

// Each test gets a fresh host and a temp folder as drive C. It also gets a supported version and
// the three forms, with the main form shown.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Host and VCL state are reset before anything is created, so registry values, shell
        // starts and message boxes from another test cannot leak in.
        h::Reset();
        h::ClearStarts();
        vclhost::Reset();
        // The process id keeps the folder apart from other test processes. remove_all first clears
        // any folder of that name that is already there.
        root = fs::temp_directory_path() / ("vs-pages-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "c");
        // Drive C maps to root/c, so a path such as C:\SETUP\readme.txt in ReadMe ends up inside
        // the temp folder.
        h::SetDrive('C', os::kDriveFixed, (root / "c").string());
        SetVdmVersion("2.1.0");
        Application->Initialize();
        Application->CreateForm(frmMain);
        Application->CreateForm(frmAbout);
        Application->CreateForm(frmFeedback);
        // f is only a shorthand for the global frmMain that CreateForm sets.
        f = frmMain;
        f->Show();
    }
    void TearDown() override {
        SetLogSink(nullptr);
        InstallRunStandIn = nullptr;
        vclhost::Reset();
        frmMain = nullptr;
        frmAbout = nullptr;
        frmFeedback = nullptr;
        fs::remove_all(root);
    }

    // Clicks the named control as the user does.
    void Click(const std::string& name) {
        // Each control kind has its own UserClick, hence the chain of casts. UserClick runs the
        // form's handler, and on a disabled control it does nothing (see TheIrqButtonsFollowYes).
        // An unknown name fails the test instead of dereferencing null.
        TComponent* c = f->FindComponent(name);
        if (auto* b = dynamic_cast<TBitBtn*>(c)) b->UserClick();
        else if (auto* r = dynamic_cast<TRadioButton*>(c)) r->UserClick();
        else if (auto* l = dynamic_cast<TLabel*>(c)) l->UserClick();
        else if (auto* x = dynamic_cast<TCheckBox*>(c)) x->UserClick();
        else FAIL() << "no control " << name;
    }
    void Clicks(std::initializer_list<const char*> names) {
        // FAIL() inside Click returns from Click only, so the remaining names are still clicked.
        for (const char* n : names) Click(n);
    }
    // Index of the page control's active sheet, compared with the TfrmMain::kPage constants.
    int Page() const { return f->pcMain->ActivePageIndex(); }
    // Pages 0 to 3 with the base edition and dgVoodoo: on page 4.
    void ToVdmPage() {
        // The order matters, because each page's Next is enabled only once one of its radios is
        // checked. rbVoodooYes is what leads through the build page (page 3).
        Clicks({"btnNext", "rbOriginal", "btnNext", "rbVoodooYes", "btnNext", "rbVoodoo131", "btnNext"});
        // An ASSERT in a helper returns from the helper only; the calling test goes on running.
        ASSERT_EQ(Page(), TfrmMain::kPageVDM);
    }
    // Pages 0 to 5 with the given Glide choice; the install run completes at once.
    void ToFinishPage(const char* glide) {
        InstallRunStandIn = [](TfrmMain&) { return true; };
        Clicks({"btnNext", "rbOriginal", "btnNext", glide, "btnNext"});
        // Only rbVoodooYes leads to the build page; the other Glide choices go straight from the
        // Glide page to the VDM page.
        if (Page() == TfrmMain::kPageDgVoodoo) Clicks({"rbVoodoo140", "btnNext"});
        Clicks({"rbVdmNo", "btnNext", "btnNext"});
        ASSERT_EQ(Page(), TfrmMain::kPageFinish);
    }

    // The machine without VDMSound.
    void RemoveVdmSound() {
        // h::Reset wipes every host setting, the VDM key included, so drive C has to be mapped
        // again.
        h::Reset();
        h::SetDrive('C', os::kDriveFixed, (root / "c").string());
    }

    fs::path root;
    TfrmMain* f = nullptr;
};

}  // namespace

// --- show rules ---------------------------------------------------------------------------

namespace {

// One entry into a page. nextBefore matters only on the install and finish pages, whose Next keeps
// its earlier state; pages 1 to 4 recompute it from their radios.
struct ShowRuleCase {
    const char* what;
    int page;
    std::vector<const char*> checked;   // radio buttons as earlier visits left them
    bool nextBefore;                    // Next's state before the page shows
    bool next, back;
    const char* caption;
};

class ShowRule : public PagesTest, public ::testing::WithParamInterface<ShowRuleCase> {};

}  // namespace

TEST_P(ShowRule, SetsNextAndBack) {
    const ShowRuleCase& c = GetParam();
    // The radios are set directly rather than clicked, as state left over from earlier visits.
    for (const char* n : c.checked) dynamic_cast<TRadioButton*>(f->FindComponent(n))->SetChecked(true);
    // The page is first moved elsewhere (page 1 for the welcome case, otherwise 0), so the last
    // call always enters the page from another one.
    f->pcMain->SetActivePageIndex(c.page == 0 ? 1 : 0);
    f->btnNext->SetEnabled(c.nextBefore);
    // The caption is overwritten so the check below proves that the page itself sets "&Next" or
    // "&Finish".
    f->btnNext->SetCaption("x");
    f->pcMain->SetActivePageIndex(c.page);
    EXPECT_EQ(f->btnNext->Enabled(), c.next);
    EXPECT_EQ(f->btnBack->Enabled(), c.back);
    EXPECT_EQ(f->btnNext->Caption(), c.caption);
}

// Page 0 always enables Next. Pages 1 to 4 enable it only when a choice is checked, whatever
// nextBefore was; a checked Yes on page 4 counts even without an IRQ. Pages 5 and 6 keep
// nextBefore. Only the finish page changes the caption, and like the welcome page it disables
// Back.
INSTANTIATE_TEST_SUITE_P(Pages, ShowRule,
                         ::testing::Values(
                             ShowRuleCase{"welcome", 0, {}, false, true, false, "&Next"},
                             ShowRuleCase{"edition, none chosen", 1, {}, true, false, true, "&Next"},
                             ShowRuleCase{"edition, base", 1, {"rbOriginal"}, false, true, true, "&Next"},
                             ShowRuleCase{"edition, Gold", 1, {"rbGoldLevels"}, false, true, true, "&Next"},
                             ShowRuleCase{"Glide, none chosen", 2, {}, true, false, true, "&Next"},
                             ShowRuleCase{"Glide, Glidos", 2, {"rbGlidosYes"}, false, true, true, "&Next"},
                             ShowRuleCase{"Glide, dgVoodoo", 2, {"rbVoodooYes"}, false, true, true, "&Next"},
                             ShowRuleCase{"Glide, neither", 2, {"rbGlidosNo"}, false, true, true, "&Next"},
                             ShowRuleCase{"build, none chosen", 3, {}, true, false, true, "&Next"},
                             ShowRuleCase{"build 1.31", 3, {"rbVoodoo131"}, false, true, true, "&Next"},
                             ShowRuleCase{"build 1.40", 3, {"rbVoodoo140"}, false, true, true, "&Next"},
                             ShowRuleCase{"VDMSound, none chosen", 4, {}, true, false, true, "&Next"},
                             ShowRuleCase{"VDMSound, Yes without an IRQ", 4, {"rbVdmYes"}, false, true, true, "&Next"},
                             ShowRuleCase{"VDMSound, No", 4, {"rbVdmNo"}, false, true, true, "&Next"},
                             ShowRuleCase{"install, Next was disabled", 5, {}, false, false, true, "&Next"},
                             ShowRuleCase{"install, Next was enabled", 5, {}, true, true, true, "&Next"},
                             ShowRuleCase{"finish, Next was enabled", 6, {}, true, true, false, "&Finish"},
                             ShowRuleCase{"finish, Next was disabled", 6, {}, false, false, false, "&Finish"}),
                         TCaseNameOfWhat());

TEST_F(PagesTest, TheInstallPageEmptiesItsProgressDisplay) {
    // Entering the install page clears the file label and both bars, so progress left from an
    // earlier visit is not shown.
    f->lblFile->SetCaption("valt.exe");
    f->pgbarFile->SetPosition(7);
    f->pgbarTotal->SetPosition(3);
    f->pcMain->SetActivePageIndex(TfrmMain::kPageInstall);
    EXPECT_EQ(f->lblFile->Caption(), "");
    EXPECT_EQ(f->pgbarFile->Position(), 0);
    EXPECT_EQ(f->pgbarTotal->Position(), 0);
}

// --- clicks of pages 1 to 4 ---------------------------------------------------------------

namespace {

struct RadioClicksCase {
    const char* what;
    std::vector<const char*> clicks;
    bool next;
};

class RadioClicks : public PagesTest, public ::testing::WithParamInterface<RadioClicksCase> {};

}  // namespace

// Unlike ShowRule, these cases go through Click, so the radio click handlers decide Next.
TEST_P(RadioClicks, EnableNext) {
    for (const char* n : GetParam().clicks) Click(n);
    EXPECT_EQ(f->btnNext->Enabled(), GetParam().next);
}

// Every radio on pages 1 to 3 enables Next by itself. On the VDM page, Yes also needs an IRQ,
// while No alone suffices. The last case shows that an IRQ checked before No still counts when Yes
// is clicked again.
INSTANTIATE_TEST_SUITE_P(
    Choices, RadioClicks,
    ::testing::Values(
        RadioClicksCase{"base edition", {"btnNext", "rbOriginal"}, true},
        RadioClicksCase{"Gold edition", {"btnNext", "rbGoldLevels"}, true},
        RadioClicksCase{"Glidos", {"btnNext", "rbOriginal", "btnNext", "rbGlidosYes"}, true},
        RadioClicksCase{"dgVoodoo", {"btnNext", "rbOriginal", "btnNext", "rbVoodooYes"}, true},
        RadioClicksCase{"neither", {"btnNext", "rbOriginal", "btnNext", "rbGlidosNo"}, true},
        RadioClicksCase{"build 1.31", {"btnNext", "rbOriginal", "btnNext", "rbVoodooYes", "btnNext", "rbVoodoo131"}, true},
        RadioClicksCase{"build 1.40", {"btnNext", "rbOriginal", "btnNext", "rbVoodooYes", "btnNext", "rbVoodoo140"}, true},
        RadioClicksCase{"VDMSound Yes alone", {"btnNext", "rbOriginal", "btnNext", "rbGlidosNo", "btnNext", "rbVdmYes"}, false},
        RadioClicksCase{"Yes, IRQ 7",
                        {"btnNext", "rbOriginal", "btnNext", "rbGlidosNo", "btnNext", "rbVdmYes", "rbVdmIrq7"}, true},
        RadioClicksCase{"Yes, IRQ 5",
                        {"btnNext", "rbOriginal", "btnNext", "rbGlidosNo", "btnNext", "rbVdmYes", "rbVdmIrq5"}, true},
        RadioClicksCase{"No", {"btnNext", "rbOriginal", "btnNext", "rbGlidosNo", "btnNext", "rbVdmNo"}, true},
        RadioClicksCase{"IRQ, then No, then Yes",
                        {"btnNext", "rbOriginal", "btnNext", "rbGlidosNo", "btnNext", "rbVdmYes", "rbVdmIrq5", "rbVdmNo",
                         "rbVdmYes"},
                        true}),
    TCaseNameOfWhat());

TEST_F(PagesTest, TheIrqButtonsFollowYes) {
    ToVdmPage();
    EXPECT_TRUE(f->pnlIRQ->Visible());
    EXPECT_FALSE(f->pnlNoVDMDetected->Visible());
    // Until Yes is checked, both IRQ radios are disabled and Next is off, because no VDM choice
    // has been made yet.
    EXPECT_FALSE(f->rbVdmIrq7->Enabled());
    EXPECT_FALSE(f->rbVdmIrq5->Enabled());
    EXPECT_FALSE(f->btnNext->Enabled());
    Click("rbVdmIrq7");   // disabled: the click does nothing
    EXPECT_FALSE(f->rbVdmIrq7->Checked());
    Click("rbVdmYes");
    EXPECT_TRUE(f->rbVdmIrq7->Enabled() && f->rbVdmIrq5->Enabled());
    EXPECT_FALSE(f->btnNext->Enabled());
    Click("rbVdmIrq5");
    EXPECT_TRUE(f->btnNext->Enabled());
    // No disables the IRQ radios but keeps their checked state, which counts again if Yes returns.
    Click("rbVdmNo");
    EXPECT_FALSE(f->rbVdmIrq7->Enabled() || f->rbVdmIrq5->Enabled());
    EXPECT_TRUE(f->rbVdmIrq5->Checked()) << "the IRQ choice stays";
    EXPECT_TRUE(f->btnNext->Enabled());
}

TEST_F(PagesTest, YesWithoutAnIrqEnablesNextOnTheNextVisit) {
    ToVdmPage();
    // Clicking Yes alone keeps Next off. Back and Next then rerun the page's show rule, which
    // enables Next for a checked Yes without asking for an IRQ, and no IRQ gets checked along the
    // way.
    Click("rbVdmYes");
    EXPECT_FALSE(f->btnNext->Enabled());
    Clicks({"btnBack", "btnNext"});
    EXPECT_EQ(Page(), TfrmMain::kPageVDM);
    EXPECT_TRUE(f->btnNext->Enabled());
    EXPECT_FALSE(f->rbVdmIrq7->Checked() || f->rbVdmIrq5->Checked());
}

TEST_F(PagesTest, TheEditionChoiceSwapsEveryStepPicture) {
    // All six step images are expected to take the chosen edition's picture, copied from imgGold
    // or imgWelcome.
    const std::vector<TImage*> steps = {f->imgStep0, f->imgStep1, f->imgStea2a, f->imgStep2, f->imgStep3, f->imgStep4};
    // The two source pictures must differ, or the swaps below could pass without any copy.
    ASSERT_NE(f->imgWelcome->Picture(), f->imgGold->Picture());
    EXPECT_TRUE(f->imgStep2->Picture().Empty()) << "no picture of its own in the form";
    Clicks({"btnNext", "rbGoldLevels"});
    for (TImage* i : steps) EXPECT_EQ(i->Picture(), f->imgGold->Picture()) << i->Name;
    Click("rbOriginal");
    for (TImage* i : steps) EXPECT_EQ(i->Picture(), f->imgWelcome->Picture()) << i->Name;
    // The header images follow the edition too: the base choice shows imgWelcome and hides
    // imgGold.
    EXPECT_TRUE(f->imgWelcome->Visible());
    EXPECT_FALSE(f->imgGold->Visible());
}

TEST_F(PagesTest, AnEditionClickWithAnotherTagLeavesThePictures) {
    Click("btnNext");
    // rbGoldLevels is checked, yet the pictures below stay as they were. With a sender of Tag 0,
    // the handler copies no picture but still enables Next.
    f->rbGoldLevels->SetChecked(true);
    f->btnNext->SetEnabled(false);
    // A radio with a null owner, outside the form.
    TRadioButton other(nullptr);
    other.Tag = 0;
    f->ChooseVersionClick(&other);
    EXPECT_EQ(f->imgStep2->Picture(), TPicture{});
    EXPECT_EQ(f->imgStep0->Picture(), f->imgWelcome->Picture());
    EXPECT_TRUE(f->btnNext->Enabled());
}

// --- the VDMSound version test ------------------------------------------------------------

TEST_F(PagesTest, VdmSoundVersions) {
    struct Case {
        const char* version;   // null: no VDMSound key at all
        bool supported;
    };
    // The cases fit a test that needs four characters, with the first a digit of at least 2 and
    // the third a digit of at least 1. "9x9x" passes; "2.1" is too short, "2.0.4" has 0 third, and
    // "1.9.9" has 1 first.
    const Case cases[] = {
        {"2.1.0", true}, {"2.10", true}, {"9x9x", true}, {"2a1b", true}, {"3.5.0", true}, {"2.1.0 beta", true},
        {"2.1", false}, {"2.0.4", false}, {"3.0.0", false}, {"10.0.0", false}, {"1.9.9", false},
        {"V2.1.0", false}, {" 2.1.0", false}, {"2.x.0", false}, {"2..1", false}, {"", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        // A null version writes no key and is traced as "(no key)".
        std::string v = c.version ? c.version : "(no key)";
        SCOPED_TRACE(v);
        // Each case starts from a host without the key, so no case sees another's value.
        RemoveVdmSound();
        if (c.version) SetVdmVersion(c.version);
        // Leaving and re-entering the VDM page reruns its version check with the new value.
        f->pcMain->SetActivePageIndex(TfrmMain::kPageGlidos);
        f->pcMain->SetActivePageIndex(TfrmMain::kPageVDM);
        EXPECT_EQ(f->rbVdmYes->Enabled(), c.supported);
        EXPECT_EQ(f->pnlIRQ->Visible(), c.supported);
        EXPECT_EQ(f->pnlNoVDMDetected->Visible(), !c.supported);
        // An empty string counts as missing, like an absent key, and gets the not-installed text.
        bool missing = !c.version || !*c.version;
        std::string first = c.supported ? "" : missing ? "" : Unsupported(c.version);
        // For a supported version, the caption keeps only the second sentence, led by the space
        // that followed an empty first sentence.
        if (c.supported) {
            EXPECT_EQ(f->lblVdmWarning->Caption(),
                      " Please install the proper VDMSound version using the link above, reboot your computer and "
                      "then start this installation again. ");
        } else if (missing) {
            EXPECT_EQ(f->lblVdmWarning->Caption(), kNotInstalled);
        } else {
            EXPECT_EQ(f->lblVdmWarning->Caption(), first);
        }
        // Next stays off in every case because no VDM radio is checked yet. A rejected version
        // shows only the warning label, never a box.
        EXPECT_FALSE(f->btnNext->Enabled());
        EXPECT_TRUE(vclhost::Boxes().empty()) << "no message for a version";
    }
}

TEST_F(PagesTest, WithoutVdmSoundOnlyNoCanBeChosen) {
    // With no key, Yes is disabled, so clicking it checks nothing and No is the only way on.
    RemoveVdmSound();
    ToVdmPage();
    EXPECT_FALSE(f->rbVdmYes->Enabled());
    Click("rbVdmYes");
    EXPECT_FALSE(f->rbVdmYes->Checked());
    EXPECT_FALSE(f->btnNext->Enabled());
    Click("rbVdmNo");
    EXPECT_TRUE(f->btnNext->Enabled());
}

TEST_F(PagesTest, AVersionValueOfTheWrongTypeEndsTheHandlerWithTheErrorBox) {
    Application->SetTitle("VS1 Deluxe Setup");
    // A DWORD value under the string's name makes the read fail. The length constructor keeps the
    // embedded zero bytes.
    h::SetRegValue(os::kHkeyLocalMachine, kVdmKey, "DisplayVersion", os::kRegDword, std::string("\x02\x01\0\0", 4));
    Clicks({"btnNext", "rbOriginal", "btnNext", "rbGlidosNo", "btnNext"});
    EXPECT_EQ(Page(), TfrmMain::kPageVDM);
    // Exactly one stop box appears, titled with the application title set just above.
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    const TMessageBox& b = vclhost::Boxes()[0];
    EXPECT_EQ(b.Title, "VS1 Deluxe Setup");
    EXPECT_EQ(b.Text, "Invalid data type for 'DisplayVersion'");   // "'" sorts before ".": no full stop
    EXPECT_EQ(b.Icon, TMsgIcon::Stop);
    EXPECT_EQ(b.Buttons, unsigned(mbOK));
    EXPECT_EQ(f->lblVdmWarning->Caption(), "") << "the handler ended before the warning";
    // Yes stays enabled because the handler stopped before the version could decide it.
    EXPECT_TRUE(f->rbVdmYes->Enabled());
}

namespace {

// The VDMSound version on the second visit: "" for VDMSound gone.
class VdmSoundLater : public PagesTest, public ::testing::WithParamInterface<const char*> {};

}  // namespace

// The Yes choice of an earlier visit is cleared when this visit disables it, so that neither
// Next nor the capture counts it.
TEST_P(VdmSoundLater, GoneOrUnsupportedClearsYesCheckedEarlier) {
    const char* later = GetParam();
    InstallRunStandIn = [](TfrmMain&) { return false; };
    ToVdmPage();
    // Yes with IRQ 7 is a full choice. Back leaves the page so that the version can change before
    // the next visit.
    Clicks({"rbVdmYes", "rbVdmIrq7", "btnBack"});
    // An empty parameter removes the key altogether; any other value is written as the new
    // version.
    if (*later) SetVdmVersion(later);
    else RemoveVdmSound();
    Click("btnNext");
    ASSERT_EQ(Page(), TfrmMain::kPageVDM);
    // The earlier Yes must be unchecked, not only disabled, or UseVDMSound would still report it.
    EXPECT_FALSE(f->rbVdmYes->Checked());
    EXPECT_FALSE(f->rbVdmYes->Enabled());
    EXPECT_TRUE(f->pnlNoVDMDetected->Visible());
    EXPECT_FALSE(f->btnNext->Enabled()) << "Yes no longer counts for Next";
    Clicks({"rbVdmNo", "btnNext", "btnNext"});
    ASSERT_EQ(Page(), TfrmMain::kPageInstall);
    EXPECT_FALSE(f->UseVDMSound()) << "nor for the capture";
}

INSTANTIATE_TEST_SUITE_P(Versions, VdmSoundLater, ::testing::Values("", "2.0.4"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The removed-key case is named "gone"; other versions go through
                             // CaseName.
                             return std::string(*info.param ? CaseName(info.param) : "gone");
                         });

TEST_F(PagesTest, ASupportedVdmSoundKeepsYesOnTheNextVisit) {
    ToVdmPage();
    // With a supported version, Yes and IRQ 7 survive the round trip and Next stays on.
    Clicks({"rbVdmYes", "rbVdmIrq7", "btnBack", "btnNext"});
    EXPECT_TRUE(f->rbVdmYes->Checked());
    EXPECT_TRUE(f->btnNext->Enabled());
}

// --- the finish page ----------------------------------------------------------------------

namespace {

struct FinishOptionsCase {
    // The Glide radio clicked on the way, which also serves as the case name.
    const char* what;   // the Glide choice
    const char* pif;
    bool pifChecked, startEnabled, startChecked;
    const char* glidos;
    bool glidosChecked;
};

class FinishOptions : public PagesTest, public ::testing::WithParamInterface<FinishOptionsCase> {};

}  // namespace

TEST_P(FinishOptions, FollowTheGlideChoice) {
    const FinishOptionsCase& r = GetParam();
    ToFinishPage(r.what);
    EXPECT_EQ(f->cbxPif->Caption(), r.pif);
    EXPECT_EQ(f->cbxPif->Checked(), r.pifChecked);
    EXPECT_TRUE(f->cbxPif->Enabled());
    EXPECT_EQ(f->cbxStart->Caption(), "I want that Installer create a game shortcut on desktop.");
    EXPECT_EQ(f->cbxStart->Enabled(), r.startEnabled);
    EXPECT_EQ(f->cbxStart->Checked(), r.startChecked);
    EXPECT_EQ(f->cbxGlidos->Caption(), r.glidos);
    EXPECT_EQ(f->cbxGlidos->Checked(), r.glidosChecked);
    EXPECT_TRUE(f->cbxGlidos->Enabled());
    // On the finish page, Back is off and the caption is "&Finish", whatever the Glide choice.
    EXPECT_FALSE(f->btnBack->Enabled());
    EXPECT_EQ(f->btnNext->Caption(), "&Finish");
}

// The captions of cbxPif and cbxGlidos follow the Glide choice. Only rbVoodooYes leaves cbxPif
// unchecked, only rbGlidosYes disables and unchecks the shortcut box, and only rbGlidosNo
// pre-checks cbxGlidos.
INSTANTIATE_TEST_SUITE_P(
    GlideChoices, FinishOptions,
    ::testing::Values(FinishOptionsCase{"rbGlidosYes", "I want that Installer create a PIF file for me.", true, false, false,
                                        "I want to start Glidos after Installer closes itself.", false},
                      FinishOptionsCase{"rbVoodooYes", "Disable dgVoodoo VDD Mode (ATI cards only)", false, true, true,
                                        "I want to setup dgVoodoo after Installer closes itself.", false},
                      FinishOptionsCase{"rbGlidosNo", "I want that Installer create a PIF file for me.", true, true, true,
                                        "I want to start the game after Installer closes itself.", true}),
    TCaseNameOfWhat());

TEST_F(PagesTest, TheFinishPageResetsItsOptionsOnEveryEntry) {
    ToFinishPage("rbGlidosNo");
    // Clicking each box unchecks it, so the re-entries below must restore the defaults themselves.
    Clicks({"cbxPif", "cbxStart", "cbxGlidos"});
    EXPECT_FALSE(f->cbxPif->Checked() || f->cbxStart->Checked() || f->cbxGlidos->Checked());
    // Another Glide choice, as the controls allow it, and the page entered again.
    f->rbVoodooYes->SetChecked(true);
    f->cbxPif->SetChecked(true);
    // Passing through the install page makes the next call a real entry into the finish page.
    f->pcMain->SetActivePageIndex(TfrmMain::kPageInstall);
    f->pcMain->SetActivePageIndex(TfrmMain::kPageFinish);
    EXPECT_FALSE(f->cbxPif->Checked());
    EXPECT_EQ(f->cbxPif->Caption(), "Disable dgVoodoo VDD Mode (ATI cards only)");
    EXPECT_TRUE(f->cbxStart->Checked());
    EXPECT_FALSE(f->cbxGlidos->Checked());
    EXPECT_EQ(f->cbxGlidos->Caption(), "I want to setup dgVoodoo after Installer closes itself.");
    f->rbGlidosYes->SetChecked(true);
    f->pcMain->SetActivePageIndex(TfrmMain::kPageInstall);
    f->pcMain->SetActivePageIndex(TfrmMain::kPageFinish);
    EXPECT_TRUE(f->cbxPif->Checked());
    // With rbGlidosYes, the entry disables and unchecks the shortcut box that it had checked for
    // rbVoodooYes.
    EXPECT_FALSE(f->cbxStart->Enabled() || f->cbxStart->Checked());
    EXPECT_EQ(f->cbxGlidos->Caption(), "I want to start Glidos after Installer closes itself.");
}

// --- the form's texts -----------------------------------------------------------------------

TEST_F(PagesTest, TextsWithTheirBlanksAndLinksOverThem) {
    // Looks a control up by its form name. The cast requires the name to exist and to be a
    // TControl.
    auto caption = [&](const char* name) { return dynamic_cast<TControl*>(f->FindComponent(name))->Caption(); };
    // Runs of blanks are part of the expected captions and must stay exactly as they are.
    EXPECT_EQ(caption("lblWelcome3"),
              " You may contact the author by sending the text message using the feedback module. Just click"
              "           .");
    EXPECT_EQ(caption("lblOriginal"),
              "For this version you need to supply the VS1 CD. For some 'Thriftline' versions missing the audio tracks"
              "                    to learn how to include them. The link opens in new window.");
    // The double space is part of the expected text.
    EXPECT_EQ(caption("lblFinishQuestion"), "Please select  one or more post-install options below:");
    auto* memo = dynamic_cast<TMemo*>(f->FindComponent("memoInstall"));
    ASSERT_TRUE(memo);
    ASSERT_EQ(memo->Lines().size(), 5u);
    // Each of the first four lines ends with a space; only the last line is compared in full.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(memo->Lines()[i].back(), ' ') << i;
    EXPECT_EQ(memo->Lines()[4], "more than one CD-ROM drives, use the one with lower letter.");
    EXPECT_TRUE(memo->ReadOnly);
    EXPECT_FALSE(memo->Border);
    // All four link labels share one look: bold, underlined, hot-light colour, hand cursor and a
    // shown hint.
    for (TLabel* link : {f->lblZandor, f->lblAudioTracks, f->lblGlidosLink, f->lblVDMLink}) {
        EXPECT_TRUE(link->Font().Bold && link->Font().Underline) << link->Name;
        EXPECT_EQ(link->Font().Color, clHotLight) << link->Name;
        EXPECT_TRUE(link->HandCursor && link->ShowHint) << link->Name;
    }
    // A negative VCL font height gives the character height, here 9.
    EXPECT_EQ(f->lblAudioTracks->Font().Height, -9);
    // lblGlidosLink shows one address as its caption but holds another in its Hint, and the next
    // test shows the Hint is what a click opens.
    EXPECT_EQ(f->lblGlidosLink->Caption(), kLinkGlidosSite);
    EXPECT_EQ(f->lblGlidosLink->Hint, kLinkGlidosDownload);
}

// --- side actions ---------------------------------------------------------------------------

TEST_F(PagesTest, LinksOpenTheirAddressThroughTheShell) {
    struct Case { const char* link; std::string address; int page; };
    const Case cases[] = {
        {"lblAudioTracks", kLinkAudioTracks, 1},
        {"lblGlidosLink", kLinkGlidosDownload, 2},
        {"lblVDMLink", kLinkVDMSound, 4},
    };
    // Each link is clicked on its own page. The click must start exactly one shell "open" of its
    // address and leave the page unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        h::ClearStarts();
        f->pcMain->SetActivePageIndex(c.page);
        Click(c.link);
        ASSERT_EQ(h::ShellStarts().size(), 1u);
        EXPECT_EQ(h::ShellStarts()[0].verb, "open");
        EXPECT_EQ(h::ShellStarts()[0].file, c.address);
        EXPECT_EQ(Page(), c.page);
    }
    EXPECT_NE(std::string(kLinkAudioTracks).find("/faq/vsaudio.html"), std::string::npos);
    EXPECT_NE(std::string(kLinkGlidosDownload).find("/download.html?lang=en"), std::string::npos);
    EXPECT_NE(std::string(kLinkVDMSound).find("/cgi-bin/downloads2/dl.pl?fx_vs_vdmsound"), std::string::npos);
}

TEST_F(PagesTest, LinkClickStartsOnlyForLabelsAndPanels) {
    std::vector<std::pair<std::string, std::string>> log;
    // The sink records each log call as a pair of routine and detail, in order.
    SetLogSink([&](const std::string& r, const std::string& d) { log.emplace_back(r, d); });
    h::ClearStarts();
    // The panel gets a hint so that it has an address to open.
    f->pnlIRQ->Hint = "http://panel.example/";
    f->LinkClick(f->pnlIRQ);
    f->LinkClick(f->btnNext);
    ASSERT_EQ(h::ShellStarts().size(), 1u);
    EXPECT_EQ(h::ShellStarts()[0].file, "http://panel.example/");
    // LinkClick logs the sender's class for every sender, but only the panel is followed by a
    // StartApplication entry and a shell start.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"TfrmMain.LinkClick", "TPanel"}, {"StartApplication", "http://panel.example/"},
        {"TfrmMain.LinkClick", "TBitBtn"}};
    EXPECT_EQ(log, expected);
}

TEST_F(PagesTest, ReadMe) {
    Click("btnReadMe");
    // The file is missing, so a warning box names the full path and nothing is started.
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    const TMessageBox& b = vclhost::Boxes()[0];
    EXPECT_EQ(b.Title, "Warning");
    EXPECT_EQ(b.Icon, TMsgIcon::Exclamation);
    EXPECT_EQ(b.Buttons, unsigned(mbOK));
    EXPECT_EQ(b.Text,
              "Could not display ReadMe file because the following file could not be found:\r\n\r\n"
              "C:\\SETUP\\readme.txt");
    EXPECT_TRUE(h::ShellStarts().empty());

    h::AddFolder("C:\\SETUP\\readme.txt");   // a folder of that name is no read-me
    vclhost::ClearBoxes();
    Click("btnReadMe");
    // A folder of the read-me's name still gets the warning and no shell start.
    EXPECT_EQ(vclhost::Boxes().size(), 1u);
    EXPECT_TRUE(h::ShellStarts().empty());

    // The folder is removed on disk before a file of the same path is added.
    fs::remove_all(root / "c" / "SETUP");
    h::AddFile("C:\\SETUP\\readme.txt", "Vault Seeker");
    vclhost::ClearBoxes();
    Click("btnReadMe");
    EXPECT_TRUE(vclhost::Boxes().empty());
    ASSERT_EQ(h::ShellStarts().size(), 1u);
    EXPECT_EQ(h::ShellStarts()[0].file, "C:\\SETUP\\readme.txt");
    // Opening the file leaves the wizard on the welcome page.
    EXPECT_EQ(Page(), TfrmMain::kPageWelcome);
}

TEST_F(PagesTest, InfoAndTheAuthorLinkShowTheirFormsModally) {
    struct Case { const char* control; TForm* form; };
    for (const Case& c : {Case{"btnInfo", frmAbout}, Case{"lblZandor", frmFeedback}}) {
        SCOPED_TRACE(c.control);
        bool modal = false;
        // The posted callback runs while the form is shown. It records that the form is modal and
        // visible, then sets ModalResult so the modal call returns.
        vclhost::Post([&] {
            modal = c.form->Modal() && c.form->Visible();
            c.form->ModalResult = mrOk;
        });
        Click(c.control);
        EXPECT_TRUE(modal);
        // After closing, the form is hidden again and the main form is still on the welcome page.
        EXPECT_FALSE(c.form->Visible());
        EXPECT_EQ(Page(), TfrmMain::kPageWelcome);
    }
}
