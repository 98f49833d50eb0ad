// The wizard form's navigation, capture, install-run guard and close question, headless.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "case_names.h"
#include "os/host/sys_host.h"
#include "untAbout.h"
#include "untFeedback.h"
#include "untLog.h"
#include "untMain.h"
#include "untMainRun.h"
#include "untProgress.h"
#include "vcl/host/vcl_host.h"
#include "vs1setup.h"

namespace h = os::host;
using Log = std::vector<std::pair<std::string, std::string>>;

namespace {

// Resets both hosts and gives the setup program only a version block: no drives or files are made,
// since the tests here stand in for the install and finish runs.
void SetUpMachine() {
    h::Reset();
    vclhost::Reset();
    h::SetVersionBlock("C:\\SETUP\\VS1SETUP.EXE", {{"\\StringFileInfo\\040904E4\\FileVersion", "1.0.6.92"}});
    // A supported VDMSound, so that page 4 offers its Yes choice.
    h::SetRegString(os::kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VDMSound",
                    "DisplayVersion", "2.1.0");
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpMachine();
        Application->Initialize();
        Application->CreateForm(frmMain);
        f = frmMain;
        // The navigation's tests stand in for the install and finish runs, which have tests
        // of their own on a simulated machine with a CD.
        InstallRunStandIn = [](TfrmMain&) { return true; };
        FinishRunStandIn = [](TfrmMain&) {};
        // Records each (routine, detail) pair in call order; TearDown removes the sink, so the
        // captured fixture is never called after the test ends.
        SetLogSink([this](const std::string& r, const std::string& d) { log.emplace_back(r, d); });
        f->Show();
        log.clear();
    }
    void TearDown() override {
        SetLogSink(nullptr);
        InstallRunStandIn = nullptr;
        FinishRunStandIn = nullptr;
        vclhost::Reset();
        frmMain = nullptr;
    }

    // Clicks the named button or radio button as the user does.
    void Click(const std::string& name) {
        TComponent* c = f->FindComponent(name);
        if (auto* b = dynamic_cast<TBitBtn*>(c)) b->UserClick();
        else if (auto* r = dynamic_cast<TRadioButton*>(c)) r->UserClick();
        else FAIL() << "no control " << name;
    }
    void Clicks(std::initializer_list<const char*> names) {
        for (const char* n : names) Click(n);
    }
    int Page() const { return f->pcMain->ActivePageIndex(); }
    // Keeps routines ending in "Show" and drops their first nine characters, the "TfrmMain."
    // prefix, so "TfrmMain.GlidosShow" becomes "GlidosShow"; the size check keeps compare inside
    // the string and skips a bare "Show".
    std::vector<std::string> Shows() const {
        std::vector<std::string> s;
        for (const auto& [r, d] : log)
            if (r.size() > 4 && r.compare(r.size() - 4, 4, "Show") == 0) s.push_back(r.substr(9));
        return s;
    }
    // Pages 0 to 4 with the base edition, neither Glide mode and no VDMSound: on page 5.
    void ToInstallPage() {
        Clicks({"btnNext", "rbOriginal", "btnNext", "rbGlidosNo", "btnNext", "rbVdmNo", "btnNext"});
        ASSERT_EQ(Page(), TfrmMain::kPageInstall);
    }

    TfrmMain* f = nullptr;
    Log log;
};

}  // namespace

// Both step images must equal the welcome picture, and that picture must not be empty, so the
// equality cannot come from two empty pictures matching.
TEST_F(WizardTest, FirstShowExtendsTheCaptionAndSelectsTheWelcomePage) {
    EXPECT_EQ(f->Caption(), "Vault Seeker Deluxe Setup v1.06 (build 1.0.6.92)");
    EXPECT_EQ(Page(), 0);
    EXPECT_TRUE(f->tsWelcome->Visible());
    EXPECT_FALSE(f->tsVersion->Visible());
    EXPECT_FALSE(f->btnBack->Enabled());
    EXPECT_TRUE(f->btnNext->Enabled());
    EXPECT_TRUE(f->btnNext->Focused());
    EXPECT_EQ(f->imgStep0->Picture(), f->imgWelcome->Picture());
    EXPECT_EQ(f->imgStep1->Picture(), f->imgWelcome->Picture());
    EXPECT_FALSE(f->imgWelcome->Picture().Empty());
}

