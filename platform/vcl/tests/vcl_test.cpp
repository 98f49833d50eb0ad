// Rules of the form layer that the wizard relies on, on the headless implementation.
#include <gtest/gtest.h>

#include <functional>

#include "os/host/sys_host.h"
#include "svc/registry.h"
#include "vcl/dialogs.h"
#include "vcl/formdesc.h"
#include "vcl/host/vcl_host.h"
#include "vcl/registry.h"

namespace {
// Both host layers start clean for each test. Forms created with Application as owner are freed by
// the Reset in TearDown, so tests need not delete them.
class VclTest : public ::testing::Test {
protected:
    void SetUp() override {
        vclhost::Reset();
        os::host::Reset();
    }
    void TearDown() override { vclhost::Reset(); }
};

// A minimal concrete form for the tests; it only supplies a class name.
class TTestForm : public TForm {
public:
    using TForm::TForm;
    std::string ClassName() const override { return "TTestForm"; }
};
}  // namespace

// Cases show the full stop is added after '\\', '/', '0', ':' and the byte 0xE9. It is left off
// after '.', '"', '+', '-', ',' and a space, which all sort at or before '.'. Since 0xE9 gets a
// stop, high bytes count as above '.'. Empty text stays empty.
TEST(ErrorBoxText, FullStopUnlessTheLastCharacterIsOrSortsBeforeIt) {
    struct Case { const char* message; const char* text; };
    const Case cases[] = {
        {"Disk full", "Disk full."}, {"Done.", "Done."}, {"Path C:\\", "Path C:\\."},
        {"Quoted \"x\"", "Quoted \"x\""}, {"Sum 1+", "Sum 1+"}, {"Range 1-", "Range 1-"},
        {"End,", "End,"}, {"Slash/", "Slash/."}, {"Digit 0", "Digit 0."}, {"Colon:", "Colon:."},
        {"Blank ", "Blank "}, {"Caf\xE9", "Caf\xE9."}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.text) << c.message;
}

// Each case scripts the escape answer, so MessageDlg returns it. Boxes is cleared per case because
// it accumulates. In these cases the default is the first button given, and escape is Cancel when
// present, else No, else OK.
TEST_F(VclTest, MessageDlgKindsDefaultAndEscape) {
    struct Case { TMsgDlgType type; TMsgDlgButtons buttons; const char* title; TMsgIcon icon; int def, esc; };
    const Case cases[] = {
        {TMsgDlgType::mtConfirmation, mbYes | mbNo, "Confirm", TMsgIcon::Question, mrYes, mrNo},
        {TMsgDlgType::mtConfirmation, mbOK | mbCancel, "Confirm", TMsgIcon::Question, mrOk, mrCancel},
        {TMsgDlgType::mtWarning, mbOK, "Warning", TMsgIcon::Exclamation, mrOk, mrOk},
        {TMsgDlgType::mtError, mbOK, "Error", TMsgIcon::Stop, mrOk, mrOk},
        {TMsgDlgType::mtInformation, mbYes | mbNo | mbCancel, "Information", TMsgIcon::Information, mrYes, mrCancel},
    };
    for (const Case& c : cases) {
        vclhost::ClearBoxes();
        vclhost::Answer(c.esc);
        EXPECT_EQ(MessageDlg("text", c.type, c.buttons), c.esc);
        ASSERT_EQ(vclhost::Boxes().size(), 1u);
        const TMessageBox& b = vclhost::Boxes()[0];
        EXPECT_EQ(b.Title, c.title);
        EXPECT_EQ(b.Text, "text");
        EXPECT_EQ(b.Icon, c.icon);
        EXPECT_EQ(b.Buttons, c.buttons);
        EXPECT_EQ(b.DefaultResult, c.def) << c.title;
        EXPECT_EQ(b.EscapeResult, c.esc) << c.title;
    }
}

// The handler's exception does not escape UserClick; it becomes a box titled with the application
// title, with its text ended by a full stop, a Stop icon and only OK. Nothing is scripted, so the
// box takes its default answer.
TEST_F(VclTest, AnExceptionEndingAHandlerShowsTheStandardErrorBox) {
    Application->SetTitle("VS1 Deluxe Setup");
    auto* form = new TTestForm(Application);
    auto* btn = new TBitBtn(form);
    btn->SetParent(form);
    btn->OnClick = [](TObject*) { throw Exception("Access is denied"); };
    form->Show();
    btn->UserClick();
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    EXPECT_EQ(vclhost::Boxes()[0].Title, "VS1 Deluxe Setup");
    EXPECT_EQ(vclhost::Boxes()[0].Text, "Access is denied.");
    EXPECT_EQ(vclhost::Boxes()[0].Icon, TMsgIcon::Stop);
    EXPECT_EQ(vclhost::Boxes()[0].Buttons, unsigned(mbOK));
}

