// The pages' show rules and the radio buttons' clicks: which of Next and Back may be pressed,
// the edition's step pictures, the VDMSound version test and the finish page's options.
#include "untLog.h"
#include "untMain.h"
#include "untUtils.h"

namespace {
void SetButtons(TfrmMain& f, bool back, bool next) {
    f.btnNext->SetCaption("&Next");
    f.btnBack->SetEnabled(back);
    f.btnNext->SetEnabled(next);
}

// A character read as a decimal number: false for anything but a digit.
bool DigitValue(char c, int& value) {
    if (c < '0' || c > '9') return false;
    value = c - '0';
    return true;
}

bool IsSupportedVDMVersion(const std::string& version) {
    // Longer than three characters, first digit 2 or more, third digit 1 or more; the second
    // character and those after the third are not looked at.
    int major = 0, minor = 0;
    return version.size() > 3 && DigitValue(version[0], major) && major >= 2 && DigitValue(version[2], minor) &&
           minor >= 1;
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
    // A registry value of the wrong type raises here and ends the handler.
    std::string version = GetVDMVersion();
    std::string first = "The installer may not configure VDMSound because it is not installed on the system.";
    std::string second =
        "Please install VDMSound using the link above, reboot your computer and then start this installation again. ";
    if (!version.empty()) {
        second = "Please install the proper VDMSound version using the link above, reboot your computer and then "
                 "start this installation again. ";
        first = "The installer may not configure VDMSound because version " + version + " is not supported.";
        if (IsSupportedVDMVersion(version)) first.clear();
    }
    bool supported = first.empty();
    // Yes checked on an earlier visit does not count once this visit disables it.
    if (!supported && rbVdmYes->Checked()) rbVdmYes->SetChecked(false);
    rbVdmYes->SetEnabled(supported);
    pnlIRQ->SetVisible(supported);
    pnlNoVDMDetected->SetVisible(!supported);
    lblVdmWarning->SetCaption(first + " " + second);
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
    cbxPif->SetChecked(false);
    cbxStart->SetChecked(false);
    cbxGlidos->SetChecked(false);
    if (rbVoodooYes->Checked()) {
        cbxPif->SetCaption("Disable dgVoodoo VDD Mode (ATI cards only)");
    } else {
        cbxPif->SetChecked(true);
        cbxPif->SetCaption("I want that Installer create a PIF file for me.");
    }
    cbxStart->SetEnabled(!rbGlidosYes->Checked());
    cbxStart->SetChecked(cbxStart->Enabled());
    cbxGlidos->SetCaption("");
    if (rbGlidosYes->Checked()) cbxGlidos->SetCaption("I want to start Glidos after Installer closes itself.");
    if (rbVoodooYes->Checked()) cbxGlidos->SetCaption("I want to setup dgVoodoo after Installer closes itself.");
    if (rbGlidosNo->Checked()) {
        cbxGlidos->SetChecked(true);
        cbxGlidos->SetCaption("I want to start the game after Installer closes itself.");
    }
}

void TfrmMain::ChooseVersionClick(TObject* Sender) {
    WriteLog("TfrmMain.ChooseVersionClick", Sender->ClassName());
    if (auto* c = dynamic_cast<TComponent*>(Sender); c && c->Tag == 1) {
        // The test is on the base edition's button, not on the one clicked.
        const TPicture& picture = rbOriginal->Checked() ? imgWelcome->Picture() : imgGold->Picture();
        for (TImage* step : {imgStep0, imgStep1, imgStea2a, imgStep2, imgStep3, imgStep4}) step->SetPicture(picture);
    }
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
