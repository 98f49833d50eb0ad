// The real VS1SETUP.EXE under Wine, installed as a new user does: started, clicked page by
// page through an installation of each Glide mode and both editions with the sample game
// CD in drive D:, with and without a VDMSound of a supported version, and finished; then the
// install folder, the Data folder, the desktop, the system folder's NT files and the
// installation record are read back, byte for byte where the payload is known, with the
// start of the chosen program and the service. Also: a CD file that cannot be written, and
// a machine without a CD-ROM drive.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "missing.h"
#include "wine_util.h"

namespace {
using wine_util::BoxText;
using wine_util::Captioned;
using wine_util::Checked;
using wine_util::Lower;
using wine_util::WaitForTop;
using wine_util::WinPath;

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}
std::string Read(const std::string& path) {
    std::string s;
    ReadFile(path, s);
    return s;
}
bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}
bool Exists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The payload files of the build: name -> bytes.
std::map<std::string, std::string> Payloads() {
    std::map<std::string, std::string> p;
    std::ifstream in(WinPath(VS_PAYLOAD_LIST));
    for (std::string line; std::getline(in, line);) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string file = line.substr(tab + 1);
        if (!file.empty() && file.back() == '\r') file.pop_back();
        p[line.substr(0, tab)] = Read(WinPath(file));
    }
    return p;
}

std::string RegText(HKEY root, const char* key, const char* name) {
    char buf[MAX_PATH] = {};
    DWORD size = sizeof buf - 1, type = 0;
    HKEY k;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
    RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return buf;
}

std::string Desktop() {
    return RegText(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop");
}

int Processors() {
    int n = 0;
    HKEY k;
    while (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\" + std::to_string(n)).c_str(),
                         0, KEY_READ, &k) == ERROR_SUCCESS) {
        RegCloseKey(k);
        ++n;
    }
    return n;
}

void DeleteTree(const std::string& dir) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string n = d.cFileName;
            if (n == "." || n == "..") continue;
            std::string p = dir + "\\" + n;
            SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteTree(p);
            else DeleteFileA(p.c_str());
        } while (FindNextFileA(h, &d));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

// Every file below dir (relative names in lower case) with its bytes.
void Files(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& out) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string n = d.cFileName;
        if (n == "." || n == "..") continue;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Files(dir + "\\" + n, prefix + Lower(n) + "\\", out);
        else out[prefix + Lower(n)] = Read(dir + "\\" + n);
    } while (FindNextFileA(h, &d));
    FindClose(h);
}

const char kVdmKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VDMSound";

