/*
 * Builds the progress window from its form description, binding three named controls to their
 * fields; the setters pass straight to the bar, and SetStatus also logs each status text.
 */
#include "untProgress.h"

#include "untLog.h"
#include "untProgress.form.h"

TfrmProgress* frmProgress = nullptr;

TfrmProgress::TfrmProgress(TComponent* owner) : TForm(owner) {
    Load(FrmProgressDescription(), [this](TFormBinder& b) {
        b.Field("pnlProgress", pnlProgress);
        b.Field("lblStatus", lblStatus);
        b.Field("pgbarProgress", pgbarProgress);
    });
}

int TfrmProgress::GetMax() { return pgbarProgress->Max(); }
void TfrmProgress::SetMax(int Value) { pgbarProgress->SetMax(Value); }
void TfrmProgress::SetStep(int Value) { pgbarProgress->SetStep(Value); }
void TfrmProgress::SetPosition(int Value) { pgbarProgress->SetPosition(Value); }

void TfrmProgress::SetStatus(const std::string& Text) {
    lblStatus->SetCaption(Text);
    // Pumping messages before StepIt lets the new caption paint first.
    Application->ProcessMessages();
    pgbarProgress->StepIt();
    WriteLog("TfrmProgress.SetStatus", Text);
}
