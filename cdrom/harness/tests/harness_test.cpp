// The harness itself: the fake DOS's services, interrupt delivery through the vector
// table, and its checks of the NTVDM calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using vdmcdrom_harness::DosBox;
using vdmcdrom_harness::Driver;
using vdmcdrom_harness::Fault;
using vdmcdrom_harness::Options;
using vdmcdrom_harness::Registers;

// Lets a braced byte list be passed where Run expects a std::vector<uint8_t> image.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

// Runs a .COM image and expects a fault whose text contains `what`.
void ExpectFault(DosBox& box, const std::vector<uint8_t>& program, const std::string& what) {
    try {
        box.Run(program, "T.COM", "");
        // Reached only when Run returned normally. Exceptions other than Fault are not caught here
        // and fail the test through gtest.
        ADD_FAILURE() << "no fault, expected: " << what;
    } catch (const Fault& f) {
        // Matches a substring, so the check pins the reason but not the place that the fault text
        // also carries.
        EXPECT_NE(std::string(f.what()).find(what), std::string::npos) << f.what();
    }
}

TEST(Harness, ComProgramWritesThroughEveryOutputCallAndReturnsItsCode) {
    std::string streamed;
    Options options;
    options.output = [&](std::string_view text) { streamed += text; };
    DosBox box(options);
    const auto e = box.Run(HELLO_COM, " one two");
    EXPECT_FALSE(e.resident);
    EXPECT_EQ(e.code, 7);
    // The output contains the command tail exactly as passed, leading space included, so the PSP's
    // tail reaches the program unchanged.
    EXPECT_EQ(box.Output(), "< one two>ok|done");
    // The output callback receives the same text that Output() accumulates, even when it arrives
    // in several pieces.
    EXPECT_EQ(streamed, box.Output());
    // After a normal termination, the program's PSP and environment blocks are freed, leaving the
    // arena empty.
    EXPECT_TRUE(box.Arena().empty()) << "its memory is freed";
}

TEST(Harness, ComProgramEndingWithRetTerminates) {
    DosBox box;
    // RET leads to the terminating INT 20h, which takes no return code, so the exit code is 0
    // rather than AL's 5. Its blocks are freed as with INT 21h.
    EXPECT_EQ(box.Run(Bytes({0xB0, 0x05, 0xC3}), "RET.COM", "").code, 0);   // mov al,5; ret -> INT 20h
    EXPECT_TRUE(box.Arena().empty());
}

TEST(Harness, ProgramLoadedWhereAnotherRanRunsItsOwnCode) {
    DosBox box;
    const auto first = box.Run(Bytes({0xB8, 0x05, 0x4C, 0xCD, 0x21}), "A.COM", "");   // exit 5
    const auto second = box.Run(Bytes({0xB8, 0x09, 0x4C, 0xCD, 0x21}), "B.COM", "");  // exit 9
    // The first program's blocks were freed, so the second one gets the same PSP. The different
    // codes show the second image's own bytes ran, not the first's left in that memory.
    EXPECT_EQ(first.psp, second.psp);
    EXPECT_EQ(first.code, 5);
    EXPECT_EQ(second.code, 9);
}

TEST(Harness, WhatItDoesNotServeIsAFault) {
    DosBox box;
    // Only the 3306h form of version query is served. The same box is reused after each fault, so
    // a fault leaves the box usable for the next Run.
    ExpectFault(box, Bytes({0xB4, 0x30, 0xCD, 0x21, 0xC3}), "AH=30h is not served");
    ExpectFault(box, Bytes({0xCD, 0x10, 0xC3}), "INT 10h with no handler");
    ExpectFault(box, Bytes({0x0F, 0xFF}), "invalid opcode");
}

