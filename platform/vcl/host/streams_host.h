#pragma once
// Test hooks of the host streams: the program's resources, pauses, and failing files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl::host {

// Resources of the simulated program module; a name registered again is replaced.
void RegisterResource(const std::string& resName, const std::string& bytes, int resType = 10);
void ClearResources();

// Pauses of SleepMs, which returns at once on the host; onPause runs at each.
const std::vector<uint32_t>& Pauses();
void ClearPauses();
void OnPause(std::function<void(uint32_t milliseconds)> onPause);

// Runs before every read of a file stream (null: nothing).
void OnFileRead(std::function<void(const std::string& fileName)> onRead);

// Reads or writes on the file at windowsPath fail (-1) once `after` bytes have passed.
void FailReadsAfter(const std::string& windowsPath, int64_t after);
void FailWritesAfter(const std::string& windowsPath, int64_t after);
// Opening the file at windowsPath fails, as for a file that another program holds open
// without sharing it.
void FailOpens(const std::string& windowsPath);
// Forgets failures and hooks.
void ClearFileFailures();

}  // namespace vcl::host