// The wizard program started and clicked from outside, on a machine cleaned of an earlier
// installation.
class Wizard : public ::testing::Test {
protected:
    void TearDown() override {
        program_.End();
        StopService();
    }
    static std::string ProgramFiles() {
        std::string p = RegText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
        if (!p.empty() && p.back() != '\\') p += '\\';
        return p;
    }
    // A new user's machine: no installation, no desktop files of the game, no Glidos, no
    // VDMSound.
    void Clean() {
        StopService();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVdmKey);
        DeleteTree("C:\\VALTSEEK");
        DeleteTree(ProgramFiles() + "Glidos");
        DeleteTree(ProgramFiles() + "VDMSound");
        for (const char* n : {"Vault Seeker (Glide).VLP", "Vault Seeker Gold (stGlide).VLP", "Vault Seeker.PIF",
                              "Vault Seeker Gold.PIF", "Vault Seeker (VDM).LNK", "Vault Seeker Gold (VDM).LNK",
                              "Disable VDD Mode.LNK"})
            DeleteFileA((Desktop() + "\\" + n).c_str());
    }
    // Stops the service by its name and removes it, so that the next installation is a first one.
    static void StopService() {
        SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (!scm) return;
        SC_HANDLE svc = OpenServiceA(scm, "VsdsHelper", SERVICE_ALL_ACCESS);
        if (svc) {
            SERVICE_STATUS st;
            ControlService(svc, SERVICE_CONTROL_STOP, &st);
            for (int i = 0; i < 100 && QueryServiceStatus(svc, &st) && st.dwCurrentState != SERVICE_STOPPED; ++i) Sleep(100);
            DeleteService(svc);
            CloseServiceHandle(svc);
        }
        CloseServiceHandle(scm);
    }

    void Start(const char* folder = nullptr) {
        ASSERT_TRUE(program_.Start(WinPath(VS1SETUP_EXE), "", folder));
        wnd_ = WaitForTop(program_.Id(), "", 30000);
        ASSERT_TRUE(wnd_) << "no wizard window";
    }
    void Click(const std::string& caption) {
        HWND c = Captioned(wnd_, caption);
        ASSERT_TRUE(c) << "no control \"" << caption << "\"";
        ASSERT_TRUE(IsWindowVisible(c) && IsWindowEnabled(c)) << "\"" << caption << "\" cannot be clicked";
        SendMessageA(c, BM_CLICK, 0, 0);
    }
    // Clicks without waiting for the handler, then answers the boxes with OK (recording their
    // title and text) until done() holds or the program has ended.
    template <class Done>
    void ClickAndAnswer(const std::string& caption, Done done) {
        HWND c = Captioned(wnd_, caption);
        ASSERT_TRUE(c && IsWindowEnabled(c)) << caption;
        PostMessageA(c, BM_CLICK, 0, 0);
        for (int t = 0; t < 1200; ++t) {
            if (program_.Wait(0) || done()) return;
            for (const char* title : {"Error", "Information", "Warning", "VS1 Deluxe Setup"}) {
                HWND box = WaitForTop(program_.Id(), title, 0);
                if (!box) continue;
                boxes_.push_back(std::string(title) + ": " + BoxText(box));
                HWND ok = Captioned(box, "OK");
                if (ok) PostMessageA(ok, BM_CLICK, 0, 0);
                for (int w = 0; w < 50 && IsWindow(box) && IsWindowVisible(box); ++w) Sleep(100);
            }
            Sleep(100);
        }
        FAIL() << "the wizard did not get on after \"" << caption << "\"";
    }

    // From the welcome page to the install page.
    void ToInstallPage(bool gold, const std::string& glide, const std::string& build, const std::string& sound,
                       const std::string& irq) {
        Click("&Next");
        Click(gold ? "Vault Seeker Gold (Lost Depths)" : "Vault Seeker Original");
        Click("&Next");
        Click(glide);
        Click("&Next");
        if (!build.empty()) {
            Click(build);
            Click("&Next");
        }
        Click(sound);
        if (!irq.empty()) Click(irq);
        Click("&Next");
    }

    wine_util::Program program_;
    HWND wnd_ = nullptr;
    std::vector<std::string> boxes_;
};

struct GameSetup {
    const char* name;
    bool gold;
    enum { Glidos, DgVoodoo, Neither } glide;
    const char* build;   // dgVoodoo
    enum { NoVdmSound, Irq7, Irq5 } vdm = NoVdmSound;
    // A file of the install folder that another program holds open without sharing it while
    // the wizard installs: the CD file of that name cannot be copied.
    const char* locked = nullptr;
};

constexpr char kNoSampleCd[] = "the sample CD is not mapped as CD-ROM drive D: (scripts/test.sh maps it)";

