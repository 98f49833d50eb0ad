// The install run (CD prompt, record, file sequence, service, end) and the finish run (the
// DOS box's start-up files, other set-ups' desktop files, launch files, desktop copies, the
// start of the chosen program).
#include "untMainRun.h"

#include "os/sys.h"
#include "os/sys_start.h"
#include "untLog.h"
#include "untMain.h"
#include "untUtils.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/streams.h"

std::function<bool(TfrmMain&)> InstallRunStandIn;
std::function<void(TfrmMain&)> FinishRunStandIn;

namespace {

const char kCdTestFile[] = "VALT.EXE";
const std::string kStartBatch = InInstallDir("VSDSSTART.BAT");
const std::string kStopBatch = InInstallDir("VSDSSTOP.BAT");
const std::string kServiceProgram = InInstallDir("VSDSSVCS.EXE");
const char kNoVddLink[] = "Disable VDD Mode.LNK";

// Set-ups as the captured choices name them.
bool Always(const TfrmMain&) { return true; }
bool Glidos(const TfrmMain& f) { return f.UseGlidos(); }
bool DgVoodoo(const TfrmMain& f) { return f.UseDgVoodoo() && !f.UseGlidos(); }
bool Neither(const TfrmMain& f) { return !f.UseGlidos() && !f.UseDgVoodoo(); }
bool Gold(const TfrmMain& f) { return f.GoldLevels(); }
bool Base(const TfrmMain& f) { return !f.GoldLevels(); }
bool VDMSound(const TfrmMain& f) { return f.UseVDMSound(); }

std::string Cd(const char* name) { return GetCDLetter() + name; }
std::string Build(const TfrmMain& f) { return f.DgVoodooVersion(); }

const std::vector<TInstallRow> kSequence = {
    {"Glidos", Glidos, TInstallRow::Extract, "VALT_EXE", InInstallDir("valt.exe")},
    {"Glidos", Glidos, TInstallRow::Extract, "GLDVESA_EXE", InInstallDir("gldvesa.exe")},
    {"Glidos", Glidos, TInstallRow::Extract, "GLIDE2X_OVL", InInstallDir("glide2x.ovl")},
    {"Glidos", Glidos, TInstallRow::Extract, "GLIDOS_PIF", InInstallDir("glidos.pif")},
    {"Glidos", Glidos, TInstallRow::Extract, "POLLPIPE_DLL", InInstallDir("pollpipe.dll")},
    {"Glidos and VDMSound", [](const TfrmMain& f) { return Glidos(f) && VDMSound(f); }, TInstallRow::Copy,
     [](const TfrmMain&) { return GetVDMDir() + "vddloader.dll"; }, InInstallDir("vddloader.dll")},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract, "VALT_EXE", InInstallDir("valt.exe")},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract,
     [](const TfrmMain& f) { return "GLIDE2X_" + Build(f) + "_DLL"; }, InInstallDir("glide2x.dll")},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract, "VDMCDROM_DLL", InInstallDir("vdmcdrom.dll")},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract, "VDMCDROM_EXE", InInstallDir("vdmcdrom.exe")},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract,
     [](const TfrmMain& f) { return "GLIDE2X_" + Build(f) + "_OVL"; }, InInstallDir("glide2x.ovl")},
    {"dgVoodoo, Gold edition", [](const TfrmMain& f) { return DgVoodoo(f) && Gold(f); },
     TInstallRow::ExtractProfile, "VALTLD_VLP", InInstallDir("valtld.vlp")},
    {"dgVoodoo, base edition", [](const TfrmMain& f) { return DgVoodoo(f) && Base(f); },
     TInstallRow::ExtractProfile, "VALT_VLP", InInstallDir("valt.vlp")},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract,
     [](const TfrmMain& f) { return "DGVOODOO_" + Build(f) + "_EXE"; }, InInstallDir("dgvoodoo.exe")},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract,
     [](const TfrmMain& f) { return "DGVOODOO_" + Build(f) + "_VXD"; }, InInstallDir("dgvoodoo.vxd")},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract,
     [](const TfrmMain& f) { return "DGVOODOOSETUP_" + Build(f) + "_EXE"; }, InInstallDir("dgvoodoosetup.exe")},
    {"dgVoodoo, build 140", [](const TfrmMain& f) { return DgVoodoo(f) && Build(f) == "140"; },
     TInstallRow::Extract, "DGVESA_COM", InInstallDir("dgvesa.com")},
    {"neither, base edition", [](const TfrmMain& f) { return Neither(f) && Base(f); }, TInstallRow::Copy,
     "VALT.EXE", kInstallDir},
    {"always", Always, TInstallRow::Extract, "SETTINGS_DAT", InInstallDir("settings.dat")},
    {"Gold edition", Gold, TInstallRow::Extract, "VS1GOLD_ICO", InInstallDir("vs1gold.ico")},
    {"base edition", Base, TInstallRow::Extract, "VS1_ICO", InInstallDir("vs1.ico")},
    {"always", Always, TInstallRow::Copy, "HMIDET.386", kInstallDir},
    {"always", Always, TInstallRow::Copy, "HMIDRV.386", kInstallDir},
    {"always", Always, TInstallRow::Copy, "DOS4GW.EXE", kInstallDir},
    {"always", Always, TInstallRow::Copy,
     [](const TfrmMain&) { return os::FileExists(Cd("INSTALL.EXE")) ? Cd("INSTALL.EXE") : Cd("INSTALLT.EXE"); },
     kInstallDir},
    {"base edition", Base, TInstallRow::Copy, "VALT.SP", kInstallDir},
    {"VDMSound", VDMSound, TInstallRow::Extract, "DOSDRV_EXE", InInstallDir("dosdrv.exe")},
    {"VDMSound", VDMSound, TInstallRow::Record,
     [](const TfrmMain& f) { return std::string(f.SoundSuffix().empty() ? "Stereo" : "Mono"); }, "VDMSoundType"},
    {"VDMSound", VDMSound, TInstallRow::Extract,
     [](const TfrmMain& f) { return std::string(f.UseIrq5() ? "HMISET5" : "HMISET7") + f.SoundSuffix() + "_CFG"; },
     InInstallDir("hmiset.cfg")},
    {"VDMSound", VDMSound, TInstallRow::Record,
     [](const TfrmMain& f) { return std::string(f.UseIrq5() ? "5" : "7"); }, "VDMSoundIRQ"},
    {"no VDMSound", [](const TfrmMain& f) { return !VDMSound(f); }, TInstallRow::Copy, "HMISET.CFG", kInstallDir},
    {"Gold edition", Gold, TInstallRow::Extract,
     [](const TfrmMain& f) { return std::string(Neither(f) ? "VALTLD_EXE" : "VALTLD3D_EXE"); },
     InInstallDir("valtld.exe")},
    {"Gold edition", Gold, TInstallRow::Folder, InInstallDir("Data\\")},
    {"Gold edition", Gold, TInstallRow::Extract, "CRED0_PCX", InInstallDir("Data\\cred0.pcx")},
    {"Gold edition", Gold, TInstallRow::Extract, "TITLEH_PCX", InInstallDir("Data\\titleh.pcx")},
    {"Gold edition", Gold, TInstallRow::Extract, "CAT_VLD", InInstallDir("Data\\cat.vld")},
    {"Gold edition", Gold, TInstallRow::Extract, "EGYPT_VLD", InInstallDir("Data\\egypt.vld")},
    {"Gold edition", Gold, TInstallRow::Extract, "END_VLD", InInstallDir("Data\\end.vld")},
    {"Gold edition", Gold, TInstallRow::Extract, "END2_VLD", InInstallDir("Data\\end2.vld")},
};