// StepIt wraps to the minimum only when the stepped position passes the maximum. 0+64 = 64 equals
// the maximum and stays; 64+64 = 128 > 64 wraps to 0. With maximum 100, 0 → 64 → 128 > 100 → 0.
// Positions and a lowered maximum clamp the position into range.
TEST(ProgressBar, StepItWrapsPastTheMaximumToTheMinimum) {
    TProgressBar bar(nullptr);
    bar.SetMin(0);
    bar.SetMax(64);
    bar.SetStep(64);
    bar.SetPosition(0);
    bar.StepIt();
    EXPECT_EQ(bar.Position(), 64);   // at the maximum: no wrap yet
    bar.StepIt();
    EXPECT_EQ(bar.Position(), 0);
    bar.SetMax(100);
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.Position(), 0);    // 128 > 100
    bar.SetPosition(250);
    EXPECT_EQ(bar.Position(), 100);  // kept in range
    bar.SetMax(10);
    EXPECT_EQ(bar.Position(), 10);
}

// Typed values outside 1..100 stay as typed until clicking the other button takes the focus: 250
// becomes 100 and -3 becomes 1. "12x" is not a number, so Value keeps 1, and a step goes from
// there to 2.
TEST_F(VclTest, SpinEditCorrectsOnlyWhenTheFocusLeaves) {
    auto* form = new TTestForm(Application);
    auto* spin = new TSpinEdit(form);
    auto* other = new TBitBtn(form);
    spin->SetParent(form);
    other->SetParent(form);
    spin->SetRange(1, 100);
    spin->SetValue(50);
    form->Show();
    spin->UserType("250");
    EXPECT_EQ(spin->Value(), 250);
    other->UserClick();
    EXPECT_EQ(spin->Text(), "100");
    spin->UserType("-3");
    other->UserClick();
    EXPECT_EQ(spin->Text(), "1");
    spin->UserType("12x");
    EXPECT_EQ(spin->Value(), 1);
    spin->UserStep(+1);
    EXPECT_EQ(spin->Text(), "2");
}

// Of four clicks only the third runs OnClick. The first comes before the form is shown, the second
// while the parent panel is disabled, and the last finds the radio button already checked.
TEST_F(VclTest, DisabledOrHiddenControlsIgnoreTheUser) {
    auto* form = new TTestForm(Application);
    auto* panel = new TPanel(form);
    auto* rb = new TRadioButton(form);
    panel->SetParent(form);
    rb->SetParent(panel);
    int clicks = 0;
    rb->OnClick = [&](TObject*) { ++clicks; };
    rb->UserClick();                 // form not shown
    form->Show();
    panel->SetEnabled(false);
    rb->UserClick();                 // parent disabled
    panel->SetEnabled(true);
    rb->UserClick();
    rb->UserClick();                 // already checked: nothing runs
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(rb->Checked());
}

// Loading selects the design page ts1 without running its OnShow. Selecting page 0 twice runs
// Show0 once, and returning to 1 runs Show1, so each OnShow runs once per change. The page left is
// hidden, and an index out of range leaves no active page (-1).
TEST_F(VclTest, PageControlRunsOnShowOncePerChange) {
    const TFormDesc desc{"frmT", 0, 0, 100, 100, {},
        {{"TPageControl", "pc", "frmT", 0, 0, 100, 100, {{"ActivePage", "ts1"}}},
         {"TTabSheet", "ts0", "pc", 0, 0, 0, 0, {{"OnShow", "Show0"}}},
         {"TTabSheet", "ts1", "pc", 0, 0, 0, 0, {{"OnShow", "Show1"}}}}};
    std::vector<std::string> shows;
    auto* form = new TTestForm(Application);
    form->Load(desc, [&](TFormBinder& b) {
        b.Handler("Show0", [&](TObject*) { shows.push_back("0"); });
        b.Handler("Show1", [&](TObject*) { shows.push_back("1"); });
    });
    auto* pc = dynamic_cast<TPageControl*>(form->FindComponent("pc"));
    ASSERT_TRUE(pc);
    EXPECT_EQ(pc->ActivePageIndex(), 1);   // the design page, without its OnShow
    EXPECT_TRUE(shows.empty());
    pc->SetActivePageIndex(0);
    pc->SetActivePageIndex(0);
    pc->SetActivePageIndex(1);
    EXPECT_EQ(shows, (std::vector<std::string>{"0", "1"}));
    EXPECT_FALSE(pc->Pages(0)->Visible());
    pc->SetActivePageIndex(7);
    EXPECT_EQ(pc->ActivePageIndex(), -1);
}

