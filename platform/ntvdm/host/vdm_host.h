#pragma once
// The simulated DOS box that serves ntvdm.h on the host. Tests (and the CPU-emulator
// harness, which copies the emulated CPU's registers in before a trap and out after it)
// set the registers and DOS memory here, call the driver's entries, and read the results.
#include <cstdint>
#include <vector>
#include "ntvdm/ntvdm.h"

namespace vdm_host {

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
    uint16_t cs = 0, ds = 0, es = 0, ss = 0, ip = 0;
    uint16_t flags = 0;   // bit 0 is the carry flag that getCF/setCF read and write
    uint16_t msw = 0;     // bit 0 set: protected mode
};

struct UserHooks {
    void* module = nullptr;
    VddUserCreate create = nullptr;
    VddUserTerminate terminate = nullptr;
    VddUserBlock block = nullptr;
    VddUserResume resume = nullptr;
    int installCount = 0;
};

// Real-mode memory of the DOS box: 1 MiB plus the 64 KiB - 16 bytes that segment FFFFh
// reaches. MGetVdmPointer maps seg:off to &Memory()[seg * 16 + off] when the whole
// [address, address + size) lies inside, and answers null otherwise (and always for
// protected mode, which the simulation does not model).
constexpr uint32_t kMemorySize = kVdmMemorySize;

Registers& Regs();
std::vector<uint8_t>& Memory();
UserHooks& Hooks();
void Reset();   // registers zero, memory zero, no hooks

}  // namespace vdm_host
