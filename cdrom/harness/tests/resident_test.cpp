// VDMCDROM.EXE running in the harness: its start-up paths, and its INT 2Fh handler as DOS
// programs reach it through real INT 2Fh instructions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fake_driver.h"
#include "harness.h"
#include "missing.h"
#include "os/host/cdio_fake.h"

namespace {

using vdmcdrom_harness::DosBox;
using vdmcdrom_harness::Exit;
using vdmcdrom_harness::Options;
using vdmcdrom_harness::Registers;
using Words = std::initializer_list<uint16_t>;

constexpr uint16_t kCarry = 0x0001;
constexpr uint16_t kFlagsMask = 0x0ED5;   // CF PF AF ZF SF IF DF OF
constexpr uint16_t kFlagsA = 0x08C5;      // OF SF ZF PF CF
constexpr uint16_t kFlagsB = 0x0010;      // AF: carry and the rest clear
constexpr uint16_t kImageHandler = 0x0046;
constexpr uint8_t kDosPrintLeft = '$';    // AL after INT 21h AH = 09h: the return code

const std::string kNotNt = "\r\nVDMCDROM will run only under Windows NT.\r\n";
const std::string kInstalled = "\r\nVDMCDROM is already installed.\r\n";

// Distinct values in every register a caller can set.
Registers CallerWith(const DosBox& box, uint16_t ax, uint16_t flags = kFlagsA) {
    Registers r = box.Caller();
    r.ax = ax, r.bx = 0x1111, r.cx = 0x2222, r.dx = 0x3333;
    r.si = 0x4444, r.di = 0x5555, r.bp = 0x6666;
    r.flags = flags;
    return r;
}

// Differences between what a caller should get back and what it got, in the registers
// an INT 2Fh handler can change (CS:IP is the caller stub's either way).
std::string Diff(const Registers& want, const Registers& got) {
    std::string out;
    const auto check = [&](const char* name, uint16_t a, uint16_t b) {
        if (a != b) {
            char line[64];
            std::snprintf(line, sizeof line, " %s=%04X (want %04X)", name, b, a);
            out += line;
        }
    };
    check("AX", want.ax, got.ax), check("BX", want.bx, got.bx), check("CX", want.cx, got.cx);
    check("DX", want.dx, got.dx), check("SI", want.si, got.si), check("DI", want.di, got.di);
    check("BP", want.bp, got.bp), check("SP", want.sp, got.sp), check("DS", want.ds, got.ds);
    check("ES", want.es, got.es), check("SS", want.ss, got.ss);
    check("FLAGS", want.flags & kFlagsMask, got.flags & kFlagsMask);
    return out;
}

class Resident : public ::testing::Test {
protected:
    enum class Driver { Loads, Missing, InitFails };

    // A DOS box with VDMCDROM.EXE resident.
    DosBox& Boot(Driver driver = Driver::Loads) {
        box.reset();   // one DosBox at a time
        Options options;
        fake.registrationFails = driver == Driver::InitFails;
        if (driver != Driver::Missing) options.driver = fake.Entries();
        box = std::make_unique<DosBox>(options);
        tsr = box->Run(VDMCDROM_EXE_PATH);
        EXPECT_TRUE(tsr.resident);
        EXPECT_EQ(box->Output(), "");
        EXPECT_EQ(box->baseInt2FCalls.size(), 1u) << "the start-up's drive check";
        box->baseInt2FCalls.clear();
        code = static_cast<uint16_t>(tsr.psp + 0x10);
        return *box;
    }

    int RegisterModuleCalls() const {
        int n = 0;
        for (const auto& c : box->ntvdmCalls) n += c.service == 0x00;
        return n;
    }