// Resets both hosts after the fixture's SetUp, so the newly created form finds no version block
// and its caption ends in "v<unknown>"; frmMain, not f, names that new form.
TEST_F(WizardTest, CaptionWithoutAVersionBlock) {
    vclhost::Reset();
    h::Reset();
    Application->CreateForm(frmMain);
    frmMain->Show();
    EXPECT_EQ(frmMain->Caption(), "Vault Seeker Deluxe Setup v<unknown>");
}

// Besides the captured values, every radio button on every page must start unchecked, and the spin
// edit's 50 must match IdlePrio's 50.
TEST_F(WizardTest, DefaultsAtCreation) {
    EXPECT_FALSE(f->InstallFinished());
    EXPECT_EQ(f->SoundSuffix(), "");
    EXPECT_EQ(f->IdlePrio(), 50);
    EXPECT_FALSE(f->UseGlidos() || f->UseDgVoodoo() || f->UseVDMSound() || f->UseIrq5() || f->GoldLevels());
    EXPECT_EQ(f->DgVoodooVersion(), "");
    EXPECT_EQ(f->cbxSB->ItemIndex(), 0);
    EXPECT_EQ(f->spnedtIdlePrio->Value(), 50);
    for (TRadioButton* rb : {f->rbOriginal, f->rbGoldLevels, f->rbGlidosYes, f->rbVoodooYes, f->rbGlidosNo,
                             f->rbVoodoo131, f->rbVoodoo140, f->rbVdmYes, f->rbVdmNo, f->rbVdmIrq7, f->rbVdmIrq5})
        EXPECT_FALSE(rb->Checked()) << rb->Name;
}

namespace {

// One click, the page expected after it, and the Show handlers that click ran in order, each
// without its "TfrmMain." prefix.
struct FlowStep { const char* click; int page; std::vector<std::string> shows; };
struct PageWalk { const char* what; std::vector<FlowStep> steps; };

class PageFlow : public WizardTest, public ::testing::WithParamInterface<PageWalk> {};

}  // namespace

// The log is cleared before each click, so Shows lists only the page handlers of that one click.
TEST_P(PageFlow, ShowsThePagesOfEachClick) {
    for (const FlowStep& s : GetParam().steps) {
        log.clear();
        Click(s.click);
        EXPECT_EQ(Page(), s.page) << "after " << s.click;
        EXPECT_EQ(Shows(), s.shows) << "after " << s.click;
    }
}

// In the first walk, Next from page 2 runs dgVoodooShow before VDMShow and Back from page 4 runs
// it before GlidosShow, so page 3 is entered and left in passing whenever dgVoodoo is not chosen;
// in the second, Next on page 3 does nothing until a build is checked.
INSTANTIATE_TEST_SUITE_P(Walks, PageFlow,
                         ::testing::Values(
                             PageWalk{"without dgVoodoo", {
                                 {"btnNext", 1, {"VersionShow"}},
                                 {"rbOriginal", 1, {}},
                                 {"btnNext", 2, {"GlidosShow"}},
                                 {"rbGlidosYes", 2, {}},
                                 {"btnNext", 4, {"dgVoodooShow", "VDMShow"}},   // page 3 passed through
                                 {"btnBack", 2, {"dgVoodooShow", "GlidosShow"}},
                                 {"rbGlidosNo", 2, {}},
                                 {"btnNext", 4, {"dgVoodooShow", "VDMShow"}},
                                 {"rbVdmNo", 4, {}},
                                 {"btnNext", 5, {"InstallShow"}},
                                 {"btnBack", 4, {"VDMShow"}},
                                 {"btnBack", 2, {"dgVoodooShow", "GlidosShow"}},
                                 {"btnBack", 1, {"VersionShow"}},
                                 {"btnBack", 0, {"WelcomeShow"}},
                                 {"btnBack", 0, {}},                            // disabled on page 0
                             }},
                             PageWalk{"with dgVoodoo", {
                                 {"btnNext", 1, {"VersionShow"}},
                                 {"rbGoldLevels", 1, {}},
                                 {"btnNext", 2, {"GlidosShow"}},
                                 {"rbVoodooYes", 2, {}},
                                 {"btnNext", 3, {"dgVoodooShow"}},
                                 {"btnNext", 3, {}},                            // no build chosen yet: Next disabled
                                 {"rbVoodoo140", 3, {}},
                                 {"btnNext", 4, {"VDMShow"}},
                                 {"btnBack", 3, {"dgVoodooShow"}},
                                 {"btnNext", 4, {"VDMShow"}},
                                 {"rbVdmNo", 4, {}},
                                 {"btnNext", 5, {"InstallShow"}},
                                 {"btnBack", 4, {"VDMShow"}},
                                 {"btnBack", 3, {"dgVoodooShow"}},
                                 {"btnBack", 2, {"GlidosShow"}},
                             }}),
                         TCaseNameOfWhat());

