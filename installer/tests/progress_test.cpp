// The progress window: its status line, and the bar that every status advances.
#include "feedback_forms.h"

namespace {

class ProgressWindow : public FeedbackModule {
protected:
    // Sets the range and the step before the position.
    void Prepare(int max, int step, int position) {
        frmProgress->SetMax(max);
        frmProgress->SetStep(step);
        frmProgress->SetPosition(position);
    }
    // Read straight from the bar and the status label, not through the form's accessors.
    int Position() const { return frmProgress->pgbarProgress->Position(); }
    std::string Line() const { return frmProgress->lblStatus->Caption(); }
};

}  // namespace

TEST_F(ProgressWindow, IsCreatedHiddenWithTheBarsDefaults) {
    EXPECT_FALSE(frmProgress->Visible());
    EXPECT_TRUE(frmProgress->StayOnTop);
    EXPECT_EQ(frmProgress->BorderStyle, TBorderStyle::bsNone);
    EXPECT_EQ(frmProgress->GetMax(), 100);
    EXPECT_EQ(frmProgress->pgbarProgress->Min(), 0);
    EXPECT_EQ(frmProgress->pgbarProgress->Step(), 10);
    EXPECT_EQ(Line(), "");
}

// SetStatus steps the bar once per call. At 8 of 8, a ninth step wraps to the minimum 0 instead of
// staying at the maximum.
TEST_F(ProgressWindow, EightStatusesFillABarOfEightAndANinthStartsItOver) {
    Prepare(8, 1, 0);
    for (int i = 1; i <= 8; ++i) {
        frmProgress->SetStatus("status " + std::to_string(i));
        EXPECT_EQ(Position(), i);
    }
    EXPECT_EQ(Position(), frmProgress->GetMax());
    frmProgress->SetStatus("ninth");
    EXPECT_EQ(Position(), 0) << "past the maximum the bar starts again from its minimum";
    EXPECT_EQ(Line(), "ninth");
}

// From 7 of 8, one step of 1 lands exactly on 8, so wrapping happens only past the maximum.
TEST_F(ProgressWindow, OneStatusFromMaximumMinusOneLeavesTheBarFull) {
    Prepare(8, 1, 3);
    frmProgress->SetPosition(frmProgress->GetMax() - 1);
    frmProgress->SetStatus("Thank you!");
    EXPECT_EQ(Position(), 8);
}

TEST_F(ProgressWindow, AnEmptyStatusEmptiesTheLineAndStillAdvances) {
    Prepare(8, 1, 0);
    frmProgress->SetStatus("Connected.");
    frmProgress->SetStatus("");
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(Position(), 2);
    // Statuses() records every status passed, the empty one included.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Connected.", ""}));
}

TEST_F(ProgressWindow, PendingMessagesRunWithTheNewTextBeforeTheBarMoves) {
    Prepare(8, 2, 1);
    std::string seenLine;
    int seenPosition = -1;
    // Runs inside SetStatus. It sees the new text with the old position 1, and only after that
    // does the bar step by 2 to 3.
    vclhost::Post([&] {
        seenLine = Line();
        seenPosition = Position();
    });
    frmProgress->SetStatus("Sending");
    EXPECT_EQ(seenLine, "Sending");
    EXPECT_EQ(seenPosition, 1);
    EXPECT_EQ(Position(), 3);
}

TEST_F(ProgressWindow, TheAccessorsLogNothing) {
    Prepare(8, 1, 0);
    EXPECT_EQ(frmProgress->GetMax(), 8);
    // log is the fixture's record, and GetMax must add nothing to it.
    EXPECT_TRUE(log.empty());
}
