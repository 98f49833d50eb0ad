/*
 * Gives the helper service its behaviour. The start, continue, pause, stop and shutdown events
 * only switch CpuTimer on or off, and each tick walks a process snapshot and sets every matching
 * NTVDM.EXE process it can open whose mask is not 1 to mask 1. The global VsdsHelper pointer lets
 * the plain ServiceControlHandler callback forward control codes to the module's Controller; while
 * the pointer is null, codes are dropped. After installation the module adds the Description value
 * to its service key.
 */
#include "untService.h"

#include "base/ascii.h"
#include "os/proc.h"
#include "svc/registry.h"

TVsdsHelper* VsdsHelper = nullptr;

const char* const VsdsHelperDescription =
    "Monitors Vault Seeker + Gold executables that runs under NTVDM process. On multiprocessor systems sets "
    "the CPU affinity to first processor only to avoid game freezing and savegame corruptions.";

namespace {

// The file-name part: what follows the last "\" or ":", the whole name without either.
std::string FileNamePart(const std::string& path) {
    // Example: "C:\Game\NTVDM.EXE" gives "NTVDM.EXE", "C:NTVDM.EXE" also gives "NTVDM.EXE", and a
    // bare "NTVDM.EXE" comes back whole.
    size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

void ServiceControlHandler(uint32_t ControlCode) {
    if (VsdsHelper) VsdsHelper->Controller(ControlCode);
}

TServiceController TVsdsHelper::GetControlHandler() { return &ServiceControlHandler; }

void TVsdsHelper::ServiceStart(TService*, bool&) { CpuTimer.SetEnabled(true); }

void TVsdsHelper::ServiceContinue(TService*, bool&) { CpuTimer.SetEnabled(true); }

void TVsdsHelper::ServicePause(TService*, bool&) { CpuTimer.SetEnabled(false); }

void TVsdsHelper::ServiceStop(TService*, bool&) { CpuTimer.SetEnabled(false); }

void TVsdsHelper::ServiceShutdown(TService*) { CpuTimer.SetEnabled(false); }

void TVsdsHelper::ServiceAfterInstall(TService*) {
    TSvcRegistry reg(RegAllAccess);
    reg.RootKey = svcapi::RegRoot::LocalMachine;
    // The key the service control manager made for "VsdsHelper" (key names ignore case).
    if (reg.OpenKey("SYSTEM\\CurrentControlSet\\Services\\VSdsHelper\\"))
        reg.WriteString("Description", VsdsHelperDescription);
}

void TVsdsHelper::CpuTimerTimer(TTimer*) { SetFirstCpuAffinity("NTVDM.EXE"); }

void TVsdsHelper::SetFirstCpuAffinity(const std::string& ExeName) {
    const std::string wanted = ascii::Upper(ExeName);
    ProcHandle snapshot = CreateProcessSnapshot();
    if (!snapshot) return;
    ProcessEntry entry;
    for (bool more = FirstProcessEntry(snapshot, entry); more; more = NextProcessEntry(snapshot, entry)) {
        // Both the file-name part and the whole entry are compared, so an entry holding a full
        // path and one holding only the name both match.
        if (ascii::Upper(FileNamePart(entry.ExeFile)) != wanted && ascii::Upper(entry.ExeFile) != wanted) continue;
        ProcHandle process = OpenProcessById(entry.ProcessID);
        if (!process) continue;   // access denied, or it has ended since the snapshot
        uintptr_t processMask = 0, systemMask = 0;
        GetProcessAffinityMasks(process, processMask, systemMask);
        // Mask 1 is the first processor alone; a process already there is not touched. Nothing
        // here ever restores an earlier mask.
        if (processMask != 1) SetProcessAffinity(process, 1);
        CloseProcHandle(process);
    }
    CloseProcHandle(snapshot);
}
