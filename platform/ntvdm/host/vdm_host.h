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

// A protected-mode selector of the test's own descriptor table: offsets 0 to limit reach
// Memory()[base + offset].
struct Segment {
    uint32_t base = 0;
    uint32_t limit = 0;
};

// A range of DOS memory that MGetVdmPointer handed out.
struct Mapping {
    uint32_t linear;
    uint32_t size;
};

// Real-mode memory of the DOS box: 1 MiB plus the 64 KiB - 16 bytes that segment FFFFh
// reaches. MGetVdmPointer maps seg:off to &Memory()[seg * 16 + off], and in protected mode
// sel:off to &Memory()[base + off] of a selector set with SetSelector whose limit covers
// the whole length; it answers null when [address, address + size) does not lie wholly
// inside, and for a selector that is not in the table.
constexpr uint32_t kMemorySize = kVdmMemorySize;

Registers& Regs();
std::vector<uint8_t>& Memory();
UserHooks& Hooks();
void SetSelector(uint16_t selector, Segment segment);
// From now on every range MGetVdmPointer hands out is appended to *into; null stops it.
void RecordMappings(std::vector<Mapping>* into);
void Reset();   // registers zero, memory zero, no hooks, no selectors, no recording

}  // namespace vdm_host