// A handler name the binder never registered and a property the class lacks both make Load throw;
// the half-loaded forms stay owned by Application for Reset to free.
TEST_F(VclTest, FormDescriptionErrorsAreCaught) {
    auto* form = new TTestForm(Application);
    const TFormDesc badHandler{"frmT", 0, 0, 0, 0, {}, {{"TBitBtn", "b", "frmT", 0, 0, 0, 0, {{"OnClick", "Nope"}}}}};
    EXPECT_THROW(form->Load(badHandler, [](TFormBinder&) {}), Exception);
    auto* form2 = new TTestForm(Application);
    const TFormDesc badProp{"frmU", 0, 0, 0, 0, {}, {{"TLabel", "l", "frmU", 0, 0, 0, 0, {{"Colour", "1"}}}}};
    EXPECT_THROW(form2->Load(badProp, [](TFormBinder&) {}), Exception);
}

// A described event binds to the notify event of that name of its control's class, and an
// event the class has not is an error of the description.
TEST_F(VclTest, DescribedEventsBindToTheirControlsClass) {
    // Each case loads a one-control form. An event the class lacks must make Load throw; a known
    // one is fetched by name and called directly. This checks the binding, not when the control
    // would fire it.
    struct Case { const char* className; const char* event; bool known; };
    const Case cases[] = {
        {"TLabel", "OnClick", true},       {"TLabel", "OnEnter", false},     {"TLabel", "OnChange", false},
        {"TBitBtn", "OnClick", true},      {"TBitBtn", "OnEnter", true},     {"TBitBtn", "OnExit", true},
        {"TBitBtn", "OnChange", false},    {"TComboBox", "OnChange", true},  {"TEdit", "OnChange", true},
        {"TMemo", "OnChange", true},       {"TSpinEdit", "OnChange", false}, {"TTabSheet", "OnShow", true},
        {"TTabSheet", "OnHide", true},     {"TPanel", "OnShow", false},      {"TCheckBox", "OnHide", false},
    };
    for (const Case& c : cases) {
        auto* form = new TTestForm(Application);
        const TFormDesc desc{"frmT", 0, 0, 100, 100, {}, {{c.className, "ctl", "frmT", 0, 0, 10, 10, {{c.event, "Run"}}}}};
        int runs = 0;
        auto bind = [&](TFormBinder& b) { b.Handler("Run", [&](TObject*) { ++runs; }); };
        std::string what = std::string(c.className) + "." + c.event;
        if (!c.known) {
            EXPECT_THROW(form->Load(desc, bind), Exception) << what;
            // Each case's form is deleted here, so forms do not pile up across cases before Reset.
            delete form;
            continue;
        }
        form->Load(desc, bind);
        auto* ctl = dynamic_cast<TControl*>(form->FindComponent("ctl"));
        ASSERT_TRUE(ctl) << what;
        TNotifyEvent* event = ctl->NotifyEvent(c.event);
        ASSERT_TRUE(event && *event) << what;
        (*event)(ctl);
        EXPECT_EQ(runs, 1) << what;
        delete form;
    }
    // The form's own events, the key and close events among them.
    const TFormDesc formDesc{"frmT", 0, 0, 100, 100,
        {{"OnCreate", "Run"}, {"OnShow", "Run"}, {"OnKeyPress", "Key"}, {"OnCloseQuery", "Query"}}, {}};
    auto* form = new TTestForm(Application);
    std::vector<std::string> runs;
    form->Load(formDesc, [&](TFormBinder& b) {
        b.Handler("Run", [&](TObject*) { runs.push_back("notify"); });
        b.KeyHandler("Key", [&](TObject*, char&) { runs.push_back("key"); });
        b.CloseQueryHandler("Query", [&](TObject*, bool&) { runs.push_back("query"); });
    });
    form->Show();
    form->KeyPreview = true;
    form->UserKeyPress('a');
    form->CloseQuery();
    EXPECT_EQ(runs, (std::vector<std::string>{"notify", "notify", "key", "query"}));
}