// An empty path names no folder (the platform's test would take the working folder).
bool FolderExists(const std::string& path) { return !path.empty() && os::DirectoryExists(path); }

void ForceFolder(const std::string& path) {
    if (!os::DirectoryExists(path)) os::ForceDirectories(path);   // the outcome is not looked at
}

}  // namespace

std::string TInstallRow::What(const TfrmMain& f) const {
    if (Chosen) return Chosen(f);
    if (!Name) return "";   // a folder row
    return Kind == Copy ? Cd(Name) : Name;
}

const std::vector<TInstallRow>& InstallSequence() { return kSequence; }

bool TfrmMain::ExtractResource(const std::string& FileName, const std::string& ResName) {
    if (ExtractRcData(FileName, ResName, pgbarFile, pgbarTotal, lblFile)) return true;
    MessageDlg("Could not extract resource named " + ResName, TMsgDlgType::mtError, mbOK);
    return false;
}

void TfrmMain::CopyInstallFile(const std::string& Source, const std::string& Dest) {
    FileCopy(Source, Dest, pgbarFile, pgbarTotal, lblFile);
}

bool TfrmMain::DoInstall() {
    WriteLog("TfrmMain", "DoInstall()");
    if (InstallRunStandIn) return InstallRunStandIn(*this);

    // The total bar takes one step per extraction and per copy. The longest run of an
    // edition, dgVoodoo 1.31 with VDMSound, takes 18 steps for the base edition and 24 for the
    // Gold edition (valtld.exe and the six files of Data\ in place of VALT.SP); the maximum
    // leaves two more. Several processors add 2 for the service's three payloads, build 140
    // adds 1 for its dgvesa.com (also when that build was chosen and then left for another
    // set-up). So the bar is never full before the end of the run, which fills it.
    int total = FGoldLevels ? 26 : 20;
    if (GetNumberOfCPUs() > 1) total += 2;
    if (FDgVoodooVersion == "140") total += 1;
    pgbarTotal->SetMax(total);

    int answer = mrOk;
    while (!os::FileExists(GetCDLetter() + kCdTestFile) && answer == mrOk) {
        answer = MessageDlg("Please insert Vault Seeker 1 CD in drive " + GetCDLetter() +
                                "\r\rClick &OK to proceed, &Cancel to back to Installer.",
                            TMsgDlgType::mtInformation, mbOK | mbCancel, 0);
    }
    if (answer != mrOk) return false;

    ForceFolder(kInstallDir);

    EraseSection();
    ResetSettings();
    WriteSettings("VSDSVersion", GetBuildVersion());
    WriteSettings("OpticalDevice", GetCDLetter());
    WriteSettingsBool("UseGlidos", FUseGlidos);
    WriteSettings("GlidosFolder", GetGlidosDir());
    WriteSettingsBool("UseDgVoodoo", FUseDgVoodoo);
    WriteSettings("DgVoodooVersion", FDgVoodooVersion);
    WriteSettingsBool("UseVDMSound", FUseVDMSound);
    WriteSettings("VDMSoundVersion", GetVDMVersion());
    WriteSettings("VDMSoundFolder", GetVDMDir());

    for (const TInstallRow& row : InstallSequence()) {
        if (!row.When(*this)) continue;
        switch (row.Kind) {
        case TInstallRow::Extract: ExtractResource(row.Target, row.What(*this)); break;
        case TInstallRow::ExtractProfile:
            ExtractResource(row.Target, row.What(*this));
            UpdateIdlePrio(row.Target);   // also when the profile's payload failed
            break;
        case TInstallRow::Copy: CopyInstallFile(row.What(*this), row.Target); break;
        case TInstallRow::Record: WriteSettings(row.Target, row.What(*this)); break;
        case TInstallRow::Folder: ForceFolder(row.Target); break;
        }
    }

    if (GetNumberOfCPUs() > 1) InstallMultiprocessorHelper();
    WriteSettingsBool("SetAffinity", GetNumberOfCPUs() >= 2);

    lblFile->SetCaption("Cleaning up...");
    pgbarTotal->SetPosition(pgbarTotal->Max());
    Application->ProcessMessages();
    SleepMs(80);
    return true;
}

