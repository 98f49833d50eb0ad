#pragma once
// The simulated machine behind os/sys.h on the host: tests set it up, the code under test
// reads it. Windows paths resolve without regard to case; a drive letter maps to a host
// folder and has a drive type.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "os/sys.h"

namespace os::host {

// Back to an empty machine: no drives, no registry keys, no version blocks, Windows XP
// (5.1 build 2600, NT), 512 MiB with 256 MiB free, system folder C:\WINDOWS\system32,
// program file C:\SETUP\VS1SETUP.EXE, working folder C:\.
void Reset();

// Drives: a letter with its type and, for a usable drive, a host folder as its root.
void SetDrive(char letter, unsigned type, const std::string& hostRoot = "");
void RemoveDrive(char letter);
// Host path for a Windows path ("C:\Program Files\x" or relative to the working folder),
// each component matched without regard to case; components that do not exist yet keep
// their spelling. Empty when the drive is not mapped.
std::string ResolvePath(const std::string& windowsPath);
// Makes the folders and an empty (or given) file under a mapped drive.
void AddFile(const std::string& windowsPath, const std::string& contents = "");
void AddFolder(const std::string& windowsPath);

void SetOsVersion(uint32_t platformId, uint32_t major, uint32_t minor, uint32_t build,
                  const std::string& csdVersion = "");
void SetMemory(uint32_t totalPhys, uint32_t availPhys);
void SetSystemDirectory(const std::string& path);
void SetModuleFileName(const std::string& path);

// Version blocks: (query path, value) pairs served by VerQueryValue for that file.
using VersionValues = std::vector<std::pair<std::string, std::string>>;
void SetVersionBlock(const std::string& windowsPath, const VersionValues& values);
// The file reports a version block size but GetFileVersionInfo fails on it.
void SetVersionBlockUnreadable(const std::string& windowsPath);

// Registry. Keys are paths below a root without a leading backslash; names compare
// without regard to case.
void AddRegKey(RegKey root, const std::string& key);
void SetRegValue(RegKey root, const std::string& key, const std::string& name, uint32_t type,
                 const std::string& bytes);
void SetRegString(RegKey root, const std::string& key, const std::string& name,
                  const std::string& value, uint32_t type = kRegSz);   // stored with its zero
void SetRegDword(RegKey root, const std::string& key, const std::string& name, uint32_t value);
// Every RegOpenKey on the key fails with kErrorAccessDenied (an unreadable hive part).
void DenyRegKey(RegKey root, const std::string& key);
bool RegKeyExists(RegKey root, const std::string& key);
// Number of keys opened and not closed yet (tests check every key is closed).
int OpenRegKeyCount();

}  // namespace os::host
