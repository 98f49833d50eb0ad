// The pages' show rules and the radio buttons' clicks: which of Next and Back may be pressed.
#include "untLog.h"
#include "untMain.h"

namespace {
void SetButtons(TfrmMain& f, bool back, bool next) {
    f.btnNext->SetCaption("&Next");
    f.btnBack->SetEnabled(back);
    f.btnNext->SetEnabled(next);
}
}  // namespace

void TfrmMain::WelcomeShow(TObject* Sender) {
    WriteLog("TfrmMain.WelcomeShow", Sender->ClassName());
    SetButtons(*this, false, true);
}

void TfrmMain::VersionShow(TObject* Sender) {
    WriteLog("TfrmMain.VersionShow", Sender->ClassName());
    SetButtons(*this, true, rbOriginal->Checked() || rbGoldLevels->Checked());
}

void TfrmMain::GlidosShow(TObject* Sender) {
    WriteLog("TfrmMain.GlidosShow", Sender->ClassName());
    SetButtons(*this, true, rbGlidosYes->Checked() || rbGlidosNo->Checked() || rbVoodooYes->Checked());
}

void TfrmMain::dgVoodooShow(TObject* Sender) {
    WriteLog("TfrmMain.dgVoodooShow", Sender->ClassName());
    SetButtons(*this, true, rbVoodoo131->Checked() || rbVoodoo140->Checked());
}

void TfrmMain::VDMShow(TObject* Sender) {
    WriteLog("TfrmMain.VDMShow", Sender->ClassName());
    SetButtons(*this, true, rbVdmYes->Checked() || rbVdmNo->Checked());
}

void TfrmMain::InstallShow(TObject* Sender) {
    WriteLog("TfrmMain.InstallShow", Sender->ClassName());
    btnNext->SetCaption("&Next");
    btnBack->SetEnabled(true);
    lblFile->SetCaption("");
    pgbarFile->SetPosition(0);
    pgbarTotal->SetPosition(0);
}

void TfrmMain::FinishShow(TObject* Sender) {
    WriteLog("TfrmMain.FinishShow", Sender->ClassName());
    btnBack->SetEnabled(false);
    btnNext->SetCaption("&Finish");
}

void TfrmMain::ChooseVersionClick(TObject* Sender) {
    WriteLog("TfrmMain.ChooseVersionClick", Sender->ClassName());
    btnNext->SetEnabled(true);
}

void TfrmMain::SettingGlideClick(TObject* Sender) {
    WriteLog("TfrmMain.SettingGlideClick", Sender->ClassName());
    btnNext->SetEnabled(true);
}

void TfrmMain::VoodooVersionClick(TObject* Sender) {
    WriteLog("TfrmMain.VoodooVersionClick", Sender->ClassName());
    btnNext->SetEnabled(true);
}

void TfrmMain::VDMClick(TObject* Sender) {
    WriteLog("TfrmMain.VDMClick", Sender->ClassName());
    rbVdmIrq5->SetEnabled(rbVdmYes->Checked());
    rbVdmIrq7->SetEnabled(rbVdmYes->Checked());
    btnNext->SetEnabled((rbVdmYes->Checked() && (rbVdmIrq5->Checked() || rbVdmIrq7->Checked())) ||
                        rbVdmNo->Checked());
}
