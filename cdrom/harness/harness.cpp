// The DOS box of the tests: CPU emulation, the fake DOS and the NTVDM calls (harness.h).
#include "harness.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/ascii.h"

namespace vdmcdrom_harness {
namespace {

// The emulated CPU maps vdm_host::Memory() directly, so the driver's writes through vdm_host and
// the program's writes share one byte array; Unicorn needs a whole number of pages.
constexpr uint32_t kMappedSize = 0x10F000;     // vdm_host::Memory() rounded down to pages
// Passed to uc_emu_start in microseconds; Execute treats a stop with no pending event and no error
// as a hang.
constexpr uint64_t kTimeoutUs = 10'000'000;    // a program that runs longer has hung
// Deliver clears both flags on entry to a handler, as a real interrupt does.
constexpr uint16_t kFlagTrap = 0x0100, kFlagInterrupt = 0x0200;

// The harness's own code at kStubSegment: host calls are C4 C4 FE xx, an opcode that is
// invalid on every x86 in real mode and distinct from NTVDM's C4 C4 58 xx.
constexpr uint8_t kHostReturn = 0x00;          // Int(): the interrupt came back
// The only service HostCall accepts; any other service byte is an error.
constexpr uint8_t kHostInt2F = 0x2F;           // the DOS's INT 2Fh handler
constexpr uint8_t kHostUnset = 0xFF;           // a vector nobody set
// The offsets of the three stubs in kStubSegment; they must match the byte layout written by the
// constructor.
constexpr uint16_t kStubInt2F = 0x00;          // C4 C4 FE 2F, IRET
// Int writes the interrupt number into the byte after CD at this offset.
constexpr uint16_t kStubCaller = 0x08;         // INT n, C4 C4 FE 00
// At start, every vector except 2Fh points here, and Deliver refuses to jump to this address.
constexpr uint16_t kStubUnset = 0x10;          // C4 C4 FE FF

// The service byte after C4 C4 58 that NtvdmService dispatches on.
constexpr uint8_t kRegisterModule = 0x00, kDispatchCall = 0x02;

// All boxes would share vdm_host's one memory and register set, so the constructor refuses a
// second live box.
DosBox* live = nullptr;

// Zero-padded uppercase hex: Hex(0x2F, 2) gives "2F" and Hex(0x87, 4) gives "0087".
std::string Hex(uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

void Check(uc_err e, const char* what) {
    if (e != UC_ERR_OK) throw Fault(std::string(what) + ": " + uc_strerror(e));
}

// Records the interrupt number and stops the CPU, so Execute handles every INT in host code before
// any vector is used.
void HookInterrupt(uc_engine* uc, uint32_t n, void* user) {
    *static_cast<int*>(user) = static_cast<int>(n);
    uc_emu_stop(uc);
}

// Returning false makes Unicorn stop with an error; Execute looks at pendingInvalid_ before it
// looks at that error.
bool HookInvalid(uc_engine*, void* user) {
    *static_cast<bool*>(user) = true;
    return false;   // stop; the harness looks at the bytes
}

// Used to compare the DLL name in RegisterModule without regard to case; the entry names are
// compared exactly.
bool Equal(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = ignoreCase ? ascii::Upper(a[i]) : a[i], y = ignoreCase ? ascii::Upper(b[i]) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

DosBox::DosBox(Options options) : options_(std::move(options)) {
    if (live) throw Fault("only one DosBox may exist at a time");
    // Reset before the memory is mapped, so the box runs on fresh vdm_host state.
    vdm_host::Reset();
    Check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "uc_open");
    try {
        uc_hook hook;
        // Mapped by pointer rather than copied, so host reads and writes through Mem() see the
        // CPU's memory at once.
        Check(uc_mem_map_ptr(uc_, 0, kMappedSize, UC_PROT_ALL, vdm_host::Memory().data()), "uc_mem_map_ptr");
        // A begin of 1 with an end of 0 makes Unicorn apply the hook to every address.
        Check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(HookInterrupt), &pendingInt_, 1, 0),
              "interrupt hook");
        Check(uc_hook_add(uc_, &hook, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(HookInvalid),
                          &pendingInvalid_, 1, 0),
              "invalid-instruction hook");
    } catch (...) {
        // When a constructor throws, its destructor does not run, so the engine is closed here.
        uc_close(uc_);
        throw;
    }
    // Set only after every step that can throw has succeeded, so a failed constructor does not
    // block the next box.
    live = this;