TEST(Harness, InterruptsGoThroughTheVectorTable) {
    DosBox box;
    // INT 60h handler: AX, BX, CX = the frame's IP, CS, FLAGS; DX = its own flags.
    const uint16_t seg = box.Alloc(1);
    const uint8_t handler[] = {0x55, 0x89, 0xE5, 0x8B, 0x46, 0x02, 0x8B, 0x5E, 0x04,
                               0x8B, 0x4E, 0x06, 0x9C, 0x5A, 0x5D, 0xCF};
    std::copy(std::begin(handler), std::end(handler), box.Mem(seg, 0));
    // Offset goes first and segment second, the layout that Vector() returns with the segment in
    // the high word.
    box.SetWord(0, 0x60 * 4, 0);
    box.SetWord(0, 0x60 * 4 + 2, seg);
    Registers in = box.Caller();
    // 0203h is IF (0200h) + CF (0001h) + bit 1 (0002h), a bit the 8086 always keeps set in FLAGS.
    in.flags = 0x0203;   // IF and CF
    const Registers out = box.Int(0x60, in);
    EXPECT_EQ(out.ip, out.ax) << "the frame's IP is the return address";
    EXPECT_EQ(out.bx, vdmcdrom_harness::kStubSegment);
    // CX is the FLAGS word the frame pushed, so it must still hold the caller's IF and CF even
    // though the handler ran with IF clear.
    EXPECT_EQ(out.cx & 0x0FFF, 0x0203);
    EXPECT_EQ(out.dx & 0x0200, 0) << "IF is clear in the handler";
    EXPECT_EQ(out.flags & 0x0FFF, 0x0203) << "IRET restores the caller's flags";
    // SP returns to the caller's value, so the frame was popped whole and nothing was left on the
    // stack.
    EXPECT_EQ(out.sp, in.sp);
}

// A .COM program that issues RegisterModule with three names and ends with AL = the
// handle, or 80h | AX when the carry is set; `then` runs just before the exit.
std::vector<uint8_t> RegisterProgram(const std::string& dll, const std::string& init,
                                     const std::string& dispatch, std::initializer_list<uint8_t> then = {}) {
    // The three immediates start as zero and are patched by `name` once the names' offsets are
    // known.
    std::vector<uint8_t> p = {0xBE, 0, 0, 0xBF, 0, 0, 0xBB, 0, 0,   // mov si / di / bx, names
                              0xC4, 0xC4, 0x58, 0x00,               // RegisterModule
                              0x73, 0x02, 0x0C, 0x80};              // jnc +2; or al, 80h
    p.insert(p.end(), then);
    p.insert(p.end(), {0xB4, 0x4C, 0xCD, 0x21});                    // exit with AL
    // Each name is appended after the code with a terminating NUL, and its offset is patched into
    // the operand at `at`. 100h is added because a .COM image loads at offset 100h. With no
    // `then`, the code is 17 + 4 = 21 bytes, so the DLL name sits at 0115h.
    const auto name = [&](int at, const std::string& text) {
        const auto offset = static_cast<uint16_t>(0x100 + p.size());
        p[at] = static_cast<uint8_t>(offset), p[at + 1] = static_cast<uint8_t>(offset >> 8);
        p.insert(p.end(), text.begin(), text.end());
        p.push_back(0);
    };
    name(1, dll), name(4, init), name(7, dispatch);
    return p;
}

TEST(Harness, RegisterModuleChecksTheNamesItIsGiven) {
    struct {
        const char* dll;
        const char* init;
        const char* dispatch;
        bool driverPresent;
        bool initFails;
        uint8_t code;
    } const cases[] = {
        {"VDMCDROM.DLL", "VDDRegisterInit", "VDDDispatch", true, false, 0x01},   // handle 1
        {"vdmcdrom.dll", "VDDRegisterInit", "VDDDispatch", true, false, 0x01},   // file names ignore case
        {"C:\\VDMCDROM.DLL", "VDDRegisterInit", "VDDDispatch", true, false, 0x81},
        {"VDMCDROM.DLL", "VDDRegisterInit", "VDDDISPATCH", true, false, 0x82},   // entry names do not
        {"VDMCDROM.DLL", "VddRegisterInit", "VDDDispatch", true, false, 0x83},
        {"VDMCDROM.DLL", "VDDRegisterInit", "VDDDispatch", false, false, 0x81},  // no DLL
        {"VDMCDROM.DLL", "VDDRegisterInit", "VDDDispatch", true, true, 0xC0},    // init: carry, AX = 40h
    };
    // The expected codes are 80h | AX on carry. A bad DLL name or a missing driver gives AX = 1, a
    // bad dispatch name 2, and a bad init name 3. A failing init gives 80h | 40h from the AX it
    // set.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dll << " " << c.init << " " << c.dispatch);
        int inits = 0;
        Options options;
        if (c.driverPresent)
            options.driver.registerInit = [&] {
                ++inits;
                setAX(0x40);
                setCF(c.initFails);
            };
        DosBox box(options);
        EXPECT_EQ(box.Run(RegisterProgram(c.dll, c.init, c.dispatch), "R.COM", "").code, c.code);
        // Init runs for the successful cases and the failing-init case, never for a name mismatch
        // or a missing driver.
        EXPECT_EQ(inits, (c.code & 0x80) == 0 || c.initFails ? 1 : 0) << "init runs only for the right names";
        ASSERT_EQ(box.ntvdmCalls.size(), 1u);
        // The call is recorded with the name as the program gave it, even when it is rejected.
        EXPECT_EQ(box.ntvdmCalls[0].dllName, c.dll);
    }
}

