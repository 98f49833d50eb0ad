// Detection and version routines against the simulated machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "os/host/sys_host.h"
#include "untLog.h"
#include "untUtils.h"
#include "vcl/registry.h"

namespace fs = std::filesystem;
namespace h = os::host;
using Log = std::vector<std::pair<std::string, std::string>>;

namespace {
// kVdm, kCv and kShell are whole key paths; kCpu is a prefix to which a processor index is
// appended.
const char* const kVdm = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VDMSound";
const char* const kCv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char* const kShell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const kCpu = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\";

// Each case maps C: onto a folder named by the process id, removed first so leftovers from an
// earlier run do not count, and collects the routines' log entries; TearDown also fails the case
// if any registry key opened during it was left open.
class UtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h::Reset();
        root = fs::temp_directory_path() / ("vs-utils-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "c");
        h::SetDrive('C', os::kDriveFixed, (root / "c").string());
        SetLogSink([this](const std::string& r, const std::string& d) { log.emplace_back(r, d); });
    }
    void TearDown() override {
        SetLogSink(nullptr);
        EXPECT_EQ(h::OpenRegKeyCount(), 0) << "a registry key was left open";
        fs::remove_all(root);
    }
    fs::path root;
    Log log;
};
}  // namespace

// The build is shown as major.minor with two minor digits, e.g. 3 and 51 give 3.51 and 5 and 1
// give 5.01, and only the low 16 bits of the build number count. On platform 1 the CSD text is
// read after leading blanks and tabs: B gives OSR2 on 4.0, A gives Second Edition on 4.10, and
// lowercase b or C give the plain name. Versions missing from the table give an empty name before
// " (build ...)".
TEST_F(UtilsTest, OsDetectedNamesEveryRowOfTheTable) {
    struct Case { uint32_t platform, major, minor, build; const char* csd; const char* expected; };
    const Case cases[] = {
        {2, 5, 1, 2600, "Service Pack 2", "Windows XP (build 5.01.2600)"},
        {2, 5, 0, 2195, "", "Windows 2000 (build 5.00.2195)"},
        {2, 4, 0, 1381, "", "Windows NT 4 (build 4.00.1381)"},
        {2, 3, 51, 1057, "", "Windows NT 3 (build 3.51.1057)"},
        {2, 5, 2, 3790, "", " (build 5.02.3790)"},
        {2, 6, 0, 6000, "", " (build 6.00.6000)"},
        {1, 4, 0, 950, " B ", "Windows 95 OSR2 (build 4.00.950)"},
        {1, 4, 0, 950, " C", "Windows 95 (build 4.00.950)"},
        {1, 4, 0, 950, "b", "Windows 95 (build 4.00.950)"},
        {1, 4, 10, 2222, "\tA\x01", "Windows 98 Second Edition (build 4.10.2222)"},
        {1, 4, 10, 1998, "", "Windows 98 (build 4.10.1998)"},
        {1, 4, 90, 3000, "", "Windows Millennium (build 4.90.3000)"},
        {1, 4, 3, 1, "", " (build 4.03.1)"},
        {1, 4, 10, 0x0A040000u | 2222, "A", "Windows 98 Second Edition (build 4.10.2222)"},   // low 16 bits
    };
    for (const Case& c : cases) {
        h::SetOsVersion(c.platform, c.major, c.minor, c.build, c.csd);
        EXPECT_EQ(GetOsDetected(), c.expected) << c.platform << " " << c.major << "." << c.minor << " '" << c.csd << "'";
    }
    EXPECT_EQ(log.back(), (std::pair<std::string, std::string>{"GetOsDetected", "Windows 98 Second Edition (build 4.10.2222)"}));
}

// Each value is divided down to whole megabytes and one is added: 536330240 bytes give 511 + 1 =
// 512, 314572800 give 300 + 1 = 301, 0 free gives 1, and the largest 32-bit total gives 4095 + 1 =
// 4096.
TEST_F(UtilsTest, RamDetectedAddsOneToEveryValue) {
    struct Case { uint32_t total, avail; const char* expected; };
    const Case cases[] = {
        {536330240u, 314572800u, "512MB (301MB Free)"},
        {536870912u, 0u, "513MB (1MB Free)"},
        {4294967295u, 1048575u, "4096MB (1MB Free)"},
    };
    for (const Case& c : cases) {
        h::SetMemory(c.total, c.avail);
        EXPECT_EQ(GetRamDetected(), c.expected);
    }
    EXPECT_EQ(log.back().first, "GetRamDetected");
}

