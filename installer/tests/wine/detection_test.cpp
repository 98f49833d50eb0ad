// The detection routines against the real Wine registry, drives and files. The fixture
// map-cdrom.sh has mapped a folder as CD-ROM drive R: before this program runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "untUtils.h"
#include "vcl/registry.h"

#include "wine_util.h"

namespace {
using wine_util::WinPath;


// The uninstall key that VdmSoundKey creates and deletes, and that the VDMSound detection routines
// read under HKEY_LOCAL_MACHINE.
const char* const kVdm = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VDMSound";

// Reads a value as text and returns "" when the key cannot be opened or the query fails, so a
// missing value and an empty one look the same; the value's type is not checked.
std::string RawString(HKEY root, const char* key, const char* name) {
    HKEY k;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
    char buf[1024] = {};
    // One byte less than the buffer, so the zeroed last byte always ends the string even if the
    // stored value has no terminator.
    DWORD size = sizeof buf - 1, type = 0;
    LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? std::string(buf) : std::string();
}

// Sets a value of VDMSound's uninstall key; removes the key at the end of the test.
class VdmSoundKey {
public:
    // Creates the key, or opens it if it is already there, with full access so Text and Dword can
    // write values.
    VdmSoundKey() { RegCreateKeyExA(HKEY_LOCAL_MACHINE, kVdm, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr); }
    // The handle is closed first, then the whole key is deleted, so later tests see no VDMSound
    // entry.
    ~VdmSoundKey() {
        RegCloseKey(key_);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVdm);
    }
    void Text(const char* name, const std::string& v) {
        // The size counts the terminating zero: "2.1.0" is stored as 6 bytes.
        RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD(v.size() + 1));
    }
    void Dword(const char* name, DWORD v) {
        RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }

private:
    HKEY key_ = nullptr;
};

}  // namespace

TEST(DetectionOnWine, FirstCdromDriveIsTheMappedOne) {
    ASSERT_EQ(GetDriveTypeA("R:\\"), UINT(DRIVE_CDROM)) << "map-cdrom.sh has not mapped R:";
    std::string first;
    // The loop stops at the first letter from C: that reports a CD-ROM, because `first` is then no
    // longer empty.
    for (char c = 'C'; c <= 'Z' && first.empty(); ++c)
        if (GetDriveTypeA((std::string(1, c) + ":\\").c_str()) == DRIVE_CDROM) first = std::string(1, c) + ":\\";
    EXPECT_EQ(GetCDLetter(), first);
    // Plain string order compares the letters, so any CD-ROM drive found before R: also passes.
    EXPECT_LE(GetCDLetter(), std::string("R:\\"));
}

TEST(DetectionOnWine, WindowsVersionAndMemory) {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExA(&v));
    char build[64];
    // %.2lu pads the minor version to two digits, and only the low 16 bits of the build are kept:
    // 5, 1, 2600 gives " (build 5.01.2600)".
    std::snprintf(build, sizeof build, " (build %lu.%.2lu.%lu)", v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber & 0xFFFF);
    std::string name = v.dwMajorVersion == 5 && v.dwMinorVersion == 1 ? "Windows XP"
                     : v.dwMajorVersion == 5 && v.dwMinorVersion == 0 ? "Windows 2000" : "";
    // Only versions 5.0 and 5.1 get a name; any other version expects the build text alone.
    if (v.dwMajorVersion <= 5 && !(v.dwMajorVersion == 5 && v.dwMinorVersion > 1)) EXPECT_EQ(GetOsDetected(), name + build);
    else EXPECT_EQ(GetOsDetected(), build);   // newer than XP: no name
    MEMORYSTATUS m{};
    m.dwLength = sizeof m;
    GlobalMemoryStatus(&m);
    // Capped at 0xFFFFFFFF bytes; the expected megabytes are total >> 20 plus one, so 2147483648
    // bytes gives "2049".
    unsigned long long total = std::min<unsigned long long>(m.dwTotalPhys, 0xFFFFFFFFull);
    std::string ram = GetRamDetected();
    // Only the number before the first 'M' is compared, since the free amount changes between
    // calls.
    EXPECT_EQ(ram.substr(0, ram.find('M')), std::to_string((total >> 20) + 1));
    EXPECT_NE(ram.find("MB Free)"), std::string::npos);
}

TEST(DetectionOnWine, Folders) {
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, sizeof sys);
    EXPECT_EQ(GetSystemDir(), sys);
    // The system folder has no trailing backslash, unlike the other folders checked here.
    EXPECT_NE(GetSystemDir().back(), '\\');
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof module);
    std::string dir = module;
    // Erasing just after the last backslash keeps it: "C:\\t\\a.exe" becomes "C:\\t\\".
    dir.erase(dir.find_last_of('\\') + 1);
    EXPECT_EQ(GetCurrentDir(), dir);
    std::string pf = RawString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    ASSERT_FALSE(pf.empty());
    EXPECT_EQ(GetProgramFiles(), pf + "\\");
    EXPECT_EQ(GetDesktopDir(),
              RawString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop"));
}

TEST(DetectionOnWine, GlidosInstalledUnderProgramFiles) {
    std::string folder = GetProgramFiles() + "Glidos";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string exe = folder + "\\GLIDOS.EXE";
    // The empty folder alone is not enough; GetGlidosDir finds Glidos only once GLIDOS.EXE exists.
    EXPECT_EQ(GetGlidosDir(), "");
    // An empty file created with CREATE_ALWAYS is enough for detection.
    HANDLE h = CreateFileA(exe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(GetGlidosDir(), folder + "\\");
    DeleteFileA(exe.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(DetectionOnWine, VdmSound) {
    EXPECT_EQ(GetVDMVersion(), "");
    EXPECT_EQ(GetVDMDir(), "");
    VdmSoundKey key;
    // Once the key exists but has no UninstallString, the folder comes out as a lone backslash.
    EXPECT_EQ(GetVDMDir(), "\\");
    key.Text("DisplayVersion", "2.1.0");
    key.Text("UninstallString", "\"C:\\Program Files\\VDMSound\\Uninstall.exe\"");
    EXPECT_EQ(GetVDMVersion(), "2.1.0");
    // The quotes and the file name are dropped from UninstallString, and the trailing backslash is
    // kept.
    EXPECT_EQ(GetVDMDir(), "C:\\Program Files\\VDMSound\\");
    // DisplayVersion is rewritten as a REG_DWORD, and GetVDMVersion must throw on that type.
    key.Dword("DisplayVersion", 2);
    try {
        GetVDMVersion();
        ADD_FAILURE() << "no error for a number";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'DisplayVersion'");
    }
}

TEST(DetectionOnWine, ProcessorKeys) {
    int keys = 0;
    // Counts consecutively numbered processor keys from 0, stopping at the first gap, so at most
    // 17 are counted.
    for (int n = 0; n <= 16; ++n) {
        HKEY k;
        std::string name = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\" + std::to_string(n);
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) break;
        RegCloseKey(k);
        ++keys;
    }
    EXPECT_GE(keys, 1);
    EXPECT_EQ(GetNumberOfCPUs(), keys);
}

TEST(DetectionOnWine, VersionOfTheRealProgram) {
    // The setup program's version block gives this text; a missing file and a program without a
    // version block give "<unknown>".
    EXPECT_EQ(GetVersion(WinPath(VS1SETUP_EXE)), "1.06 (build 1.0.6.92)");
    EXPECT_EQ(GetBuildVersion(), "<unknown>");   // this test program has no version block
    EXPECT_EQ(GetVersion("C:\\no\\such\\file.exe"), "<unknown>");
}
