// Host starts, recorded, with their outcome from the tests' scripts.
#include "os/host/sys_start_host.h"

#include <map>

#include "os/sys.h"
#include "os/sys_start.h"

namespace os::host {
namespace {

// Everything the host starts keep between calls. Each process creation takes two consecutive
// values of next, the process handle first and then the thread handle. Both go into open, but only
// the process handle gets an exit code.
struct Starts {
    std::vector<ProcessStart> processes;
    std::vector<ShellStart> shell;
    std::function<bool(const ProcessStart&, uint32_t&)> processScript;
    std::function<intptr_t(const ShellStart&)> shellScript;
    std::map<Handle, uint32_t> exitCodes;   // open process handles; thread handles map to nothing
    std::map<Handle, bool> open;
    Handle next = 0x4000;
};

// A function-local static, so the table lives for the whole test run. ClearStarts resets it by
// assigning a fresh Starts, which also puts next back to 0x4000.
Starts& S() {
    static Starts s;
    return s;
}

// The program name in a command line. A quoted name runs up to the next quote, and with no closing
// quote it runs to the end. For example, "\"C:\\Program Files\\a.exe\" /q" gives C:\Program
// Files\a.exe. An unquoted name runs up to the first space, so "setup.exe /q" gives setup.exe.
std::string FirstWord(const std::string& commandLine) {
    if (!commandLine.empty() && commandLine[0] == '"') {
        size_t close = commandLine.find('"', 1);
        return commandLine.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return commandLine.substr(0, commandLine.find(' '));
}

}  // namespace

const std::vector<ProcessStart>& ProcessStarts() { return S().processes; }
const std::vector<ShellStart>& ShellStarts() { return S().shell; }
// Also forgets every handle, open or closed, and every exit code.
void ClearStarts() { S() = Starts(); }
void OnProcessStart(std::function<bool(const ProcessStart&, uint32_t&)> script) {
    S().processScript = std::move(script);
}
void OnShellStart(std::function<intptr_t(const ShellStart&)> script) { S().shellScript = std::move(script); }

}  // namespace os::host

namespace os {
using host::S;

intptr_t ShellExecute(void* owner, const std::string& verb, const std::string& file,
                      const std::string& parameters, const std::string& directory, int showCommand) {
    // The working folder is taken at the moment of the call, before any script runs and possibly
    // changes the machine.
    host::ShellStart start{owner, verb, file, parameters, directory, showCommand, GetCurrentDirectory()};
    S().shell.push_back(start);
    if (S().shellScript) return S().shellScript(start);
    // Any "://" in file counts as a web address. GetFileAttributes also succeeds for folders, so
    // an existing folder also gets 42.
    return file.find("://") != std::string::npos || GetFileAttributes(file) != kInvalidFileAttributes ? 42 : 2;
}

bool CreateProcess(char* commandLine, uint32_t creationFlags, const StartupInfo& startup,
                   ProcessInformation& info) {
    host::ProcessStart start{commandLine, creationFlags, startup.dwFlags, startup.wShowWindow, GetCurrentDirectory()};
    S().processes.push_back(start);
    uint32_t exitCode = 0;
    // When the script leaves exitCode alone, the exit code is 0.
    bool created = S().processScript ? S().processScript(start, exitCode) : FileExists(host::FirstWord(commandLine));
    if (!created) return false;
    // The first creation after ClearStarts gives process 0x4000 and thread 0x4001, and the
    // identifiers take those same values.
    info.hProcess = S().next++;
    info.hThread = S().next++;
    info.dwProcessId = uint32_t(info.hProcess);
    info.dwThreadId = uint32_t(info.hThread);
    S().exitCodes[info.hProcess] = exitCode;
    S().open[info.hProcess] = true;
    S().open[info.hThread] = true;
    return true;
}

// The simulated program has ended by the time its creation returns.
uint32_t WaitForSingleObject(Handle handle, uint32_t) { return S().open.count(handle) ? 0 : 0xFFFFFFFFu; }

// Fails for a thread handle, which has no exit code, and for a closed process handle. On failure,
// *exitCode is left unchanged.
bool GetExitCodeProcess(Handle process, uint32_t* exitCode) {
    auto it = S().exitCodes.find(process);
    if (it == S().exitCodes.end() || !S().open.count(process)) return false;
    *exitCode = it->second;
    return true;
}

// A second close of the same handle returns false. The exit code stays stored, but
// GetExitCodeProcess no longer reads it.
bool CloseHandle(Handle handle) { return S().open.erase(handle) != 0; }
}  // namespace os
