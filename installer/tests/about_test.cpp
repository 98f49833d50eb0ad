// The About box: its version line, links and buttons, and the feedback form above it.
#include "feedback_forms.h"

namespace {

// Adds a short pointer to the About box to the shared fixture, set after the base SetUp has
// created the forms.
class AboutBox : public FeedbackModule {
protected:
    void SetUp() override {
        FeedbackModule::SetUp();
        a = frmAbout;
    }
    TfrmAbout* a = nullptr;
};

}  // namespace

TEST_F(AboutBox, EveryShowingFillsTheVersionLineAfresh) {
    EXPECT_EQ(a->lblVersion->Caption(), "");
    a->Show();
    EXPECT_EQ(a->lblVersion->Caption(), "version: 1.06 (build 1.0.6.92)");
    a->Hide();
    // Changing the version block between showings proves that it is read again on each Show.
    os::host::SetVersionBlock("C:\\SETUP\\VS1SETUP.EXE", {{"\\StringFileInfo\\040904E4\\FileVersion", "2.1.3.7"}});
    a->Show();
    EXPECT_EQ(a->lblVersion->Caption(), "version: 2.13 (build 2.1.3.7)");
}

TEST_F(AboutBox, AProgramWithoutVersionBlockShowsTheFailureText) {
    os::host::Reset();   // no version blocks
    a->Show();
    EXPECT_EQ(a->lblVersion->Caption(), "version: <unknown>");
}

TEST_F(AboutBox, TheLinksOpenTheirTooltipsAddressAndTheBoxStaysOpen) {
    a->Show();
    // Each link must look like a link and carry an http address as its hint. A click must ask the
    // shell to open exactly that hint and log the sender's class.
    for (TLabel* link : {a->lblQMLink, a->lblVSALink, a->lblMirel}) {
        SCOPED_TRACE(link->Name);
        os::host::ClearStarts();
        log.clear();
        EXPECT_TRUE(link->Font().Bold && link->Font().Underline);
        EXPECT_EQ(link->Font().Color, clHotLight);
        EXPECT_TRUE(link->HandCursor && link->ShowHint);
        ASSERT_EQ(link->Hint.rfind("http://", 0), 0u) << link->Hint;
        link->UserClick();
        ASSERT_EQ(os::host::ShellStarts().size(), 1u);
        EXPECT_EQ(os::host::ShellStarts()[0].verb, "open");
        EXPECT_EQ(os::host::ShellStarts()[0].file, link->Hint);
        EXPECT_EQ(Logged("TfrmAbout.LinkClick"), std::vector<std::string>{"TLabel"});
        EXPECT_TRUE(a->Visible());
    }
}

TEST_F(AboutBox, OkayLogsAndClosesTheBox) {
    bool closed = false;
    // The posted closure runs inside ShowModal's message loop. The OK click there sets
    // ModalResult, which ends the loop, so ShowModal returns.
    vclhost::Post([&] {
        a->btnOK->UserClick();
        closed = a->ModalResult == mrCancel;
    });
    a->ShowModal();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(a->Visible());
    EXPECT_EQ(Logged("TfrmAbout.OkayClick"), std::vector<std::string>{"TBitBtn"});
}

TEST_F(AboutBox, EscClosesOnlyTheTopForm) {
    struct { bool feedbackModal, aboutModal; } inFeedback{}, afterFeedback{};
    bool aboutClosedByEsc = false;
    // The outer closure runs in the About box's modal loop. The inner one, posted from it, runs
    // only once the feedback form's own loop has started, so it sees both forms as modal.
    vclhost::Post([&] {
        vclhost::Post([&] {
            inFeedback = {frmFeedback->Modal(), a->Modal()};
            frmFeedback->memoComments->UserType("x");   // the focus in a control: Esc still reaches the form
            frmFeedback->UserKeyPress(27);
        });
        a->btnFeedback->UserClick();   // returns when the feedback form has closed
        afterFeedback = {frmFeedback->Visible(), a->Modal() && a->Visible()};
        // With the feedback form gone, Esc now reaches the About box and closes it.
        a->UserKeyPress(27);
        aboutClosedByEsc = a->ModalResult == mrCancel;
    });
    a->ShowModal();
    EXPECT_TRUE(inFeedback.feedbackModal) << "the feedback form is shown modally";
    EXPECT_TRUE(inFeedback.aboutModal) << "above the About box, which stays open";
    EXPECT_FALSE(afterFeedback.feedbackModal) << "Esc closed the feedback form";
    EXPECT_TRUE(afterFeedback.aboutModal) << "and left the About box open";
    EXPECT_TRUE(aboutClosedByEsc);
    EXPECT_FALSE(a->Visible());
    EXPECT_EQ(Logged("TfrmAbout.FeedbackClick"), std::vector<std::string>{"TBitBtn"});
}

TEST_F(AboutBox, TheWizardsInfoAndAuthorLinkOpenTheBoxAndTheForm) {
    frmMain->Show();
    bool aboutOpen = false, feedbackOpen = false;
    // Each click below blocks in a modal loop. The closure posted before it records whether the
    // form is modal and then closes it with Esc.
    vclhost::Post([&] {
        aboutOpen = a->Modal();
        a->UserKeyPress(27);
    });
    frmMain->btnInfo->UserClick();
    vclhost::Post([&] {
        feedbackOpen = frmFeedback->Modal();
        frmFeedback->UserKeyPress(27);
    });
    frmMain->lblZandor->UserClick();
    EXPECT_TRUE(aboutOpen);
    EXPECT_TRUE(feedbackOpen);
    EXPECT_TRUE(frmMain->Visible());
}