class Install : public Wizard, public ::testing::WithParamInterface<GameSetup> {
protected:
    void SetUp() override {
        if (GetDriveTypeA("D:\\") != DRIVE_CDROM || !Exists("D:\\VALT.EXE"))
            VS_MISSING(kNoSampleCd);
        payloads_ = Payloads();
        ASSERT_FALSE(payloads_.empty());
        Clean();
        const GameSetup& s = GetParam();
        if (s.glide == GameSetup::Glidos) {
            // Glidos installed: the start-recording stand-in in its folder.
            std::string dir = ProgramFiles() + "Glidos";
            CreateDirectoryA(dir.c_str(), nullptr);
            ASSERT_TRUE(CopyFileA(WinPath(VS_STANDIN_GLIDOS).c_str(), (dir + "\\Glidos.exe").c_str(), FALSE));
        }
        if (s.vdm != GameSetup::NoVdmSound) {
            // VDMSound 2.1.0 registered as its uninstaller does, with a stand-in of its loader
            // of two copy blocks and a bit.
            std::string dir = ProgramFiles() + "VDMSound";
            CreateDirectoryA(dir.c_str(), nullptr);
            vddloader_.resize(2 * 65536 + 100);
            for (size_t i = 0; i < vddloader_.size(); ++i) vddloader_[i] = char(i * 13 + i / 509);
            ASSERT_TRUE(Write(dir + "\\vddloader.dll", vddloader_));
            HKEY k;
            ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kVdmKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                      ERROR_SUCCESS);
            auto set = [&](const char* name, const std::string& value) {
                RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
            };
            set("DisplayVersion", "2.1.0");
            set("UninstallString", dir + "\\Uninstall.exe");
            RegCloseKey(k);
        }
        if (s.locked) {
            CreateDirectoryA("C:\\VALTSEEK", nullptr);
            std::string path = std::string("C:\\VALTSEEK\\") + s.locked;
            ASSERT_TRUE(Write(path, "from an earlier installation"));
            locked_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(locked_, INVALID_HANDLE_VALUE);
        }
    }
    void TearDown() override {
        Unlock();
        Wizard::TearDown();
    }
    void Unlock() {
        if (locked_ != INVALID_HANDLE_VALUE) CloseHandle(locked_);
        locked_ = INVALID_HANDLE_VALUE;
    }

    std::map<std::string, std::string> payloads_;
    std::string vddloader_;
    HANDLE locked_ = INVALID_HANDLE_VALUE;
};

