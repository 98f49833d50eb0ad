// The real VSDSSVCS.EXE under Wine: installation read back with reg query, the service run
// under Wine's service control manager pinning a process named NTVDM.EXE, pause and
// continue, stop and removal, the error box of a second installation, the version block.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "wine_util.h"

namespace {
using wine_util::BoxText;
using wine_util::WaitFor;
using wine_util::WaitForTop;

// The service key name: OpenServiceA, net start and stop, and the registry key all use this, not
// the display name.
const char* const kName = "VsdsHelper";
const std::string kDisplay = "Vault Seeker Deluxe Setup Multiprocessor Helper";
const std::string kKey = "HKLM\\System\\CurrentControlSet\\Services\\VsdsHelper";
const std::string kInstallDir = "C:\\Vault Seeker Test";   // a blank in the path: the quoting matters
// The service runs from this copy; ImagePath must hold this path in quotes.
const std::string kProgram = kInstallDir + "\\VSDSSVCS.EXE";

// Everything before the last backslash of the test executable's path; n is the number of
// characters copied.
std::string OwnFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\'));
}

// Resolves ".." and relative parts against the current directory into one absolute path.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return std::string(full, n);
}

wine_util::Output RunProgram(const std::string& switches) { return wine_util::Run(kProgram, switches); }

// reg query of a key: value name -> {type, data}; empty when the key is missing.
std::map<std::string, std::pair<std::string, std::string>> RegQuery(const std::string& key) {
    std::map<std::string, std::pair<std::string, std::string>> values;
    wine_util::Output r = wine_util::Run("reg.exe", "query \"" + key + "\"");
    // A missing key makes reg fail, so the map stays empty; callers test empty() to see that
    // removal worked.
    if (r.exitCode != 0) return values;
    size_t pos = 0;
    while (pos < r.text.size()) {
        size_t end = r.text.find('\n', pos);
        if (end == std::string::npos) end = r.text.size();
        std::string line = r.text.substr(pos, end - pos);
        // A last line without a newline ends at the text's size, and pos then passes it, ending
        // the loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only value lines start with four spaces; the key header and blank lines do not and are
        // skipped.
        if (line.rfind("    ", 0) != 0) continue;
        line = line.substr(4);
        // Example: "    Start    REG_DWORD    0x2" gives name "Start", type "REG_DWORD", data
        // "0x2". With no third separator, the data is "".
        size_t a = line.find("    ");
        if (a == std::string::npos) continue;
        size_t b = line.find("    ", a + 4);
        std::string name = line.substr(0, a);
        std::string type = line.substr(a + 4, b == std::string::npos ? std::string::npos : b - a - 4);
        std::string data = b == std::string::npos ? "" : line.substr(b + 4);
        values[name] = {type, data};
    }
    return values;
}

// The service's state, 0 when it does not exist.
DWORD ServiceState() {
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = scm ? OpenServiceA(scm, kName, SERVICE_QUERY_STATUS) : nullptr;
    DWORD state = 0;
    SERVICE_STATUS status;
    // State stays 0 also when the manager or service cannot be opened, or the query fails.
    if (svc && QueryServiceStatus(svc, &status)) state = status.dwCurrentState;
    if (svc) CloseServiceHandle(svc);
    if (scm) CloseServiceHandle(scm);
    return state;
}

// True only when the manager accepted the control code; handles are closed service first.
bool Control(DWORD code) {
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = scm ? OpenServiceA(scm, kName, SERVICE_ALL_ACCESS) : nullptr;
    SERVICE_STATUS status;
    bool ok = svc && ControlService(svc, code, &status);
    if (svc) CloseServiceHandle(svc);
    if (scm) CloseServiceHandle(scm);
    return ok;
}

// Polls every 50 ms for up to 20 s.
bool WaitState(DWORD state) {
    return WaitFor([&] { return ServiceState() == state; }, 20000);
}

