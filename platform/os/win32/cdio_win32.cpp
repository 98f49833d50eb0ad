// The CD-ROM driver's device calls over the Win32 API.
#include "os/cdio.h"   // before <windows.h>: see the header

#include <windows.h>

namespace cdio {

uint32_t GetDriveTypeA(const char* rootPath) { return ::GetDriveTypeA(rootPath); }

Handle CreateFileA(const char* path, uint32_t access, uint32_t share, uint32_t disposition,
                   uint32_t attributes) {
    return ::CreateFileA(path, access, share, nullptr, disposition, attributes, nullptr);
}

bool CloseHandle(Handle handle) { return ::CloseHandle(handle) != 0; }
uint32_t GetLastError() { return ::GetLastError(); }
void SetLastError(uint32_t error) { ::SetLastError(error); }

uint32_t SetFilePointer(Handle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method) {
    LONG high = distanceHigh ? *distanceHigh : 0;
    const DWORD low = ::SetFilePointer(handle, distanceLow, distanceHigh ? &high : nullptr, method);
    if (distanceHigh) *distanceHigh = high;
    return low;
}

bool ReadFile(Handle handle, void* buffer, uint32_t length, uint32_t* read) {
    DWORD done = 0;
    const BOOL ok = ::ReadFile(handle, buffer, length, &done, nullptr);
    if (read) *read = done;
    return ok != 0;
}

bool DeviceIoControl(Handle handle, uint32_t code, void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* returned) {
    DWORD done = 0;
    const BOOL ok = ::DeviceIoControl(handle, code, in, inSize, out, outSize, &done, nullptr);
    if (returned) *returned = done;
    return ok != 0;
}

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

void* HeapAllocZero(size_t size) { return ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size); }
void HeapFree(void* block) { ::HeapFree(::GetProcessHeap(), 0, block); }

}  // namespace cdio