// A key without the value gives an empty text, as does no key at all, and the value stored under
// the lowercase name "desktop" is still found.
TEST_F(UtilsTest, DesktopDirReadsTheShellFolderAsStored) {
    EXPECT_EQ(GetDesktopDir(), "");   // no key
    h::AddRegKey(os::kHkeyCurrentUser, kShell);
    EXPECT_EQ(GetDesktopDir(), "");   // no value
    h::SetRegString(os::kHkeyCurrentUser, kShell, "desktop", "C:\\Documents and Settings\\Ann\\Desktop");
    EXPECT_EQ(GetDesktopDir(), "C:\\Documents and Settings\\Ann\\Desktop");
    // Expandable text is taken as it stands, up to its first zero.
    h::SetRegValue(os::kHkeyCurrentUser, kShell, "Desktop", os::kRegExpandSz, std::string("%USERPROFILE%\\Desktop\0junk\0", 28));
    EXPECT_EQ(GetDesktopDir(), "%USERPROFILE%\\Desktop");
    EXPECT_EQ(log.back(), (std::pair<std::string, std::string>{"GetDesktopDir", "%USERPROFILE%\\Desktop"}));
}

// Three wrong types are set up front, and each routine throws ERegistryException before it reaches
// its log call, so the log stays empty; GetGlidosDir throws through its reading of
// ProgramFilesDir.
TEST_F(UtilsTest, AWrongValueTypeRaisesTheRegistryErrorWithoutALogCall) {
    h::SetRegDword(os::kHkeyCurrentUser, kShell, "Desktop", 1);
    h::SetRegValue(os::kHkeyLocalMachine, kVdm, "DisplayVersion", os::kRegBinary, "2.1");
    h::SetRegDword(os::kHkeyLocalMachine, kCv, "ProgramFilesDir", 7);
    try {
        GetDesktopDir();
        FAIL() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'Desktop'");
    }
    EXPECT_THROW(GetVDMVersion(), ERegistryException);
    EXPECT_THROW(GetProgramFiles(), ERegistryException);
    EXPECT_THROW(GetGlidosDir(), ERegistryException);
    EXPECT_TRUE(log.empty());
}

// Reading a key that is not there must not create it, so later lookups still find no key.
TEST_F(UtilsTest, DesktopKeyIsOpenedWithoutCreatingIt) {
    GetDesktopDir();
    EXPECT_FALSE(h::RegKeyExists(os::kHkeyCurrentUser, kShell));
}

// Drives are probed from C: upward and the first CD-ROM drive wins: with E: and F: present, E: is
// chosen, D: being removable, and once both are gone Z: is found; the result is the drive's root
// with a backslash.
TEST_F(UtilsTest, CDLetterIsTheFirstCdromDriveFromC) {
    EXPECT_EQ(GetCDLetter(), "");
    h::SetDrive('B', os::kDriveCdrom);
    EXPECT_EQ(GetCDLetter(), "");   // A: and B: are never probed
    h::SetDrive('F', os::kDriveCdrom);
    h::SetDrive('E', os::kDriveCdrom);
    h::SetDrive('D', os::kDriveRemovable);
    EXPECT_EQ(GetCDLetter(), "E:\\");
    h::SetDrive('Z', os::kDriveCdrom);
    h::RemoveDrive('E');
    h::RemoveDrive('F');
    EXPECT_EQ(GetCDLetter(), "Z:\\");
    EXPECT_EQ(log.back(), (std::pair<std::string, std::string>{"GetCDLetter", "Z:\\"}));
}

// Up to 127 characters are kept: "C:\" plus 124 characters is 127 and kept whole, while 128 or
// more give an empty result rather than a cut path.
TEST_F(UtilsTest, SystemDirDropsOneFinalBackslashAndNeverCutsAPath) {
    struct Case { std::string dir, expected; };
    const Case cases[] = {
        {"C:\\WINDOWS\\system32", "C:\\WINDOWS\\system32"},
        {"C:\\WINDOWS\\system32\\", "C:\\WINDOWS\\system32"},
        {"C:\\" + std::string(124, 'x'), "C:\\" + std::string(124, 'x')},   // 127 characters fit
        {"C:\\" + std::string(125, 'x'), ""},                              // 128 do not
        {"C:\\" + std::string(300, 'x'), ""},
    };
    for (const Case& c : cases) {
        h::SetSystemDirectory(c.dir);
        EXPECT_EQ(GetSystemDir(), c.expected) << c.dir.size();
    }
    EXPECT_EQ(log.back(), (std::pair<std::string, std::string>{"GetSystemDir", ""}));
}

