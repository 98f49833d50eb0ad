// Streams and file calls over the Win32 API.
#include <windows.h>

#include "base/syserror.h"
#include "vcl/streams.h"

namespace {

// The system's message without its closing full stop, as the stream errors quote it.
std::string SystemMessage(DWORD code) {
    std::string s = SystemErrorText(code);
    // If the system has no text for the code, the message becomes "Error 5" for code 5.
    if (s.empty()) return "Error " + std::to_string(code);
    // Trailing line breaks, blanks and full stops are stripped, so "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s;
}

HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName), handle_(0) {
    HANDLE h;
    // Only a mode exactly equal to fmCreate creates the file; CREATE_ALWAYS truncates an existing
    // one, and no sharing is granted.
    if (mode == fmCreate) {
        h = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemMessage(GetLastError()));
    } else {
        // The low two bits pick the access; 3 wraps to 0, which is read access.
        static const DWORD access[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
        // Share bits other than exclusive or deny-write let others both read and write.
        DWORD share = (mode & 0xF0) == fmShareExclusive ? 0
                    : (mode & 0xF0) == fmShareDenyWrite ? FILE_SHARE_READ
                    : FILE_SHARE_READ | FILE_SHARE_WRITE;
        h = CreateFileA(fileName.c_str(), access[(mode & 3) % 3], share, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemMessage(GetLastError()));
    }
    handle_ = reinterpret_cast<intptr_t>(h);
}

TFileStream::~TFileStream() {
    if (handle_) CloseHandle(H(handle_));
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    DWORD n = 0;
    // Returns -1 on failure, otherwise the bytes actually read, which may be fewer than count.
    if (!ReadFile(H(handle_), buffer, DWORD(count), &n, nullptr)) return -1;
    return int32_t(n);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    DWORD n = 0;
    if (!WriteFile(H(handle_), buffer, DWORD(count), &n, nullptr)) return -1;
    return int32_t(n);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    static const DWORD method[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    // The origin's value indexes the method table; the result is the new absolute position, or -1.
    if (!SetFilePointerEx(H(handle_), distance, &result, method[origin])) return -1;
    return result.QuadPart;
}

bool FindModuleResource(const std::string& resName, int resType, const void** data, size_t* size) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC info = FindResourceA(module, resName.c_str(), MAKEINTRESOURCEA(resType));
    if (!info) return false;
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded) return false;
    *data = LockResource(loaded);
    *size = SizeofResource(module, info);
    // The resource is searched in the executable; a null lock also counts as failure.
    return *data != nullptr;
}

bool FileSetAttr(const std::string& fileName, uint32_t attributes) {
    return SetFileAttributesA(fileName.c_str(), attributes) != 0;
}

int32_t FindFileSize(const std::string& fileName) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(fileName.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return -1;
    FindClose(search);
    // Only the low 32 bits of the size are returned, for the first match of the name.
    return int32_t(found.nFileSizeLow);
}

std::string ExpandFileName(const std::string& fileName) {
    char buffer[MAX_PATH];
    char* part = nullptr;
    DWORD n = GetFullPathNameA(fileName.c_str(), MAX_PATH, buffer, &part);
    // A failed call or a path too long for the buffer returns the name unchanged.
    if (n == 0 || n >= MAX_PATH) return fileName;
    return std::string(buffer, n);
}

void SleepMs(uint32_t milliseconds) { Sleep(milliseconds); }
