// The simulated DOS box behind the NTVDM interface on the host.
#include "ntvdm/host/vdm_host.h"

#include <map>

namespace vdm_host {
namespace {
// Process-wide state of the one simulated DOS box; Reset returns every piece of it to its starting
// value.
Registers regs;
std::vector<uint8_t> memory(kMemorySize);
UserHooks hooks;
// The protected-mode descriptor table, keyed by selector; SetSelector replaces any entry set
// before for the same selector.
std::map<uint16_t, Segment> selectors;
// Null while nothing records; only RecordMappings and Reset change it.
std::vector<Mapping>* mappings = nullptr;
}  // namespace

Registers& Regs() { return regs; }
std::vector<uint8_t>& Memory() { return memory; }
UserHooks& Hooks() { return hooks; }
void SetSelector(uint16_t selector, Segment segment) { selectors[selector] = segment; }
void RecordMappings(std::vector<Mapping>* into) { mappings = into; }

void Reset() {
    regs = Registers{};
    memory.assign(kMemorySize, 0);
    hooks = UserHooks{};
    selectors.clear();
    mappings = nullptr;
}
}  // namespace vdm_host


extern "C" {
uint16_t VDMAPI getAX() { return vdm_host::Regs().ax; }
uint16_t VDMAPI getBX() { return vdm_host::Regs().bx; }
uint16_t VDMAPI getCX() { return vdm_host::Regs().cx; }
uint16_t VDMAPI getDX() { return vdm_host::Regs().dx; }
uint16_t VDMAPI getSI() { return vdm_host::Regs().si; }
uint16_t VDMAPI getDI() { return vdm_host::Regs().di; }
uint16_t VDMAPI getES() { return vdm_host::Regs().es; }
uint16_t VDMAPI getSS() { return vdm_host::Regs().ss; }
uint16_t VDMAPI getSP() { return vdm_host::Regs().sp; }
uint16_t VDMAPI getMSW() { return vdm_host::Regs().msw; }
// Only bit 0 of flags is the carry; setCF changes that bit and keeps the other flag bits.
uint32_t VDMAPI getCF() { return vdm_host::Regs().flags & 1u; }
void VDMAPI setAX(uint16_t v) { vdm_host::Regs().ax = v; }
void VDMAPI setBX(uint16_t v) { vdm_host::Regs().bx = v; }
void VDMAPI setCX(uint16_t v) { vdm_host::Regs().cx = v; }
void VDMAPI setDX(uint16_t v) { vdm_host::Regs().dx = v; }
void VDMAPI setCF(uint32_t v) {
    auto& f = vdm_host::Regs().flags;
    f = static_cast<uint16_t>(v ? (f | 1u) : (f & ~1u));
}

uint8_t* VDMAPI MGetVdmPointer(uint32_t address, uint32_t size, uint8_t protectedMode) {
    // The segment or selector is the high word and the offset the low word. The sums are done in
    // 64 bits, so no address can wrap.
    const uint16_t segment = static_cast<uint16_t>(address >> 16);
    const uint32_t offset = address & 0xFFFFu;
    uint64_t linear;
    if (protectedMode) {
        const auto found = vdm_host::selectors.find(segment);
        if (found == vdm_host::selectors.end()) return nullptr;
        // The range must end at or before limit + 1: with limit FFFFh, offset FFF0h and size 10h
        // it ends at 10000h and passes.
        if (uint64_t{offset} + size > uint64_t{found->second.limit} + 1) return nullptr;
        linear = uint64_t{found->second.base} + offset;
    } else {
        linear = (uint64_t{segment} << 4) + offset;
    }
    // Real mode FFFF:FFFF with size 1 gives linear 10FFEFh, whose end of 10FFF0h equals
    // kMemorySize and is accepted.
    if (linear + size > vdm_host::kMemorySize) return nullptr;
    // Only ranges that passed every check are recorded.
    if (vdm_host::mappings) vdm_host::mappings->push_back({static_cast<uint32_t>(linear), size});
    return vdm_host::Memory().data() + linear;
}

int VDMAPI VDDInstallUserHook(void* module, VddUserCreate create, VddUserTerminate terminate,
                              VddUserBlock block, VddUserResume resume) {
    auto& h = vdm_host::Hooks();
    h.module = module;
    h.create = create;
    h.terminate = terminate;
    h.block = block;
    h.resume = resume;
    // Each call overwrites all five hooks and counts one more install, and every call reports
    // success.
    ++h.installCount;
    return 1;
}
}
