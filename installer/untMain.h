#pragma once
// The wizard form: seven pages, the navigation between them and the installation choices.
#include <cstdint>
#include <string>

#include "vcl/controls.h"
#include "vcl/forms.h"

class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent* owner);
    std::string ClassName() const override { return "TfrmMain"; }

    // Page indexes of pcMain.
    enum : int { kPageWelcome = 0, kPageVersion = 1, kPageGlidos = 2, kPageDgVoodoo = 3,
                 kPageVDM = 4, kPageInstall = 5, kPageFinish = 6 };

    TPageControl* pcMain = nullptr;
    TTabSheet* tsWelcome = nullptr;
    TTabSheet* tsVersion = nullptr;
    TTabSheet* tsGlidos = nullptr;
    TTabSheet* tsdgVoodoo = nullptr;
    TTabSheet* tsVDM = nullptr;
    TTabSheet* tsInstall = nullptr;
    TTabSheet* tsFinish = nullptr;
    TPanel* pnlDown = nullptr;
    TBitBtn* btnInfo = nullptr;
    TBitBtn* btnReadMe = nullptr;
    TBitBtn* btnCancel = nullptr;
    TBitBtn* btnBack = nullptr;
    TBitBtn* btnNext = nullptr;
    TImage* imgWelcome = nullptr;
    TImage* imgGold = nullptr;
    TImage* imgStep0 = nullptr;
    TImage* imgStep1 = nullptr;
    TImage* imgStea2a = nullptr;
    TImage* imgStep2 = nullptr;
    TImage* imgStep3 = nullptr;
    TImage* imgStep4 = nullptr;
    TLabel* lblZandor = nullptr;
    TLabel* lblAudioTracks = nullptr;
    TLabel* lblGlidosLink = nullptr;
    TLabel* lblVDMLink = nullptr;
    TRadioButton* rbOriginal = nullptr;
    TRadioButton* rbGoldLevels = nullptr;
    TRadioButton* rbGlidosYes = nullptr;
    TRadioButton* rbVoodooYes = nullptr;
    TRadioButton* rbGlidosNo = nullptr;
    TRadioButton* rbVoodoo131 = nullptr;
    TRadioButton* rbVoodoo140 = nullptr;
    TSpinEdit* spnedtIdlePrio = nullptr;
    TComboBox* cbxSB = nullptr;
    TRadioButton* rbVdmYes = nullptr;
    TRadioButton* rbVdmNo = nullptr;
    TPanel* pnlIRQ = nullptr;
    TRadioButton* rbVdmIrq7 = nullptr;
    TRadioButton* rbVdmIrq5 = nullptr;
    TPanel* pnlNoVDMDetected = nullptr;
    TLabel* lblVdmWarning = nullptr;
    TLabel* lblFile = nullptr;
    TProgressBar* pgbarFile = nullptr;
    TProgressBar* pgbarTotal = nullptr;
    TCheckBox* cbxPif = nullptr;
    TCheckBox* cbxStart = nullptr;
    TCheckBox* cbxGlidos = nullptr;

    // Handlers, bound by name in the form description.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void NextClick(TObject* Sender);
    void BackClick(TObject* Sender);
    void CancelClick(TObject* Sender);
    void FormKeyPress(TObject* Sender, char& Key);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // Page-show rules and the radio buttons' clicks (Next and Back of each page).
    void WelcomeShow(TObject* Sender);
    void VersionShow(TObject* Sender);
    void GlidosShow(TObject* Sender);
    void dgVoodooShow(TObject* Sender);
    void VDMShow(TObject* Sender);
    void InstallShow(TObject* Sender);
    void FinishShow(TObject* Sender);
    void ChooseVersionClick(TObject* Sender);
    void SettingGlideClick(TObject* Sender);
    void VoodooVersionClick(TObject* Sender);
    void VDMClick(TObject* Sender);
    // Side actions: the About box, the read-me file, the feedback form, the web links.
    void InfoClick(TObject* Sender);
    void ReadMeClick(TObject* Sender);
    void ZandorClick(TObject* Sender);
    void LinkClick(TObject* Sender);

    // The install run (true when it completed, false when the user cancelled at the CD
    // prompt) and the finish run.
    bool DoInstall();
    void Finish();
    // Their steps: one payload or one copy with the install page's progress display (a
    // payload that failed shows its error box, false), the service, and the desktop files
    // with their record value.
    bool ExtractResource(const std::string& FileName, const std::string& ResName);
    void CopyInstallFile(const std::string& Source, const std::string& Dest);
    void InstallMultiprocessorHelper();
    void AddDesktopShortcut(const std::string& FileName, const std::string& LinkName);
    void RemoveDesktopShortcut(const std::string& LinkName);

    // The installation record.
    void WriteSettings(const std::string& key, const std::string& value);
    void WriteSettingsInt(const std::string& key, int32_t value);
    void WriteSettingsBool(const std::string& key, bool value);
    void EraseSection();
    void ResetSettings();
    void UpdateIdlePrio(const std::string& fileName);

    // Installation choices, for tests and the runs that read them.
    bool InstallFinished() const { return FInstallFinished; }
    const std::string& SoundSuffix() const { return FSoundSuffix; }
    int32_t IdlePrio() const { return FIdlePrio; }
    bool UseGlidos() const { return FUseGlidos; }
    bool UseDgVoodoo() const { return FUseDgVoodoo; }
    bool UseVDMSound() const { return FUseVDMSound; }
    bool UseIrq5() const { return FUseIrq5; }
    bool GoldLevels() const { return FGoldLevels; }
    const std::string& DgVoodooVersion() const { return FDgVoodooVersion; }
    bool InstallRunning() const { return FInstallRunning; }

private:
    void CaptureChoices();
    void SetPage(int index);

    bool FInstallFinished = false;
    std::string FSoundSuffix;
    int32_t FIdlePrio = 50;
    bool FUseGlidos = false;
    bool FUseDgVoodoo = false;
    bool FUseVDMSound = false;
    bool FUseIrq5 = false;
    bool FGoldLevels = false;
    std::string FDgVoodooVersion;
    // True while DoInstall runs inside NextClick: Back and Next are ignored then, so the
    // window stays on the install page and no second run starts.
    bool FInstallRunning = false;
};

extern TfrmMain* frmMain;