// Buttons exclude each other only within their parent: rbGlidosYes clears rbVoodooYes on page 2,
// rbOriginal on page 1 stays checked, and rbVdmIrq5 sits on its own panel, so choosing rbVdmNo
// leaves it checked.
TEST_F(WizardTest, RadioGroupsArePerParent) {
    Clicks({"btnNext", "rbOriginal", "btnNext", "rbVoodooYes", "rbGlidosYes"});
    EXPECT_TRUE(f->rbGlidosYes->Checked());
    EXPECT_FALSE(f->rbVoodooYes->Checked());
    EXPECT_TRUE(f->rbOriginal->Checked());   // another page, another group
    Clicks({"btnNext", "rbVdmYes", "rbVdmIrq5"});
    EXPECT_TRUE(f->rbVdmYes->Checked());
    EXPECT_TRUE(f->rbVdmIrq5->Checked());    // the IRQ panel is a group of its own
    Click("rbVdmNo");
    EXPECT_TRUE(f->rbVdmIrq5->Checked());
    EXPECT_FALSE(f->rbVdmYes->Checked());
}

// Six forward tabs on page 1 reach its two radio buttons and then four buttons, skipping Next,
// which is disabled; focusing a radio button must not check it, and two backward tabs from
// btnReadMe go through btnBack to btnCancel.
TEST_F(WizardTest, TabOrderRunsThroughTheShownPageAndTheButtonsWithoutCheckingRadios) {
    Click("btnNext");
    ASSERT_TRUE(f->btnNext->Focused());
    std::vector<std::string> order;
    for (int i = 0; i < 6; ++i) {
        f->SelectNext(true);
        order.push_back(f->ActiveControl()->Name);
    }
    // Next, disabled until an edition is chosen, is skipped, so Tab starts from the first
    // control; the other pages' controls are hidden.
    EXPECT_EQ(order, (std::vector<std::string>{"rbOriginal", "rbGoldLevels", "btnInfo", "btnCancel", "btnBack", "btnReadMe"}));
    EXPECT_FALSE(f->rbOriginal->Checked());
    EXPECT_FALSE(f->rbGoldLevels->Checked());
    f->SelectNext(false);
    f->SelectNext(false);
    EXPECT_EQ(f->ActiveControl(), f->btnCancel);
}

// Next from page 3 with build 140 reaches page 4, two Backs return to page 2, and after the Glidos
// choice the run finishes: UseDgVoodoo is false, yet DgVoodooVersion still reads "140".
TEST_F(WizardTest, CaptureKeepsTheBuildAfterSwitchingToGlidos) {
    Clicks({"btnNext", "rbOriginal", "btnNext", "rbVoodooYes", "btnNext", "rbVoodoo140", "btnNext",
            "btnBack", "btnBack", "rbGlidosYes", "btnNext", "rbVdmNo", "btnNext", "btnNext"});
    EXPECT_EQ(Page(), TfrmMain::kPageFinish);
    EXPECT_TRUE(f->UseGlidos());
    EXPECT_FALSE(f->UseDgVoodoo());
    EXPECT_EQ(f->DgVoodooVersion(), "140");
    EXPECT_FALSE(f->GoldLevels());
}

