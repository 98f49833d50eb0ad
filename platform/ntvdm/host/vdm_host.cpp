// The simulated DOS box behind the NTVDM interface on the host.
#include "ntvdm/host/vdm_host.h"

namespace vdm_host {
namespace {
Registers regs;
std::vector<uint8_t> memory(kMemorySize);
UserHooks hooks;
}  // namespace

Registers& Regs() { return regs; }
std::vector<uint8_t>& Memory() { return memory; }
UserHooks& Hooks() { return hooks; }

void Reset() {
    regs = Registers{};
    memory.assign(kMemorySize, 0);
    hooks = UserHooks{};
}
}  // namespace vdm_host


extern "C" {
uint16_t getAX() { return vdm_host::Regs().ax; }
uint16_t getBX() { return vdm_host::Regs().bx; }
uint16_t getCX() { return vdm_host::Regs().cx; }
uint16_t getDX() { return vdm_host::Regs().dx; }
uint16_t getSI() { return vdm_host::Regs().si; }
uint16_t getDI() { return vdm_host::Regs().di; }
uint16_t getES() { return vdm_host::Regs().es; }
uint16_t getSS() { return vdm_host::Regs().ss; }
uint16_t getSP() { return vdm_host::Regs().sp; }
uint16_t getMSW() { return vdm_host::Regs().msw; }
uint32_t getCF() { return vdm_host::Regs().flags & 1u; }
void setAX(uint16_t v) { vdm_host::Regs().ax = v; }
void setBX(uint16_t v) { vdm_host::Regs().bx = v; }
void setCX(uint16_t v) { vdm_host::Regs().cx = v; }
void setDX(uint16_t v) { vdm_host::Regs().dx = v; }
void setCF(uint32_t v) {
    auto& f = vdm_host::Regs().flags;
    f = static_cast<uint16_t>(v ? (f | 1u) : (f & ~1u));
}

uint8_t* MGetVdmPointer(uint32_t address, uint32_t size, uint8_t protectedMode) {
    if (protectedMode) return nullptr;
    const uint64_t linear = (uint64_t{address >> 16} << 4) + (address & 0xFFFFu);
    if (linear + size > vdm_host::kMemorySize) return nullptr;
    return vdm_host::Memory().data() + linear;
}

int VDDInstallUserHook(void* module, VddUserCreate create, VddUserTerminate terminate,
                       VddUserBlock block, VddUserResume resume) {
    auto& h = vdm_host::Hooks();
    h.module = module;
    h.create = create;
    h.terminate = terminate;
    h.block = block;
    h.resume = resume;
    ++h.installCount;
    return 1;
}
}
