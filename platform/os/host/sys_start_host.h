#pragma once
// Test hooks of the host starts: process and shell starts are recorded with the working
// folder of the moment, and their outcome comes from a script.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace os::host {

struct ProcessStart {
    std::string commandLine;
    uint32_t creationFlags = 0;
    uint32_t startFlags = 0;
    uint16_t showWindow = 0;
    std::string currentDir;
};
struct ShellStart {
    void* owner = nullptr;
    std::string verb, file, parameters, directory;
    int showCommand = 0;
    std::string currentDir;
};

const std::vector<ProcessStart>& ProcessStarts();
const std::vector<ShellStart>& ShellStarts();
// Forgets the starts and the scripts.
void ClearStarts();

// Runs at each process start in place of the program (it may change the simulated machine,
// as a batch file would): false when the creation fails, else exitCode is the program's.
// Without a script the creation succeeds when the command line's first word (quoted or
// not) names an existing file, with exit code 0.
void OnProcessStart(std::function<bool(const ProcessStart&, uint32_t& exitCode)> script);
// The shell's answer for each start. Without a script: 42 for a web address or an existing
// file, 2 (file not found) otherwise.
void OnShellStart(std::function<intptr_t(const ShellStart&)> script);

}  // namespace os::host