// Yes alone leaves Next disabled on first showing; after Back to page 2 and Next the page is shown
// again with Next enabled, and since no IRQ button was ever checked, UseIrq5 is false.
TEST_F(WizardTest, CaptureWithVdmSoundAndNoIrqEverSelected) {
    Clicks({"btnNext", "rbGoldLevels", "btnNext", "rbGlidosNo", "btnNext", "rbVdmYes", "btnNext"});
    EXPECT_EQ(Page(), TfrmMain::kPageVDM);   // Yes without an IRQ: Next disabled
    Clicks({"btnBack", "btnNext", "btnNext", "btnNext"});   // shown again, Yes alone enables Next
    EXPECT_EQ(Page(), TfrmMain::kPageFinish);
    EXPECT_TRUE(f->UseVDMSound());
    EXPECT_FALSE(f->UseIrq5());
    EXPECT_TRUE(f->GoldLevels());
    EXPECT_EQ(f->DgVoodooVersion(), "");
}

// IRQ 5 was checked before No; the IRQ buttons form their own group, so it stays checked and
// UseIrq5 reads true while UseVDMSound reads false.
TEST_F(WizardTest, CaptureFollowsTheIrqButtonsAlsoWithoutVdmSound) {
    Clicks({"btnNext", "rbOriginal", "btnNext", "rbGlidosNo", "btnNext", "rbVdmYes", "rbVdmIrq5", "rbVdmNo",
            "btnNext", "btnNext"});
    EXPECT_FALSE(f->UseVDMSound());
    EXPECT_TRUE(f->UseIrq5());
}

namespace {

// sound is the item to select (1 mono, 0 stereo), typed the text entered in the spin edit, suffix
// and prio the values the form should capture, and textAfter the spin edit's text once Next has
// moved the focus away.
struct CaptureCase { const char* what; int sound; const char* typed; const char* suffix; int prio; const char* textAfter; };

class SoundAndIdlePriority : public WizardTest, public ::testing::WithParamInterface<CaptureCase> {};

}  // namespace

// The spin edit is checked right after the first Next, because leaving page 3 is where its text is
// bounded.
TEST_P(SoundAndIdlePriority, AreCaptured) {
    const CaptureCase& c = GetParam();
    Clicks({"btnNext", "rbOriginal", "btnNext", "rbVoodooYes", "btnNext", "rbVoodoo131"});
    f->cbxSB->UserSelect(c.sound);
    f->spnedtIdlePrio->UserType(c.typed);
    Clicks({"btnNext"});
    EXPECT_EQ(f->spnedtIdlePrio->Text(), c.textAfter);
    Clicks({"rbVdmNo", "btnNext", "btnNext"});
    EXPECT_EQ(f->SoundSuffix(), c.suffix);
    EXPECT_EQ(f->IdlePrio(), c.prio);
    EXPECT_EQ(f->DgVoodooVersion(), "131");
}

// In text and value, "250" becomes 100 and "0" becomes 1, while "" and "abc" keep their text yet
// are still captured as 1.
INSTANTIATE_TEST_SUITE_P(Typed, SoundAndIdlePriority,
                         ::testing::Values(CaptureCase{"mono, 75", 1, "75", "SB", 75, "75"},
                                           // emptied: reads as the minimum
                                           CaptureCase{"stereo, emptied", 0, "", "", 1, ""},
                                           // brought to the bound when the focus leaves
                                           CaptureCase{"mono, 250", 1, "250", "SB", 100, "100"},
                                           CaptureCase{"stereo, 0", 0, "0", "", 1, "1"},
                                           CaptureCase{"stereo, not a number", 0, "abc", "", 1, "abc"}),
                         TCaseNameOfWhat());

