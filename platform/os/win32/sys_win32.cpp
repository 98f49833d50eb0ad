// The wizard's direct Windows calls, over the ANSI API.
#include "os/sys.h"

#include <windows.h>
// Our own names are those of the API; the ANSI macros would rename them.
#undef GetVersionEx
#undef GetDriveType
#undef GetSystemDirectory
#undef GetModuleFileName
#undef GetFileAttributes
#undef GetCurrentDirectory
#undef SetCurrentDirectory
#undef CopyFile
#undef DeleteFile
#undef CreateDirectory
#undef GetFileVersionInfoSize
#undef GetFileVersionInfo
#undef VerQueryValue
#undef RegOpenKey
#undef RegQueryValue
#undef RegSetValue

#include <cstring>
#include <vector>

namespace os {
namespace {
// Narrows a size for the 32-bit fields of MemoryStatus: anything above 0xFFFFFFFF reads as
// 0xFFFFFFFF. For example, 8 GiB of physical memory is reported as 0xFFFFFFFF bytes rather than
// wrapping to 0.
uint32_t Clamp32(SIZE_T v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v); }
// The predefined roots are sign-extended 32-bit values (0xFFFFFFFF80000001 on x64).
::HKEY ToKey(RegKey k) {
    // A value in the predefined-root range has its low 32 bits sign-extended through LONG. For
    // example, 0x80000002 becomes 0xFFFFFFFF80000002 on x64 and stays 0x80000002 on x86. Any other
    // value is taken as a handle that RegOpenKey returned.
    if (k >= 0x80000000u && k <= 0x8000000Fu) return reinterpret_cast<::HKEY>(ULONG_PTR(LONG(uint32_t(k))));
    return reinterpret_cast<::HKEY>(k);
}
}  // namespace

bool GetVersionEx(OsVersionInfo& info) {
    static_assert(sizeof(OSVERSIONINFOA) == kOsVersionInfoSize);
    OSVERSIONINFOA v{};
    // The caller's dwOSVersionInfoSize is passed through, so the call succeeds only when the
    // caller set the size the API expects. On failure info is left untouched.
    v.dwOSVersionInfoSize = info.dwOSVersionInfoSize;
    if (!::GetVersionExA(&v)) return false;
    info.dwMajorVersion = v.dwMajorVersion;
    info.dwMinorVersion = v.dwMinorVersion;
    info.dwBuildNumber = v.dwBuildNumber;
    info.dwPlatformId = v.dwPlatformId;
    // szCSDVersion is copied as a fixed-size block, including any bytes after its terminator.
    std::memcpy(info.szCSDVersion, v.szCSDVersion, sizeof info.szCSDVersion);
    return true;
}

void GlobalMemoryStatus(MemoryStatus& status) {
    MEMORYSTATUS m{};
    m.dwLength = sizeof m;
    ::GlobalMemoryStatus(&m);
    // dwLength is set to the portable structure's size, not the API one's, since the fields below
    // are narrowed copies.
    status.dwLength = kMemoryStatusSize;
    status.dwMemoryLoad = m.dwMemoryLoad;
    status.dwTotalPhys = Clamp32(m.dwTotalPhys);
    status.dwAvailPhys = Clamp32(m.dwAvailPhys);
    status.dwTotalPageFile = Clamp32(m.dwTotalPageFile);
    status.dwAvailPageFile = Clamp32(m.dwAvailPageFile);
    status.dwTotalVirtual = Clamp32(m.dwTotalVirtual);
    status.dwAvailVirtual = Clamp32(m.dwAvailVirtual);
}

unsigned GetDriveType(const std::string& root) { return ::GetDriveTypeA(root.c_str()); }

unsigned GetSystemDirectory(char* buffer, unsigned size) {
    return ::GetSystemDirectoryA(buffer, size);
}

