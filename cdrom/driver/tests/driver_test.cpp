// Registration, dispatch, the drive table and the recording of device errors.
#include "driver_fixture.h"

#include "os/cdio.h"

namespace {

using fixture::DriverTest;
using fixture::Mem;

// A sentinel loaded into BX and CX before function 00h, so a test can tell a register the driver
// wrote from one it left alone.
constexpr uint16_t kNoChange = 0x7777;

TEST_F(DriverTest, NoCdDriveFailsRegistrationAndHooksNothing) {
    cdio_fake::AddDrive('C', "").type = 3;   // a fixed disk
    *Mem(fixture::kHeaderSegment, 0x14) = 0x99;
    // With no drive of the CD type, registration comes back with the carry set and changes
    // nothing. No table entry is made and no hook is installed. The header byte preset to 99h is
    // not overwritten, and the fixed disk's device is never opened.
    EXPECT_FALSE(Register());
    EXPECT_EQ(cdDriveCount, 0);
    EXPECT_EQ(firstCdDrive, -1);
    EXPECT_FALSE(driverRegistered);
    EXPECT_EQ(vdm_host::Hooks().installCount, 0);
    EXPECT_EQ(HeaderByte(0x14), 0x99);
    EXPECT_EQ(cdio_fake::Get('C').Count(cdio_fake::kCallOpen), 0);
}

// cdDriveTable is indexed by drive letter counted from 0, so E: is 4 and G: is 6. Subunits follow
// that order. Header byte 14h takes the first letter counted from 1, and byte 15h the number of
// drives.
TEST_F(DriverTest, TwoDrivesFillTheHeaderAndTheTable) {
    AddDrive('E');
    AddDrive('G');
    ASSERT_TRUE(Register());
    EXPECT_EQ(HeaderByte(0x14), 5);   // E: as 1 = A:
    EXPECT_EQ(HeaderByte(0x15), 2);
    // The header address is kept with the segment in the high word and the offset in the low word,
    // so a header at 0800:0000 gives 08000000h.
    EXPECT_EQ(deviceHeaderAddress, uint32_t{fixture::kHeaderSegment} << 16);
    ASSERT_NE(cdDriveTable[4], nullptr);
    ASSERT_NE(cdDriveTable[6], nullptr);
    EXPECT_EQ(cdDriveTable[4]->subunit, 0);
    EXPECT_EQ(cdDriveTable[6]->subunit, 1);
    EXPECT_EQ(cdDriveTable[6]->drive, 6);
    // Registration opens each device only to probe it. The Q channel is read once, so the audio
    // status is already known, and then the handle is closed. The TOC and descriptor caches start
    // invalid.
    for (int i : {4, 6}) {
        const CdDrive& d = *cdDriveTable[i];
        EXPECT_EQ(d.handle, kInvalidDevice) << "closed again after registration";
        EXPECT_EQ(d.mediaState, 0xFF);
        EXPECT_EQ(d.doorUnlocked, 1);
        EXPECT_EQ(d.lastAudioStatus, 0x15);
        EXPECT_TRUE(d.subQValid) << "the audio status was read at registration";
        EXPECT_FALSE(d.tocValid);
        EXPECT_FALSE(d.vdValid);
    }
    EXPECT_EQ(cdio_fake::Get('E').openHandles, 0);
    EXPECT_EQ(cdio_fake::Get('E').Count(cdio::kIoctlCdromReadQChannel), 1);
    // There is one install call, with only the terminate and block hooks set. Both hooks close the
    // devices (see HooksCloseEveryDevice).
    const auto& hooks = vdm_host::Hooks();
    EXPECT_EQ(hooks.installCount, 1);
    EXPECT_EQ(hooks.create, nullptr);
    EXPECT_EQ(hooks.resume, nullptr);
    EXPECT_EQ(hooks.terminate, &VddTerminateHook);
    EXPECT_EQ(hooks.block, &CloseAllDrives);

    // Function 00h returns the drive count in BX and the first CD drive's index in CX, overwriting
    // both sentinels.
    Call(0x1500, kNoChange, kNoChange);
    EXPECT_EQ(R().bx, 2);
    EXPECT_EQ(R().cx, 4);
}

TEST_F(DriverTest, HeaderAddressIsNormalised) {
    AddDrive('D');
    R().cx = 0x1000;
    R().dx = 0x0123;
    VDDRegisterInit();
    // CX:DX = 1000:0123 is linear 10123h. The driver stores it as 1012:0003, so the offset stays
    // below 10h. Header byte 14h is written at that normalised address.
    EXPECT_EQ(deviceHeaderAddress, 0x10120003u);
    EXPECT_EQ(*Mem(0x1012, 0x0003 + 0x14), 4);
}

// A drive is tried read-write first, then read only. One that opens neither way gets no record,
// and the next drive takes its subunit. So F: at index 5 gets subunit 1, and the count is 2.
TEST_F(DriverTest, DriveWhoseDeviceDoesNotOpenIsLeftOut) {
    AddDrive('D');
    auto& e = AddDrive('E');
    e.openReadWrite = e.openReadOnly = false;
    AddDrive('F').openReadWrite = false;   // opens for reading only
    ASSERT_TRUE(Register());
    EXPECT_EQ(cdDriveTable[4], nullptr);
    EXPECT_EQ(cdDriveCount, 2);
    EXPECT_EQ(cdDriveTable[5]->subunit, 1);
    EXPECT_EQ(cdio_fake::Get('E').Count(cdio_fake::kCallOpen), 2) << "read-write, then read only";
    EXPECT_EQ(cdio_fake::Get('F').lastOpenAccess, cdio::kGenericRead);
    EXPECT_EQ(cdio_fake::Get('D').lastOpenAccess, cdio::kGenericRead | cdio::kGenericWrite);
    EXPECT_EQ(HeaderByte(0x15), 2);
}

TEST_F(DriverTest, OnlyDriveFailingToOpenFailsRegistration) {
    auto& e = AddDrive('E');
    e.openReadWrite = e.openReadOnly = false;
    EXPECT_FALSE(Register());
    EXPECT_EQ(cdDriveCount, 0);
}

// Only one allocation is allowed, so the second drive's record cannot be made. Registration stops
// there with the carry set and no hooks, and it does not leave that drive's device open.
TEST_F(DriverTest, FailedAllocationFailsRegistrationAtOnce) {
    AddDrive('D');
    AddDrive('E');
    cdio_fake::LimitAllocations(1);
    EXPECT_FALSE(Register());
    EXPECT_FALSE(driverRegistered);
    EXPECT_EQ(cdio_fake::Get('E').openHandles, 0) << "the device opened for the record is closed";
    EXPECT_EQ(vdm_host::Hooks().installCount, 0);
}

// A call after a successful registration only clears the carry. The header is not written again, a
// newly added drive is not counted, and the hooks are not installed a second time.
TEST_F(DriverTest, SecondRegistrationOnlyClearsTheCarry) {
    AddDrive('E');
    ASSERT_TRUE(Register());
    *Mem(fixture::kHeaderSegment, 0x14) = 0;
    AddDrive('F');
    R().flags = 1;
    EXPECT_TRUE(Register());
    EXPECT_EQ(HeaderByte(0x14), 0);
    EXPECT_EQ(cdDriveCount, 1);
    EXPECT_EQ(vdm_host::Hooks().installCount, 1);
}

// The carry a call hands back depends only on its result, never on the carry the caller brought
// in.
TEST_F(DriverTest, CarryReachesTheCallersFrame) {
    AddDrive('E');
    ASSERT_TRUE(Register());
    struct Case {
        uint16_t ax;
        bool carryIn, carryOut;
    } cases[] = {
        {0x150C, true, false},    // succeeds: a carry the caller brought is cleared
        {0x150C, false, false},
        {0x1509, false, true},    // write: always fails
        {0x1509, true, true},
    };
    for (const auto& c : cases) {
        Call({.ax = c.ax, .carry = c.carryIn});
        EXPECT_EQ(CallerCarry(), c.carryOut) << std::hex << c.ax << " carry in " << c.carryIn;
        // FLAGS sits at SP+6 in the frame. Only bit 0 may change; the other bits stay as the
        // fixture laid them.
        EXPECT_EQ(*Mem(fixture::kStackSegment, fixture::kStackPointer + 6) & 0xFE, 0x02) << "other flags kept";
        EXPECT_EQ(*Mem(fixture::kStackSegment, fixture::kStackPointer + 7), 0x72);
    }
}

// Functions 06h, 07h and 0Ah have no handler: AX comes back unchanged and the carry comes back
// clear, even when the caller set it.
TEST_F(DriverTest, FunctionsWithoutHandlerAnswerWithTheCallersAx) {
    AddDrive('E');
    ASSERT_TRUE(Register());
    for (uint16_t ax : {0x1506, 0x1507, 0x150A}) {
        Call({.ax = ax, .carry = true});
        EXPECT_EQ(R().ax, ax);
        EXPECT_FALSE(CallerCarry());
    }
}

// Any function above 10h fails with AX = 1, and the carry is set both in FLAGS and in the caller's
// frame.
TEST_F(DriverTest, FunctionAbove10hIsInvalid) {
    AddDrive('E');
    ASSERT_TRUE(Register());
    for (uint16_t ax : {0x1511, 0x15FF}) {
        Call(ax);
        EXPECT_EQ(R().ax, 1);
        EXPECT_TRUE(R().flags & 1);
        EXPECT_TRUE(CallerCarry());
    }
}

// With MSW bit 0 set, the call comes from protected mode. The function is taken from AL, not from
// the word at SS:SP, and no frame is written, so the stack's FLAGS byte stays 03h. Here AL = 0Ch
// asks for the version in BX.
TEST_F(DriverTest, ProtectedModeCallTakesAlAndLeavesTheStackAlone) {
    AddDrive('E');
    ASSERT_TRUE(Register());
    R().msw = 1;
    R().ax = 0x150C;
    R().ss = fixture::kStackSegment;
    R().sp = fixture::kStackPointer;
    *Mem(fixture::kStackSegment, fixture::kStackPointer) = 0x00;   // not a function code
    *Mem(fixture::kStackSegment, fixture::kStackPointer + 6) = 0x03;
    VDDDispatch();
    EXPECT_TRUE(protectedModeCall);
    EXPECT_EQ(R().bx, 0x0217);
    EXPECT_EQ(R().ax, 0x150C);
    EXPECT_EQ(*Mem(fixture::kStackSegment, fixture::kStackPointer + 6), 0x03);
}

TEST_F(DriverTest, HooksCloseEveryDevice) {
    AddDrive('E');
    AddDrive('F');
    ASSERT_TRUE(Register());
    ASSERT_NE(GetDrive(4, true), nullptr);
    ASSERT_NE(GetDrive(5, true), nullptr);
    cdDriveTable[4]->tocValid = cdDriveTable[4]->vdValid = 1;
    EXPECT_EQ(cdio_fake::Get('E').openHandles, 1);
    // The terminate hook closes every open device and drops the TOC and descriptor caches. The
    // records themselves stay, so GetDrive can reopen them on demand.
    vdm_host::Hooks().terminate(0x1234);
    EXPECT_EQ(cdio_fake::Get('E').openHandles, 0);
    EXPECT_EQ(cdio_fake::Get('F').openHandles, 0);
    EXPECT_FALSE(cdDriveTable[4]->tocValid);
    EXPECT_FALSE(cdDriveTable[4]->vdValid);

    ASSERT_NE(GetDrive(4, true), nullptr) << "reopened on demand";
    EXPECT_EQ(cdio_fake::Get('E').openHandles, 1);
    vdm_host::Hooks().block();
    EXPECT_EQ(cdio_fake::Get('E').openHandles, 0);
}

TEST_F(DriverTest, GetDriveWithoutOpeningLeavesTheDeviceClosed) {
    AddDrive('E');
    ASSERT_TRUE(Register());
    // GetDrive returns null for an index of 26 or more, including FFFFh, and for a letter without
    // a record, such as D: at 3.
    EXPECT_EQ(GetDrive(26, false), nullptr);
    EXPECT_EQ(GetDrive(0xFFFF, true), nullptr);
    EXPECT_EQ(GetDrive(3, true), nullptr);
    // With the flag false, the record comes back as it is, with its device not opened. With the
    // flag true, a closed device is opened and an open one is reused.
    CdDrive* e = GetDrive(4, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->handle, kInvalidDevice);
    EXPECT_EQ(GetDrive(4, true), e);
    EXPECT_NE(e->handle, kInvalidDevice);
    EXPECT_EQ(GetDrive(4, true), e) << "an open device is not opened twice";
    EXPECT_EQ(cdio_fake::Get('E').openHandles, 1);
}

TEST_F(DriverTest, DriveThatCannotBeReopenedIsForgotten) {
    AddDrive('E');
    AddDrive('G');
    ASSERT_TRUE(Register());
    auto& e = cdio_fake::Get('E');
    e.openReadWrite = e.openReadOnly = false;

    // When the device cannot be reopened, the call fails with AX = 15 and the record is freed. The
    // count drops, and firstCdDrive moves on to the drive that is left, G:.
    Call(0x1508, 4);   // names E:, whose device no longer opens
    EXPECT_EQ(R().ax, 15);
    EXPECT_TRUE(CallerCarry());
    EXPECT_EQ(cdDriveTable[4], nullptr);
    EXPECT_EQ(cdDriveCount, 1);
    EXPECT_EQ(firstCdDrive, 6);

    e.openReadWrite = true;   // it would open now, but stays forgotten
    // Function 0Bh now answers AX = 0 for E:, as it does for any index without a record.
    Call(0x150B, 4);
    EXPECT_EQ(R().ax, 0);
    EXPECT_EQ(R().bx, 0xADAD);
    Call(0x1500, kNoChange, kNoChange);
    EXPECT_EQ(R().bx, 1);
    EXPECT_EQ(R().cx, 6);
    // After a drive is forgotten, neither the remaining subunits nor the header are renumbered.
    Call(0x1501);
    EXPECT_EQ(*Mem(fixture::kBufferSegment, 0), 1) << "G: keeps subunit 1";
    EXPECT_EQ(HeaderByte(0x14), 5) << "the header keeps the registration's values";
    EXPECT_EQ(HeaderByte(0x15), 2);

    auto& g = cdio_fake::Get('G');
    g.openReadWrite = g.openReadOnly = false;
    // Once the last drive is forgotten, 00h answers BX = 0 and leaves CX as it was, and
    // firstCdDrive is back to -1.
    Call(0x1502, 6);
    EXPECT_EQ(R().ax, 15);
    Call(0x1500, kNoChange, kNoChange);
    EXPECT_EQ(R().bx, 0);
    EXPECT_EQ(R().cx, kNoChange);
    EXPECT_EQ(firstCdDrive, -1);
}

// RecordDeviceError stores the Windows error, maps it to a device error that it also returns, and
// always drops both caches. Not ready and no media mark the drive empty with the door unlocked.
// Media changed only sets mediaState to FFh. Access denied and device I/O errors leave those three
// fields alone. The device is closed only when the second argument is true.
TEST_F(DriverTest, DeviceErrorsAreMapped) {
    struct Case {
        uint32_t windowsError;
        uint8_t noDisc, doorUnlocked, mediaState;
        uint32_t deviceError;
    } cases[] = {
        {cdio::kErrorNotReady, 1, 1, 0xFF, 21},
        {cdio::kErrorNoMediaInDrive, 1, 1, 0xFF, 21},
        {cdio::kErrorMediaChanged, 0, 0, 0xFF, 21},
        {cdio::kErrorAccessDenied, 0, 0, 1, 31},
        {cdio::kErrorIoDevice, 0, 0, 1, 31},
    };
    AddDrive('E');
    ASSERT_TRUE(Register());
    for (const auto& c : cases) {
        CdDrive& d = *GetDrive(4, true);
        d.noDisc = 0, d.doorUnlocked = 0, d.mediaState = 1, d.tocValid = 1, d.vdValid = 1;
        cdio::SetLastError(c.windowsError);
        EXPECT_EQ(RecordDeviceError(d, false), c.deviceError) << c.windowsError;
        EXPECT_EQ(d.lastError, c.windowsError);
        EXPECT_EQ(d.deviceError, c.deviceError);
        EXPECT_EQ(d.noDisc, c.noDisc) << c.windowsError;
        EXPECT_EQ(d.doorUnlocked, c.doorUnlocked) << c.windowsError;
        EXPECT_EQ(d.mediaState, c.mediaState) << c.windowsError;
        EXPECT_FALSE(d.tocValid);
        EXPECT_FALSE(d.vdValid);
        EXPECT_NE(d.handle, kInvalidDevice) << "left open without the close flag";
        RecordDeviceError(d, true);
        EXPECT_EQ(d.handle, kInvalidDevice);
    }
}

// In real mode, segment*16 + offset + length may reach 10FFF0h but not pass it. FFFF:FFF0 is
// linear 10FFE0h, so 10h bytes end exactly at that limit and 11h bytes end one past it. A length
// of FFFFFFFFh is refused. In protected mode the segment is a selector, and one that is not in the
// table maps nothing.
TEST_F(DriverTest, MapCallerStaysInsideTheDosBox) {
    struct Case {
        bool protectedMode;
        uint16_t segment, offset;
        uint32_t length;
        bool mapped;
    } cases[] = {
        {false, 0x0000, 0x0000, 0x10FFF0, true},
        {false, 0xFFFF, 0xFFF0, 0x10, true},      // the last byte of the HMA
        {false, 0xFFFF, 0xFFF0, 0x11, false},
        {false, 0xFFFF, 0xFFFF, 2, false},
        {false, 0x1000, 0x0000, 0xFFFFFFFF, false},
        {false, 0x2000, 0x8000, 0x30000, true},   // spans segments inside memory
        {true, 0x0000, 0xFFF0, 0x10, false},      // no such selector in the table
        {true, 0x0000, 0xFFF0, 0x11, false},
    };
    for (const auto& c : cases) {
        protectedModeCall = c.protectedMode;
        uint8_t* p = MapCaller(c.segment, c.offset, c.length);
        EXPECT_EQ(p != nullptr, c.mapped) << std::hex << c.segment << ":" << c.offset << " +" << c.length;
        if (p) {
            // A mapped pointer is the linear address segment*16 + offset within the box's memory.
            EXPECT_EQ(p, Mem(c.segment, 0) + c.offset);
        }
    }
}

TEST_F(DriverTest, CallWithoutAStackFrameInsideMemoryIsRefused) {
    AddDrive('E');
    ASSERT_TRUE(Register());
    R().ss = 0xFFFF;
    R().sp = 0xFFFF;   // the pushed word would end past the HMA
    R().ax = 0x5A5A;
    // When there is no room for the frame, the call is refused with AX = 1, and the carry is set
    // in FLAGS only.
    VDDDispatch();
    EXPECT_EQ(R().ax, 1);
    EXPECT_TRUE(R().flags & 1);
}

}  // namespace