// SetItemIndex(-1) removes the selection without a user click; with no item selected, the second
// capture keeps "SB" rather than falling back to stereo's empty suffix.
TEST_F(WizardTest, SoundSuffixUnchangedWithoutASelection) {
    Clicks({"btnNext", "rbOriginal", "btnNext", "rbVoodooYes", "btnNext", "rbVoodoo131"});
    f->cbxSB->UserSelect(1);
    Clicks({"btnNext", "rbVdmNo", "btnNext", "btnNext"});
    ASSERT_EQ(f->SoundSuffix(), "SB");
    f->cbxSB->SetItemIndex(-1);
    Click("btnNext");   // the finish page captures again
    EXPECT_EQ(f->SoundSuffix(), "SB");
}

TEST_F(WizardTest, InstallRunResults) {
    ToInstallPage();
    int runs = 0;
    InstallRunStandIn = [&](TfrmMain& m) {
        ++runs;
        EXPECT_FALSE(m.btnNext->Enabled());
        return runs > 1;   // the first run is cancelled at the CD prompt
    };
    Click("btnNext");
    EXPECT_EQ(Page(), TfrmMain::kPageInstall);
    EXPECT_TRUE(f->btnNext->Enabled());
    log.clear();
    Click("btnNext");
    EXPECT_EQ(Page(), TfrmMain::kPageFinish);
    EXPECT_TRUE(f->btnNext->Enabled());
    EXPECT_EQ(f->btnNext->Caption(), "&Finish");
    EXPECT_FALSE(f->btnBack->Enabled());
    const Log expected = {{"TfrmMain.NextClick", "TBitBtn"}, {"TfrmMain", "DoInstall()"}, {"TfrmMain.FinishShow", "TTabSheet"}};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(vclhost::Boxes().empty());
}

// An exception from the run becomes a single Stop box with the application's title and the message
// ending in a full stop; the page stays, Next stays disabled, and Back still leads to page 4,
// which enables Next again.
TEST_F(WizardTest, AnExceptionInTheInstallRunShowsTheErrorBoxAndLeavesNextDisabled) {
    ToInstallPage();
    InstallRunStandIn = [](TfrmMain&) -> bool { throw Exception("Cannot create file C:\\VALTSEEK\\VALT.EXE"); };
    Application->SetTitle("VS1 Deluxe Setup");
    Click("btnNext");
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    const TMessageBox& box = vclhost::Boxes()[0];
    EXPECT_EQ(box.Title, "VS1 Deluxe Setup");
    EXPECT_EQ(box.Text, "Cannot create file C:\\VALTSEEK\\VALT.EXE.");
    EXPECT_EQ(box.Icon, TMsgIcon::Stop);
    EXPECT_EQ(box.Buttons, unsigned(mbOK));
    EXPECT_EQ(Page(), TfrmMain::kPageInstall);
    EXPECT_FALSE(f->btnNext->Enabled());
    Click("btnBack");   // Back still works, and page 4 enables Next again
    EXPECT_EQ(Page(), TfrmMain::kPageVDM);
    EXPECT_TRUE(f->btnNext->Enabled());
}

TEST_F(WizardTest, ButtonsPressedInsideTheInstallRunStartNoSecondRun) {
    ToInstallPage();
    int runs = 0;
    InstallRunStandIn = [&](TfrmMain& m) {
        ++runs;
        vclhost::Post([&] { m.btnBack->UserClick(); });
        vclhost::Post([&] { m.btnNext->UserClick(); });
        vclhost::Post([&] { m.btnNext->Click(); });   // even a click that bypasses the disabled state
        vclhost::Post([&] { m.btnBack->Click(); });
        Application->ProcessMessages();
        EXPECT_EQ(m.pcMain->ActivePageIndex(), TfrmMain::kPageInstall);
        return true;
    };
    Click("btnNext");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Page(), TfrmMain::kPageFinish);
    EXPECT_TRUE(f->btnNext->Enabled());
    EXPECT_FALSE(f->InstallRunning());
}

