// The host's scripted process table behind os/proc.h.
#include "os/host/proc_host.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "os/proc.h"

namespace {

// A handle points at one of these; the kind tells a snapshot from a process.
struct HostHandle {
    // Set only by CreateProcessSnapshot; the process calls ignore a handle that has it set, and
    // Step ignores one that lacks it, so each handle serves one kind of call.
    bool snapshot = false;
    std::vector<proc_host::Process> list;   // snapshot: the table as it was when taken
    size_t position = 0;
    uint32_t processId = 0;                 // process handle
};

// Every entry point below holds lock for its whole body, so the helpers that take a Table assume
// the lock is already held.
struct Table {
    std::mutex lock;
    uintptr_t systemMask = 0xFF;
    bool toolHelp = true;
    std::vector<proc_host::Process> processes;
    std::map<HostHandle*, std::unique_ptr<HostHandle>> handles;
    proc_host::Counters counters;
};

Table& T() {
    static Table table;
    return table;
}

// A pointer counts as a handle only while it is a key of handles, so a closed or unknown handle
// yields null instead of being dereferenced.
HostHandle* Find(Table& t, ProcHandle handle) {
    auto it = t.handles.find(static_cast<HostHandle*>(handle));
    return it == t.handles.end() ? nullptr : it->second.get();
}

proc_host::Process* ProcessById(Table& t, uint32_t id) {
    for (auto& p : t.processes)
        if (p.id == id) return &p;
    return nullptr;
}

// The handle given out is the object's own address, which is also its map key; erasing the entry
// frees the object.
ProcHandle NewHandle(Table& t, std::unique_ptr<HostHandle> h) {
    HostHandle* raw = h.get();
    t.handles[raw] = std::move(h);
    return raw;
}

// Walks the snapshot's own copy of the table, so processes added or marked ended later do not
// change what it lists. first rewinds; each success advances one entry, so a two-entry snapshot
// answers true, true, then false.
bool Step(ProcHandle snapshot, ProcessEntry& entry, bool first) {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    HostHandle* h = Find(t, snapshot);
    if (!h || !h->snapshot) return false;
    if (first) h->position = 0;
    if (h->position >= h->list.size()) return false;
    const proc_host::Process& p = h->list[h->position++];
    entry.ProcessID = p.id;
    // Names longer than 260 characters are cut to their first 260.
    entry.ExeFile = p.exeFile.substr(0, 260);
    return true;
}

}  // namespace

namespace proc_host {

// Clears handles as well, so handles taken before a Reset no longer resolve.
void Reset(uintptr_t systemMask) {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    t.systemMask = systemMask;
    t.toolHelp = true;
    t.processes.clear();
    t.handles.clear();
    t.counters = Counters{};
}

void Add(const Process& process) {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    t.processes.push_back(process);
}

void SetToolHelpPresent(bool present) {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    t.toolHelp = present;
}

uintptr_t MaskOf(uint32_t id) {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    Process* p = ProcessById(t, id);
    return p ? p->mask : 0;
}

Counters Count() {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.counters;
}

}  // namespace proc_host

// Without Tool Help no snapshot is taken and nothing is counted.
ProcHandle CreateProcessSnapshot() {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!t.toolHelp) return nullptr;
    auto h = std::make_unique<HostHandle>();
    h->snapshot = true;
    h->list = t.processes;
    t.counters.snapshots++;
    return NewHandle(t, std::move(h));
}

bool FirstProcessEntry(ProcHandle snapshot, ProcessEntry& entry) { return Step(snapshot, entry, true); }

bool NextProcessEntry(ProcHandle snapshot, ProcessEntry& entry) { return Step(snapshot, entry, false); }

ProcHandle OpenProcessById(uint32_t processId) {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    proc_host::Process* p = ProcessById(t, processId);
    // A process marked ended is still listed by older snapshots but cannot be opened; both
    // refusals return null without counting an open.
    if (!p || p->denyOpen || p->ended) return nullptr;
    auto h = std::make_unique<HostHandle>();
    h->processId = processId;
    t.counters.opens++;
    return NewHandle(t, std::move(h));
}

bool GetProcessAffinityMasks(ProcHandle process, uintptr_t& processMask, uintptr_t& systemMask) {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    HostHandle* h = Find(t, process);
    // The process is found again by id on every call, so a mask written through one handle is seen
    // through any other.
    proc_host::Process* p = h && !h->snapshot ? ProcessById(t, h->processId) : nullptr;
    if (!p) return false;
    t.counters.reads++;
    processMask = p->mask;
    systemMask = t.systemMask;
    return true;
}

// With a system mask of 0xFF, a mask of 0x03 is stored, while 0 and 0x100 fail without counting a
// write.
bool SetProcessAffinity(ProcHandle process, uintptr_t mask) {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    HostHandle* h = Find(t, process);
    proc_host::Process* p = h && !h->snapshot ? ProcessById(t, h->processId) : nullptr;
    // Windows refuses a mask with processors the system lacks.
    if (!p || mask == 0 || (mask & ~t.systemMask)) return false;
    t.counters.writes++;
    p->mask = mask;
    return true;
}

// Unknown or already closed handles are ignored; which counter grows depends on the handle's kind.
void CloseProcHandle(ProcHandle handle) {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.handles.find(static_cast<HostHandle*>(handle));
    if (it == t.handles.end()) return;
    if (it->second->snapshot)
        t.counters.snapshotsClosed++;
    else
        t.counters.processesClosed++;
    t.handles.erase(it);
}