    FakeDriver fake;
    std::unique_ptr<DosBox> box;
    Exit tsr;
    uint16_t code = 0;   // the resident copy's code segment
};

// --- start-up --------------------------------------------------------------------------

TEST_F(Resident, OutsideNtvdmPrintsTheFirstMessageAndHooksNothing) {
    DosBox box(Options::PlainDos());
    const Exit e = box.Run(VDMCDROM_EXE_PATH);
    EXPECT_FALSE(e.resident);
    EXPECT_EQ(e.code, kDosPrintLeft);
    EXPECT_EQ(box.Output(), kNotNt);
    EXPECT_EQ(box.Vector(0x2F), DosBox::BaseInt2F());
    EXPECT_TRUE(box.baseInt2FCalls.empty());   // it did not even ask for an extension
    EXPECT_TRUE(box.Arena().empty());          // program and environment are freed
}

TEST_F(Resident, InsideNtvdmWithAnotherTrueVersionDeclines) {
    Options options;
    options.trueVersion = 0x0005;   // 5.00
    DosBox box(options);
    const Exit e = box.Run(VDMCDROM_EXE_PATH);
    EXPECT_FALSE(e.resident);
    EXPECT_EQ(box.Output(), kNotNt);
}

// The drive check's answer (carry, BX) decides: only carry clear with BX = ADADh is an
// extension that already answers.
TEST_F(Resident, DriveCheckAnswerDecidesWhetherToInstall) {
    struct {
        bool carry;
        uint16_t bx;
        bool installs;
    } const cases[] = {
        {false, 0xADAD, false},
        {true, 0xADAD, true},
        {false, 0x0000, true},
        {false, 0xADAC, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "carry " << c.carry << " BX " << std::hex << c.bx);
        DosBox box;
        box.answerInt2F = [&](Registers& r) {
            if (r.ax != 0x150B) return;
            r.bx = c.bx;
            r.flags = static_cast<uint16_t>(c.carry ? r.flags | kCarry : r.flags & ~kCarry);
        };
        const Exit e = box.Run(VDMCDROM_EXE_PATH);
        ASSERT_EQ(box.baseInt2FCalls.size(), 1u);
        EXPECT_TRUE(box.baseInt2FCalls[0].flags & kCarry) << "the carry is set before the drive check";
        EXPECT_EQ(e.resident, c.installs);
        if (c.installs) {
            EXPECT_EQ(box.Output(), "");
        } else {
            EXPECT_EQ(box.Output(), kInstalled);
            EXPECT_EQ(e.code, kDosPrintLeft);
            EXPECT_EQ(box.Vector(0x2F), DosBox::BaseInt2F());
            EXPECT_TRUE(box.Arena().empty());
        }
        EXPECT_TRUE(box.ntvdmCalls.empty());
    }
}

TEST_F(Resident, InstallationKeeps1FhParagraphsAndHooksInt2F) {
    Boot();
    EXPECT_EQ(tsr.code, 0);
    EXPECT_EQ(tsr.paragraphs, 0x1F);
    // Only the program's block is left: the environment is freed, the rest released.
    ASSERT_EQ(box->Arena().size(), 1u);
    EXPECT_EQ(box->Arena().begin()->first, tsr.psp);
    EXPECT_EQ(box->Arena().begin()->second.paragraphs, 0x1F);
    EXPECT_EQ(box->Vector(0x2F), uint32_t{code} << 16 | kImageHandler);
    // The previous vector is kept at image offset 16h, offset word first.
    EXPECT_EQ(box->Word(code, 0x16), 0x0000);
    EXPECT_EQ(box->Word(code, 0x18), vdmcdrom_harness::kStubSegment);
    EXPECT_TRUE(box->ntvdmCalls.empty()) << "installing does not load the driver";
}

// --- installation check --------------------------------------------------------------

TEST_F(Resident, InstallationCheckWithDadaPushedAnswersByItself) {
    for (Driver driver : {Driver::Loads, Driver::Missing}) {
        Boot(driver);
        for (uint16_t flags : {kFlagsA, kFlagsB}) {
            const Registers in = CallerWith(*box, 0x1100, flags);
            const Registers out = box->Int(0x2F, in, {0xDADA});
            Registers want = in;
            want.ax = 0x11FF;
            want.sp = static_cast<uint16_t>(in.sp - 2);
            EXPECT_EQ(Diff(want, out), "");
            EXPECT_EQ(box->Word(out.ss, out.sp), 0xADAD);
        }
        EXPECT_TRUE(box->baseInt2FCalls.empty());
        EXPECT_TRUE(box->ntvdmCalls.empty()) << "the installation check never loads the driver";
    }
}

TEST_F(Resident, InstallationCheckWithoutDadaIsChained) {
    Boot();
    for (const uint16_t pushed : Words{0x0000, 0x1234, 0xADAD, 0xDADB}) {
        const Registers in = CallerWith(*box, 0x1100);
        const Registers out = box->Int(0x2F, in, {pushed});
        EXPECT_EQ(box->Word(out.ss, out.sp), pushed);
    }
    ASSERT_EQ(box->baseInt2FCalls.size(), 4u);
    EXPECT_EQ(box->baseInt2FCalls[0].ax, 0x1100);
    EXPECT_TRUE(box->ntvdmCalls.empty());
}

// --- chaining ----------------------------------------------------------------------------

TEST_F(Resident, OtherCallsReachThePreviousHandlerUnchanged) {
    Boot();
    box->answerInt2F = [](Registers& r) { r.dx = 0xBEEF; };   // the previous handler answers
    for (const uint16_t ax : Words{0x1511, 0x1520, 0x15FF, 0x1101, 0x1200, 0x1600, 0x1400, 0xAE00}) {
        SCOPED_TRACE(testing::Message() << "AX " << std::hex << ax);
        box->baseInt2FCalls.clear();
        const Registers in = CallerWith(*box, ax);
        const Registers out = box->Int(0x2F, in);
        ASSERT_EQ(box->baseInt2FCalls.size(), 1u);
        Registers atBase = in;
        atBase.sp = static_cast<uint16_t>(in.sp - 6);   // its frame is the caller's own
        EXPECT_EQ(Diff(atBase, box->baseInt2FCalls[0]), "");
        Registers want = in;
        want.dx = 0xBEEF;
        EXPECT_EQ(Diff(want, out), "") << "the previous handler returns to the caller itself";
    }
    EXPECT_TRUE(box->ntvdmCalls.empty());
}

// --- forwarding to the driver -----------------------------------------------------------

TEST_F(Resident, FirstMscdexCallRegistersTheDriverThenForwards) {
    Boot();
    const Registers in = CallerWith(*box, 0x1500);
    const Registers out = box->Int(0x2F, in);

    ASSERT_EQ(box->ntvdmCalls.size(), 2u);
    const auto& reg = box->ntvdmCalls[0];
    EXPECT_EQ(reg.service, 0x00);
    EXPECT_EQ(reg.dllName, "VDMCDROM.DLL");
    EXPECT_EQ(reg.initName, "VDDRegisterInit");
    EXPECT_EQ(reg.dispatchName, "VDDDispatch");
    EXPECT_EQ(fake.registrations, 1);
    EXPECT_EQ(fake.registerRegs.cx, code) << "CX:DX is the device header";
    EXPECT_EQ(fake.registerRegs.dx, 0x0000);
    EXPECT_EQ(*box->Mem(code, 0x14), 5) << "the driver's header bytes landed in the DOS program";
    EXPECT_EQ(*box->Mem(code, 0x15), 1);
    EXPECT_EQ(box->Word(code, 0x1A), 1) << "driverHandle";
    EXPECT_EQ(*box->Mem(code, 0x1C), 1) << "registrationTried";

    // DispatchCall: AX = handle, the caller's AX on the stack above its frame, all else
    // as the caller left it.
    EXPECT_EQ(box->ntvdmCalls[1].service, 0x02);
    ASSERT_EQ(fake.dispatches.size(), 1u);
    const auto& d = fake.dispatches[0];
    EXPECT_EQ(d.regs.ax, 1);
    EXPECT_EQ(d.stack[0], 0x1500);
    EXPECT_EQ(d.stack[1], out.ip) << "frame IP: the caller's return address";
    EXPECT_EQ(d.stack[2], vdmcdrom_harness::kStubSegment);
    EXPECT_EQ(d.stack[3] & kFlagsMask, in.flags & kFlagsMask);
    Registers seen = in;
    seen.ax = 1;
    seen.sp = static_cast<uint16_t>(in.sp - 8);
    seen.flags = d.regs.flags;   // the handler's own flags at the call
    EXPECT_EQ(Diff(seen, d.regs), "");

    // The answer: the driver's registers and its carry (clear), the caller's SP.
    Registers want = in;
    want.bx = 1, want.cx = 4;
    want.flags = static_cast<uint16_t>(in.flags & ~kCarry);
    EXPECT_EQ(Diff(want, out), "");
}

TEST_F(Resident, CallerCarryIsRewrittenBothWays) {
    Boot();
    struct {
        uint16_t ax;
        uint16_t flags;
        uint16_t wantAx;
        bool wantCarry;
    } const cases[] = {
        {0x1500, kFlagsA, 0x1500, false},   // entered with carry, function succeeds
        {0x1509, kFlagsB, 0x0001, true},    // entered without carry, function fails
        {0x150B, kFlagsA, 0x0000, false},
        {0x1510, kFlagsA, 0x0001, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "AX " << std::hex << c.ax);
        const Registers out = box->Int(0x2F, CallerWith(*box, c.ax, c.flags));
        EXPECT_EQ(out.ax, c.wantAx);
        EXPECT_EQ((out.flags & kCarry) != 0, c.wantCarry);
        EXPECT_EQ(out.flags & kFlagsMask & ~kCarry, c.flags & kFlagsMask & ~kCarry) << "only the carry changes";
    }
    EXPECT_EQ(RegisterModuleCalls(), 1);
    EXPECT_EQ(fake.dispatches.size(), 4u);
}

TEST_F(Resident, RegistrationIsTriedOnceWhenItSucceeds) {
    Boot();
    box->Int(0x2F, CallerWith(*box, 0x1100), {0xDADA});
    box->Int(0x2F, CallerWith(*box, 0x1511));
    EXPECT_TRUE(box->ntvdmCalls.empty()) << "only AL 00h-10h loads the driver";
    for (const uint16_t ax : Words{0x1510, 0x1500, 0x150C, 0x1500}) box->Int(0x2F, CallerWith(*box, ax));
    EXPECT_EQ(RegisterModuleCalls(), 1);
    EXPECT_EQ(fake.registrations, 1);
    EXPECT_EQ(fake.dispatches.size(), 4u);
}

// --- without a driver --------------------------------------------------------------------

TEST_F(Resident, FallbackAnswersWhenTheDriverIsUnavailable) {
    for (Driver driver : {Driver::Missing, Driver::InitFails}) {
        SCOPED_TRACE(driver == Driver::Missing ? "DLL missing" : "registration fails");
        Boot(driver);
        for (uint16_t flags : {kFlagsA, kFlagsB}) {
            for (uint16_t al = 0x00; al <= 0x10; ++al) {
                SCOPED_TRACE(testing::Message() << "AL " << std::hex << al << " flags " << flags);
                const Registers in = CallerWith(*box, static_cast<uint16_t>(0x1500 | al), flags);
                const Registers out = box->Int(0x2F, in);
                Registers want = in;
                if (al == 0x00) {
                    want.bx = 0;                  // no drives; CX as it was
                } else if (al == 0x0B) {
                    want.ax = 0, want.bx = 0xADAD;   // not a CD-ROM drive; flags as they were
                } else {
                    want.flags |= kCarry;         // AX keeps the function code
                }
                EXPECT_EQ(Diff(want, out), "");
            }
        }
        EXPECT_EQ(RegisterModuleCalls(), 1) << "registration is tried once, and unavailable is final";
        EXPECT_TRUE(fake.dispatches.empty());
        EXPECT_EQ(box->Word(code, 0x1A), 0) << "no handle";
        EXPECT_EQ(*box->Mem(code, 0x1C), 1);
        box.reset();
    }
    EXPECT_EQ(fake.registrations, 1) << "only the failing registration ran the driver's init";
}

// --- a second copy -----------------------------------------------------------------------

TEST_F(Resident, SecondCopyDeclinesWhenTheFirstHasItsDriver) {
    Boot();
    const Exit second = box->Run(VDMCDROM_EXE_PATH);
    EXPECT_FALSE(second.resident);
    EXPECT_EQ(box->Output(), kInstalled);
    // Its drive check was the first MSCDEX call: the first copy registered and forwarded it.
    EXPECT_EQ(RegisterModuleCalls(), 1);
    ASSERT_EQ(fake.dispatches.size(), 1u);
    EXPECT_EQ(fake.dispatches[0].stack[0], 0x150B);
    EXPECT_EQ(box->Vector(0x2F), uint32_t{code} << 16 | kImageHandler);
    EXPECT_EQ(box->Arena().size(), 1u) << "the second copy's memory is freed";
}

TEST_F(Resident, SecondCopyInstallsOnTopWhenTheFirstHasNoDriver) {
    Boot(Driver::InitFails);
    const Exit second = box->Run(VDMCDROM_EXE_PATH);
    ASSERT_TRUE(second.resident);
    EXPECT_EQ(box->Output(), "");
    const auto code2 = static_cast<uint16_t>(second.psp + 0x10);
    EXPECT_EQ(box->Vector(0x2F), uint32_t{code2} << 16 | kImageHandler);
    EXPECT_EQ(box->Word(code2, 0x16), kImageHandler) << "its previous handler is the first copy";
    EXPECT_EQ(box->Word(code2, 0x18), code);
    EXPECT_EQ(RegisterModuleCalls(), 1) << "the first copy tried during the drive check";

    // The chain runs through both copies to the DOS's handler.
    box->Int(0x2F, CallerWith(*box, 0x1511));
    EXPECT_EQ(box->baseInt2FCalls.size(), 1u);
    // The second copy tries its own registration once; both then answer by themselves.
    const Registers out = box->Int(0x2F, CallerWith(*box, 0x1500));
    EXPECT_EQ(out.bx, 0);
    EXPECT_EQ(RegisterModuleCalls(), 2);
    EXPECT_EQ(*box->Mem(code2, 0x1C), 1);
}

// --- the resident block alone ------------------------------------------------------------

TEST_F(Resident, EverythingWorksWithTheReleasedMemoryOverwritten) {
    Boot();
    // Everything past the kept 1Fh paragraphs: the messages, InstallResident, the stack.
    const uint32_t from = (uint32_t{tsr.psp} + 0x1F) << 4;
    auto& memory = vdm_host::Memory();
    for (uint32_t a = from; a < 0xA0000; ++a) memory[a] = static_cast<uint8_t>(0xCC ^ a);
    // A program started next lands right there (its environment fits below the resident
    // block, where the start-up's environment was) and overwrites it too.
    EXPECT_EQ(box->Run(HELLO_COM).psp, tsr.psp + 0x1F);
    EXPECT_EQ(box->Output(), "<>ok|done");

    Registers out = box->Int(0x2F, CallerWith(*box, 0x1100), {0xDADA});
    EXPECT_EQ(out.ax, 0x11FF);
    EXPECT_EQ(box->Word(out.ss, out.sp), 0xADAD);
    out = box->Int(0x2F, CallerWith(*box, 0x1500));   // registers, then forwards
    EXPECT_EQ(out.bx, 1);
    EXPECT_EQ(out.cx, 4);
    EXPECT_EQ(box->ntvdmCalls.at(0).dllName, "VDMCDROM.DLL");
    EXPECT_EQ(box->ntvdmCalls.at(0).dispatchName, "VDDDispatch");
    out = box->Int(0x2F, CallerWith(*box, 0x1510, kFlagsB));
    EXPECT_TRUE(out.flags & kCarry);
    box->Int(0x2F, CallerWith(*box, 0x1520));
    EXPECT_EQ(box->baseInt2FCalls.size(), 1u);
}

// --- with the real driver ------------------------------------------------------------------

TEST(ResidentWithRealDriver, DriveCountAndCheckOnAnIsoImage) {
    if (!std::filesystem::exists(DISC_ISO)) VS_MISSING("no ISO image " DISC_ISO " (xorriso not found)");
    cdio_fake::Reset();
    cdio_fake::AddDrive('E', DISC_ISO);
    Options options;
    options.driver = vdmcdrom_harness::RealDriver();
    DosBox box(options);
    const Exit tsr = box.Run(VDMCDROM_EXE_PATH);
    ASSERT_TRUE(tsr.resident);
    const auto code = static_cast<uint16_t>(tsr.psp + 0x10);

    Registers out = box.Int(0x2F, CallerWith(box, 0x1500));
    EXPECT_EQ(out.bx, 1);
    EXPECT_EQ(out.cx, 4);
    EXPECT_EQ(*box.Mem(code, 0x14), 5) << "first drive E:";
    EXPECT_EQ(*box.Mem(code, 0x15), 1);
    Registers check = CallerWith(box, 0x150B);
    check.cx = 4;
    out = box.Int(0x2F, check);
    EXPECT_NE(out.ax, 0);
    EXPECT_EQ(out.bx, 0xADAD);
    // A function above 10h never reaches the driver; one it refuses comes back with carry.
    out = box.Int(0x2F, CallerWith(box, 0x1509, kFlagsB));
    EXPECT_TRUE(out.flags & kCarry);
    EXPECT_EQ(out.ax, 1);
}

}  // namespace
