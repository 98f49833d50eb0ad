// Process list and affinity over kernel32. The Tool Help entry points are looked up in
// kernel32.dll by name on first use, so a system without them gets an empty list.
#include "os/proc.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

namespace {

using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using ProcessWalkFn = BOOL(WINAPI*)(HANDLE, LPPROCESSENTRY32);

struct ToolHelp {
    CreateSnapshotFn createSnapshot = nullptr;
    ProcessWalkFn first = nullptr;
    ProcessWalkFn next = nullptr;
    bool Present() const { return createSnapshot && first && next; }
};

template <class Fn>
Fn Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const ToolHelp& Entries() {
    // A function-local static is initialised once, also when two threads get here together.
    static const ToolHelp entries = [] {
        ToolHelp t;
        if (HMODULE kernel = GetModuleHandleA("kernel32.dll")) {
            t.createSnapshot = Lookup<CreateSnapshotFn>(kernel, "CreateToolhelp32Snapshot");
            t.first = Lookup<ProcessWalkFn>(kernel, "Process32First");
            t.next = Lookup<ProcessWalkFn>(kernel, "Process32Next");
        }
        return t;
    }();
    return entries;
}

bool Walk(ProcessWalkFn step, ProcHandle snapshot, ProcessEntry& entry) {
    if (!snapshot || !step) return false;
    PROCESSENTRY32 record;
    std::memset(&record, 0, sizeof record);
    record.dwSize = sizeof record;
    if (!step(static_cast<HANDLE>(snapshot), &record)) return false;
    entry.ProcessID = record.th32ProcessID;
    entry.ExeFile.assign(record.szExeFile, strnlen(record.szExeFile, sizeof record.szExeFile));
    return true;
}

}  // namespace

ProcHandle CreateProcessSnapshot() {
    const ToolHelp& t = Entries();
    if (!t.Present()) return nullptr;
    HANDLE snapshot = t.createSnapshot(TH32CS_SNAPPROCESS, 0);
    return snapshot == INVALID_HANDLE_VALUE ? nullptr : snapshot;
}

bool FirstProcessEntry(ProcHandle snapshot, ProcessEntry& entry) {
    return Walk(Entries().first, snapshot, entry);
}

bool NextProcessEntry(ProcHandle snapshot, ProcessEntry& entry) {
    return Walk(Entries().next, snapshot, entry);
}

ProcHandle OpenProcessById(uint32_t processId) {
    // All access rights as Windows 2000 and XP define them (PROCESS_ALL_ACCESS of that time).
    const DWORD allAccess = 0x1F0FFF;
    return OpenProcess(allAccess, FALSE, processId);
}

bool GetProcessAffinityMasks(ProcHandle process, uintptr_t& processMask, uintptr_t& systemMask) {
    DWORD_PTR p = 0, s = 0;
    if (!GetProcessAffinityMask(static_cast<HANDLE>(process), &p, &s)) return false;
    processMask = p;
    systemMask = s;
    return true;
}

bool SetProcessAffinity(ProcHandle process, uintptr_t mask) {
    return SetProcessAffinityMask(static_cast<HANDLE>(process), mask) != FALSE;
}

void CloseProcHandle(ProcHandle handle) {
    if (handle) CloseHandle(static_cast<HANDLE>(handle));
}
