#pragma once
// The scripted process table that serves os/proc.h on the host. Tests add processes with
// their image names and masks, mark some as refusing to open or as ended after the
// snapshot, and read back the masks and what the calls did.
#include <cstdint>
#include <string>

namespace proc_host {

struct Process {
    uint32_t id = 0;
    std::string exeFile;
    uintptr_t mask = 0xFF;
    bool denyOpen = false;   // OpenProcess answers access denied
    bool ended = false;      // listed in the snapshot, gone when opened
};

// What the calls did since the last Reset.
struct Counters {
    int snapshots = 0;        // snapshots taken
    int snapshotsClosed = 0;
    int opens = 0;            // successful process opens
    int processesClosed = 0;
    int reads = 0;            // affinity reads
    int writes = 0;           // affinity writes
};

void Reset(uintptr_t systemMask = 0xFF);   // empty table, Tool Help present, counters zero
void Add(const Process& process);
void SetToolHelpPresent(bool present);
uintptr_t MaskOf(uint32_t id);
Counters Count();

}  // namespace proc_host