std::string GetModuleFileName() {
    std::vector<char> buf(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameA(nullptr, buf.data(), DWORD(buf.size()));
        // A result equal to the buffer size means the path was cut off, so the buffer doubles
        // (260, 520, ...) and the call is repeated. A failure returns 0, which gives an empty
        // string.
        if (n < buf.size()) return std::string(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

uint32_t GetFileAttributes(const std::string& path) { return ::GetFileAttributesA(path.c_str()); }

bool FileExists(const std::string& path) {
    DWORD a = ::GetFileAttributesA(path.c_str());
    // A missing or unreadable path yields INVALID_FILE_ATTRIBUTES, which has every bit set,
    // including the directory bit, so it is ruled out first.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    DWORD a = ::GetFileAttributesA(path.c_str());
    // Same test as FileExists, with the directory bit required instead of excluded.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string GetCurrentDirectory() {
    char buf[MAX_PATH + 1];
    DWORD n = ::GetCurrentDirectoryA(sizeof buf, buf);
    // The buffer holds MAX_PATH characters plus the terminator. A return of 0 (failure) or of at
    // least the buffer size (the size the path would need) yields an empty string.
    return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

bool SetCurrentDirectory(const std::string& path) { return ::SetCurrentDirectoryA(path.c_str()) != 0; }

bool CopyFile(const std::string& existingFile, const std::string& newFile, bool failIfExists) {
    return ::CopyFileA(existingFile.c_str(), newFile.c_str(), failIfExists) != FALSE;
}

bool DeleteFile(const std::string& path) { return ::DeleteFileA(path.c_str()) != FALSE; }

bool CreateDirectory(const std::string& path) { return ::CreateDirectoryA(path.c_str(), nullptr) != FALSE; }

uint32_t GetFileVersionInfoSize(const std::string& fileName) {
    DWORD handle = 0;
    // The API requires the handle argument but the wrapper discards it. The result is 0 when the
    // file has no version resource or cannot be read.
    return ::GetFileVersionInfoSizeA(fileName.c_str(), &handle);
}

bool GetFileVersionInfo(const std::string& fileName, uint32_t size, void* data) {
    return ::GetFileVersionInfoA(fileName.c_str(), 0, size, data) != 0;
}

bool VerQueryValue(const void* block, const std::string& subBlock, const void** value, uint32_t* length) {
    LPVOID p = nullptr;
    UINT n = 0;
    // value and length are written only on success, so the caller's variables keep their contents
    // when the sub-block is missing.
    if (!::VerQueryValueA(const_cast<void*>(block), subBlock.c_str(), &p, &n)) return false;
    *value = p;
    *length = n;
    return true;
}

long RegOpenKey(RegKey root, const std::string& key, uint32_t access, bool create, RegKey* result) {
    ::HKEY k = nullptr;
    // With create, a missing key is made non-volatile and an existing one is opened. Without
    // create, a missing key fails with the API's error code.
    LONG rc = create ? ::RegCreateKeyExA(ToKey(root), key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         access, nullptr, &k, nullptr)
                     : ::RegOpenKeyExA(ToKey(root), key.c_str(), 0, access, &k);
    // result is written only on ERROR_SUCCESS and holds the HKEY as is. ToKey passes such values
    // back unchanged unless they fall in the root range.
    if (rc == ERROR_SUCCESS) *result = reinterpret_cast<RegKey>(k);
    return rc;
}

long RegCloseKey(RegKey key) { return ::RegCloseKey(ToKey(key)); }

long RegQueryValue(RegKey key, const std::string& name, uint32_t* type, void* data, uint32_t* size) {
    // size works both ways: the buffer size going in, and the byte count the value filled or needs
    // coming out. Without a size pointer the API is told the buffer has 0 bytes.
    DWORD t = 0, n = size ? *size : 0;
    LONG rc = ::RegQueryValueExA(ToKey(key), name.c_str(), nullptr, &t, static_cast<BYTE*>(data), &n);
    if (type) *type = t;
    if (size) *size = n;
    return rc;
}

long RegSetValue(RegKey key, const std::string& name, uint32_t type, const void* data, uint32_t size) {
    return ::RegSetValueExA(ToKey(key), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

}  // namespace os