TEST_P(Install, ClickedThroughFromWelcomeToFinish) {
    const GameSetup& s = GetParam();
    const bool base = !s.gold, dg = s.glide == GameSetup::DgVoodoo, glidos = s.glide == GameSetup::Glidos;
    const bool vdm = s.vdm != GameSetup::NoVdmSound;
    const int cpus = Processors();
    Start();
    if (HasFatalFailure()) return;

    ToInstallPage(s.gold,
                  glidos ? "I am using Glidos" : dg ? "I would like to use dgVoodoo (included in setup)"
                                                    : "No, I'm not using Glidos or dgVoodoo",
                  !dg ? "" : std::string(s.build) == "140" ? "dgVoodoo version 1.40+" : "dgVoodoo version 1.31",
                  vdm ? "Yes, I want the installer to configure my sound card"
                      : "No, thanks. I will configure my sound card manually",
                  s.vdm == GameSetup::Irq5   ? "Use IRQ 5 (only if there is no sound with IRQ7)"
                  : s.vdm == GameSetup::Irq7 ? "Use IRQ 7 (recommended, working on most computers)"
                                             : "");
    if (HasFatalFailure()) return;
    // The install page: Next runs the installation.
    ClickAndAnswer("&Next", [&] { return Captioned(wnd_, "&Finish") && IsWindowEnabled(Captioned(wnd_, "&Finish")); });
    if (HasFatalFailure()) return;
    Unlock();
    std::vector<std::string> expectedBoxes;
#ifdef _WIN64
    // The x86_64 twin carries no NTVDM driver (NTVDM drivers exist only as 32-bit DLLs): its
    // extraction fails with the payload error box, which a user answers with OK.
    if (dg) expectedBoxes.push_back("Error: Could not extract resource named VDMCDROM_DLL");
#endif
    if (s.locked) expectedBoxes.push_back(std::string("Error: An error has occured while trying to copy ") + s.locked);
    EXPECT_EQ(boxes_, expectedBoxes);

    // The finish page: its defaults, plus the start of Glidos or the dgVoodoo set-up; the
    // game itself (a stand-in file of the sample CD) is not started.
    HWND start = Captioned(wnd_, glidos ? "I want to start Glidos after Installer closes itself."
                                    : dg ? "I want to setup dgVoodoo after Installer closes itself."
                                         : "I want to start the game after Installer closes itself.");
    ASSERT_TRUE(start);
    if (Checked(start) != (glidos || dg)) SendMessageA(start, BM_CLICK, 0, 0);
    boxes_.clear();
    ClickAndAnswer("&Finish", [] { return false; });
    if (!EXPECT_ENDS(program_, 0, 10000)) return;   // the wizard closes
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];

    // The install folder and its Data folder.
    auto p = [&](const char* n) { return payloads_[n]; };
    std::map<std::string, std::string> expected;
    for (const char* f : {"HMIDET.386", "HMIDRV.386", "DOS4GW.EXE", "INSTALL.EXE"})
        expected[Lower(f)] = Read(std::string("D:\\") + f);
    if (s.locked) expected[Lower(s.locked)] = "from an earlier installation";
    expected["settings.dat"] = p("SETTINGS_DAT");
    if (vdm) {
        // The sound driver and the configuration of the IRQ chosen (stereo: page 3 not seen).
        expected["dosdrv.exe"] = p("DOSDRV_EXE");
        expected["hmiset.cfg"] = p(s.vdm == GameSetup::Irq5 ? "HMISET5_CFG" : "HMISET7_CFG");
        if (glidos) expected["vddloader.dll"] = vddloader_;
    } else {
        expected["hmiset.cfg"] = Read("D:\\HMISET.CFG");
    }
    if (base) {
        expected["vs1.ico"] = p("VS1_ICO");
        expected["valt.sp"] = Read("D:\\VALT.SP");
        if (s.glide == GameSetup::Neither) expected["valt.exe"] = Read("D:\\VALT.EXE");
    } else {
        expected["vs1gold.ico"] = p("VS1GOLD_ICO");
        expected["valtld.exe"] = p(s.glide == GameSetup::Neither ? "VALTLD_EXE" : "VALTLD3D_EXE");
        for (const char* n : {"CRED0_PCX", "TITLEH_PCX", "CAT_VLD", "EGYPT_VLD", "END_VLD", "END2_VLD"}) {
            std::string file = Lower(n);
            file[file.rfind('_')] = '.';
            expected["data\\" + file] = p(n);
        }
    }
    if (glidos) {
        for (const char* n : {"VALT_EXE", "GLDVESA_EXE", "GLIDE2X_OVL", "GLIDOS_PIF", "POLLPIPE_DLL"}) {
            std::string file = Lower(n);
            file[file.rfind('_')] = '.';
            expected[file] = p(n);
        }
        expected["valt.pif"] = p("VALT_PIF");   // the finish page's PIF box is checked
        if (s.gold) { expected.erase("valt.pif"); expected["valtld.pif"] = p("VALTLD_PIF"); }
    }
    if (s.glide == GameSetup::Neither) {
        if (base) expected["valt.pif"] = p("VALT_PIF");
        else expected["valtld.pif"] = p("VALTLD_PIF");
        if (vdm) {
            // The VDMSound launch files, for the desktop link.
            std::string stem = base ? "valtvdm" : "vsldvdm";
            expected[stem + ".bat"] = p(base ? "VALTVDM_BAT" : "VSLDVDM_BAT");
            expected[stem + ".lnk"] = p(base ? "VALTVDM_LNK" : "VSLDVDM_LNK");
        }
    }
    std::string profile;
    if (dg) {
        std::string b = s.build;
        expected["valt.exe"] = p("VALT_EXE");
        expected["vdmcdrom.exe"] = p("VDMCDROM_EXE");
#ifndef _WIN64
        expected["vdmcdrom.dll"] = p("VDMCDROM_DLL");
#endif
        expected["glide2x.dll"] = payloads_["GLIDE2X_" + b + "_DLL"];
        expected["glide2x.ovl"] = payloads_["GLIDE2X_" + b + "_OVL"];
        expected["dgvoodoo.exe"] = payloads_["DGVOODOO_" + b + "_EXE"];
        expected["dgvoodoo.vxd"] = payloads_["DGVOODOO_" + b + "_VXD"];
        expected["dgvoodoosetup.exe"] = payloads_["DGVOODOOSETUP_" + b + "_EXE"];
        if (b == "140") expected["dgvesa.com"] = p("DGVESA_COM");
        // The launch profile with the idle priority of the dgVoodoo page (50).
        profile = p(s.gold ? "VALTLD_VLP" : "VALT_VLP");
        size_t at = profile.find("idlePrio=41");
        ASSERT_NE(at, std::string::npos);
        profile.replace(at, 11, "idlePrio=50");
        expected[s.gold ? "valtld.vlp" : "valt.vlp"] = profile;
        expected["dgvoodoosetup.exe.started"] = "";   // checked below
    }
    if (cpus > 1) expected["vsdssvcs.exe"] = p("VSDSSVCS_EXE");
    std::map<std::string, std::string> files;
    Files("C:\\VALTSEEK", "", files);
    std::string record = files["vsds.dat"];
    files.erase("vsds.dat");
    if (files.count("dgvoodoosetup.exe.started")) {
        // The dgVoodoo set-up program was started in the install folder.
        EXPECT_EQ(Lower(files["dgvoodoosetup.exe.started"]).rfind("folder=c:\\valtseek\r\n", 0), 0u)
            << files["dgvoodoosetup.exe.started"];
        files["dgvoodoosetup.exe.started"] = "";
    }
    std::vector<std::string> names, expectedNames;
    for (const auto& [n, b] : files) names.push_back(n);
    for (const auto& [n, b] : expected) expectedNames.push_back(n);
    EXPECT_EQ(names, expectedNames);
    for (const auto& [n, b] : expected)
        if (files.count(n)) {
            EXPECT_TRUE(files[n] == b) << n << " differs (" << files[n].size() << " bytes, " << b.size() << " expected)";
        }

    // The desktop.
    std::string desk = Desktop();
    std::map<std::string, std::string> desktop;
    for (const char* n : {"Vault Seeker (Glide).VLP", "Vault Seeker Gold (stGlide).VLP", "Vault Seeker.PIF",
                          "Vault Seeker Gold.PIF", "Vault Seeker (VDM).LNK", "Vault Seeker Gold (VDM).LNK",
                          "Disable VDD Mode.LNK"}) {
        std::string b;
        if (ReadFile(desk + "\\" + n, b)) desktop[n] = b;
    }
    std::map<std::string, std::string> expectedDesktop;
    if (dg) expectedDesktop[s.gold ? "Vault Seeker Gold (stGlide).VLP" : "Vault Seeker (Glide).VLP"] = profile;
    if (s.glide == GameSetup::Neither && vdm)
        expectedDesktop[s.gold ? "Vault Seeker Gold (VDM).LNK" : "Vault Seeker (VDM).LNK"] = p(s.gold ? "VSLDVDM_LNK" : "VALTVDM_LNK");
    else if (s.glide == GameSetup::Neither)
        expectedDesktop[s.gold ? "Vault Seeker Gold.PIF" : "Vault Seeker.PIF"] = p(s.gold ? "VALTLD_PIF" : "VALTXP_PIF");
    std::vector<std::string> desktopNames, expectedDesktopNames;
    for (const auto& [n, b] : desktop) desktopNames.push_back(n);
    for (const auto& [n, b] : expectedDesktop) expectedDesktopNames.push_back(n);
    EXPECT_EQ(desktopNames, expectedDesktopNames);
    EXPECT_TRUE(desktop == expectedDesktop) << "the desktop files differ from their sources";

    // The NT DOS start-up files, written where they were missing (or there before).
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, MAX_PATH);
    for (const char* n : {"AUTOEXEC.NT", "CONFIG.NT", "COMMAND.COM"}) EXPECT_TRUE(Exists(std::string(sys) + "\\" + n)) << n;

    // The record.
    std::vector<std::string> lines;
    std::istringstream in(record);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) lines.push_back(l);
    }
    auto tf = [](bool b) { return std::string(b ? "True" : "False"); };
    std::string nc = "Not configured";
    std::vector<std::string> expectedRecord = {
        s.gold ? "[VSLD]" : "[VS1]", "VSDSVersion=1.0.6.92", "OpticalDevice=D:\\", "UseGlidos=" + tf(glidos),
        "GlidosFolder=" + (glidos ? ProgramFiles() + "Glidos\\" : nc), "UseDgVoodoo=" + tf(dg),
        "DgVoodooVersion=" + (dg ? std::string(s.build) : nc), "DgVoodooVDDMode=" + nc, "UseVDMSound=" + tf(vdm),
        "VDMSoundVersion=" + (vdm ? "2.1.0" : nc), "VDMSoundFolder=" + (vdm ? ProgramFiles() + "VDMSound\\" : nc),
        "VDMSoundType=" + (vdm ? "Stereo" : nc),
        "VDMSoundIRQ=" + (s.vdm == GameSetup::Irq5 ? "5" : s.vdm == GameSetup::Irq7 ? "7" : nc),
        "SetAffinity=" + tf(cpus > 1),
        "DesktopShortcut=" + (dg ? std::string(s.gold ? "Vault Seeker Gold (stGlide).VLP" : "Vault Seeker (Glide).VLP")
                              : s.glide == GameSetup::Neither && vdm
                                  ? std::string(s.gold ? "Vault Seeker Gold (VDM).LNK" : "Vault Seeker (VDM).LNK")
                                  : nc),
        "PifShortcut=" + (dg ? nc : std::string(s.gold ? "C:\\VALTSEEK\\VALTLD.PIF" : "C:\\VALTSEEK\\VALT.PIF"))};
    if (dg) {
        expectedRecord.push_back("IdlePriority=50");
        expectedRecord.push_back("VDDMode=False");
    }
    if (s.glide == GameSetup::Neither && !vdm)
        expectedRecord.push_back("CreateShortcutLocal=" + desk + (s.gold ? "\\Vault Seeker Gold.PIF" : "\\Vault Seeker.PIF"));
    EXPECT_EQ(lines, expectedRecord);

    // Glidos, started in its own folder.
    if (glidos) {
        std::string started = Read(ProgramFiles() + "Glidos\\Glidos.exe.started");
        EXPECT_EQ(Lower(started).rfind(Lower("folder=" + ProgramFiles() + "Glidos\r\n"), 0), 0u) << started;
    }

    // The service: registered by the start batch. Wine's net cannot start a service by its
    // display name, as the batch asks, so it is started here by its service name.
    if (cpus > 1) {
        SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_TRUE(scm);
        SC_HANDLE svc = OpenServiceA(scm, "VsdsHelper", SERVICE_ALL_ACCESS);
        EXPECT_TRUE(svc) << "the service is not registered";
        if (svc) {
            char buf[8192];
            DWORD need = 0;
            auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buf);
            ASSERT_TRUE(QueryServiceConfigA(svc, config, sizeof buf, &need));
            EXPECT_NE(Lower(config->lpBinaryPathName).find("c:\\valtseek\\vsdssvcs.exe"), std::string::npos)
                << config->lpBinaryPathName;
            EXPECT_STREQ(config->lpDisplayName, "Vault Seeker Deluxe Setup Multiprocessor Helper");
            SERVICE_STATUS st{};
            if (QueryServiceStatus(svc, &st) && st.dwCurrentState == SERVICE_STOPPED) {
                EXPECT_TRUE(StartServiceA(svc, 0, nullptr)) << GetLastError();
            }
            for (int i = 0; i < 100 && QueryServiceStatus(svc, &st) && st.dwCurrentState != SERVICE_RUNNING; ++i) Sleep(100);
            EXPECT_EQ(st.dwCurrentState, DWORD(SERVICE_RUNNING));
            CloseServiceHandle(svc);
        }
        CloseServiceHandle(scm);
    }
}

