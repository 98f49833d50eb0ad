#pragma once
// The wizard's process and shell starts. win32/ calls the ANSI API; host/ records the starts
// (os/host/sys_start_host.h). The file and folder calls are in os/sys.h.
#include <cstdint>
#include <string>

namespace os {

// Show states of a started window.
constexpr uint16_t kSwHide = 0, kSwShowNormal = 1;

// ShellExecuteA: the shell's answer, 32 or less when it refused. Empty parameters or
// directory are passed as none.
intptr_t ShellExecute(void* owner, const std::string& verb, const std::string& file,
                      const std::string& parameters, const std::string& directory, int showCommand);

// Process creation (CreateProcessA with no application name, no inheritance, the caller's
// environment and working folder).
using Handle = uintptr_t;
constexpr uint32_t kStartfUseShowWindow = 0x01;
constexpr uint32_t kCreateNewConsole = 0x10, kNormalPriorityClass = 0x20;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
struct StartupInfo {
    uint32_t dwFlags = 0;
    uint16_t wShowWindow = 0;
};
struct ProcessInformation {
    Handle hProcess = 0, hThread = 0;
    uint32_t dwProcessId = 0, dwThreadId = 0;
};
// commandLine is a writable zero-terminated buffer, as the platform may change it.
bool CreateProcess(char* commandLine, uint32_t creationFlags, const StartupInfo& startup,
                   ProcessInformation& info);
uint32_t WaitForSingleObject(Handle handle, uint32_t milliseconds);
bool GetExitCodeProcess(Handle process, uint32_t* exitCode);
bool CloseHandle(Handle handle);

}  // namespace os