// The expected results keep the module path up to its last backslash or drive colon and always end
// in a backslash, so "E:VS1SETUP.EXE" gives "E:\" and a bare name gives "\".
TEST_F(UtilsTest, CurrentDirIsTheProgramFilesFolderNotTheWorkingFolder) {
    struct Case { const char* module; const char* expected; };
    const Case cases[] = {
        {"D:\\SETUP\\VS1SETUP.EXE", "D:\\SETUP\\"},
        {"E:\\VS1SETUP.EXE", "E:\\"},
        {"E:VS1SETUP.EXE", "E:\\"},
        {"VS1SETUP.EXE", "\\"},
    };
    for (const Case& c : cases) {
        h::SetModuleFileName(c.module);
        EXPECT_EQ(GetCurrentDir(), c.expected);
    }
    EXPECT_EQ(log.back().first, "GetCurrentDir");
}

// With the key present but empty, the version is empty while the folder is "\", because even an
// empty uninstall path gets a trailing backslash; quotes are stripped, and text after the quoted
// path is dropped.
TEST_F(UtilsTest, VdmSoundVersionAndFolder) {
    EXPECT_EQ(GetVDMVersion(), "");
    EXPECT_EQ(GetVDMDir(), "");
    h::AddRegKey(os::kHkeyLocalMachine, kVdm);
    EXPECT_EQ(GetVDMVersion(), "");
    EXPECT_EQ(GetVDMDir(), "\\");
    h::SetRegString(os::kHkeyLocalMachine, kVdm, "DisplayVersion", "2.1.0");
    EXPECT_EQ(GetVDMVersion(), "2.1.0");
    struct Case { const char* uninstall; const char* expected; };
    const Case cases[] = {
        {"C:\\Program Files\\VDMSound\\Uninstall.exe", "C:\\Program Files\\VDMSound\\"},
        {"\"C:\\Program Files\\VDMSound\\Uninstall.exe\"", "C:\\Program Files\\VDMSound\\"},
        {"\"C:\\Program Files\\VDMSound\\Uninstall.exe\" /S", "C:\\Program Files\\VDMSound\\"},
        {"C:Uninstall.exe", "C:\\"},
        {"Uninstall.exe", "\\"},
        {"", "\\"},
    };
    for (const Case& c : cases) {
        h::SetRegString(os::kHkeyLocalMachine, kVdm, "UninstallString", c.uninstall);
        EXPECT_EQ(GetVDMDir(), c.expected) << c.uninstall;
    }
    EXPECT_EQ(log.back(), (std::pair<std::string, std::string>{"GetVDMDir", "\\"}));
}

// Indices are probed from 0 and counting stops at the first missing one, so key 3 counts for
// nothing while key 2 is absent; no more than 17 indices, 0 to 16, are probed.
TEST_F(UtilsTest, NumberOfCpusCountsTheKeysBeforeTheFirstGap) {
    EXPECT_EQ(GetNumberOfCPUs(), 0);
    h::AddRegKey(os::kHkeyLocalMachine, std::string(kCpu) + "0");
    EXPECT_EQ(GetNumberOfCPUs(), 1);
    h::AddRegKey(os::kHkeyLocalMachine, std::string(kCpu) + "1");
    h::AddRegKey(os::kHkeyLocalMachine, std::string(kCpu) + "3");
    EXPECT_EQ(GetNumberOfCPUs(), 2);
    for (int n = 2; n <= 17; ++n) h::AddRegKey(os::kHkeyLocalMachine, std::string(kCpu) + std::to_string(n));
    EXPECT_EQ(GetNumberOfCPUs(), 17);   // all of 0 to 16; 17 is never probed
    EXPECT_EQ(log.back(), (std::pair<std::string, std::string>{"GetNumberOfCPUs", "17"}));
}

// A key that exists but cannot be opened counts as missing, so the gap at index 0 gives 0 even
// though key 1 exists.
TEST_F(UtilsTest, NumberOfCpusIsZeroWhenKeyZeroCannotBeRead) {
    h::DenyRegKey(os::kHkeyLocalMachine, std::string(kCpu) + "0");
    h::AddRegKey(os::kHkeyLocalMachine, std::string(kCpu) + "1");
    EXPECT_EQ(GetNumberOfCPUs(), 0);
}