void TfrmMain::InstallMultiprocessorHelper() {
    // The batch files call the program by its bare name: they run in the install folder.
    os::SetCurrentDirectory(kInstallDir);
    ExtractResource(kStartBatch, "VSDSSTART_BAT");
    ExtractResource(kStopBatch, "VSDSSTOP_BAT");
    if (os::FileExists(kServiceProgram)) {
        lblFile->SetCaption("Removing existing VSDS Multiprocessor Helper...");
        Application->ProcessMessages();
        RunAndWait(kStopBatch, os::kSwHide);
        os::DeleteFile(kServiceProgram);
    }
    ExtractResource(kServiceProgram, "VSDSSVCS_EXE");
    lblFile->SetCaption("Installing VSDS Multiprocessor Helper Service...");
    Application->ProcessMessages();
    RunAndWait(kStartBatch, os::kSwHide);
    os::DeleteFile(kStartBatch);
    os::DeleteFile(kStopBatch);
    os::SetCurrentDirectory(GetCurrentDir());
}

void TfrmMain::AddDesktopShortcut(const std::string& FileName, const std::string& LinkName) {
    CreateDesktopShortcut(FileName, LinkName);
    WriteSettings("DesktopShortcut", LinkName);
}

void TfrmMain::RemoveDesktopShortcut(const std::string& LinkName) {
    DeleteDesktopShortcut(LinkName);
    WriteSettings("DesktopShortcut", "");
}

