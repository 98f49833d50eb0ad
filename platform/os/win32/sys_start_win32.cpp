// Process and shell starts, over the ANSI API.
#include "os/sys_start.h"

#include <windows.h>
#include <shellapi.h>
// Our own names are those of the API; the ANSI macros would rename them.
#undef ShellExecute
#undef CreateProcess

namespace os {

intptr_t ShellExecute(void* owner, const std::string& verb, const std::string& file,
                      const std::string& parameters, const std::string& directory, int showCommand) {
    // An empty verb is passed as null, so the shell uses the file's default action.
    HINSTANCE r = ::ShellExecuteA(static_cast<HWND>(owner), verb.empty() ? nullptr : verb.c_str(), file.c_str(),
                                  parameters.empty() ? nullptr : parameters.c_str(),
                                  directory.empty() ? nullptr : directory.c_str(), showCommand);
    // The HINSTANCE carries the shell's result code, not a usable handle. Only values above 32
    // mean the start succeeded.
    return reinterpret_cast<intptr_t>(r);
}

bool CreateProcess(char* commandLine, uint32_t creationFlags, const StartupInfo& startup,
                   ProcessInformation& info) {
    // Zeroing the structure leaves every field the caller does not give at zero. cb must hold the
    // size for the call to accept it.
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = startup.dwFlags;
    si.wShowWindow = startup.wShowWindow;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr, &si, &pi))
        return false;
    // The caller owns both handles and must close each one with CloseHandle.
    info.hProcess = reinterpret_cast<Handle>(pi.hProcess);
    info.hThread = reinterpret_cast<Handle>(pi.hThread);
    info.dwProcessId = pi.dwProcessId;
    info.dwThreadId = pi.dwThreadId;
    return true;
}

// Returns 0 when the object is signalled, WAIT_TIMEOUT when the time runs out, or 0xFFFFFFFF on
// failure.
uint32_t WaitForSingleObject(Handle handle, uint32_t milliseconds) {
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(handle), milliseconds);
}

// exitCode must not be null. It is written even when the call fails, and then holds 0.
bool GetExitCodeProcess(Handle process, uint32_t* exitCode) {
    DWORD code = 0;
    BOOL ok = ::GetExitCodeProcess(reinterpret_cast<HANDLE>(process), &code);
    *exitCode = code;
    return ok != FALSE;
}

bool CloseHandle(Handle handle) { return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != FALSE; }
}  // namespace os