    const uint8_t stubs[] = {
        0xC4, 0xC4, 0xFE, kHostInt2F, 0xCF, 0, 0, 0,   // 00h: the DOS's INT 2Fh handler, IRET
        0xCD, 0x00, 0xC4, 0xC4, 0xFE, kHostReturn, 0, 0,   // 08h: INT n, back to the host
        0xC4, 0xC4, 0xFE, kHostUnset,                  // 10h: vectors nobody set
    };
    std::memcpy(Mem(kStubSegment, 0), stubs, sizeof stubs);
    // Each vector is an offset word, then a segment word, at 0:n*4. INT 20h and 21h are served by
    // Execute before any vector is read.
    for (int n = 0; n < 256; ++n) {
        const uint16_t target = n == 0x2F ? kStubInt2F : kStubUnset;
        SetWord(0, static_cast<uint16_t>(n * 4), target);
        SetWord(0, static_cast<uint16_t>(n * 4 + 2), kStubSegment);
    }
}

DosBox::~DosBox() {
    uc_close(uc_);
    live = nullptr;
}

// Linear address = segment * 16 + offset, with no 20-bit wrap: FFFF:0010 gives 0x100000, which is
// inside the mapped size.
uint8_t* DosBox::Mem(uint16_t segment, uint16_t offset) {
    return vdm_host::Memory().data() + (uint32_t{segment} << 4) + offset;
}

// Little-endian, low byte first.
uint16_t DosBox::Word(uint16_t segment, uint16_t offset) {
    const uint8_t* p = Mem(segment, offset);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void DosBox::SetWord(uint16_t segment, uint16_t offset, uint16_t value) {
    uint8_t* p = Mem(segment, offset);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// Packed as segment << 16 | offset, the same form Deliver compares with the unset stub.
uint32_t DosBox::Vector(uint8_t n) {
    return uint32_t{Word(0, static_cast<uint16_t>(n * 4 + 2))} << 16 | Word(0, static_cast<uint16_t>(n * 4));
}

// Only the segment registers and SP are set; the rest keep Registers' defaults.
Registers DosBox::Caller() const {
    Registers r;
    r.ds = r.es = r.ss = kCallerSegment;
    r.sp = kCallerStackTop;
    return r;
}

// --- registers -------------------------------------------------------------------------

namespace {
// Lets ReadRegs and WriteRegs move each register with one loop over kRegs.
struct RegMap {
    int id;
    uint16_t Registers::*field;
};
// msw has no entry, so ReadRegs leaves it at its default and Int sets it to zero itself.
constexpr RegMap kRegs[] = {
    {UC_X86_REG_AX, &Registers::ax}, {UC_X86_REG_BX, &Registers::bx}, {UC_X86_REG_CX, &Registers::cx},
    {UC_X86_REG_DX, &Registers::dx}, {UC_X86_REG_SI, &Registers::si}, {UC_X86_REG_DI, &Registers::di},
    {UC_X86_REG_BP, &Registers::bp}, {UC_X86_REG_SP, &Registers::sp}, {UC_X86_REG_CS, &Registers::cs},
    {UC_X86_REG_DS, &Registers::ds}, {UC_X86_REG_ES, &Registers::es}, {UC_X86_REG_SS, &Registers::ss},
    {UC_X86_REG_IP, &Registers::ip}, {UC_X86_REG_FLAGS, &Registers::flags},
};
}  // namespace

Registers DosBox::ReadRegs() {
    Registers r;
    for (const auto& m : kRegs) {
        uint64_t v = 0;
        Check(uc_reg_read(uc_, m.id, &v), "uc_reg_read");
        // Each register is cut to 16 bits.
        r.*m.field = static_cast<uint16_t>(v);
    }
    return r;
}

void DosBox::WriteRegs(const Registers& r) {
    for (const auto& m : kRegs) {
        uint64_t v = r.*m.field;
        Check(uc_reg_write(uc_, m.id, &v), "uc_reg_write");
    }
}

// Adds the CPU's current CS:IP, so a fault names the instruction where emulation stopped.
void DosBox::Throw(const std::string& why) {
    const Registers r = ReadRegs();
    throw Fault(why + " at " + Hex(r.cs, 4) + ":" + Hex(r.ip, 4));
}

// --- running ---------------------------------------------------------------------------

DosBox::Stop DosBox::Execute(uint16_t cs, uint16_t ip) {
    // The host may have written code since the last run; drop what was translated.
    uc_ctl_remove_cache(uc_, 0, kArenaEnd * 16u);
    // Each pass runs until a hook or the timeout stops the CPU, handles that one event, then
    // resumes at the resulting CS:IP.
    for (;;) {
        // Cleared before each start, so an event already handled is not handled again.
        pendingInt_ = -1;
        pendingInvalid_ = false;
        // The end address is never reached and the count of 0 sets no instruction limit, so only a
        // hook, an error or the timeout ends a run.
        const uc_err e = uc_emu_start(uc_, (uint64_t{cs} << 4) + ip, 0xFFFFFFFF, kTimeoutUs, 0);
        Registers r = ReadRegs();
        if (pendingInt_ >= 0) {
            const auto n = static_cast<uint8_t>(pendingInt_);
            // DOS calls are served in host code without going through the vector table; ServeDos
            // returns true only when the program terminates.
            if (n == 0x20 || n == 0x21) {
                if (ServeDos(n)) return exit_.resident ? Stop::Resident : Stop::Terminated;
            } else {
                Deliver(n);
            }
        } else if (pendingInvalid_) {
            const uint8_t* code = Mem(r.cs, r.ip);
            // The host opcode is honoured only inside the stub segment; the same bytes anywhere
            // else fall through to the error.
            if (code[0] == 0xC4 && code[1] == 0xC4 && code[2] == 0xFE && r.cs == kStubSegment) {
                if (code[3] == kHostReturn) return Stop::Returned;
                HostCall(code[3]);
            } else if (code[0] == 0xC4 && code[1] == 0xC4 && code[2] == 0x58 && options_.ntvdm) {
                NtvdmService(code[3]);
            } else {
                std::string bytes;
                for (int i = 0; i < 4; ++i) bytes += (i ? " " : "") + Hex(code[i], 2);
                Throw("invalid opcode " + bytes);
            }
            // Registers are read again because the service may have changed them; the 4-byte
            // opcode is then skipped.
            r = ReadRegs();
            r.ip = static_cast<uint16_t>(r.ip + 4);
            WriteRegs(r);
        } else if (e != UC_ERR_OK) {
            Throw(std::string("CPU stopped: ") + uc_strerror(e));
        } else {
            Throw("the program did not finish in time");
        }
        r = ReadRegs();
        cs = r.cs;
        ip = r.ip;
    }
}

// Acts as a real-mode INT. With SP at 1000h, SP becomes 0FFAh, with IP at 0FFAh, CS at 0FFCh and
// FLAGS at 0FFEh.
void DosBox::Deliver(uint8_t n) {
    Registers r = ReadRegs();
    const uint32_t vector = Vector(n);
    if (vector == (uint32_t{kStubSegment} << 16 | kStubUnset)) Throw("INT " + Hex(n, 2) + "h with no handler");
    r.sp = static_cast<uint16_t>(r.sp - 6);
    SetWord(r.ss, static_cast<uint16_t>(r.sp + 4), r.flags);
    SetWord(r.ss, static_cast<uint16_t>(r.sp + 2), r.cs);
    SetWord(r.ss, r.sp, r.ip);
    r.flags &= static_cast<uint16_t>(~(kFlagTrap | kFlagInterrupt));
    r.cs = static_cast<uint16_t>(vector >> 16);
    r.ip = static_cast<uint16_t>(vector);
    WriteRegs(r);
}

// Runs from the INT 2Fh stub after the caller's INT has pushed its frame, so the caller's flags
// are in the frame and not in the live FLAGS.
void DosBox::HostCall(uint8_t service) {
    if (service != kHostInt2F) Throw("INT with no handler (vector " + Hex(service, 2) + ")");
    // The DOS's INT 2Fh handler: the frame (IP, CS, FLAGS) is at SS:SP.
    Registers r = ReadRegs();
    Registers seen = r;
    // Taking FLAGS from the frame lets answerInt2F see and set the caller's carry; the new value
    // goes back into the frame, so the stub's IRET hands it to the caller.
    seen.flags = Word(r.ss, static_cast<uint16_t>(r.sp + 4));
    // Logged before answerInt2F runs, so the log holds the registers as the caller passed them.
    baseInt2FCalls.push_back(seen);
    if (answerInt2F) answerInt2F(seen);
    // CS, IP, SS and SP stay as they are, so the stub's IRET still finds its frame.
    r.ax = seen.ax, r.bx = seen.bx, r.cx = seen.cx, r.dx = seen.dx;
    r.si = seen.si, r.di = seen.di, r.ds = seen.ds, r.es = seen.es;
    SetWord(r.ss, static_cast<uint16_t>(r.sp + 4), seen.flags);
    WriteRegs(r);
}

// --- NTVDM -----------------------------------------------------------------------------

std::string DosBox::ReadName(uint16_t segment, uint16_t offset) {
    // At most 256 bytes are read; the offset wraps within the segment.
    std::string name;
    for (uint16_t i = 0; i < 256; ++i) {
        const char c = static_cast<char>(*Mem(segment, static_cast<uint16_t>(offset + i)));
        if (c == 0) return name;
        name += c;
    }
    Throw("RegisterModule name at " + Hex(segment, 4) + ":" + Hex(offset, 4) + " is not terminated");
}

void DosBox::NtvdmService(uint8_t service) {
    Registers r = ReadRegs();
    NtvdmCall call{service, r, {}, {}, {}};
    auto& vr = vdm_host::Regs();
    // The driver entry reads its arguments from vdm_host's registers; an msw of 0 has the PE bit
    // clear, which means real mode.
    vr = r;
    vr.msw = 0;
    // Only AX to DX and the carry flag come back to the CPU; any other register the driver sets in
    // vdm_host is dropped.
    const auto callDriver = [&](const std::function<void()>& entry) {
        entry();
        r.ax = vr.ax, r.bx = vr.bx, r.cx = vr.cx, r.dx = vr.dx;
        r.flags = static_cast<uint16_t>((r.flags & ~kFlagCarry) | (vr.flags & kFlagCarry));
    };
    if (service == kRegisterModule) {
        call.dllName = ReadName(r.ds, r.si);
        call.initName = ReadName(r.es, r.di);
        call.dispatchName = ReadName(r.ds, r.bx);
        ntvdmCalls.push_back(call);
        // NTVDM's failure codes: 1 DLL not found, 2 dispatch entry, 3 init entry missing.
        uint16_t error = 0;
        // The checks run in NTVDM's order: DLL name, then dispatch entry, then init entry; a box
        // with no init entry fails as if the DLL were missing.
        if (!options_.driver.registerInit || !Equal(call.dllName, "VDMCDROM.DLL", true)) error = 1;
        else if (call.dispatchName != "VDDDispatch") error = 2;
        else if (call.initName != "VDDRegisterInit") error = 3;
        if (error) {
            r.ax = error;
            r.flags |= kFlagCarry;
        } else {
            // Carry is cleared before init runs, so only the init entry's own carry decides
            // whether a handle is given.
            vr.flags &= static_cast<uint16_t>(~kFlagCarry);
            callDriver(options_.driver.registerInit);
            if (!(r.flags & kFlagCarry)) {
                // Each successful registration gives the next number, which is recorded so that
                // later DispatchCalls can be checked against it.
                r.ax = nextHandle_++;
                handles_[r.ax] = true;
            }
        }
    } else if (service == kDispatchCall) {
        ntvdmCalls.push_back(call);
        // A DispatchCall is rejected unless its AX holds a handle from an earlier successful
        // RegisterModule.
        if (!handles_.count(r.ax))
            Throw("DispatchCall with handle " + Hex(r.ax, 4) + "h that RegisterModule never gave");
        if (!options_.driver.dispatch) Throw("the driver has no dispatch entry");
        callDriver(options_.driver.dispatch);
    } else {
        Throw("NTVDM call " + Hex(service, 2) + "h is not expected");
    }
    WriteRegs(r);
}

// --- the fake DOS ----------------------------------------------------------------------

void DosBox::Write(std::string_view text) {
    // Output is kept for the tests and also passed on as it is written.
    output_.append(text);
    if (options_.output) options_.output(text);
}

// Returns true only when the program terminates; otherwise the new registers are written and
// Execute resumes after the INT.
bool DosBox::ServeDos(uint8_t n) {
    Registers r = ReadRegs();
    const auto setCarry = [&](bool on, uint16_t error = 0) {
        r.flags = static_cast<uint16_t>(on ? (r.flags | kFlagCarry) : (r.flags & ~kFlagCarry));
        if (on) r.ax = error;
    };
    const auto terminate = [&](uint8_t code, bool resident) {
        if (!currentPsp_) Throw("terminate with no program running");
        exit_ = Exit{resident, code, currentPsp_, 0};
        if (options_.ntvdm && vdm_host::Hooks().terminate) vdm_host::Hooks().terminate(currentPsp_);
        if (resident) {
            // A resident program keeps at least 6 paragraphs, and its block can only shrink: DX=4
            // keeps 6, and DX=200h on a 100h-paragraph block keeps 100h.
            const uint16_t keep = r.dx < 6 ? 6 : r.dx;   // DOS keeps at least 6 paragraphs
            auto& block = arena_.at(currentPsp_);
            if (keep < block.paragraphs) block.paragraphs = keep;
            exit_.paragraphs = block.paragraphs;
        } else {
            // Frees every block the program owns, its PSP and environment included.
            FreeOwnedBy(currentPsp_);
        }
        return true;
    };
    // INT 20h has no function in AH, so it is treated as function 00h.
    const uint8_t ah = n == 0x20 ? 0x00 : static_cast<uint8_t>(r.ax >> 8);
    const auto al = static_cast<uint8_t>(r.ax);
    switch (ah) {
    case 0x00:   // terminate
        return terminate(0, false);
    case 0x02:   // write DL; AL = DL
        Write(std::string(1, static_cast<char>(r.dx)));
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | (r.dx & 0xFF));
        break;
    case 0x09: {   // write to "$"; AL = "$"
        std::string text;
        // The scan wraps within DS; a string longer than 0xFFFF characters with no "$" is an
        // error.
        for (uint16_t i = r.dx;; ++i) {
            const char c = static_cast<char>(*Mem(r.ds, i));
            if (c == '$') break;
            text += c;
            if (text.size() > 0xFFFF) Throw("INT 21h AH=09h: no \"$\" in the segment");
        }
        Write(text);
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | '$');
        break;
    }
    case 0x25:   // set vector AL to DS:DX
        SetWord(0, static_cast<uint16_t>(al * 4), r.dx);
        SetWord(0, static_cast<uint16_t>(al * 4 + 2), r.ds);
        break;
    case 0x31:   // stay resident
        return terminate(al, true);
    case 0x33:
        if (al != 0x06) Throw("INT 21h AX=" + Hex(r.ax, 4) + "h is not served");
        r.bx = options_.trueVersion;   // true version; revision 0, DOS in low memory
        r.dx = 0;
        break;
    case 0x35:   // get vector AL into ES:BX
        r.bx = Word(0, static_cast<uint16_t>(al * 4));
        r.es = Word(0, static_cast<uint16_t>(al * 4 + 2));
        break;
    case 0x40:   // write CX bytes from DS:DX to handle BX
        if (r.bx != 1 && r.bx != 2) {
            setCarry(true, 6);   // invalid handle
            break;
        }
        // The whole CX-byte range must lie inside memory before it is copied.
        if ((uint32_t{r.ds} << 4) + r.dx + r.cx > vdm_host::kMemorySize)
            Throw("INT 21h AH=40h: buffer past the end of memory");
        Write(std::string(reinterpret_cast<const char*>(Mem(r.ds, r.dx)), r.cx));
        r.ax = r.cx;
        setCarry(false);
        break;
    case 0x49: {   // free the block at ES
        // Only a segment where a block starts is found; any other segment fails with error 9.
        auto it = arena_.find(r.es);
        if (it == arena_.end()) {
            setCarry(true, 9);   // invalid memory block address
        } else {
            arena_.erase(it);
            setCarry(false);
        }
        break;
    }
    case 0x4C:   // terminate with AL
        return terminate(al, false);
    default:
        Throw("INT " + Hex(n, 2) + "h AH=" + Hex(ah, 2) + "h is not served");
    }
    WriteRegs(r);
    return false;
}

// Walks the arena entries, taking the gap from the end of the previous block to the start of this
// one, and the last gap up to kArenaEnd. For 10h paragraphs with gaps of 8h, 30h and 100h, first
// fit takes the 30h gap; the largest choice takes all 100h paragraphs.
uint16_t DosBox::Allocate(uint16_t paragraphs, uint16_t owner, bool largest) {
    // The free gaps between the blocks; first fit, or the largest gap for a program.
    uint16_t bestSeg = 0;
    uint32_t bestSize = 0;
    uint32_t from = kArenaStart;
    auto consider = [&](uint32_t to) {
        const uint32_t size = to > from ? to - from : 0;
        // bestSize is zero only until a gap is chosen, so without largest the first gap that fits
        // is kept.
        if (size >= paragraphs && (largest ? size > bestSize : bestSize == 0)) {
            bestSeg = static_cast<uint16_t>(from);
            bestSize = size;
        }
    };
    for (const auto& [seg, block] : arena_) {
        consider(seg);
        from = uint32_t{seg} + block.paragraphs;
    }
    consider(kArenaEnd);
    if (!bestSize) return 0;
    // A program is given the whole gap, and Run then trims it to its maximum.
    arena_[bestSeg] = Block{static_cast<uint16_t>(largest ? bestSize : paragraphs), owner};
    return bestSeg;
}

uint16_t DosBox::Alloc(uint16_t paragraphs) {
    // Owned by kCallerSegment, so terminating a program does not free these blocks.
    const uint16_t seg = Allocate(paragraphs, kCallerSegment, false);
    if (!seg) throw Fault("Alloc: no free block of " + std::to_string(paragraphs) + " paragraphs");
    return seg;
}

void DosBox::FreeOwnedBy(uint16_t psp) {
    std::erase_if(arena_, [psp](const auto& entry) { return entry.second.owner == psp; });
}

// --- programs --------------------------------------------------------------------------

Exit DosBox::Run(const std::string& path, const std::string& tail) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Fault("cannot read " + path);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    const size_t slash = path.find_last_of('/');
    return Run(file, slash == std::string::npos ? path : path.substr(slash + 1), tail);
}

