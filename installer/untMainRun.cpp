// The install run (CD prompt, record, file sequence, service, end) and the finish run (NT
// DOS start-up files, desktop files, launch files, the start of the chosen program).
#include "untMainRun.h"

#include "os/sys.h"
#include "os/sys_start.h"
#include "untLog.h"
#include "untMain.h"
#include "untUtils.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/streams.h"

std::function<bool(TfrmMain&)> DoInstallHook;
std::function<void(TfrmMain&)> FinishHook;

namespace {

const char kInstallDir[] = "C:\\VALTSEEK\\";
const char kCdTestFile[] = "VALT.EXE";
const char kStartBatch[] = "C:\\VALTSEEK\\VSDSSTART.BAT";
const char kStopBatch[] = "C:\\VALTSEEK\\VSDSSTOP.BAT";
const char kServiceProgram[] = "C:\\VALTSEEK\\VSDSSVCS.EXE";
const char kNoVddLink[] = "Disable VDD Mode.LNK";

// Set-ups as the captured choices name them.
bool Glidos(const TfrmMain& f) { return f.UseGlidos(); }
bool DgVoodoo(const TfrmMain& f) { return f.UseDgVoodoo() && !f.UseGlidos(); }
bool Neither(const TfrmMain& f) { return !f.UseGlidos() && !f.UseDgVoodoo(); }
bool Gold(const TfrmMain& f) { return f.GoldLevels(); }
bool Base(const TfrmMain& f) { return !f.GoldLevels(); }
bool VDMSound(const TfrmMain& f) { return f.UseVDMSound(); }

std::string Cd(const char* name) { return GetCDLetter() + name; }
std::string Build(const TfrmMain& f) { return f.DgVoodooVersion(); }

template <const char* Name>
std::string Named(const TfrmMain&) { return Name; }

const char kValtExe[] = "VALT_EXE", kGldvesaExe[] = "GLDVESA_EXE", kGlide2xOvl[] = "GLIDE2X_OVL",
           kGlidosPif[] = "GLIDOS_PIF", kPollpipeDll[] = "POLLPIPE_DLL", kVdmcdromDll[] = "VDMCDROM_DLL",
           kVdmcdromExe[] = "VDMCDROM_EXE", kValtldVlp[] = "VALTLD_VLP", kValtVlp[] = "VALT_VLP",
           kDgvesaCom[] = "DGVESA_COM", kSettingsDat[] = "SETTINGS_DAT", kVs1GoldIco[] = "VS1GOLD_ICO",
           kVs1Ico[] = "VS1_ICO", kDosdrvExe[] = "DOSDRV_EXE", kCred0Pcx[] = "CRED0_PCX",
           kTitlehPcx[] = "TITLEH_PCX", kCatVld[] = "CAT_VLD", kEgyptVld[] = "EGYPT_VLD",
           kEndVld[] = "END_VLD", kEnd2Vld[] = "END2_VLD";

const std::vector<TInstallRow> kSequence = {
    {"Glidos", Glidos, TInstallRow::Extract, Named<kValtExe>, "C:\\VALTSEEK\\valt.exe"},
    {"Glidos", Glidos, TInstallRow::Extract, Named<kGldvesaExe>, "C:\\VALTSEEK\\gldvesa.exe"},
    {"Glidos", Glidos, TInstallRow::Extract, Named<kGlide2xOvl>, "C:\\VALTSEEK\\glide2x.ovl"},
    {"Glidos", Glidos, TInstallRow::Extract, Named<kGlidosPif>, "C:\\VALTSEEK\\glidos.pif"},
    {"Glidos", Glidos, TInstallRow::Extract, Named<kPollpipeDll>, "C:\\VALTSEEK\\pollpipe.dll"},
    {"Glidos and VDMSound", [](const TfrmMain& f) { return Glidos(f) && VDMSound(f); }, TInstallRow::Copy,
     [](const TfrmMain&) { return GetVDMDir() + "vddloader.dll"; }, "C:\\VALTSEEK\\vddloader.dll"},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract, Named<kValtExe>, "C:\\VALTSEEK\\valt.exe"},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract,
     [](const TfrmMain& f) { return "GLIDE2X_" + Build(f) + "_DLL"; }, "C:\\VALTSEEK\\glide2x.dll"},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract, Named<kVdmcdromDll>, "C:\\VALTSEEK\\vdmcdrom.dll"},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract, Named<kVdmcdromExe>, "C:\\VALTSEEK\\vdmcdrom.exe"},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract,
     [](const TfrmMain& f) { return "GLIDE2X_" + Build(f) + "_OVL"; }, "C:\\VALTSEEK\\glide2x.ovl"},
    {"dgVoodoo, Gold edition", [](const TfrmMain& f) { return DgVoodoo(f) && Gold(f); },
     TInstallRow::ExtractProfile, Named<kValtldVlp>, "C:\\VALTSEEK\\valtld.vlp"},
    {"dgVoodoo, base edition", [](const TfrmMain& f) { return DgVoodoo(f) && Base(f); },
     TInstallRow::ExtractProfile, Named<kValtVlp>, "C:\\VALTSEEK\\valt.vlp"},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract,
     [](const TfrmMain& f) { return "DGVOODOO_" + Build(f) + "_EXE"; }, "C:\\VALTSEEK\\dgvoodoo.exe"},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract,
     [](const TfrmMain& f) { return "DGVOODOO_" + Build(f) + "_VXD"; }, "C:\\VALTSEEK\\dgvoodoo.vxd"},
    {"dgVoodoo", DgVoodoo, TInstallRow::Extract,
     [](const TfrmMain& f) { return "DGVOODOOSETUP_" + Build(f) + "_EXE"; }, "C:\\VALTSEEK\\dgvoodoosetup.exe"},
    {"dgVoodoo, build 140", [](const TfrmMain& f) { return DgVoodoo(f) && Build(f) == "140"; },
     TInstallRow::Extract, Named<kDgvesaCom>, "C:\\VALTSEEK\\dgvesa.com"},
    {"neither, base edition", [](const TfrmMain& f) { return Neither(f) && Base(f); }, TInstallRow::Copy,
     [](const TfrmMain&) { return Cd("VALT.EXE"); }, kInstallDir},
    {"always", [](const TfrmMain&) { return true; }, TInstallRow::Extract, Named<kSettingsDat>,
     "C:\\VALTSEEK\\settings.dat"},
    {"Gold edition", Gold, TInstallRow::Extract, Named<kVs1GoldIco>, "C:\\VALTSEEK\\vs1gold.ico"},
    {"base edition", Base, TInstallRow::Extract, Named<kVs1Ico>, "C:\\VALTSEEK\\vs1.ico"},
    {"always", [](const TfrmMain&) { return true; }, TInstallRow::Copy,
     [](const TfrmMain&) { return Cd("HMIDET.386"); }, kInstallDir},
    {"always", [](const TfrmMain&) { return true; }, TInstallRow::Copy,
     [](const TfrmMain&) { return Cd("HMIDRV.386"); }, kInstallDir},
    {"always", [](const TfrmMain&) { return true; }, TInstallRow::Copy,
     [](const TfrmMain&) { return Cd("DOS4GW.EXE"); }, kInstallDir},
    {"always", [](const TfrmMain&) { return true; }, TInstallRow::Copy,
     [](const TfrmMain&) { return os::FileExists(Cd("INSTALL.EXE")) ? Cd("INSTALL.EXE") : Cd("INSTALLT.EXE"); },
     kInstallDir},
    {"base edition", Base, TInstallRow::Copy, [](const TfrmMain&) { return Cd("VALT.SP"); }, kInstallDir},
    {"VDMSound", VDMSound, TInstallRow::Extract, Named<kDosdrvExe>, "C:\\VALTSEEK\\dosdrv.exe"},
    {"VDMSound", VDMSound, TInstallRow::Record,
     [](const TfrmMain& f) { return std::string(f.SoundSuffix().empty() ? "Stereo" : "Mono"); }, "VDMSoundType"},
    {"VDMSound", VDMSound, TInstallRow::Extract,
     [](const TfrmMain& f) { return std::string(f.UseIrq5() ? "HMISET5" : "HMISET7") + f.SoundSuffix() + "_CFG"; },
     "C:\\VALTSEEK\\hmiset.cfg"},
    {"VDMSound", VDMSound, TInstallRow::Record,
     [](const TfrmMain& f) { return std::string(f.UseIrq5() ? "5" : "7"); }, "VDMSoundIRQ"},
    {"no VDMSound", [](const TfrmMain& f) { return !VDMSound(f); }, TInstallRow::Copy,
     [](const TfrmMain&) { return Cd("HMISET.CFG"); }, kInstallDir},
    {"Gold edition", Gold, TInstallRow::Extract,
     [](const TfrmMain& f) { return std::string(Neither(f) ? "VALTLD_EXE" : "VALTLD3D_EXE"); },
     "C:\\VALTSEEK\\valtld.exe"},
    {"Gold edition", Gold, TInstallRow::Folder, nullptr, "C:\\VALTSEEK\\Data\\"},
    {"Gold edition", Gold, TInstallRow::Extract, Named<kCred0Pcx>, "C:\\VALTSEEK\\Data\\cred0.pcx"},
    {"Gold edition", Gold, TInstallRow::Extract, Named<kTitlehPcx>, "C:\\VALTSEEK\\Data\\titleh.pcx"},
    {"Gold edition", Gold, TInstallRow::Extract, Named<kCatVld>, "C:\\VALTSEEK\\Data\\cat.vld"},
    {"Gold edition", Gold, TInstallRow::Extract, Named<kEgyptVld>, "C:\\VALTSEEK\\Data\\egypt.vld"},
    {"Gold edition", Gold, TInstallRow::Extract, Named<kEndVld>, "C:\\VALTSEEK\\Data\\end.vld"},
    {"Gold edition", Gold, TInstallRow::Extract, Named<kEnd2Vld>, "C:\\VALTSEEK\\Data\\end2.vld"},
};

