// The wizard form: creation, first show, Next, Back, Cancel, Esc and the close question.
#include "untMain.h"

#include "os/sys.h"
#include "untLog.h"
#include "untMain.form.h"
#include "untUtils.h"
#include "vcl/dialogs.h"
#include "vcl/formdesc.h"

TfrmMain* frmMain = nullptr;

// Binds each named control of the description to its field, then each event name to a member.
// Handlers with the plain TObject* signature go through the on helper. The key-press and
// close-query handlers have other signatures, so they are registered separately.
TfrmMain::TfrmMain(TComponent* owner) : TForm(owner) {
    Load(FrmMainDescription(), [this](TFormBinder& b) {
        b.Field("pcMain", pcMain);
        b.Field("tsWelcome", tsWelcome);
        b.Field("tsVersion", tsVersion);
        b.Field("tsGlidos", tsGlidos);
        b.Field("tsdgVoodoo", tsdgVoodoo);
        b.Field("tsVDM", tsVDM);
        b.Field("tsInstall", tsInstall);
        b.Field("tsFinish", tsFinish);
        b.Field("pnlDown", pnlDown);
        b.Field("btnInfo", btnInfo);
        b.Field("btnReadMe", btnReadMe);
        b.Field("btnCancel", btnCancel);
        b.Field("btnBack", btnBack);
        b.Field("btnNext", btnNext);
        b.Field("imgWelcome", imgWelcome);
        b.Field("imgGold", imgGold);
        b.Field("imgStep0", imgStep0);
        b.Field("imgStep1", imgStep1);
        b.Field("imgStea2a", imgStea2a);
        b.Field("imgStep2", imgStep2);
        b.Field("imgStep3", imgStep3);
        b.Field("imgStep4", imgStep4);
        b.Field("lblZandor", lblZandor);
        b.Field("lblAudioTracks", lblAudioTracks);
        b.Field("lblGlidosLink", lblGlidosLink);
        b.Field("lblVDMLink", lblVDMLink);
        b.Field("rbOriginal", rbOriginal);
        b.Field("rbGoldLevels", rbGoldLevels);
        b.Field("rbGlidosYes", rbGlidosYes);
        b.Field("rbVoodooYes", rbVoodooYes);
        b.Field("rbGlidosNo", rbGlidosNo);
        b.Field("rbVoodoo131", rbVoodoo131);
        b.Field("rbVoodoo140", rbVoodoo140);
        b.Field("spnedtIdlePrio", spnedtIdlePrio);
        b.Field("cbxSB", cbxSB);
        b.Field("rbVdmYes", rbVdmYes);
        b.Field("rbVdmNo", rbVdmNo);
        b.Field("pnlIRQ", pnlIRQ);
        b.Field("rbVdmIrq7", rbVdmIrq7);
        b.Field("rbVdmIrq5", rbVdmIrq5);
        b.Field("pnlNoVDMDetected", pnlNoVDMDetected);
        b.Field("lblVdmWarning", lblVdmWarning);
        b.Field("lblFile", lblFile);
        b.Field("pgbarFile", pgbarFile);
        b.Field("pgbarTotal", pgbarTotal);
        b.Field("cbxPif", cbxPif);
        b.Field("cbxStart", cbxStart);
        b.Field("cbxGlidos", cbxGlidos);
        // Wraps a pointer to a member taking TObject* in a lambda that captures this. The helper
        // captures b by reference and is used only inside this Load callback, where b is alive.
        auto on = [&](const char* name, void (TfrmMain::*m)(TObject*)) {
            b.Handler(name, [this, m](TObject* s) { (this->*m)(s); });
        };
        on("FormCreate", &TfrmMain::FormCreate);
        on("FormShow", &TfrmMain::FormShow);
        on("NextClick", &TfrmMain::NextClick);
        on("BackClick", &TfrmMain::BackClick);
        on("CancelClick", &TfrmMain::CancelClick);
        on("WelcomeShow", &TfrmMain::WelcomeShow);
        on("VersionShow", &TfrmMain::VersionShow);
        on("GlidosShow", &TfrmMain::GlidosShow);
        on("dgVoodooShow", &TfrmMain::dgVoodooShow);
        on("VDMShow", &TfrmMain::VDMShow);
        on("InstallShow", &TfrmMain::InstallShow);
        on("FinishShow", &TfrmMain::FinishShow);
        on("ChooseVersionClick", &TfrmMain::ChooseVersionClick);
        on("SettingGlideClick", &TfrmMain::SettingGlideClick);
        on("VoodooVersionClick", &TfrmMain::VoodooVersionClick);
        on("VDMClick", &TfrmMain::VDMClick);
        on("InfoClick", &TfrmMain::InfoClick);
        on("ReadMeClick", &TfrmMain::ReadMeClick);
        on("ZandorClick", &TfrmMain::ZandorClick);
        on("LinkClick", &TfrmMain::LinkClick);
        b.KeyHandler("FormKeyPress", [this](TObject* s, char& k) { FormKeyPress(s, k); });
        b.CloseQueryHandler("FormCloseQuery", [this](TObject* s, bool& c) { FormCloseQuery(s, c); });
    });
}

