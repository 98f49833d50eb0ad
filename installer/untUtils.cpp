#include "untUtils.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "os/sys.h"
#include "untLog.h"
#include "vcl/registry.h"

namespace {

const char* const kDesktopKey = "\\Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const kVdmSoundKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VDMSound\\";
const char* const kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char* const kProcessorKey = "\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\";
// Each separator is two backslashes, as the text has always been stored; the version query
// skips the empty components.
const char* const kFileVersionQuery = "\\\\StringFileInfo\\\\040904E4\\\\FileVersion";
constexpr unsigned kSystemDirBuffer = 128;

std::string IncludeTrailingBackslash(const std::string& s) {
    return !s.empty() && s.back() == '\\' ? s : s + "\\";
}

// The path up to and including its last "\" or ":".
std::string ExtractFilePath(const std::string& s) {
    size_t i = s.find_last_of("\\:");
    return i == std::string::npos ? std::string() : s.substr(0, i + 1);
}

// Spaces and control characters off both ends.
std::string TrimControls(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

std::string WindowsName(const os::OsVersionInfo& v) {
    if (v.dwPlatformId == os::kPlatformWin32Nt) {
        if (v.dwMajorVersion == 3) return "Windows NT 3";
        if (v.dwMajorVersion == 4) return "Windows NT 4";
        if (v.dwMajorVersion == 5 && v.dwMinorVersion == 0) return "Windows 2000";
        if (v.dwMajorVersion == 5 && v.dwMinorVersion == 1) return "Windows XP";
        return "";
    }
    if (v.dwMajorVersion != 4) return "";
    std::string service = TrimControls(std::string(v.szCSDVersion, strnlen(v.szCSDVersion, sizeof v.szCSDVersion)));
    if (v.dwMinorVersion == 0) return service == "B" ? "Windows 95 OSR2" : "Windows 95";
    if (v.dwMinorVersion == 10) return service == "A" ? "Windows 98 Second Edition" : "Windows 98";
    if (v.dwMinorVersion == 90) return "Windows Millennium";
    return "";
}

// Reads the FileVersion text of fileName into version; else returns the failure text.
bool ReadFileVersion(const std::string& fileName, std::string& version) {
    uint32_t size = os::GetFileVersionInfoSize(fileName);
    if (size == 0) {
        version = "<unknown>";
        return false;
    }
    std::vector<char> block(size);
    const void* value = nullptr;
    uint32_t length = 0;
    if (!os::GetFileVersionInfo(fileName, size, block.data()) ||
        !os::VerQueryValue(block.data(), kFileVersionQuery, &value, &length) || !value) {
        version = "unknown";
        return false;
    }
    const char* text = static_cast<const char*>(value);
    const char* end = block.data() + block.size();
    size_t n = 0;
    while (text + n < end && n < length && text[n]) ++n;   // never past the block
    version.assign(text, n);
    return true;
}

// Opens key below root, with full access or for reading, never creating it, and reads the
// text value name into value; false when the key does not open. The registry object is
// freed on every path, also when the value's type raises an error.
bool ReadKeyText(os::RegKey root, const std::string& key, bool fullAccess, const char* name, std::string& value) {
    TRegistry reg(fullAccess ? os::kKeyAllAccess : os::kKeyRead);
    reg.RootKey = root;
    if (!(fullAccess ? reg.OpenKey(key, false) : reg.OpenKeyReadOnly(key))) return false;
    value = reg.ReadString(name);
    return true;
}

// "1.0.6.92" gives "1.06 (build 1.0.6.92)": characters 1 to 3 and 5, then the whole text.
std::string ShortVersion(const std::string& v) {
    std::string s = v.substr(0, 3);
    if (v.size() >= 5) s += v[4];
    return s + " (build " + v + ")";
}

}  // namespace

std::string GetOsDetected() {
    os::OsVersionInfo v;
    v.dwOSVersionInfoSize = os::kOsVersionInfoSize;
    os::GetVersionEx(v);
    char build[48];
    std::snprintf(build, sizeof build, "%u.%.2u.%u", unsigned(v.dwMajorVersion), unsigned(v.dwMinorVersion),
                  unsigned(v.dwBuildNumber & 0xFFFF));
    std::string result = WindowsName(v) + " (build " + build + ")";
    WriteLog("GetOsDetected", result);
    return result;
}

std::string GetRamDetected() {
    os::MemoryStatus m;
    m.dwLength = os::kMemoryStatusSize;
    os::GlobalMemoryStatus(m);
    std::string result = std::to_string((m.dwTotalPhys >> 20) + 1) + "MB (" +
                         std::to_string((m.dwAvailPhys >> 20) + 1) + "MB Free)";
    WriteLog("GetRamDetected", result);
    return result;
}

std::string GetDesktopDir() {
    std::string result;
    ReadKeyText(os::kHkeyCurrentUser, kDesktopKey, true, "Desktop", result);
    WriteLog("GetDesktopDir", result);
    return result;
}

std::string GetCDLetter() {
    std::string result;
    for (char c = 'C'; c <= 'Z'; ++c) {
        std::string root = std::string(1, c) + ":\\";
        if (os::GetDriveType(root) == os::kDriveCdrom) {
            result = root;
            break;
        }
    }
    WriteLog("GetCDLetter", result);
    return result;
}

std::string GetSystemDir() {
    char buffer[kSystemDirBuffer] = {};
    unsigned n = os::GetSystemDirectory(buffer, kSystemDirBuffer);
    // A folder that does not fit gives the empty text, not a cut path.
    std::string result = n > 0 && n < kSystemDirBuffer ? std::string(buffer, n) : std::string();
    if (!result.empty() && result.back() == '\\') result.pop_back();
    WriteLog("GetSystemDir", result);
    return result;
}

std::string GetCurrentDir() {
    std::string result = IncludeTrailingBackslash(ExtractFilePath(os::GetModuleFileName()));
    WriteLog("GetCurrentDir", result);
    return result;
}

std::string GetVDMVersion() {
    std::string result;
    ReadKeyText(os::kHkeyLocalMachine, kVdmSoundKey, false, "DisplayVersion", result);
    WriteLog("GetVDMVersion", result);
    return result;
}

int32_t GetNumberOfCPUs() {
    // The keys 0 to 16 are probed; the count is the number that open before the first gap.
    int32_t count = 0;
    {
        TRegistry reg(os::kKeyRead);
        reg.RootKey = os::kHkeyLocalMachine;
        for (int n = 0; n <= 16; ++n) {
            if (!reg.OpenKeyReadOnly(kProcessorKey + std::to_string(n))) break;
            count = n + 1;
        }
    }
    WriteLog("GetNumberOfCPUs", std::to_string(count));
    return count;
}

std::string GetGlidosDir() {
    std::string result;
    if (os::FileExists(GetProgramFiles() + "Glidos\\glidos.exe")) result = GetProgramFiles() + "Glidos\\";
    WriteLog("GetGlidosDir", result);
    return result;
}

std::string GetVDMDir() {
    std::string result, s;
    if (ReadKeyText(os::kHkeyLocalMachine, kVdmSoundKey, false, "UninstallString", s)) {
        // A quoted program path: the path inside the quotation marks.
        if (!s.empty() && s[0] == '"') {
            size_t close = s.find('"', 1);
            s = s.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        result = IncludeTrailingBackslash(ExtractFilePath(s));
    }
    WriteLog("GetVDMDir", result);
    return result;
}

std::string GetProgramFiles() {
    std::string result;
    if (ReadKeyText(os::kHkeyLocalMachine, kCurrentVersionKey, false, "ProgramFilesDir", result))
        result = IncludeTrailingBackslash(result);
    WriteLog("GetProgramFiles", result);
    return result;
}

std::string GetVersion(const std::string& FileName) {
    std::string version;
    if (!ReadFileVersion(FileName, version)) return version;
    std::string result = ShortVersion(version);
    WriteLog("GetVersion", FileName + " -> " + result);
    return result;
}

std::string GetBuildVersion() {
    std::string version;
    if (!ReadFileVersion(os::GetModuleFileName(), version)) return version;
    WriteLog("GetBuildVersion", version);
    return version;
}

bool IsAlphaNumeric(char Ch) {
    unsigned char c = static_cast<unsigned char>(Ch);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