namespace {

// The finish run's files of an edition. Names without a folder are those of the install
// folder.
struct TEditionFiles {
    const char* Pif;              // PIF of the install folder, and its payload
    const char* PifPayload;
    const char* DesktopPif;       // display name of the PIF written to the desktop, and its payload
    const char* DesktopPifPayload;
    const char* Profile;          // launch profile of the install run, its desktop name, and the
    const char* DesktopProfile;   // title the instructions give it
    const char* ProfileTitle;
    const char* VdmBatch;         // VDMSound's batch file and link, their payloads, and the
    const char* VdmBatchPayload;  // link's desktop name
    const char* VdmLink;
    const char* VdmLinkPayload;
    const char* DesktopVdmLink;
    const char* Program;          // the game
};

const TEditionFiles kBaseFiles = {
    "VALT.PIF", "VALT_PIF", "Vault Seeker.PIF", "VALTXP_PIF",
    "VALT.VLP", "Vault Seeker (Glide).VLP", "Vault Seeker (Glide)",
    "ValtVDM.bat", "VALTVDM_BAT", "ValtVDM.lnk", "VALTVDM_LNK", "Vault Seeker (VDM).LNK",
    "VALT.EXE"};
const TEditionFiles kGoldFiles = {
    "VALTLD.PIF", "VALTLD_PIF", "Vault Seeker Gold.PIF", "VALTLD_PIF",
    "VALTLD.VLP", "Vault Seeker Gold (stGlide).VLP", "Vault Seeker Gold (Glide)",
    "VsldVDM.bat", "VSLDVDM_BAT", "VsldVDM.lnk", "VSLDVDM_LNK", "Vault Seeker Gold (VDM).LNK",
    "VALTLD.EXE"};

std::string OnDesktop(const char* name) { return GetDesktopDir() + "\\" + name; }

// The finish run reads the choices from the controls, as the finish page leaves them: one
// Glide mode and one VDMSound answer are chosen there.
struct TFinishSetUp {
    explicit TFinishSetUp(const TfrmMain& f)
        : Glidos(f.rbGlidosYes->Checked()), DgVoodoo(f.rbVoodooYes->Checked()), Neither(f.rbGlidosNo->Checked()),
          Edition(f.rbOriginal->Checked() ? &kBaseFiles : &kGoldFiles), VDMSound(f.rbVdmYes->Checked()) {}
    bool Glidos, DgVoodoo, Neither;
    const TEditionFiles* Edition;
    bool VDMSound;
};

// The desktop files of other set-ups, in the order the run removes them. Glidos removes every
// one; the other set-ups remove a row's file when its rule holds and the row names no edition
// or the run's own.
struct TDesktopRemoval {
    const char* Name;
    const TEditionFiles* Edition;        // null: of either edition
    bool (*When)(const TFinishSetUp&);
};
bool ProfileGoes(const TFinishSetUp& s) { return s.Neither; }
bool PifGoes(const TFinishSetUp& s) { return s.DgVoodoo || (s.Neither && s.VDMSound); }
bool VdmLinkGoes(const TFinishSetUp& s) { return s.DgVoodoo || (s.Neither && !s.VDMSound); }
const TDesktopRemoval kDesktopRemovals[] = {
    {kBaseFiles.DesktopProfile, nullptr, ProfileGoes},     {kGoldFiles.DesktopProfile, nullptr, ProfileGoes},
    {kBaseFiles.DesktopPif, &kBaseFiles, PifGoes},         {kGoldFiles.DesktopPif, &kGoldFiles, PifGoes},
    {kBaseFiles.DesktopVdmLink, &kBaseFiles, VdmLinkGoes}, {kGoldFiles.DesktopVdmLink, &kGoldFiles, VdmLinkGoes},
};

void WriteVdmLaunchFiles(TfrmMain& f, const TEditionFiles& e) {
    f.ExtractResource(InInstallDir(e.VdmBatch), e.VdmBatchPayload);
    f.ExtractResource(InInstallDir(e.VdmLink), e.VdmLinkPayload);
}

// The DOS box's start-up files in the system folder, only where they are missing.
void WriteStartUpFiles(TfrmMain& f) {
    for (const auto& [name, payload] : {std::pair<const char*, const char*>{"\\AUTOEXEC.NT", "AUTOEXEC_NT"},
                                        {"\\CONFIG.NT", "CONFIG_NT"},
                                        {"\\COMMAND.COM", "COMMAND_COM"}}) {
        if (!os::FileExists(GetSystemDir() + name)) f.ExtractResource(GetSystemDir() + name, payload);
    }
}

void RemoveOtherSetUpsDesktopFiles(TfrmMain& f, const TFinishSetUp& s) {
    for (const TDesktopRemoval& r : kDesktopRemovals) {
        if (s.Glidos || ((!r.Edition || r.Edition == s.Edition) && r.When(s))) f.RemoveDesktopShortcut(r.Name);
    }
}

// cbxPif: with dgVoodoo the disable-VDD mode's Glide wrapper and link, else the edition's PIF.
void WriteLaunchFiles(TfrmMain& f, const TFinishSetUp& s) {
    if (s.DgVoodoo) {
        f.ExtractResource(InInstallDir("GLIDE2X.DLL"), "GLIDE2X_VDD_" + f.DgVoodooVersion() + "_DLL");
        f.ExtractResource(InInstallDir("NOVDD.LNK"), "NOVDD_LNK");
    } else {
        f.ExtractResource(InInstallDir(s.Edition->Pif), s.Edition->PifPayload);
        f.WriteSettings("PifShortcut", InInstallDir(s.Edition->Pif));
    }
}

// cbxStart: the set-up's launch file on the desktop.
void PlaceDesktopCopies(TfrmMain& f, const TFinishSetUp& s) {
    const TEditionFiles& e = *s.Edition;
    if (s.DgVoodoo) {
        f.AddDesktopShortcut(e.Profile, e.DesktopProfile);
        f.UpdateIdlePrio(OnDesktop(e.DesktopProfile));
        f.WriteSettingsBool("VDDMode", f.cbxPif->Checked());
        if (f.cbxPif->Checked()) {
            CreateDesktopShortcut("NoVDD.LNK", kNoVddLink);   // "DesktopShortcut" keeps the profile
            MessageDlg(std::string("To start Vault Seeker without VDD, please do the following:") + "\r\r" +
                           "1. Double click on \"Disable VDD Mode\" shortcut on desktop. \r" +
                           "2. Double click on \"" + e.ProfileTitle + "\" to start the game. \r" +
                           "3. When you exit the game, close \"Disable VDD Mode\" window. ",
                       TMsgDlgType::mtInformation, mbOK);
        }
    } else if (!f.rbVdmNo->Checked()) {
        WriteVdmLaunchFiles(f, e);
        f.AddDesktopShortcut(e.VdmLink, e.DesktopVdmLink);
    } else {
        f.ExtractResource(OnDesktop(e.DesktopPif), e.DesktopPifPayload);
        f.WriteSettings("CreateShortcutLocal", OnDesktop(e.DesktopPif));
    }
}

// cbxGlidos: Glidos, dgVoodoo's set-up program or the game, to run on after the wizard.
void StartChosenProgram(TfrmMain& f, const TFinishSetUp& s) {
    const TEditionFiles& e = *s.Edition;
    if (s.Glidos) {
        if (FolderExists(GetGlidosDir())) {
            os::SetCurrentDirectory(GetGlidosDir());
            StartApplication(GetGlidosDir() + "Glidos.exe");
        } else {
            MessageDlg("Could not find Glidos.", TMsgDlgType::mtError, mbOK);
        }
    }
    if (s.DgVoodoo) {
        if (os::DirectoryExists(kInstallDir)) {
            os::SetCurrentDirectory(kInstallDir);
            StartApplication(InInstallDir("dgVoodooSetup.exe"));
        } else {
            MessageDlg("Could not find dgVoodoo configuration.", TMsgDlgType::mtError, mbOK);
        }
    }
    if (s.Neither) {
        if (s.VDMSound) {
            // The link is only written with the shortcut: without it, write it now, so that
            // the start names a file of this run.
            if (!f.cbxStart->Checked()) WriteVdmLaunchFiles(f, e);
            StartApplication(InInstallDir(e.VdmLink));
        } else if (f.cbxPif->Checked()) {
            StartApplication(InInstallDir(e.Pif));
        } else {
            StartApplication(InInstallDir(e.Program));
        }
    }
}

}  // namespace

void TfrmMain::Finish() {
    WriteLog("TfrmMain", "Finish()");
    if (FinishRunStandIn) {
        FinishRunStandIn(*this);
        return;
    }
    const TFinishSetUp setUp(*this);
    RemoveDesktopShortcut(kNoVddLink);
    WriteStartUpFiles(*this);
    RemoveOtherSetUpsDesktopFiles(*this, setUp);
    if (cbxPif->Checked()) WriteLaunchFiles(*this, setUp);
    if (cbxStart->Checked()) PlaceDesktopCopies(*this, setUp);
    if (cbxGlidos->Checked()) StartChosenProgram(*this, setUp);
}