TEST_F(WizardTest, CancelAndEscInsideTheInstallRunAskAndEndOnlyAfterIt) {
    ToInstallPage();
    bool terminatedInside = true;
    InstallRunStandIn = [&](TfrmMain& m) {
        vclhost::Answer(mrNo);
        vclhost::Answer(mrYes);
        vclhost::Post([&] { m.btnCancel->UserClick(); });   // answered No
        vclhost::Post([&] { m.UserKeyPress(27); });          // answered Yes
        Application->ProcessMessages();
        terminatedInside = Application->Terminated();
        Application->ProcessMessages();   // the run goes on to its end
        return true;
    };
    Click("btnNext");
    EXPECT_EQ(vclhost::Boxes().size(), 2u);
    EXPECT_TRUE(terminatedInside);       // asked to end ...
    EXPECT_EQ(Page(), TfrmMain::kPageFinish);   // ... but the run completed first
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(f->InstallFinished());
}

namespace {

// how is "Cancel", "Esc", or any other text for a window close; answer is queued for the box, and
// closes is the expected Terminated state.
struct CloseCase { const char* what; const char* how; int answer; bool closes; };

class CloseQuestion : public WizardTest, public ::testing::WithParamInterface<CloseCase> {};

}  // namespace

// The question is asked from page 3 with a build checked, so the test also shows that either
// answer leaves the page and the choice as they were; only Cancel logs its own handler before
// FormCloseQuery.
TEST_P(CloseQuestion, IsAskedAndItsAnswerCloses) {
    const CloseCase& c = GetParam();
    Clicks({"btnNext", "rbOriginal", "btnNext", "rbVoodooYes", "btnNext", "rbVoodoo131"});
    log.clear();
    vclhost::Answer(c.answer);
    std::string how = c.how;
    // Only the texts "Cancel" and "Esc" are matched; any other text closes the window.
    if (how == "Cancel") Click("btnCancel");
    else if (how == "Esc") f->UserKeyPress(27);
    else f->UserCloseWindow();
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    const TMessageBox& box = vclhost::Boxes()[0];
    EXPECT_EQ(box.Title, "Confirm");
    EXPECT_EQ(box.Text, "Do you really want to quit installer?");
    EXPECT_EQ(box.Icon, TMsgIcon::Question);
    EXPECT_EQ(box.Buttons, unsigned(mbYes | mbNo));
    EXPECT_EQ(box.DefaultResult, mrYes);
    EXPECT_EQ(box.EscapeResult, mrNo);
    EXPECT_EQ(Application->Terminated(), c.closes);
    EXPECT_EQ(Page(), TfrmMain::kPageDgVoodoo);
    EXPECT_TRUE(f->rbVoodoo131->Checked());
    Log expected = {{"TfrmMain.FormCloseQuery", "TfrmMain"}};
    if (how == "Cancel") expected.insert(expected.begin(), {"TfrmMain.CancelClick", "TBitBtn"});
    EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestion,
                         ::testing::Values(CloseCase{"Cancel, Yes", "Cancel", mrYes, true},
                                           CloseCase{"Cancel, No", "Cancel", mrNo, false},
                                           CloseCase{"Esc, Yes", "Esc", mrYes, true},
                                           CloseCase{"Esc, No", "Esc", mrNo, false},
                                           CloseCase{"window close, Yes", "window close", mrYes, true},
                                           CloseCase{"window close, No", "window close", mrNo, false}),
                         TCaseNameOfWhat());