TEST(Harness, DispatchCallNeedsAHandleFromRegisterModule) {
    Options options;
    options.driver = Driver{[] {}, [] {}};
    DosBox box(options);
    // No RegisterModule ran, so no handle is known, and the AX the program loaded appears in the
    // fault as handle 0007h.
    ExpectFault(box, Bytes({0xB8, 0x07, 0x00, 0xC4, 0xC4, 0x58, 0x02, 0xC3}), "handle 0007h");
}

TEST(Harness, OnlyRegisterModuleAndDispatchCallAreExpected) {
    Options options;
    options.driver = Driver{[] {}, [] {}};
    DosBox box(options);
    // Service byte 01h is neither RegisterModule (00h) nor DispatchCall (02h).
    ExpectFault(box, Bytes({0xB8, 0x01, 0x00, 0xC4, 0xC4, 0x58, 0x01, 0xC3}), "NTVDM call 01h is not expected");
}

TEST(Harness, PlainDosHasNoNtvdmCalls) {
    Options options = Options::PlainDos();
    options.driver = Driver{[] {}, [] {}};
    DosBox box(options);
    // In a plain DOS box the first C4 C4 58 00 faults before any driver code can run.
    ExpectFault(box, RegisterProgram("VDMCDROM.DLL", "VDDRegisterInit", "VDDDispatch"),
                "invalid opcode C4 C4 58 00");
}

TEST(Harness, DriverSeesTheEmulatedRegistersAndMemory) {
    // The driver reads DS:SI's bytes and answers in BX, through the NTVDM interface.
    uint16_t seen = 0;
    Options options;
    options.driver.registerInit = [&] {
        // RegisterProgram points SI at the DLL name, so this reads its first byte, 'V', through
        // the same memory the CPU uses.
        const uint8_t* p = MGetVdmPointer(uint32_t{vdm_host::Regs().ds} << 16 | getSI(), 1, 0);
        seen = p[0];
        setBX(0xB00B);
        setCF(0);
    };
    DosBox box(options);
    const auto program =
        RegisterProgram("VDMCDROM.DLL", "VDDRegisterInit", "VDDDispatch", {0x88, 0xF8});   // mov al, bh
    // B0h is the high byte of the B00Bh the driver put in BX, moved into AL before the exit. The
    // carry was clear, so the OR of 80h was skipped.
    EXPECT_EQ(box.Run(program, "R.COM", "").code, 0xB0);
    EXPECT_EQ(seen, 'V');
    // A .COM program runs with DS equal to CS, both set to its PSP segment.
    EXPECT_EQ(box.ntvdmCalls.at(0).in.ds, box.ntvdmCalls.at(0).in.cs);
}

// The driver's user hooks run as NTVDM runs them: create and terminate per program.
TEST(Harness, UserHooksSeeProgramsStartAndEnd) {
    // The hooks are captureless lambdas converted to function pointers, so the log must be static.
    // Clearing it keeps a repeated run of the test from seeing old events.
    static std::vector<std::string> events;
    events.clear();
    Options options;
    options.driver.registerInit = [] {
        VDDInstallUserHook(
            nullptr, [](uint16_t psp) { events.push_back("create " + std::to_string(psp)); },
            [](uint16_t psp) { events.push_back("terminate " + std::to_string(psp)); }, nullptr, nullptr);
        setCF(0);
    };
    DosBox box(options);
    const auto first = box.Run(RegisterProgram("VDMCDROM.DLL", "VDDRegisterInit", "VDDDispatch"), "R.COM", "");
    const auto second = box.Run(HELLO_COM);
    // There is no create for the first program, because its hooks were installed during its own
    // run, after it started. Its end does reach the terminate hook.
    const std::vector<std::string> want = {"terminate " + std::to_string(first.psp),
                                           "create " + std::to_string(second.psp),
                                           "terminate " + std::to_string(second.psp)};
    EXPECT_EQ(events, want);
}

}  // namespace