// Key paths and value names are matched without regard to case: "\\SOFT\\k" opens "Soft\\K", and
// "text" reads "Text". ReadString cuts at the first zero, reads a value stored without a zero
// whole, leaves an expandable value unexpanded, gives "" for a missing value, and throws for a
// number.
TEST_F(VclTest, RegistryReadStringRules) {
    namespace h = os::host;
    h::SetRegString(os::kHkeyLocalMachine, "Soft\\K", "Text", "abc");
    h::SetRegValue(os::kHkeyLocalMachine, "Soft\\K", "Cut", os::kRegSz, std::string("ab\0cd\0", 6));
    h::SetRegValue(os::kHkeyLocalMachine, "Soft\\K", "NoZero", os::kRegSz, "xyz");
    h::SetRegString(os::kHkeyLocalMachine, "Soft\\K", "Exp", "%WINDIR%", os::kRegExpandSz);
    h::SetRegDword(os::kHkeyLocalMachine, "Soft\\K", "Num", 5);
    {
        TRegistry reg(os::kKeyRead);
        reg.RootKey = os::kHkeyLocalMachine;
        EXPECT_FALSE(reg.OpenKeyReadOnly("\\Soft\\Missing"));
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFT\\k"));
        EXPECT_EQ(reg.ReadString("text"), "abc");
        EXPECT_EQ(reg.ReadString("Cut"), "ab");
        EXPECT_EQ(reg.ReadString("NoZero"), "xyz");
        EXPECT_EQ(reg.ReadString("Exp"), "%WINDIR%");
        EXPECT_EQ(reg.ReadString("Missing"), "");
        try {
            reg.ReadString("Num");
            FAIL();
        } catch (const ERegistryException& e) {
            EXPECT_STREQ(e.what(), "Invalid data type for 'Num'");
        }
        // Without canCreate the open fails and creates no key; with it the same path opens.
        EXPECT_FALSE(reg.OpenKey("Soft\\New", false));
        EXPECT_FALSE(h::RegKeyExists(os::kHkeyLocalMachine, "Soft\\New"));
        EXPECT_TRUE(reg.OpenKey("Soft\\New", true));
    }
    // The registry object's scope has ended, so its destructor must have closed every key it
    // opened.
    EXPECT_EQ(h::OpenRegKeyCount(), 0);
}

// The wizard's and the service's registry helpers raise one exception type, so code that
// uses both catches their failures alike.
TEST_F(VclTest, BothRegistryHelpersRaiseTheOneRegistryException) {
    // Turns a write into the registry exception's text, or "no exception" when none is raised.
    auto failure = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const ERegistryException& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    // Neither helper has opened a key, so each write fails. For TRegistry that comes from key_
    // being 0.
    TRegistry wizard;
    TSvcRegistry service;
    EXPECT_EQ(failure([&] { wizard.WriteString("Path", "x"); }), "Failed to set data for 'Path'");
    EXPECT_EQ(failure([&] { service.WriteString("Path", "x"); }), "Failed to set data for 'Path'");
}

// OnChange runs only when the user's typing changes the text. The "Ann" loaded from the
// description, retyping the same memo text, a disabled edit and a read-only memo add nothing, so
// two changes are recorded. Memo text is split at CR LF into Lines. The form lives on the stack
// with no owner and is freed at the end of the test.
TEST_F(VclTest, EditsAndMemosRunOnChangeForTheUsersTyping) {
    TTestForm form(nullptr);
    TFormDesc desc{"frmTest", 0, 0, 300, 200, {},
                   {{"TEdit", "edtName", "frmTest", 8, 8, 100, 21, {{"Text", "Ann"}, {"OnChange", "Changed"}}},
                    {"TMemo", "memoText", "frmTest", 8, 40, 200, 80, {{"Lines", ""}, {"OnChange", "Changed"}}}}};
    std::vector<std::string> changes;
    TEdit* edit = nullptr;
    TMemo* memo = nullptr;
    form.Load(desc, [&](TFormBinder& b) {
        b.Field("edtName", edit);
        b.Field("memoText", memo);
        b.Handler("Changed", [&](TObject* s) { changes.push_back(static_cast<TComponent*>(s)->Name); });
    });
    form.Show();
    EXPECT_EQ(edit->Text(), "Ann");
    edit->UserType("Bob");
    memo->UserType("one\r\ntwo");
    EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(memo->Text(), "one\r\ntwo");
    memo->UserType("one\r\ntwo");   // the same text: no change
    edit->SetEnabled(false);
    edit->UserType("Eve");          // a disabled edit takes no typing
    memo->ReadOnly = true;
    memo->UserType("three");
    EXPECT_EQ(changes, (std::vector<std::string>{"edtName", "memoText"}));
    EXPECT_EQ(edit->Text(), "Bob");
}