// Wine's mount manager, asked as its configuration program does: the CD-ROM drives of the
// shared prefix are made fixed drives for one test and then given back as they were, while no
// other program runs. The drive type that programs see comes from the manager at every ask.
class MountManager {
public:
    MountManager() {
        handle_ = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~MountManager() {
        for (auto& [letter, drive] : saved_) Define(drive);
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    MountManager(const MountManager&) = delete;
    MountManager& operator=(const MountManager&) = delete;

    // Every CD-ROM drive becomes a fixed drive of the same folder; false when one would not.
    bool HideCdromDrives() {
        if (handle_ == INVALID_HANDLE_VALUE) return false;
        for (char l = 'C'; l <= 'Z'; ++l) {
            if (GetDriveTypeA((std::string(1, l) + ":\\").c_str()) != DRIVE_CDROM) continue;
            std::vector<char> drive = Query(l);
            if (drive.empty()) return false;
            saved_[l] = drive;
            std::vector<char> fixed = drive;
            UnixDrive* d = reinterpret_cast<UnixDrive*>(fixed.data());
            d->type = DRIVE_FIXED;
            d->fsType = 0;
            if (!Define(fixed)) return false;
        }
        return true;
    }

private:
    // The manager's description of a drive, followed by its texts at the offsets given.
    struct UnixDrive {
        ULONG size, type, fsType;
        DWORD serial;
        ULONGLONG unixDev;
        WCHAR letter;
        USHORT mountPointOffset, deviceOffset, labelOffset;
    };
    static constexpr DWORD kDefine = CTL_CODE(0x6D, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
    static constexpr DWORD kQuery = CTL_CODE(0x6D, 33, METHOD_BUFFERED, FILE_READ_ACCESS);

    std::vector<char> Query(char letter) {
        UnixDrive in{};
        in.size = sizeof in;
        in.letter = WCHAR(letter - 'A' + 'a');
        std::vector<char> out(4096);
        DWORD n = 0;
        if (!DeviceIoControl(handle_, kQuery, &in, sizeof in, out.data(), DWORD(out.size()), &n, nullptr) ||
            n < sizeof(UnixDrive))
            return {};
        out.resize(n);
        return out;
    }
    bool Define(std::vector<char>& drive) {
        DWORD n = 0;
        return DeviceIoControl(handle_, kDefine, drive.data(), DWORD(drive.size()), nullptr, 0, &n, nullptr) != FALSE;
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::map<char, std::vector<char>> saved_;
};

// A machine without a CD-ROM drive: the CD root is empty, so the prompt names no drive and
// the CD is looked for in the wizard's working folder, which holds no game. Cancel leaves the
// wizard on the install page, with nothing created and the record as it was.
class NoCdromDrive : public Wizard {
protected:
    void SetUp() override {
        Clean();
        ASSERT_FALSE(Exists("C:\\VALT.EXE"));
        mounts_ = std::make_unique<MountManager>();
        ASSERT_TRUE(mounts_->HideCdromDrives()) << "Wine's mount manager did not take the drives";
        for (char l = 'C'; l <= 'Z'; ++l) ASSERT_NE(GetDriveTypeA((std::string(1, l) + ":\\").c_str()), UINT(DRIVE_CDROM)) << l;
    }
    void TearDown() override {
        Wizard::TearDown();
        mounts_.reset();   // the drives as they were, for the tests after this one
    }
    std::unique_ptr<MountManager> mounts_;
};

TEST_F(NoCdromDrive, ThePromptNamesNoDriveAndCancelStaysOnTheInstallPage) {
    const std::string record = "[VS1]\r\nDesktopShortcut=Vault Seeker.PIF\r\n";
    CreateDirectoryA("C:\\VALTSEEK", nullptr);
    ASSERT_TRUE(Write("C:\\VALTSEEK\\VSDS.DAT", record));
    Start("C:\\");
    if (HasFatalFailure()) return;
    ToInstallPage(false, "No, I'm not using Glidos or dgVoodoo", "", "No, thanks. I will configure my sound card manually", "");
    if (HasFatalFailure()) return;
    HWND next = Captioned(wnd_, "&Next");
    PostMessageA(next, BM_CLICK, 0, 0);

    // OK brings the prompt back; Cancel ends the run.
    const std::string prompt = "Please insert Vault Seeker 1 CD in drive \r\rClick &OK to proceed, &Cancel to back to Installer.";
    for (const char* answer : {"OK", "Cancel"}) {
        SCOPED_TRACE(answer);
        HWND box = WaitForTop(program_.Id(), "Information");
        ASSERT_TRUE(box) << "no CD prompt";
        EXPECT_EQ(BoxText(box), prompt);
        HWND button = Captioned(box, answer);
        ASSERT_TRUE(button);
        PostMessageA(button, BM_CLICK, 0, 0);
        ASSERT_TRUE(wine_util::WaitFor([&] { return !IsWindow(box); }, 5000)) << "the prompt stayed";
    }
    ASSERT_TRUE(wine_util::WaitFor([&] { return IsWindowEnabled(next); }, 10000)) << "Next stayed disabled";
    EXPECT_FALSE(WaitForTop(program_.Id(), "Information", 500)) << "a prompt after Cancel";
    EXPECT_TRUE(IsWindowVisible(Captioned(wnd_, "Step 4: Installing Vault Seeker CD files"))) << "not on the install page";
    EXPECT_FALSE(Captioned(wnd_, "&Finish"));

    std::map<std::string, std::string> files;
    Files("C:\\VALTSEEK", "", files);
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"vsds.dat", record}}));
}