// Resets every captured choice to its default. FIdlePrio 50 matches the spin edit's initial Value,
// and the empty FSoundSuffix matches cbxSB's initial ItemIndex 0. imgStep0 and imgStep1 have no
// picture in the description, so they take imgWelcome's.
void TfrmMain::FormCreate(TObject*) {
    FInstallFinished = false;
    imgStep0->SetPicture(imgWelcome->Picture());
    imgStep1->SetPicture(imgWelcome->Picture());
    FSoundSuffix.clear();
    FIdlePrio = 50;
    FUseGlidos = false;
    FUseDgVoodoo = false;
    FUseVDMSound = false;
    FGoldLevels = false;
    FUseIrq5 = false;
    FDgVoodooVersion.clear();
}

// Appends " v" and the version of the running module's file to the caption. It then starts on the
// welcome page with the focus on Next.
void TfrmMain::FormShow(TObject*) {
    SetCaption(Caption() + " v" + GetVersion(os::GetModuleFileName()));
    SetPage(kPageWelcome);
    btnNext->SetFocus();
}

void TfrmMain::SetPage(int index) { pcMain->SetActivePageIndex(index); }

void TfrmMain::NextClick(TObject* Sender) {
    WriteLog("TfrmMain.NextClick", Sender->ClassName());
    if (FInstallRunning) return;   // pressed inside the running install: no second run
    int p = pcMain->ActivePageIndex();
    // Pages before the install page only step forward. Every later path first copies the controls'
    // state into the F fields through CaptureChoices.
    if (p < kPageInstall) {
        // Without dgVoodoo its page is passed through: its show rule runs, then page 4's.
        if (p == kPageGlidos && !rbVoodooYes->Checked()) SetPage(pcMain->ActivePageIndex() + 1);
        SetPage(pcMain->ActivePageIndex() + 1);
        return;
    }
    CaptureChoices();
    // On the install page, Next is disabled and the Running guard holds FInstallRunning true while
    // DoInstall runs. NextClick and BackClick return at once while the flag is set.
    if (p == kPageInstall) {
        btnNext->SetEnabled(false);
        bool completed;
        {
            // The guard's destructor clears the flag when the block is left, including when
            // DoInstall throws, so the wizard does not stay locked.
            struct Running {
                bool& flag;
                explicit Running(bool& f) : flag(f) { flag = true; }
                ~Running() { flag = false; }
            } running(FInstallRunning);
            completed = DoInstall();
        }
        // Only a completed install moves to the finish page. Otherwise the install page stays, and
        // re-enabling Next allows another attempt.
        if (completed) SetPage(kPageFinish);
        btnNext->SetEnabled(true);
    } else {
        Finish();
        FInstallFinished = true;
        Close();
    }
}

// Steps back one page. Landing on the dgVoodoo page while rbVoodooYes is unchecked steps back once
// more, matching the page that NextClick passes through.
void TfrmMain::BackClick(TObject* Sender) {
    WriteLog("TfrmMain.BackClick", Sender->ClassName());
    if (FInstallRunning) return;   // the install run keeps the window on its page
    SetPage(pcMain->ActivePageIndex() - 1);
    if (pcMain->ActivePageIndex() == kPageDgVoodoo && !rbVoodooYes->Checked())
        SetPage(pcMain->ActivePageIndex() - 1);
}

void TfrmMain::CancelClick(TObject* Sender) {
    WriteLog("TfrmMain.CancelClick", Sender->ClassName());
    Close();
}

// Character 27 is Esc. KeyPreview is true in the description, so the form sees the key before the
// focused control does. Close then goes through FormCloseQuery.
void TfrmMain::FormKeyPress(TObject*, char& Key) {
    if (Key == 27) Close();
}

// Until the install is finished, every close (Cancel, Esc or any other) asks the Yes/No question,
// and only Yes lets the window close.
void TfrmMain::FormCloseQuery(TObject* Sender, bool& CanClose) {
    WriteLog("TfrmMain.FormCloseQuery", Sender->ClassName());
    if (FInstallFinished) {
        CanClose = true;
        return;
    }
    CanClose = MessageDlg("Do you really want to quit installer?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

// Copies the controls' state into the fields used by the install and finish steps. For example,
// item 0 ("Stereo") leaves the suffix empty and item 1 ("Mono") sets it to "SB".
void TfrmMain::CaptureChoices() {
    switch (cbxSB->ItemIndex()) {
    case 0: FSoundSuffix.clear(); break;
    case 1: FSoundSuffix = "SB"; break;
    default: break;   // no selection: unchanged
    }
    FIdlePrio = spnedtIdlePrio->Value();
    FUseGlidos = rbGlidosYes->Checked();
    FUseDgVoodoo = rbVoodooYes->Checked();
    FUseVDMSound = rbVdmYes->Checked();
    FGoldLevels = rbGoldLevels->Checked();
    // The IRQ and dgVoodoo version fields change only when one of their radios is checked. With
    // neither checked, they keep their earlier values, which are false and empty after FormCreate.
    if (rbVdmIrq5->Checked()) FUseIrq5 = true;
    if (rbVdmIrq7->Checked()) FUseIrq5 = false;
    if (rbVoodoo131->Checked()) FDgVoodooVersion = "131";
    if (rbVoodoo140->Checked()) FDgVoodooVersion = "140";
}
