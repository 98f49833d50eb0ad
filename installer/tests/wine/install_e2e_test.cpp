// The real VS1SETUP.EXE under Wine, installed as a new user does: started, clicked page by
// page through an installation of each Glide mode and both editions with the sample game
// CD in drive D:, and finished; then the install folder, the Data folder, the desktop, the
// system folder's NT files and the installation record are read back, byte for byte where
// the payload is known, with the start of the chosen program and the service.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "wine_util.h"

namespace {
using wine_util::BoxText;
using wine_util::Captioned;
using wine_util::Checked;
using wine_util::EndProgram;
using wine_util::Lower;
using wine_util::StartProgram;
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

struct GameSetup {
    const char* name;
    bool gold;
    enum { Glidos, DgVoodoo, Neither } glide;
    const char* build;   // dgVoodoo
};

class Install : public ::testing::TestWithParam<GameSetup> {
protected:
    void SetUp() override {
        if (GetDriveTypeA("D:\\") != DRIVE_CDROM || !Exists("D:\\VALT.EXE"))
            GTEST_SKIP() << "the sample CD is not mapped as CD-ROM drive D: (scripts/test.sh maps it)";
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
    }
    void TearDown() override {
        EndProgram(pi_);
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
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VDMSound");
        DeleteTree("C:\\VALTSEEK");
        DeleteTree(ProgramFiles() + "Glidos");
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

    void Start() {
        ASSERT_TRUE(StartProgram(WinPath(VS1SETUP_EXE), pi_));
        wnd_ = WaitForTop(pi_.dwProcessId, "", 30000);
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
            if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0 || done()) return;
            for (const char* title : {"Error", "Information", "Warning", "VS1 Deluxe Setup"}) {
                HWND box = WaitForTop(pi_.dwProcessId, title, 0);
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

    std::map<std::string, std::string> payloads_;
    PROCESS_INFORMATION pi_{};
    HWND wnd_ = nullptr;
    std::vector<std::string> boxes_;
};

TEST_P(Install, ClickedThroughFromWelcomeToFinish) {
    const GameSetup& s = GetParam();
    const bool base = !s.gold, dg = s.glide == GameSetup::DgVoodoo, glidos = s.glide == GameSetup::Glidos;
    const int cpus = Processors();
    Start();
    if (HasFatalFailure()) return;

    Click("&Next");
    Click(s.gold ? "Vault Seeker Gold (Lost Depths)" : "Vault Seeker Original");
    Click("&Next");
    Click(glidos ? "I am using Glidos" : dg ? "I would like to use dgVoodoo (included in setup)"
                                            : "No, I'm not using Glidos or dgVoodoo");
    Click("&Next");
    if (dg) {
        Click(std::string(s.build) == "140" ? "dgVoodoo version 1.40+" : "dgVoodoo version 1.31");
        Click("&Next");
    }
    Click("No, thanks. I will configure my sound card manually");
    Click("&Next");
    if (HasFatalFailure()) return;
    // The install page: Next runs the installation.
    HWND next = Captioned(wnd_, "&Next");
    ClickAndAnswer("&Next", [&] { return Captioned(wnd_, "&Finish") && IsWindowEnabled(Captioned(wnd_, "&Finish")); });
    if (HasFatalFailure()) return;
    std::vector<std::string> expectedBoxes;
#ifdef _WIN64
    // The x86_64 twin carries no NTVDM driver (NTVDM drivers exist only as 32-bit DLLs): its
    // extraction fails with the payload error box, which a user answers with OK.
    if (dg) expectedBoxes.push_back("Error: Could not extract resource named VDMCDROM_DLL");
#endif
    EXPECT_EQ(boxes_, expectedBoxes);
    (void)next;

    // The finish page: its defaults, plus the start of Glidos or the dgVoodoo set-up; the
    // game itself (a stand-in file of the sample CD) is not started.
    HWND start = Captioned(wnd_, glidos ? "I want to start Glidos after Installer closes itself."
                                    : dg ? "I want to setup dgVoodoo after Installer closes itself."
                                         : "I want to start the game after Installer closes itself.");
    ASSERT_TRUE(start);
    if (Checked(start) != (glidos || dg)) SendMessageA(start, BM_CLICK, 0, 0);
    boxes_.clear();
    ClickAndAnswer("&Finish", [] { return false; });
    ASSERT_EQ(WaitForSingleObject(pi_.hProcess, 10000), WAIT_OBJECT_0) << "the wizard did not close";
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];

    // The install folder and its Data folder.
    auto p = [&](const char* n) { return payloads_[n]; };
    std::map<std::string, std::string> expected;
    for (const char* f : {"HMIDET.386", "HMIDRV.386", "DOS4GW.EXE", "INSTALL.EXE", "HMISET.CFG"})
        expected[Lower(f)] = Read(std::string("D:\\") + f);
    expected["settings.dat"] = p("SETTINGS_DAT");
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
        if (files.count(n)) EXPECT_TRUE(files[n] == b) << n << " differs (" << files[n].size() << " bytes, " << b.size() << " expected)";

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
    if (s.glide == GameSetup::Neither)
        expectedDesktop[s.gold ? "Vault Seeker Gold.PIF" : "Vault Seeker.PIF"] = p(s.gold ? "VALTLD_PIF" : "VALTXP_PIF");
    EXPECT_TRUE(desktop == expectedDesktop) << desktop.size() << " desktop files";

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
        "DgVoodooVersion=" + (dg ? std::string(s.build) : nc), "DgVoodooVDDMode=" + nc, "UseVDMSound=False",
        "VDMSoundVersion=" + nc, "VDMSoundFolder=" + nc, "VDMSoundType=" + nc, "VDMSoundIRQ=" + nc,
        "SetAffinity=" + tf(cpus > 1),
        "DesktopShortcut=" + (dg ? std::string(s.gold ? "Vault Seeker Gold (stGlide).VLP" : "Vault Seeker (Glide).VLP") : nc),
        "PifShortcut=" + (dg ? nc : std::string(s.gold ? "C:\\VALTSEEK\\VALTLD.PIF" : "C:\\VALTSEEK\\VALT.PIF"))};
    if (dg) {
        expectedRecord.push_back("IdlePriority=50");
        expectedRecord.push_back("VDDMode=False");
    }
    if (s.glide == GameSetup::Neither)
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

INSTANTIATE_TEST_SUITE_P(
    EverySetUp, Install,
    ::testing::Values(GameSetup{"BaseGlidos", false, GameSetup::Glidos, ""}, GameSetup{"GoldGlidos", true, GameSetup::Glidos, ""},
                      GameSetup{"BaseDgVoodoo131", false, GameSetup::DgVoodoo, "131"},
                      GameSetup{"GoldDgVoodoo140", true, GameSetup::DgVoodoo, "140"},
                      GameSetup{"BaseDgVoodoo140", false, GameSetup::DgVoodoo, "140"},
                      GameSetup{"GoldDgVoodoo131", true, GameSetup::DgVoodoo, "131"},
                      GameSetup{"BaseNeither", false, GameSetup::Neither, ""}, GameSetup{"GoldNeither", true, GameSetup::Neither, ""}),
    [](const ::testing::TestParamInfo<GameSetup>& i) { return std::string(i.param.name); });

}  // namespace