Exit DosBox::Run(const std::vector<uint8_t>& file, const std::string& name, const std::string& tail) {
    // The tail's length goes at PSP:80h and the tail at 81h, followed by a CR, so 126 characters
    // plus the CR end at PSP:FFh.
    if (tail.size() > 126) throw Fault("command tail longer than 126 characters");
    const auto word = [&](size_t at) { return static_cast<uint16_t>(file.at(at) | file.at(at + 1) << 8); };
    const bool exe = file.size() >= 28 && file[0] == 'M' && file[1] == 'Z';

    // The environment block: variables, then the program's own path.
    std::string env = std::string("COMSPEC=C:\\COMMAND.COM") + '\0' + "PATH=C:\\" + '\0' + '\0';
    // After the empty variable that ends the list, a count word of 1 and the program's full path
    // follow.
    env += std::string("\x01\x00", 2) + "C:\\" + name + '\0';
    const uint16_t envSeg = Allocate(static_cast<uint16_t>((env.size() + 15) / 16), 0, false);
    if (!envSeg) throw Fault("no memory for the environment of " + name);

    size_t imageAt = 0, imageSize = file.size();
    uint32_t minParas = 0x1000, maxParas = 0x1000;   // a .COM file gets its 64 KiB
    if (exe) {
        // Full 512-byte pages, then the byte count of the last page. Pages 3 with a last-page
        // count of 100 gives 2*512+100 = 1124; a count of 0 means a full last page.
        const uint32_t fileSize = (word(4) - 1) * 512u + (word(2) ? word(2) : 512);
        imageAt = word(8) * 16u;
        if (word(6) != 0) throw Fault(name + ": relocations are not supported");
        if (fileSize > file.size() || imageAt > fileSize) throw Fault(name + ": truncated MZ file");
        imageSize = fileSize - imageAt;
        const uint32_t imageParas = static_cast<uint32_t>((imageSize + 15) / 16);
        // 10h paragraphs for the PSP, then the image, then the header's minimum extra paragraphs;
        // the maximum is capped at FFFFh.
        minParas = 0x10 + imageParas + word(0x0A);
        maxParas = std::min<uint32_t>(0x10 + imageParas + word(0x0C), 0xFFFF);
    } else if (imageSize > 0xFF00) {
        throw Fault(name + ": a .COM file of more than 65280 bytes");
    }
    // Allocated with owner 0 at first; the owner is set to the PSP's own segment once the
    // allocation has succeeded.
    const uint16_t psp = Allocate(static_cast<uint16_t>(minParas), 0, true);
    if (!psp) {
        // The environment block is released so a failed load leaves the arena as it was.
        arena_.erase(envSeg);
        throw Fault("not enough memory for " + name);
    }
    auto& block = arena_.at(psp);
    block.paragraphs = static_cast<uint16_t>(std::min<uint32_t>(block.paragraphs, maxParas));
    block.owner = psp;
    arena_.at(envSeg).owner = psp;

    std::memcpy(Mem(envSeg, 0), env.data(), env.size());
    std::memset(Mem(psp, 0), 0, 0x100);
    *Mem(psp, 0) = 0xCD;   // INT 20h
    *Mem(psp, 1) = 0x20;
    // PSP:02 holds the segment just past the program's block.
    SetWord(psp, 0x02, static_cast<uint16_t>(psp + block.paragraphs));
    SetWord(psp, 0x2C, envSeg);
    *Mem(psp, 0x80) = static_cast<uint8_t>(tail.size());
    std::memcpy(Mem(psp, 0x81), tail.data(), tail.size());
    *Mem(psp, static_cast<uint16_t>(0x81 + tail.size())) = '\r';
    // The image goes at paragraph PSP+10h, which is PSP:0100.
    std::memcpy(Mem(static_cast<uint16_t>(psp + 0x10), 0), file.data() + imageAt, imageSize);

    Registers r;
    r.ds = r.es = psp;
    // IF is set; bit 1 is always set in FLAGS.
    r.flags = 0x0202;
    if (exe) {
        const auto load = static_cast<uint16_t>(psp + 0x10);
        r.cs = static_cast<uint16_t>(load + word(0x16));
        r.ip = word(0x14);
        r.ss = static_cast<uint16_t>(load + word(0x0E));
        r.sp = word(0x10);
    } else {
        r.cs = r.ss = psp;
        r.ip = 0x100;
        // A .COM program that ends with RET pops the zero word and jumps to PSP:0000, which is INT
        // 20h.
        r.sp = 0xFFFE;   // a zero word on the stack: RET goes to INT 20h
        SetWord(psp, 0xFFFE, 0);
    }
    WriteRegs(r);
    if (options_.ntvdm && vdm_host::Hooks().create) vdm_host::Hooks().create(psp);
    // currentPsp_ is restored on both return paths, so a nested Run gives the outer program back
    // its PSP.
    const uint16_t parent = currentPsp_;
    currentPsp_ = psp;
    Stop stop;
    try {
        stop = Execute(r.cs, r.ip);
    } catch (...) {
        currentPsp_ = parent;
        throw;
    }
    currentPsp_ = parent;
    if (stop == Stop::Returned) throw Fault(name + " returned to the harness instead of terminating");
    return exit_;
}

// Pushes the given words onto the caller's stack, runs the stub's INT n, and returns the registers
// as they are when the stub reaches its host-return opcode.
Registers DosBox::Int(uint8_t n, Registers in, std::initializer_list<uint16_t> pushed) {
    *Mem(kStubSegment, kStubCaller + 1) = n;
    // The first word in the list is pushed first, so it ends up deepest on the stack.
    for (uint16_t w : pushed) {
        in.sp = static_cast<uint16_t>(in.sp - 2);
        SetWord(in.ss, in.sp, w);
    }
    in.cs = kStubSegment;
    in.ip = kStubCaller;
    WriteRegs(in);
    // A program that terminates inside the interrupt never gets back to the stub.
    if (Execute(in.cs, in.ip) != Stop::Returned) throw Fault("a program ended inside INT " + Hex(n, 2) + "h");
    Registers out = ReadRegs();
    out.msw = 0;
    return out;
}

}  // namespace vdmcdrom_harness
