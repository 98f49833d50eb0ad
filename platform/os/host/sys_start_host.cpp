// Host starts and file calls on the simulated machine's drives. As on Windows, a read-only
// file can be neither deleted nor copied over.
#include "os/host/sys_start_host.h"

#include <filesystem>
#include <map>

#include "os/host/sys_host.h"
#include "os/sys.h"
#include "os/sys_start.h"

namespace fs = std::filesystem;

namespace os::host {
namespace {

struct Starts {
    std::vector<ProcessStart> processes;
    std::vector<ShellStart> shell;
    std::function<bool(const ProcessStart&, uint32_t&)> processScript;
    std::function<intptr_t(const ShellStart&)> shellScript;
    std::map<Handle, uint32_t> exitCodes;   // open process handles; thread handles map to nothing
    std::map<Handle, bool> open;
    Handle next = 0x4000;
};

Starts& S() {
    static Starts s;
    return s;
}

std::string FirstWord(const std::string& commandLine) {
    if (!commandLine.empty() && commandLine[0] == '"') {
        size_t close = commandLine.find('"', 1);
        return commandLine.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return commandLine.substr(0, commandLine.find(' '));
}

bool ReadOnly(uint32_t attributes) {
    return attributes != kInvalidFileAttributes && (attributes & kAttrReadOnly);
}

}  // namespace

const std::vector<ProcessStart>& ProcessStarts() { return S().processes; }
const std::vector<ShellStart>& ShellStarts() { return S().shell; }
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
    host::ShellStart start{owner, verb, file, parameters, directory, showCommand, GetCurrentDirectory()};
    S().shell.push_back(start);
    if (S().shellScript) return S().shellScript(start);
    return file.find("://") != std::string::npos || GetFileAttributes(file) != kInvalidFileAttributes ? 42 : 2;
}

bool CreateProcess(char* commandLine, uint32_t creationFlags, const StartupInfo& startup,
                   ProcessInformation& info) {
    host::ProcessStart start{commandLine, creationFlags, startup.dwFlags, startup.wShowWindow, GetCurrentDirectory()};
    S().processes.push_back(start);
    uint32_t exitCode = 0;
    bool created = S().processScript ? S().processScript(start, exitCode) : FileExists(host::FirstWord(commandLine));
    if (!created) return false;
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

bool GetExitCodeProcess(Handle process, uint32_t* exitCode) {
    auto it = S().exitCodes.find(process);
    if (it == S().exitCodes.end() || !S().open.count(process)) return false;
    *exitCode = it->second;
    return true;
}

bool CloseHandle(Handle handle) { return S().open.erase(handle) != 0; }

bool CopyFile(const std::string& existingFile, const std::string& newFile, bool failIfExists) {
    if (!FileExists(existingFile)) return false;
    uint32_t target = GetFileAttributes(newFile);
    if (target != kInvalidFileAttributes && (failIfExists || (target & kAttrDirectory) || host::ReadOnly(target)))
        return false;
    std::string from = host::ResolvePath(existingFile), to = host::ResolvePath(newFile);
    std::error_code ec;
    if (to.empty() || !fs::is_directory(fs::path(to).parent_path(), ec)) return false;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool DeleteFile(const std::string& path) {
    uint32_t attributes = GetFileAttributes(path);
    if (attributes == kInvalidFileAttributes || (attributes & kAttrDirectory) || host::ReadOnly(attributes)) return false;
    std::error_code ec;
    return fs::remove(host::ResolvePath(path), ec);
}

bool CreateDirectory(const std::string& path) {
    std::string h = host::ResolvePath(path);
    std::error_code ec;
    if (h.empty() || fs::exists(h, ec)) return false;
    fs::path p(h);
    while (!p.empty() && p.filename().empty()) p = p.parent_path();
    if (!fs::is_directory(p.parent_path(), ec)) return false;
    return fs::create_directory(p, ec);
}

}  // namespace os