// A key without the value gives "\"; glidos.exe must be a file, not a folder, and the result keeps
// the registry's spelling rather than the file's upper case. The expected log shows GetGlidosDir
// calling GetProgramFiles twice before logging itself.
TEST_F(UtilsTest, ProgramFilesAndGlidos) {
    EXPECT_EQ(GetProgramFiles(), "");
    h::AddRegKey(os::kHkeyLocalMachine, kCv);
    EXPECT_EQ(GetProgramFiles(), "\\");
    h::SetRegString(os::kHkeyLocalMachine, kCv, "ProgramFilesDir", "C:\\Program Files");
    EXPECT_EQ(GetProgramFiles(), "C:\\Program Files\\");
    EXPECT_EQ(GetGlidosDir(), "");
    h::AddFolder("C:\\Program Files\\Glidos\\glidos.exe");   // a folder does not count
    EXPECT_EQ(GetGlidosDir(), "");
    fs::remove_all(h::ResolvePath("C:\\Program Files\\Glidos"));
    h::AddFile("C:\\PROGRAM FILES\\GLIDOS\\GLIDOS.EXE");     // names compare without case
    log.clear();
    EXPECT_EQ(GetGlidosDir(), "C:\\Program Files\\Glidos\\");
    const Log expected = {{"GetProgramFiles", "C:\\Program Files\\"},
                          {"GetProgramFiles", "C:\\Program Files\\"},
                          {"GetGlidosDir", "C:\\Program Files\\Glidos\\"}};
    EXPECT_EQ(log, expected);
}

// Without a Program Files value, the Glidos folder is looked up relative to the working folder,
// which gives the relative "Glidos\".
TEST_F(UtilsTest, GlidosWithoutProgramFilesTestsTheWorkingFolder) {
    h::AddFile("C:\\work\\Glidos\\glidos.exe");
    EXPECT_EQ(GetGlidosDir(), "");
    ASSERT_TRUE(os::SetCurrentDirectory("C:\\work"));
    EXPECT_EQ(GetGlidosDir(), "Glidos\\");
}

TEST_F(UtilsTest, VersionTexts) {
    const std::string exe = "C:\\SETUP\\VS1SETUP.EXE";
    const std::string q = "\\StringFileInfo\\040904E4\\FileVersion";
    struct Case { const char* what; h::VersionValues block; bool unreadable; const char* version; const char* build; };
    const std::vector<Case> cases = {
        {"good", {{q, "1.0.6.92"}}, false, "1.06 (build 1.0.6.92)", "1.0.6.92"},
        {"fields past one digit", {{q, "2.1.10.3"}}, false, "2.11 (build 2.1.10.3)", "2.1.10.3"},
        {"short text", {{q, "1.0"}}, false, "1.0 (build 1.0)", "1.0"},
        {"another table", {{"\\StringFileInfo\\040904B0\\FileVersion", "1.0.6.92"}}, false, "unknown", "unknown"},
        {"no FileVersion", {{"\\StringFileInfo\\040904E4\\ProductVersion", "1.0.0.0"}}, false, "unknown", "unknown"},
        {"unreadable", {{q, "1.0.6.92"}}, true, "unknown", "unknown"},
    };
    for (const Case& c : cases) {
        h::Reset();
        h::SetVersionBlock(exe, c.block);
        if (c.unreadable) h::SetVersionBlockUnreadable(exe);
        EXPECT_EQ(GetVersion(exe), c.version) << c.what;
        EXPECT_EQ(GetBuildVersion(), c.build) << c.what;
    }
}

// Before any version text has been found both routines give "<unknown>", while a block lacking the
// entry gives "unknown"; nothing is logged until a text is found, and then GetVersion logs the
// path with its result.
TEST_F(UtilsTest, VersionLogsOnlyAFoundText) {
    const std::string exe = "C:\\SETUP\\VS1SETUP.EXE";
    EXPECT_EQ(GetVersion(exe), "<unknown>");
    EXPECT_EQ(GetBuildVersion(), "<unknown>");
    EXPECT_EQ(GetVersion("C:\\nowhere\\missing.exe"), "<unknown>");
    h::SetVersionBlock(exe, {{"\\StringFileInfo\\040904B0\\FileVersion", "1.0.6.92"}});
    EXPECT_EQ(GetVersion(exe), "unknown");
    EXPECT_TRUE(log.empty());
    h::SetVersionBlock(exe, {{"\\StringFileInfo\\040904E4\\FileVersion", "1.0.6.92"}});
    GetVersion(exe);
    GetBuildVersion();
    const Log expected = {{"GetVersion", exe + " -> 1.06 (build 1.0.6.92)"}, {"GetBuildVersion", "1.0.6.92"}};
    EXPECT_EQ(log, expected);
}

// Every byte value 0 to 255 is checked, so bytes above 127 must all be rejected along with
// punctuation and control characters.
TEST(IsAlphaNumeric, DigitsAndAsciiLettersOnly) {
    for (int c = 0; c < 256; ++c) {
        bool expected = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(IsAlphaNumeric(char(c)), expected) << c;
    }
}

// After SetLogSink(nullptr), which each fixture's TearDown also calls, WriteLog must not try to
// call the missing sink.
TEST(WriteLog, HasNoEffectWithoutASink) {
    SetLogSink(nullptr);
    EXPECT_NO_THROW(WriteLog("GetCDLetter", ""));
}
