#pragma once
// A DOS box for tests: the real bytes of DOS programs (VDMCDROM.EXE, .COM test programs)
// run on an emulated 8086-class CPU (libunicorn, 16-bit real mode) over a small fake DOS,
// with NTVDM's driver calls handed to a natively compiled driver.
//
// Memory. vdm_host::Memory() IS the emulated memory (mapped into the CPU, not copied), so
// the driver's MGetVdmPointer sees what the CPU sees. Its last 4080 bytes (above 10F000h)
// are not mapped into the CPU; a program touching them faults. Layout:
//   0000:0000  interrupt vector table
//   0050:0000  the harness's own code: the DOS's INT 2Fh handler (the end of every chain),
//              the caller stub of Int(), the target of vectors nobody set
//   0060:0000  the caller area of Int(): DS = ES = SS = 0060h, SP = 0400h
//   0100:0000  the memory arena up to A000:0000, from which programs, their environment
//              blocks and Alloc() take blocks
// Only one DosBox may exist at a time (vdm_host is one DOS box); it resets vdm_host, which
// must not be reset again while the DosBox lives.
//
// The fake DOS (INT 21h, served in the CPU's interrupt hook, never through the vector
// table): 00h and INT 20h terminate; 02h, 09h and 40h (handles 1 and 2) write to Output();
// 25h/35h set/get vector; 3306h true version (5.50 in NTVDM); 31h stay resident; 49h free
// a block; 4Ch terminate. Any other function, or an interrupt whose vector nobody set,
// is a fault. A program gets a PSP (with its command tail) and an environment block.
//
// Interrupts other than 20h and 21h are delivered through the vector table as on a PC:
// FLAGS, CS and IP are pushed, IF and TF cleared, and the CPU continues at the vector, so
// chaining by far jump and IRET behave as they do under DOS.
//
// NTVDM. In an NTVDM box the driver calls C4 C4 58 xx are served: RegisterModule (00h)
// checks the three names it is given ("VDMCDROM.DLL", "VDDRegisterInit", "VDDDispatch")
// and calls Driver::registerInit; DispatchCall (02h) checks the handle and calls
// Driver::dispatch. Around each call the emulated registers are copied into
// vdm_host::Regs() and AX, BX, CX, DX and the carry copied back; execution then goes on
// after the 4 instruction bytes. The hooks a driver installs with VDDInstallUserHook
// (vdm_host::Hooks()) are called as NTVDM calls them: create when a program starts,
// terminate (with its PSP) when it ends or stays resident; tests call block themselves.
// In a plain DOS box (Options::PlainDos()) the bytes are the invalid opcode they are on a
// PC, and a fault.
//
// Faults (invalid opcodes, unserved calls, unmapped memory, a program that runs too long)
// throw Fault with the place and the reason.
//
// Typical use:
//   DosBox box({.driver = fakeDriver});
//   Exit e = box.Run(VDMCDROM_EXE_PATH);          // goes resident
//   Registers r = box.Caller();
//   r.ax = 0x1500;
//   r = box.Int(0x2F, r);                           // a real INT 2Fh from the caller stub
//   box.Run("test.com");                            // in the same box
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ntvdm/host/vdm_host.h"

struct uc_struct;   // libunicorn's engine

