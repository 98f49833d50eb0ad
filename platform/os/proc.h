#pragma once
// The process list and processor affinity: a Tool Help snapshot of the system's processes,
// opening a process by its identifier, and reading and setting its affinity mask. On Windows
// these are the kernel32 calls; on the host, a scripted process table (os/host/proc_host.h).
#include <cstdint>
#include <string>

using ProcHandle = void*;   // a snapshot or process handle; null stands for none

struct ProcessEntry {
    uint32_t ProcessID = 0;
    std::string ExeFile;    // the image name as Tool Help reports it (at most 260 characters)
};

// A snapshot of every process of the system, or null when it cannot be taken or the Tool
// Help entry points are missing from kernel32.dll.
ProcHandle CreateProcessSnapshot();
// The first and the next process of a snapshot; false when there is no (further) process.
bool FirstProcessEntry(ProcHandle snapshot, ProcessEntry& entry);
bool NextProcessEntry(ProcHandle snapshot, ProcessEntry& entry);
// Opens a process with all access rights, not inherited; null when it cannot be opened
// (access denied, or it has ended since the snapshot).
ProcHandle OpenProcessById(uint32_t processId);
bool GetProcessAffinityMasks(ProcHandle process, uintptr_t& processMask, uintptr_t& systemMask);
bool SetProcessAffinity(ProcHandle process, uintptr_t mask);
// Closes a snapshot or process handle; null is passed over.
void CloseProcHandle(ProcHandle handle);