// The process mask only; 0 when the query fails, since p keeps its start value.
DWORD_PTR MaskOf(HANDLE process) {
    DWORD_PTR p = 0, s = 0;
    GetProcessAffinityMask(process, &p, &s);
    return p;
}

// Clicking the box's first button closes it, so the program can go on and end. A failed ASSERT
// here returns from this helper only, not from the test.
void PressOnlyButton(HWND box) {
    HWND button = FindWindowExA(box, nullptr, "Button", nullptr);
    ASSERT_NE(button, nullptr);
    SendMessageA(button, BM_CLICK, 0, 0);
}

class ServiceUnderWine : public ::testing::Test {
protected:
    // Runs once for the suite. An existing folder makes CreateDirectoryA fail harmlessly, and
    // FALSE lets CopyFileA overwrite earlier copies. vsds_idle.exe is copied as NTVDM.EXE, the
    // name the service looks for, and as OTHER.EXE, which it must leave alone.
    static void SetUpTestSuite() {
        CreateDirectoryA(kInstallDir.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(FullPath(OwnFolder() + "\\..\\VSDSSVCS.exe").c_str(), kProgram.c_str(), FALSE))
            << "error " << GetLastError();
        std::string idle = OwnFolder() + "\\vsds_idle.exe";
        ASSERT_TRUE(CopyFileA(idle.c_str(), (kInstallDir + "\\NTVDM.EXE").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(idle.c_str(), (kInstallDir + "\\OTHER.EXE").c_str(), FALSE));
    }

    void TearDown() override {
        children_.clear();   // ends the stand-ins
        // Leave no service behind, whatever failed.
        if (ServiceState() != 0 && ServiceState() != SERVICE_STOPPED) {
            Control(SERVICE_CONTROL_STOP);
            WaitState(SERVICE_STOPPED);
        }
        // Only a service that still exists is removed: uninstalling nothing shows an error box
        // even with -silent, and Run would wait on it until its limit.
        if (ServiceState() != 0) RunProgram("-uninstall -silent");
    }

    HANDLE StartStandIn(const char* name) {
        // Moving Programs when the vector grows hands their handles over, so handles returned
        // earlier stay valid. EXPECT keeps the test going, and a failed start returns null for the
        // caller to check.
        children_.emplace_back();
        EXPECT_TRUE(children_.back().Start(kInstallDir + "\\" + name)) << name << ": error " << GetLastError();
        return children_.back().Handle();
    }

    std::vector<wine_util::Program> children_;
};

TEST_F(ServiceUnderWine, InstallSilentRegistersTheServiceAndUninstallSilentRemovesIt) {
    wine_util::Output install = RunProgram("-install -silent");
    ASSERT_EQ(install.exitCode, 0u);
    auto v = RegQuery(kKey);
    using Value = std::pair<std::string, std::string>;
    EXPECT_EQ(v["Type"], (Value{"REG_DWORD", "0x110"}));   // own process, interactive
    EXPECT_EQ(v["Start"], (Value{"REG_DWORD", "0x2"}));    // automatic
    EXPECT_EQ(v["ErrorControl"], (Value{"REG_DWORD", "0x1"}));
    // Compared exactly, quotes included.
    EXPECT_EQ(v["ImagePath"].second, "\"" + kProgram + "\"");
    EXPECT_EQ(v["DisplayName"], (Value{"REG_SZ", kDisplay}));
    EXPECT_EQ(v["Description"],
              (Value{"REG_SZ",
                     "Monitors Vault Seeker + Gold executables that runs under NTVDM process. On multiprocessor "
                     "systems sets the CPU affinity to first processor only to avoid game freezing and savegame "
                     "corruptions."}));
    EXPECT_EQ(v["ObjectName"].second, "LocalSystem");
    // Installing does not start the service, even with automatic start.
    EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));
    // The stored data is the text with its terminating zero byte.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\VsdsHelper", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With a null buffer, only the type and needed size are returned.
    EXPECT_EQ(RegQueryValueExA(key, "Description", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Example: a text of N characters is stored as N + 1 bytes.
    EXPECT_EQ(size, v["Description"].second.size() + 1);

    ASSERT_EQ(RunProgram("-uninstall -silent").exitCode, 0u);
    EXPECT_EQ(ServiceState(), 0u);
    EXPECT_TRUE(RegQuery(kKey).empty());
}

TEST_F(ServiceUnderWine, SecondInstallAndUninstallOfNothingShowTheErrorBoxAlsoWhenSilent) {
    ASSERT_EQ(RunProgram("-install -silent").exitCode, 0u);
    // Kept to show the failed second install changes nothing.
    std::string before = RegQuery(kKey)["ImagePath"].second;

    wine_util::Program second;
    // Started as a Program, not through Run, because it waits on its error box and Run would block
    // until the limit.
    ASSERT_TRUE(second.Start(kProgram, "-install -silent"));
    HWND box = WaitForTop(second.Id(), "Error", 20000);
    ASSERT_NE(box, nullptr) << "no error box";
    std::string text = BoxText(box);
    const std::string lead = "Service \"" + kDisplay + "\" failed to install with error: \"System Error.  Code: 1073.\r\n";
    EXPECT_EQ(text.substr(0, lead.size()), lead) << text;
    // At least one character of system text must lie between the CRLF and the closing quote.
    EXPECT_GT(text.size(), lead.size() + 1) << "no system text: " << text;
    EXPECT_EQ(text.back(), '"') << text;
    PressOnlyButton(box);
    // The program ends with exit code 0 even after the failure.
    EXPECT_ENDS(second, 0, 20000);
    EXPECT_EQ(RegQuery(kKey)["ImagePath"].second, before);   // the service stays as it was

    ASSERT_EQ(RunProgram("-uninstall -silent").exitCode, 0u);
    // The service was removed just before, so this second uninstall finds nothing.
    wine_util::Program again;
    ASSERT_TRUE(again.Start(kProgram, "-uninstall -silent"));
    box = WaitForTop(again.Id(), "Error", 20000);
    ASSERT_NE(box, nullptr) << "no error box";
    const std::string lead2 = "Service \"" + kDisplay + "\" failed to uninstall with error: \"System Error.  Code: 1060.\r\n";
    text = BoxText(box);
    EXPECT_EQ(text.substr(0, lead2.size()), lead2) << text;
    PressOnlyButton(box);
    EXPECT_ENDS(again, 0, 20000);
}

TEST_F(ServiceUnderWine, RunningServicePinsNtvdmToTheFirstProcessorAndPauseHoldsIt) {
    ASSERT_EQ(RunProgram("-install -silent").exitCode, 0u);
    // A new process starts with the test's own mask, which it inherits (narrower than the
    // system's where the test runs held to some processors, under taskset say).
    const DWORD_PTR all = MaskOf(GetCurrentProcess());
    // x & (x - 1) clears the lowest set bit. Example: 0b0110 gives 0b0100, so several; 0b0100
    // gives 0, so one.
    const bool several = (all & (all - 1)) != 0;
    // Both are started before the service, so the service finds them on its first tick.
    HANDLE dosBox = StartStandIn("NTVDM.EXE");
    HANDLE other = StartStandIn("OTHER.EXE");
    ASSERT_TRUE(dosBox && other);

    // Wine's net takes the service name only, not the display name the wizard's batch uses.
    wine_util::Output start = wine_util::Run("net.exe", "start VsdsHelper");
    ASSERT_EQ(start.exitCode, 0u) << start.text;
    ASSERT_TRUE(WaitState(SERVICE_RUNNING));

    if (several) {
        // Checked right after the start: the process still has the mask it inherited.
        ASSERT_EQ(MaskOf(dosBox), all);
        // 12 s covers more than the 10 s CpuTimer interval.
        EXPECT_TRUE(WaitFor([&] { return MaskOf(dosBox) == 1; }, 12000)) << "NTVDM.EXE mask " << MaskOf(dosBox);
        // OTHER.EXE does not match the name and must keep its mask.
        EXPECT_EQ(MaskOf(other), all);
    } else {
        std::printf("one processor: every mask is 1 already, the pinning steps are skipped\n");
    }

    ASSERT_TRUE(Control(SERVICE_CONTROL_PAUSE));
    ASSERT_TRUE(WaitState(SERVICE_PAUSED));
    // Started while paused: with the timer off, nothing may pin it.
    HANDLE later = StartStandIn("NTVDM.EXE");
    ASSERT_TRUE(later);
    if (several) {
        // Longer than one timer interval, so a running timer would have pinned it by now.
        Sleep(12000);
        EXPECT_EQ(MaskOf(later), all) << "pinned while paused";
    }
    ASSERT_TRUE(Control(SERVICE_CONTROL_CONTINUE));
    ASSERT_TRUE(WaitState(SERVICE_RUNNING));
    if (several) {
        // Continue turns the timer on again, so the next tick pins the new process.
        EXPECT_TRUE(WaitFor([&] { return MaskOf(later) == 1; }, 12000)) << "not pinned after continue";
    }

    wine_util::Output stop = wine_util::Run("net.exe", "stop VsdsHelper");
    EXPECT_EQ(stop.exitCode, 0u) << stop.text;
    ASSERT_TRUE(WaitState(SERVICE_STOPPED));
    if (several) {
        EXPECT_EQ(MaskOf(dosBox), 1u);   // nothing is restored
    }
    ASSERT_EQ(RunProgram("-uninstall -silent").exitCode, 0u);
    EXPECT_EQ(ServiceState(), 0u);
    EXPECT_TRUE(RegQuery(kKey).empty());
}

std::string VersionString(const std::vector<char>& block, const char* name) {
    void* value = nullptr;
    UINT size = 0;
    // The same language and code page pair the Translation check below expects. The value is read
    // as a zero-terminated string.
    std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueA(block.data(), path.c_str(), &value, &size) || !size) return "<missing>";
    return static_cast<const char*>(value);
}