// An empty path names no folder (the platform's test would take the working folder).
bool FolderExists(const std::string& path) { return !path.empty() && os::DirectoryExists(path); }

void ForceFolder(const std::string& path) {
    if (!os::DirectoryExists(path)) os::ForceDirectories(path);   // the outcome is not looked at
}

}  // namespace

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
    if (DoInstallHook) return DoInstallHook(*this);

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

void TfrmMain::WriteVdmLaunchFiles(bool gold) {
    if (gold) {
        ExtractResource("C:\\VALTSEEK\\VsldVDM.bat", "VSLDVDM_BAT");
        ExtractResource("C:\\VALTSEEK\\VsldVDM.lnk", "VSLDVDM_LNK");
    } else {
        ExtractResource("C:\\VALTSEEK\\ValtVDM.bat", "VALTVDM_BAT");
        ExtractResource("C:\\VALTSEEK\\ValtVDM.lnk", "VALTVDM_LNK");
    }
}

void TfrmMain::Finish() {
    WriteLog("TfrmMain", "Finish()");
    if (FinishHook) {
        FinishHook(*this);
        return;
    }
    const bool base = rbOriginal->Checked();
    const char* pifName = base ? "Vault Seeker.PIF" : "Vault Seeker Gold.PIF";
    const char* vdmLinkName = base ? "Vault Seeker (VDM).LNK" : "Vault Seeker Gold (VDM).LNK";

    RemoveDesktopShortcut(kNoVddLink);

    // The DOS box's start-up files, only where they are missing.
    for (const auto& [name, payload] : {std::pair<const char*, const char*>{"\\AUTOEXEC.NT", "AUTOEXEC_NT"},
                                        {"\\CONFIG.NT", "CONFIG_NT"},
                                        {"\\COMMAND.COM", "COMMAND_COM"}}) {
        if (!os::FileExists(GetSystemDir() + name)) ExtractResource(GetSystemDir() + name, payload);
    }

    // Desktop files of the other set-ups.
    if (rbGlidosYes->Checked()) {
        for (const char* name : {"Vault Seeker (Glide).VLP", "Vault Seeker Gold (stGlide).VLP", "Vault Seeker.PIF",
                                 "Vault Seeker Gold.PIF", "Vault Seeker (VDM).LNK", "Vault Seeker Gold (VDM).LNK"})
            RemoveDesktopShortcut(name);
    }
    if (rbGlidosNo->Checked()) {
        RemoveDesktopShortcut("Vault Seeker (Glide).VLP");
        RemoveDesktopShortcut("Vault Seeker Gold (stGlide).VLP");
        RemoveDesktopShortcut(rbVdmYes->Checked() ? pifName : vdmLinkName);
    }
    if (rbVoodooYes->Checked()) {
        RemoveDesktopShortcut(pifName);
        RemoveDesktopShortcut(vdmLinkName);
    }

    if (cbxPif->Checked()) {
        if (rbVoodooYes->Checked()) {
            ExtractResource("C:\\VALTSEEK\\GLIDE2X.DLL", "GLIDE2X_VDD_" + FDgVoodooVersion + "_DLL");
            ExtractResource("C:\\VALTSEEK\\NOVDD.LNK", "NOVDD_LNK");
        } else if (base) {
            ExtractResource("C:\\VALTSEEK\\VALT.PIF", "VALT_PIF");
            WriteSettings("PifShortcut", "C:\\VALTSEEK\\VALT.PIF");
        } else {
            ExtractResource("C:\\VALTSEEK\\VALTLD.PIF", "VALTLD_PIF");
            WriteSettings("PifShortcut", "C:\\VALTSEEK\\VALTLD.PIF");
        }
    }

    if (cbxStart->Checked()) {
        if (rbVoodooYes->Checked()) {
            const char* profile = base ? "Vault Seeker (Glide).VLP" : "Vault Seeker Gold (stGlide).VLP";
            const char* title = base ? "Vault Seeker (Glide)" : "Vault Seeker Gold (Glide)";
            AddDesktopShortcut(base ? "VALT.VLP" : "VALTLD.VLP", profile);
            UpdateIdlePrio(GetDesktopDir() + "\\" + profile);
            WriteSettingsBool("VDDMode", cbxPif->Checked());
            if (cbxPif->Checked()) {
                CreateDesktopShortcut("NoVDD.LNK", kNoVddLink);   // "DesktopShortcut" keeps the profile
                MessageDlg(std::string("To start Vault Seeker without VDD, please do the following:") + "\r\r" +
                               "1. Double click on \"Disable VDD Mode\" shortcut on desktop. \r" +
                               "2. Double click on \"" + title + "\" to start the game. \r" +
                               "3. When you exit the game, close \"Disable VDD Mode\" window. ",
                           TMsgDlgType::mtInformation, mbOK);
            }
        } else if (!rbVdmNo->Checked()) {
            WriteVdmLaunchFiles(!base);
            if (base) AddDesktopShortcut("ValtVDM.lnk", "Vault Seeker (VDM).LNK");
            else AddDesktopShortcut("VsldVDM.lnk", "Vault Seeker Gold (VDM).LNK");
        } else {
            std::string desktopPif = GetDesktopDir() + "\\" + pifName;
            ExtractResource(desktopPif, base ? "VALTXP_PIF" : "VALTLD_PIF");
            WriteSettings("CreateShortcutLocal", desktopPif);
        }
    }

    if (cbxGlidos->Checked()) {
        if (rbGlidosYes->Checked()) {
            if (FolderExists(GetGlidosDir())) {
                os::SetCurrentDirectory(GetGlidosDir());
                StartApplication(GetGlidosDir() + "Glidos.exe");
            } else {
                MessageDlg("Could not find Glidos.", TMsgDlgType::mtError, mbOK);
            }
        }
        if (rbVoodooYes->Checked()) {
            if (os::DirectoryExists(kInstallDir)) {
                os::SetCurrentDirectory(kInstallDir);
                StartApplication("C:\\VALTSEEK\\dgVoodooSetup.exe");
            } else {
                MessageDlg("Could not find dgVoodoo configuration.", TMsgDlgType::mtError, mbOK);
            }
        }
        if (rbGlidosNo->Checked()) {
            if (rbVdmYes->Checked()) {
                // The link is only written with the shortcut: without it, write it now, so
                // that the start names a file of this run.
                if (!cbxStart->Checked()) WriteVdmLaunchFiles(!base);
                StartApplication(base ? "C:\\VALTSEEK\\ValtVDM.lnk" : "C:\\VALTSEEK\\VsldVDM.lnk");
            } else if (cbxPif->Checked()) {
                StartApplication(base ? "C:\\VALTSEEK\\VALT.PIF" : "C:\\VALTSEEK\\VALTLD.PIF");
            } else {
                StartApplication(base ? "C:\\VALTSEEK\\VALT.EXE" : "C:\\VALTSEEK\\VALTLD.EXE");
            }
        }
    }
}