// Of the keys, only Esc, 27, asks the question; Enter, 13, and a letter show no box and end
// nothing.
TEST_F(WizardTest, OtherKeysDoNotClose) {
    f->UserKeyPress('n');
    f->UserKeyPress(13);
    EXPECT_TRUE(vclhost::Boxes().empty());
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(WizardTest, FinishClosesWithoutTheQuestion) {
    ToInstallPage();
    Click("btnNext");
    ASSERT_EQ(Page(), TfrmMain::kPageFinish);
    bool finishedDuringRun = true;
    FinishRunStandIn = [&](TfrmMain& m) { finishedDuringRun = m.InstallFinished(); };
    log.clear();
    Click("btnNext");
    EXPECT_FALSE(finishedDuringRun);
    EXPECT_TRUE(f->InstallFinished());
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(vclhost::Boxes().empty());
    const Log expected = {{"TfrmMain.NextClick", "TBitBtn"}, {"TfrmMain", "Finish()"},
                          {"TfrmMain.FormCloseQuery", "TfrmMain"}};
    EXPECT_EQ(log, expected);
}

// A throwing finish run shows its message, keeps Next enabled for another try, and neither sets
// InstallFinished nor ends the application.
TEST_F(WizardTest, AFailedFinishRunStaysOnTheFinishPage) {
    ToInstallPage();
    Click("btnNext");
    FinishRunStandIn = [](TfrmMain&) { throw Exception("Access denied."); };
    Click("btnNext");
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    EXPECT_EQ(vclhost::Boxes()[0].Text, "Access denied.");
    EXPECT_EQ(Page(), TfrmMain::kPageFinish);
    EXPECT_TRUE(f->btnNext->Enabled());
    EXPECT_FALSE(f->InstallFinished());
    EXPECT_FALSE(Application->Terminated());
}

// Each logging handler writes first, with its qualified name and the sender's class; Back to page
// 0 then also logs WelcomeShow with the tab sheet as sender.
TEST_F(WizardTest, HandlersLogFirstWithTheSendersClass) {
    Click("btnNext");
    EXPECT_EQ(log.front(), (std::pair<std::string, std::string>{"TfrmMain.NextClick", "TBitBtn"}));
    log.clear();
    Click("rbOriginal");
    EXPECT_EQ(log, (Log{{"TfrmMain.ChooseVersionClick", "TRadioButton"}}));
    log.clear();
    Click("btnBack");
    EXPECT_EQ(log, (Log{{"TfrmMain.BackClick", "TBitBtn"}, {"TfrmMain.WelcomeShow", "TTabSheet"}}));
    log.clear();
    f->UserKeyPress('x');   // the key handler does not log
    EXPECT_TRUE(log.empty());
}

// Runs the real program entry point: the posted callback runs inside WizardProgramMain, checks the
// five forms in creation order with only the main form visible, then answers Yes to Cancel's
// question, so the loop ends and 0 is returned. The single box is that question, and afterwards
// the application holds no components.
TEST(WizardProgram, CreatesTheFiveFormsInOrderAndRunsUntilClosed) {
    SetUpMachine();
    std::vector<std::string> seen;
    vclhost::Post([&] {
        for (TComponent* c : Application->Components()) seen.push_back(c->ClassName());
        EXPECT_EQ(Application->MainForm(), frmMain);
        EXPECT_TRUE(frmMain->Visible());
        EXPECT_EQ(frmMain->Caption(), "Vault Seeker Deluxe Setup v1.06 (build 1.0.6.92)");
        for (TForm* other : std::initializer_list<TForm*>{frmAbout, frmFeedback, frmProgress, frmLog})
            EXPECT_FALSE(other->Visible()) << other->ClassName();
        EXPECT_EQ(frmLog->Left(), 0);
        EXPECT_EQ(frmLog->Top(), 0);
        EXPECT_EQ(frmLog->Width(), 707);
        EXPECT_EQ(frmLog->Caption(), "Vault Seeker Deluxe Setup Debug Window");
        EXPECT_TRUE(frmLog->memoLog->Lines().empty());
        EXPECT_EQ(frmAbout->Caption(), "About");
        vclhost::Answer(mrYes);
        frmMain->btnCancel->UserClick();
    });
    EXPECT_EQ(WizardProgramMain(), 0);
    EXPECT_EQ(vclhost::Title(), "VS1 Deluxe Setup");
    EXPECT_EQ(seen, (std::vector<std::string>{"TfrmMain", "TfrmAbout", "TfrmFeedback", "TfrmProgress", "TfrmLog"}));
    EXPECT_EQ(vclhost::Boxes().size(), 1u);
    EXPECT_TRUE(Application->Components().empty()) << "the forms live until the program ends";
    // This plain TEST has no fixture TearDown, so the vcl host is reset here.
    vclhost::Reset();
}