namespace vdmcdrom_harness {

using Registers = vdm_host::Registers;

constexpr uint16_t kStubSegment = 0x0050;
constexpr uint16_t kCallerSegment = 0x0060;
constexpr uint16_t kCallerStackTop = 0x0400;
constexpr uint16_t kArenaStart = 0x0100;
constexpr uint16_t kArenaEnd = 0xA000;
constexpr uint16_t kFlagCarry = 0x0001;

constexpr uint16_t kNtvdmTrueVersion = 0x3205;   // 5.50
constexpr uint16_t kPlainDosTrueVersion = 0x1606;   // 6.22

// The driver NTVDM loads at RegisterModule. Both entries run with vdm_host::Regs() holding
// the emulated registers and answer through it. Without registerInit the DLL is missing.
struct Driver {
    std::function<void()> registerInit;
    std::function<void()> dispatch;
};

// VDDRegisterInit and VDDDispatch of vdmcdrom_core, with the driver's state set back to
// that of a freshly loaded DLL.
Driver RealDriver();

struct Options {
    bool ntvdm = true;                         // serve the NTVDM calls
    uint16_t trueVersion = kNtvdmTrueVersion;  // BX of INT 21h AX = 3306h
    Driver driver;
    std::function<void(std::string_view)> output;   // also gets what programs write
    static Options PlainDos() {
        Options o;
        o.ntvdm = false;
        o.trueVersion = kPlainDosTrueVersion;
        return o;
    }
};

struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How a program ended.
struct Exit {
    bool resident = false;      // INT 21h AH = 31h
    uint8_t code = 0;           // return code (AL)
    uint16_t psp = 0;           // its program segment prefix
    uint16_t paragraphs = 0;    // kept from the PSP on, when resident
};

// One NTVDM call as the program issued it.
struct NtvdmCall {
    uint8_t service;            // 00h RegisterModule, 02h DispatchCall
    Registers in;
    std::string dllName, initName, dispatchName;   // RegisterModule's names
};

struct Block {
    uint16_t paragraphs;
    uint16_t owner;             // PSP of the owning program; kCallerSegment for Alloc()
};

class DosBox {
public:
    explicit DosBox(Options options = {});
    ~DosBox();
    DosBox(const DosBox&) = delete;
    DosBox& operator=(const DosBox&) = delete;

    // Loads and runs an MZ executable or a .COM file (told apart by the MZ signature)
    // until it terminates or stays resident.
    Exit Run(const std::string& path, const std::string& tail = "");
    Exit Run(const std::vector<uint8_t>& file, const std::string& name, const std::string& tail);

    // Issues INT n from the caller stub with the given registers (CS:IP are the stub's),
    // after pushing the given words in order; returns the registers after the IRET. The
    // pushed words stay on the stack at the returned SS:SP.
    Registers Int(uint8_t n, Registers in, std::initializer_list<uint16_t> pushed = {});
    // Registers for Int(): the caller area's DS, ES, SS:SP, everything else zero.
    Registers Caller() const;

    // A block of the arena for the caller's buffers; its segment.
    uint16_t Alloc(uint16_t paragraphs);
    const std::map<uint16_t, Block>& Arena() const { return arena_; }   // by segment

    uint8_t* Mem(uint16_t segment, uint16_t offset);
    uint16_t Word(uint16_t segment, uint16_t offset);
    void SetWord(uint16_t segment, uint16_t offset, uint16_t value);
    uint32_t Vector(uint8_t n);                 // segment in the high word
    static uint32_t BaseInt2F() { return uint32_t{kStubSegment} << 16; }

    const std::string& Output() const { return output_; }

    // The DOS's own INT 2Fh handler at the end of the chain: every call that reaches it,
    // as it arrives, with the caller's flags from the frame. `answerInt2F` may change the
    // registers (AX-DI, DS, ES) and those flags, to play another resident program.
    std::vector<Registers> baseInt2FCalls;
    std::function<void(Registers&)> answerInt2F;
    std::vector<NtvdmCall> ntvdmCalls;

private:
    enum class Stop { Returned, Terminated, Resident };
    Stop Execute(uint16_t cs, uint16_t ip);
    bool ServeDos(uint8_t n);         // true when the program ended
    void Deliver(uint8_t n);
    void HostCall(uint8_t service);
    void NtvdmService(uint8_t service);
    Registers ReadRegs();
    void WriteRegs(const Registers& r);
    [[noreturn]] void Throw(const std::string& why);
    uint16_t Allocate(uint16_t paragraphs, uint16_t owner, bool largest);
    void FreeOwnedBy(uint16_t psp);
    std::string ReadName(uint16_t segment, uint16_t offset);
    void Write(std::string_view text);

    Options options_;
    ::uc_struct* uc_ = nullptr;
    int pendingInt_ = -1;             // set by the hooks, acted on after the CPU stops
    bool pendingInvalid_ = false;
    std::map<uint16_t, Block> arena_;
    uint16_t currentPsp_ = 0;
    Exit exit_;
    uint16_t nextHandle_ = 1;
    std::map<uint16_t, bool> handles_;
    std::string output_;
};

}  // namespace vdmcdrom_harness