// An install case on a machine whose D: is no CD-ROM drive (every CD-ROM drive made a fixed
// one), run as a program of its own: skipped when run alone, failed in the full run
// (VS_FULL_RUN=1), with the reason either way. The wizard is not started.
TEST(InstallWithoutTheSampleCd, SkippedAloneAndFailedInTheFullRun) {
    MountManager mounts;
    ASSERT_TRUE(mounts.HideCdromDrives()) << "Wine's mount manager did not take the drives";
    ASSERT_NE(GetDriveTypeA("D:\\"), UINT(DRIVE_CDROM));
    char self[MAX_PATH] = {};
    ASSERT_TRUE(GetModuleFileNameA(nullptr, self, MAX_PATH));
    char kept[16] = {};
    const bool had = GetEnvironmentVariableA("VS_FULL_RUN", kept, sizeof kept) > 0;
    const std::string name = "EverySetUp/Install.ClickedThroughFromWelcomeToFinish/BaseGlidos";
    const std::string reason = kNoSampleCd;
    struct Case {
        const char* full;   // VS_FULL_RUN, or null for none
        DWORD exitCode;
        std::string line;   // the result line of the case
        std::string said;
    };
    const Case cases[] = {
        {nullptr, 0, "[  SKIPPED ] " + name, reason},
        {"0", 0, "[  SKIPPED ] " + name, reason},
        {"1", 1, "[  FAILED  ] " + name, reason + " (the full run, scripts/test.sh, provides it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full ? c.full : "(not set)");
        SetEnvironmentVariableA("VS_FULL_RUN", c.full);
        const wine_util::Output out = wine_util::Run(self, "--gtest_filter=" + name, 60000);
        EXPECT_EQ(out.exitCode, c.exitCode) << out.text;
        EXPECT_NE(out.text.find(c.line), std::string::npos) << out.text;
        EXPECT_NE(out.text.find(c.said), std::string::npos) << out.text;
    }
    SetEnvironmentVariableA("VS_FULL_RUN", had ? kept : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EverySetUp, Install,
    ::testing::Values(GameSetup{"BaseGlidos", false, GameSetup::Glidos, ""}, GameSetup{"GoldGlidos", true, GameSetup::Glidos, ""},
                      GameSetup{"BaseDgVoodoo131", false, GameSetup::DgVoodoo, "131"},
                      GameSetup{"GoldDgVoodoo140", true, GameSetup::DgVoodoo, "140"},
                      GameSetup{"BaseDgVoodoo140", false, GameSetup::DgVoodoo, "140"},
                      GameSetup{"GoldDgVoodoo131", true, GameSetup::DgVoodoo, "131"},
                      GameSetup{"BaseNeither", false, GameSetup::Neither, "", GameSetup::NoVdmSound, "HMIDRV.386"},
                      GameSetup{"GoldNeither", true, GameSetup::Neither, ""},
                      GameSetup{"BaseGlidosVdmSound", false, GameSetup::Glidos, "", GameSetup::Irq5},
                      GameSetup{"GoldNeitherVdmSound", true, GameSetup::Neither, "", GameSetup::Irq7}),
    [](const ::testing::TestParamInfo<GameSetup>& i) { return std::string(i.param.name); });

}  // namespace