TEST(ServiceProgramFile, VersionBlockCarriesTheProgramStrings) {
    std::string program = FullPath(OwnFolder() + "\\..\\VSDSSVCS.exe");
    DWORD dummy = 0;
    // dummy is set to zero and not used; size is 0 when the file has no version resource.
    DWORD size = GetFileVersionInfoSizeA(program.c_str(), &dummy);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, block.data()));
    EXPECT_EQ(VersionString(block, "FileDescription"), "Vault Seeker Deluxe Setup Service");
    EXPECT_EQ(VersionString(block, "FileVersion"), "1.0.0.5");
    EXPECT_EQ(VersionString(block, "InternalName"), "Vault Seeker Deluxe Setup Multiprocessor Helper Service");
    EXPECT_EQ(VersionString(block, "ProductName"), "Vault Seeker Deluxe Setup Multiprocessor Helper Service");
    EXPECT_EQ(VersionString(block, "OriginalFilename"), "VSDSSVCS.EXE");
    EXPECT_EQ(VersionString(block, "ProductVersion"), "1.0.0.0");
    void* value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &len));
    // One translation entry: two WORDs, 4 bytes.
    ASSERT_EQ(len, 4u);
    EXPECT_EQ(static_cast<WORD*>(value)[0], 0x0409);
    EXPECT_EQ(static_cast<WORD*>(value)[1], 0x04E4);
    // The root path gives the fixed-size VS_FIXEDFILEINFO part.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &len));
    auto* fixed = static_cast<VS_FIXEDFILEINFO*>(value);
    // The high and low words of MS hold the first two parts and those of LS the last two:
    // 0x00010000 and 0x00000005 read as 1.0.0.5.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000005u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000005u);
}

}  // namespace
