#pragma once
// The Windows calls the wizard program makes directly: version information, memory status,
// drives, its own module, files and folders, version resources and the registry. Process
// and shell starts are in os/sys_start.h.
// win32/ calls the ANSI API; host/ serves them from a simulated machine (os/host/sys_host.h).
#include <cstdint>
#include <string>

namespace os {

// Version information (OSVERSIONINFOA).
struct OsVersionInfo {
    uint32_t dwOSVersionInfoSize = 0;
    uint32_t dwMajorVersion = 0;
    uint32_t dwMinorVersion = 0;
    uint32_t dwBuildNumber = 0;
    uint32_t dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
constexpr uint32_t kOsVersionInfoSize = 148;   // sizeof(OSVERSIONINFOA)
constexpr uint32_t kPlatformWin32Windows = 1;
constexpr uint32_t kPlatformWin32Nt = 2;
// Fills info; its dwOSVersionInfoSize must be kOsVersionInfoSize.
bool GetVersionEx(OsVersionInfo& info);

// Memory status (MEMORYSTATUS), byte counts as 32-bit values; larger counts read as 0xFFFFFFFF.
struct MemoryStatus {
    uint32_t dwLength = 0;
    uint32_t dwMemoryLoad = 0;
    uint32_t dwTotalPhys = 0;
    uint32_t dwAvailPhys = 0;
    uint32_t dwTotalPageFile = 0;
    uint32_t dwAvailPageFile = 0;
    uint32_t dwTotalVirtual = 0;
    uint32_t dwAvailVirtual = 0;
};
constexpr uint32_t kMemoryStatusSize = 32;
void GlobalMemoryStatus(MemoryStatus& status);

// Drive types of GetDriveType.
constexpr unsigned kDriveUnknown = 0, kDriveNoRootDir = 1, kDriveRemovable = 2, kDriveFixed = 3,
                   kDriveRemote = 4, kDriveCdrom = 5, kDriveRamdisk = 6;
unsigned GetDriveType(const std::string& root);

// Writes the system folder into buffer (size characters with the terminating zero) and
// returns its length; when it does not fit, writes nothing and returns the size needed.
unsigned GetSystemDirectory(char* buffer, unsigned size);

// Full path of the running program's file.
std::string GetModuleFileName();

// Files and folders. File attributes; kInvalidFileAttributes for a path that does not exist.
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
constexpr uint32_t kAttrReadOnly = 0x01, kAttrHidden = 0x02,
                   kAttrSystem = 0x04, kAttrDirectory = 0x10,
                   kAttrArchive = 0x20, kAttrNormal = 0x80;
uint32_t GetFileAttributes(const std::string& path);
// True when a file (not a folder) exists at path; relative paths start at the working folder.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
std::string GetCurrentDirectory();
bool SetCurrentDirectory(const std::string& path);
bool CopyFile(const std::string& existingFile, const std::string& newFile, bool failIfExists);
bool DeleteFile(const std::string& path);
// One folder, whose parent must exist.
bool CreateDirectory(const std::string& path);
// The folder and every missing parent; true when the folder exists afterwards.
bool ForceDirectories(const std::string& path);

// Version resources of a file: the raw block and a query inside it.
uint32_t GetFileVersionInfoSize(const std::string& fileName);
bool GetFileVersionInfo(const std::string& fileName, uint32_t size, void* data);
// Finds the value at subBlock ("\StringFileInfo\040904E4\FileVersion"; empty path components
// are skipped) and points value at it (a zero-terminated text for strings).
bool VerQueryValue(const void* block, const std::string& subBlock, const void** value, uint32_t* length);

// Registry: predefined roots, access, value types.
using RegKey = uintptr_t;   // an open key or one of the roots below
constexpr RegKey kHkeyClassesRoot = 0x80000000u, kHkeyCurrentUser = 0x80000001u,
               kHkeyLocalMachine = 0x80000002u, kHkeyUsers = 0x80000003u;
constexpr uint32_t kKeyRead = 0x20019, kKeyAllAccess = 0xF003F;
constexpr uint32_t kRegNone = 0, kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4,
                   kRegMultiSz = 7;
constexpr long kErrorSuccess = 0, kErrorFileNotFound = 2, kErrorAccessDenied = 5,
               kErrorMoreData = 234;
// key has no leading backslash. Returns a Win32 error code; create makes missing keys.
long RegOpenKey(RegKey root, const std::string& key, uint32_t access, bool create, RegKey* result);
long RegCloseKey(RegKey key);
// Reads a value's type and bytes (data may be null to ask for the size only).
long RegQueryValue(RegKey key, const std::string& name, uint32_t* type, void* data, uint32_t* size);
long RegSetValue(RegKey key, const std::string& name, uint32_t type, const void* data, uint32_t size);

}  // namespace os
