// Function 10h: device requests through VDDDispatch, with the request header, the control
// block and the transfer buffers in DOS memory.
#include <cstring>
#include <functional>

#include "driver_fixture.h"
#include "os/cdio.h"

namespace {

using fixture::DriverTest;
using fixture::Dword;
using fixture::Mem;
using fixture::Word;

// Drive numbers of E: and G:.
constexpr uint16_t kE = 4, kG = 6;
constexpr uint16_t kSeg = fixture::kBufferSegment;   // header at kSeg:0000, block at kSeg:0100
constexpr uint16_t kBlock = 0x100;
constexpr uint16_t kDataSeg = 0x5000;

// E holds data track 1 at sector 0, audio tracks 2 at 3000 and 3 at 6000, lead-out 9000 and a
// 13-digit catalogue number; G keeps the fake's defaults. Registration makes E subunit 0 and G
// subunit 1.
class DevReqTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        auto& e = AddDrive('E');
        e.tracks = {{1, 4, 0}, {2, 0, 3000}, {3, 0, 6000}};
        e.leadOut = 9000;
        e.mediaCatalog = "1234567890123";
        AddDrive('G');
        ASSERT_TRUE(Register());
    }
    cdio_fake::Drive& Fake(char letter = 'E') { return cdio_fake::Get(letter); }

    // A request with command code; fill sets its fields (header at h, block at b).
    uint16_t Request(uint8_t command, const std::function<void(uint8_t* h, uint8_t* b)>& fill = {},
                     uint16_t cx = kE) {
        // The 0xCC fill over header and block shows which bytes the driver leaves alone.
        std::memset(Mem(kSeg, 0), 0xCC, 0x200);
        uint8_t* h = Mem(kSeg, 0);
        // Length 27, then a subunit byte of 77h that the driver must overwrite, then the command
        // code. Offset 14 holds the block's far pointer, offset before segment.
        h[0] = 27;
        h[1] = 0x77;
        h[2] = command;
        h[14] = kBlock & 0xFF, h[15] = kBlock >> 8, h[16] = kSeg & 0xFF, h[17] = kSeg >> 8;
        if (fill) fill(h, Mem(kSeg, kBlock));
        // AX 1510h is function 10h, with ES:BX at the header; the status word at header offset 3
        // is returned.
        Call({.ax = 0x1510, .bx = 0, .cx = cx, .es = kSeg});
        return Word(kSeg, 3);
    }
    // IOCTL input (03h) and IOCTL output (0Ch) carry the control code in the block's first byte.
    uint16_t Input(uint8_t code, const std::function<void(uint8_t* b)>& fill = {}) {
        return Request(0x03, [&](uint8_t*, uint8_t* b) {
            b[0] = code;
            if (fill) fill(b);
        });
    }
    uint16_t Output(uint8_t code, const std::function<void(uint8_t* b)>& fill = {}) {
        return Request(0x0C, [&](uint8_t*, uint8_t* b) {
            b[0] = code;
            if (fill) fill(b);
        });
    }
    const uint8_t* Block() { return Mem(kSeg, kBlock); }
    static void PutDword(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
    static void PutWord(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
    // Play audio (84h) puts the addressing mode at 13, the start at 14 and the frame count at 18,
    // over the block pointer that Request wrote.
    uint16_t Play(uint8_t mode, uint32_t start, uint32_t count) {
        return Request(0x84, [&](uint8_t* h, uint8_t*) {
            h[13] = mode;
            PutDword(h + 14, start);
            PutDword(h + 18, count);
        });
    }
    // Read long (80h) puts the addressing mode at 13, the buffer offset and segment at 14 and 16,
    // the sector count at 18, the start at 20 and the read mode at 24.
    uint16_t ReadLong(uint8_t addressing, uint32_t start, uint16_t count, uint8_t readMode,
                      uint16_t segment = kDataSeg, uint16_t offset = 0) {
        return Request(0x80, [&](uint8_t* h, uint8_t*) {
            h[13] = addressing;
            PutWord(h + 14, offset);
            PutWord(h + 16, segment);
            PutWord(h + 18, count);
            PutDword(h + 20, start);
            h[24] = readMode;
        });
    }
};

// 0100h is the done bit alone. 8103h adds the error bit and error 3, unknown command; 86h and 87h
// fail with error 0. Each request first refreshes the audio status with one Q-channel read, on top
// of the one at registration, and leaves AX and the carry alone.
TEST_F(DevReqTest, CommandsWithoutDeviceWork) {
    struct Case {
        uint8_t command;
        uint16_t status;
    } cases[] = {
        {0x00, 0x8103}, {0x01, 0x8103}, {0x02, 0x8103}, {0x04, 0x8103}, {0x05, 0x8103},
        {0x06, 0x8103}, {0x07, 0x0100}, {0x08, 0x8103}, {0x0A, 0x8103}, {0x0B, 0x0100},
        {0x0D, 0x0100}, {0x0E, 0x0100}, {0x0F, 0x8103}, {0x7F, 0x8103}, {0x81, 0x8103},
        {0x82, 0x0100}, {0x86, 0x8100}, {0x87, 0x8100}, {0x89, 0x8103}, {0xFF, 0x8103},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Request(c.command), c.status) << std::hex << int(c.command);
        EXPECT_EQ(*Mem(kSeg, 1), 0) << "the drive's own subunit";
        EXPECT_FALSE(CallerCarry());
        EXPECT_EQ(R().ax, 0x1510) << "no register is set";
    }
    EXPECT_EQ(Fake().Count(cdio::kIoctlCdromReadQChannel), 1 + 20) << "a refresh before every command";
    // G answers as subunit 1.
    Request(0x07, {}, kG);
    EXPECT_EQ(*Mem(kSeg, 1), 1);
}

// While a play runs, 0300h adds the busy bit. 750 frames at 75 a second last 10 s, so after 11 s
// the play has completed (13h).
TEST_F(DevReqTest, BusyWhilePlaying) {
    ASSERT_EQ(Play(0, 1000, 750), 0x0300);
    EXPECT_EQ(Request(0x07), 0x0300);
    EXPECT_EQ(Request(0x86), 0x8100) << "no busy bit with an error";
    EXPECT_EQ(Request(0x00), 0x8103);
    cdio_fake::Advance(11000);   // the play has ended
    EXPECT_EQ(Request(0x07), 0x0100);
    EXPECT_EQ(cdDriveTable[kE]->lastAudioStatus, 0x13);
}

// Drives 3 (not a CD-ROM), 26 (past the table) and FFFFh fail with carry and DOS error 15, and the
// header is left untouched. A header at FFFF:FFF0 lies outside memory and fails with 1.
TEST_F(DevReqTest, RequestsTheDriverCannotTake) {
    uint8_t before[27];
    std::memset(Mem(kSeg, 0), 0xAB, 27);
    std::memcpy(before, Mem(kSeg, 0), 27);
    for (uint16_t cx : {uint16_t{3}, uint16_t{26}, uint16_t{0xFFFF}}) {
        Call({.ax = 0x1510, .bx = 0, .cx = cx, .es = kSeg});
        EXPECT_TRUE(CallerCarry());
        EXPECT_EQ(R().ax, 15);
        EXPECT_EQ(std::memcmp(before, Mem(kSeg, 0), 27), 0) << "the header stays as it was";
    }
    Call({.ax = 0x1510, .bx = 0xFFF0, .cx = kE, .es = 0xFFFF});   // header past the end of memory
    EXPECT_TRUE(CallerCarry());
    EXPECT_EQ(R().ax, 1);
}

// Cases run in order on one drive, so 09h answers FFh before the TOC is read and 1 after. 07h with
// a byte of 2 gives 2352 (0930h). 08h gives 9000 as a dword. Lead-out 9150 frames is 02:02:00.
// Track 2 starts at frame 3150 (00:42:00) and track 3 at 6150 (01:22:00), with control 41h on the
// data track; tracks 0 and 4 fail. The UPC is packed BCD, and the byte before it and the two after
// it stay untouched.
TEST_F(DevReqTest, IoctlInputTable) {
    struct Case {
        uint8_t code;
        std::vector<uint8_t> in;    // block bytes from 1 on
        uint16_t status;
        std::vector<uint8_t> out;   // expected block bytes from 1 on
    } cases[] = {
        {0x00, {}, 0x0100, {0x00, 0x00, 0x00, 0x08}},
        {0x02, {}, 0x8103, {}},
        {0x03, {}, 0x8103, {}},
        {0x04, {}, 0x0100, {0, 0xFF, 1, 0xFF, 2, 0, 3, 0}},
        {0x05, {}, 0x8103, {}},
        {0x06, {}, 0x0100, {0x96, 0x13, 0, 0}},   // door never locked
        {0x07, {0}, 0x0100, {0, 0x00, 0x08}},
        {0x07, {2}, 0x0100, {2, 0x30, 0x09}},
        {0x09, {}, 0x0100, {0xFF}},                // changed since registration
        {0x08, {}, 0x0100, {0x28, 0x23, 0, 0}},   // lead-out 9000
        {0x0A, {}, 0x0100, {1, 3, 0, 2, 2, 0}},
        {0x09, {}, 0x0100, {1}},                   // the TOC has been read
        {0x0B, {0}, 0x810C, {}},
        {0x0B, {1}, 0x0100, {1, 0, 2, 0, 0, 0x41}},
        {0x0B, {2}, 0x0100, {2, 0, 42, 0, 0, 0x01}},
        {0x0B, {3}, 0x0100, {3, 0, 22, 1, 0, 0x01}},
        {0x0B, {4}, 0x810C, {}},
        {0x0C, {}, 0x0100, {0x41, 1, 1, 0, 0, 0, 0, 0, 2, 0}},
        {0x0E, {}, 0x0100, {0xCC, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x30, 0xCC, 0xCC}},
        {0x0F, {}, 0x0100, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x10, {}, 0x8103, {}},
        {0xFF, {}, 0x8103, {}},
    };
    for (const auto& c : cases) {
        const uint16_t status = Input(c.code, [&](uint8_t* b) {
            std::memcpy(b + 1, c.in.data(), c.in.size());
        });
        EXPECT_EQ(status, c.status) << std::hex << int(c.code);
        if (!c.out.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(Block() + 1, Block() + 1 + c.out.size()), c.out) << std::hex << int(c.code);
        }
    }
}

// 2000 ms at 75 frames a second puts the play 150 frames past 3000. The Q channel then holds
// control 01h, track 2, index 1, 00:02:00 into the track and 00:44:00 absolute, which is 3150+150
// frames.
TEST_F(DevReqTest, LocationOfHeadAndQChannelDuringAPlay) {
    ASSERT_EQ(Play(0, 3000, 1500), 0x0300);
    cdio_fake::Advance(2000);   // 150 frames on: sector 3150, track 2 at 00:02:00 relative
    EXPECT_EQ(Input(0x01, [](uint8_t* b) { b[1] = 0; }), 0x0300);
    EXPECT_EQ(Dword(kSeg, kBlock + 2), 3150u);
    EXPECT_EQ(Input(0x01, [](uint8_t* b) { b[1] = 1; }), 0x0300);
    EXPECT_EQ(Dword(kSeg, kBlock + 2), LbaToRedBook(3150 + 75 * 0));
    EXPECT_EQ(Input(0x01, [](uint8_t* b) { b[1] = 2; }), 0x810D) << "no busy bit with an error";
    EXPECT_EQ(Input(0x0C), 0x0300);
    const std::vector<uint8_t> q = {0x01, 2, 1, 0, 2, 0, 0, 0, 44, 0};   // audio, track 2, index 1
    EXPECT_EQ(std::vector<uint8_t>(Block() + 1, Block() + 11), q);
}

// Without a disc, every code that needs the drive fails not ready (8102h) and closes the device,
// while 07h, 09h and 0Fh are still answered. Device status 1B97h is 1396h with bits 0 and 11 added
// for the missing disc.
TEST_F(DevReqTest, WithoutADisc) {
    Fake().mediaPresent = false;
    struct Case {
        uint8_t code;
        uint16_t status;
    } cases[] = {
        {0x01, 0x8102}, {0x0C, 0x8102}, {0x08, 0x8102}, {0x0A, 0x8102}, {0x0B, 0x8102}, {0x0E, 0x8102},
        {0x09, 0x0100}, {0x0F, 0x0100}, {0x07, 0x0100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Input(c.code, [](uint8_t* b) { b[1] = 1; }), c.status) << std::hex << int(c.code);
        EXPECT_EQ(cdDriveTable[kE]->handle, kInvalidDevice) << "closed after a failed refresh";
    }
    EXPECT_EQ(Input(0x06), 0x0100);
    EXPECT_EQ(Dword(kSeg, kBlock + 1), 0x00001B97u);
    EXPECT_EQ(Input(0x09), 0x0100);
    EXPECT_EQ(Block()[1], 0xFF);
}

// The lock byte reaches the device unchanged. Locking clears bit 1 of the device status (1394h),
// and unlocking sets it again (1396h).
TEST_F(DevReqTest, DeviceStatusFollowsTheDoorLock) {
    EXPECT_EQ(Output(0x01, [](uint8_t* b) { b[1] = 2; }), 0x0100);
    EXPECT_EQ(Fake().locked, 2) << "the byte is passed as it is";
    EXPECT_EQ(cdDriveTable[kE]->doorUnlocked, 0);
    EXPECT_EQ(Input(0x06), 0x0100);
    EXPECT_EQ(Dword(kSeg, kBlock + 1), 0x00001394u);
    EXPECT_EQ(Output(0x01, [](uint8_t* b) { b[1] = 0; }), 0x0100);
    EXPECT_EQ(Fake().locked, 0);
    EXPECT_EQ(Input(0x06), 0x0100);
    EXPECT_EQ(Dword(kSeg, kBlock + 1), 0x00001396u);
}

// Before any TOC read, 09h answers FFh without a verify. Once 08h has read the TOC, a single
// verify answers 1. A failed verify answers FFh, closes the device, and FFh stays the answer.
TEST_F(DevReqTest, MediaChangedNeedsATocRead) {
    EXPECT_EQ(Input(0x09), 0x0100);
    EXPECT_EQ(Block()[1], 0xFF);
    EXPECT_EQ(Fake().Count(cdio::kIoctlCdromCheckVerify), 0);
    Input(0x08);
    EXPECT_EQ(Input(0x09), 0x0100);
    EXPECT_EQ(Block()[1], 1);
    EXPECT_EQ(Fake().Count(cdio::kIoctlCdromCheckVerify), 1);
    Fake().mediaChanged = true;   // the verify fails: answered, not an error
    EXPECT_EQ(Input(0x09), 0x0100);
    EXPECT_EQ(Block()[1], 0xFF);
    EXPECT_EQ(cdDriveTable[kE]->handle, kInvalidDevice);
    EXPECT_EQ(Input(0x09), 0x0100);
    EXPECT_EQ(Block()[1], 0xFF);
}

// A missing catalogue number gives error 8 (8108h). When the refresh and the catalogue read both
// fail, the result becomes a general failure.
TEST_F(DevReqTest, UpcCodeWithoutCatalogueNumber) {
    Fake().mediaCatalog.clear();
    EXPECT_EQ(Input(0x0E), 0x8108);
    cdio_fake::InjectError('E', cdio::kIoctlCdromReadQChannel, cdio::kErrorIoDevice);
    cdio_fake::InjectError('E', cdio::kIoctlCdromReadQChannel, cdio::kErrorIoDevice);
    EXPECT_EQ(Input(0x0E), 0x810C) << "the refresh and the catalogue read both fail";
}

// Two sectors of sub-channel data from sector 5 fill 192 bytes at 5000:0000, with 5 in the first
// byte and 6 in the last, and byte 192 stays untouched. The READ CD asks for no main data (byte 9
// is 0) and for sub-channel data (byte 10 is 1). A buffer at FFFF:FF00 for 10000000h sectors
// fails.
TEST_F(DevReqTest, AudioSubChannelInfo) {
    std::memset(Mem(kDataSeg, 0), 0xCC, 300);
    EXPECT_EQ(Input(0x0D, [](uint8_t* b) {
        LbaToRedBook(5, b + 1);
        PutWord(b + 5, 0x0000);
        PutWord(b + 7, kDataSeg);
        PutDword(b + 9, 2);
    }), 0x0100);
    EXPECT_EQ(*Mem(kDataSeg, 0), 5);
    EXPECT_EQ(*Mem(kDataSeg, 191), 6);
    EXPECT_EQ(*Mem(kDataSeg, 192), 0xCC);
    const std::vector<uint8_t> cdb = {0xBE, 0, 0, 0, 0, 5, 0, 0, 2, 0x00, 0x01, 0};
    EXPECT_EQ(Fake().lastCdb, cdb);
    EXPECT_EQ(Input(0x0D, [](uint8_t* b) {
        LbaToRedBook(5, b + 1);
        PutWord(b + 5, 0xFF00);
        PutWord(b + 7, 0xFFFF);
        PutDword(b + 9, 0x10000000);   // far more than memory holds
    }), 0x810C);
}

// Each request makes one Q-channel refresh, plus a device call for the codes that need one;
// reopening calls are left out of the count. The volume bytes go to channels 0 to 3 in order. The
// eject followed by the load leaves the disc present.
TEST_F(DevReqTest, IoctlOutputTable) {
    struct Case {
        uint8_t code;
        std::vector<uint8_t> in;
        uint16_t status;
        uint32_t control;   // the device call made, 0 none
    } cases[] = {
        {0x02, {}, 0x0100, 0},
        {0x03, {0, 10, 1, 20, 2, 30, 3, 40}, 0x0100, cdio::kIoctlCdromSetVolume},
        {0x04, {}, 0x8103, 0},
        {0x06, {}, 0x8103, 0},
        {0xFF, {}, 0x8103, 0},
        {0x00, {}, 0x0100, cdio::kIoctlCdromEjectMedia},
        {0x05, {}, 0x0100, cdio::kIoctlCdromLoadMedia},
    };
    for (const auto& c : cases) {
        Fake().calls.clear();
        EXPECT_EQ(Output(c.code, [&](uint8_t* b) { std::memcpy(b + 1, c.in.data(), c.in.size()); }), c.status)
            << std::hex << int(c.code);
        std::vector<uint32_t> calls;   // device calls, without the opening
        for (uint32_t call : Fake().calls)
            if (call != cdio_fake::kCallOpen) calls.push_back(call);
        EXPECT_EQ(calls.size(), c.control ? 2u : 1u) << std::hex << int(c.code);
        if (c.control && calls.size() == 2) {
            EXPECT_EQ(calls[1], c.control);
        }
    }
    const uint8_t volume[4] = {10, 20, 30, 40};
    EXPECT_EQ(std::memcmp(Fake().volume, volume, 4), 0);
    EXPECT_TRUE(Fake().mediaPresent) << "ejected, then loaded";
}

// Every failed device call closes the device. Not ready and media changed give 8102h, and the
// other errors give 810Ch. A failed lock keeps the door state, which is why it is reset to
// unlocked before each case.
TEST_F(DevReqTest, FailedDeviceCallsGiveTheDeviceErrorStatus) {
    struct Case {
        uint8_t command, code;
        uint32_t control, error;
        uint16_t status;
    } cases[] = {
        {0x0C, 0x00, cdio::kIoctlCdromEjectMedia, cdio::kErrorNotReady, 0x8102},
        {0x0C, 0x01, cdio::kIoctlCdromMediaRemoval, cdio::kErrorAccessDenied, 0x810C},
        {0x0C, 0x03, cdio::kIoctlCdromSetVolume, cdio::kErrorInvalidFunction, 0x810C},
        {0x0C, 0x05, cdio::kIoctlCdromLoadMedia, cdio::kErrorMediaChanged, 0x8102},
        {0x03, 0x04, cdio::kIoctlCdromGetVolume, cdio::kErrorIoDevice, 0x810C},
        {0x03, 0x0A, cdio::kIoctlCdromReadToc, cdio::kErrorNoMediaInDrive, 0x8102},
    };
    for (const auto& c : cases) {
        cdDriveTable[kE]->doorUnlocked = 1;
        cdio_fake::InjectError('E', c.control, c.error);
        EXPECT_EQ(Request(c.command, [&](uint8_t*, uint8_t* b) { b[0] = c.code; b[1] = 1; }), c.status)
            << std::hex << int(c.code);
        EXPECT_EQ(cdDriveTable[kE]->handle, kInvalidDevice) << std::hex << int(c.code);
        if (c.code == 0x01) {
            EXPECT_EQ(cdDriveTable[kE]->doorUnlocked, 1) << "unchanged by a failed lock";
        }
    }
}

// Cooked: READ CD at LBA 5 for 2 sectors, with 10h for user data, moving 4096 bytes. Raw mode 1
// from Red Book 7: 2352-byte sectors that start with the sync pattern, user data at 16, byte 9
// F8h. Addressing mode 2 is refused with 810Dh.
TEST_F(DevReqTest, ReadLongCookedAndRaw) {
    EXPECT_EQ(ReadLong(0, 5, 2, 0), 0x0100);
    EXPECT_EQ(Dword(kDataSeg, 0), 5u);
    EXPECT_EQ(Dword(kDataSeg, 2048), 6u);
    EXPECT_EQ(Fake().lastCdb, (std::vector<uint8_t>{0xBE, 0, 0, 0, 0, 5, 0, 0, 2, 0x10, 0, 0}));
    EXPECT_EQ(Fake().lastTransferLength, 4096u);

    EXPECT_EQ(ReadLong(1, LbaToRedBook(7), 2, 1), 0x0100);
    EXPECT_EQ(*Mem(kDataSeg, 0), 0x00);
    EXPECT_EQ(*Mem(kDataSeg, 1), 0xFF);
    EXPECT_EQ(Dword(kDataSeg, 16), 7u) << "user data after sync and header";
    EXPECT_EQ(Dword(kDataSeg, 2352 + 16), 8u);
    EXPECT_EQ(Fake().lastCdb[9], 0xF8);
    EXPECT_EQ(Fake().lastTransferLength, 2u * 2352);

    EXPECT_EQ(ReadLong(2, 5, 1, 0), 0x810D);
}

// 300 sectors is 012Ch across CDB bytes 7 and 8: 614400 bytes from linear 10000h, sent in one
// request.
TEST_F(DevReqTest, ReadLongOfManySectorsIsServedInFull) {
    // 300 cooked sectors (600 KiB) into 1000:0000: more than the command block's low byte.
    EXPECT_EQ(ReadLong(0, 10, 300, 0, 0x1000, 0), 0x0100);
    EXPECT_EQ(Fake().lastCdb, (std::vector<uint8_t>{0xBE, 0, 0, 0, 0, 10, 0, 0x01, 0x2C, 0x10, 0, 0}));
    EXPECT_EQ(Dword(0x1000, 0), 10u);
    EXPECT_EQ(*(Mem(0x1000, 0) + 53 * 2048), 63) << "the last sector of the image";
}

// FFFF:F000 is linear 10EFF0h, so three sectors would run past the end of memory, and no
// pass-through is tried. With no disc, there are three not-ready attempts. After a read-only
// reopen, the pass-through fails.
TEST_F(DevReqTest, ReadLongFailures) {
    Fake().calls.clear();
    EXPECT_EQ(ReadLong(0, 0, 3, 0, 0xFFFF, 0xF000), 0x810C) << "transfer past the end of memory";
    EXPECT_EQ(Fake().Count(cdio::kIoctlScsiPassThroughDirect), 0);
    Fake().mediaPresent = false;
    EXPECT_EQ(ReadLong(0, 0, 1, 0), 0x8102);
    EXPECT_EQ(Fake().Count(cdio::kIoctlScsiPassThroughDirect), 3) << "not ready: two retries";
    Fake().mediaPresent = true;
    Fake().openReadWrite = false;   // reopened for reading only: no pass-through
    EXPECT_EQ(ReadLong(0, 0, 1, 0), 0x810C);
}

// A seek to 1000 goes to frame 1150, which is 00:15:25. A play of 750 from 1000 ends at frame
// 1900, 00:25:25, and 0Fh reports the two as Red Book 0F19h and 1919h. A Red Book start of 3000
// for 75 frames reaches the player as 3000 to 3075. Mode 3 is refused, and a failed play sets no
// busy bit.
TEST_F(DevReqTest, SeekAndPlayAddresses) {
    EXPECT_EQ(Request(0x83, [](uint8_t* h, uint8_t*) { h[13] = 0; PutDword(h + 20, 1000); }), 0x0100);
    EXPECT_EQ(Fake().lastSeek.M, 0);
    EXPECT_EQ(Fake().lastSeek.S, 15);
    EXPECT_EQ(Fake().lastSeek.F, 25);
    EXPECT_EQ(Request(0x83, [](uint8_t* h, uint8_t*) { h[13] = 2; }), 0x810D);

    EXPECT_EQ(Play(0, 1000, 750), 0x0300);
    const auto& p = Fake().lastPlay;
    EXPECT_EQ((std::vector<int>{p.StartingM, p.StartingS, p.StartingF, p.EndingM, p.EndingS, p.EndingF}),
              (std::vector<int>{0, 15, 25, 0, 25, 25}));
    EXPECT_EQ(Input(0x0F), 0x0300);
    EXPECT_EQ(Word(kSeg, kBlock + 1), 0);
    EXPECT_EQ(Dword(kSeg, kBlock + 3), 0x00000F19u);
    EXPECT_EQ(Dword(kSeg, kBlock + 7), 0x00001919u);

    EXPECT_EQ(Play(1, LbaToRedBook(3000), 75), 0x0300);
    EXPECT_EQ(Fake().playStart, 3000);
    EXPECT_EQ(Fake().playEnd, 3075);
    EXPECT_EQ(Play(3, 0, 75), 0x810D);
    cdio_fake::InjectError('E', cdio::kIoctlCdromPlayAudioMsf, cdio::kErrorIoDevice);
    EXPECT_EQ(Play(0, 3000, 75), 0x810C) << "a failed play sets no busy bit";
}

// After 4000 ms the play is 300 frames on, at 3300. The first stop pauses, and 0Fh reports that
// resume point and the end at 4500. The second stop after a pause makes the one stop call, sets
// 13h and clears the audio status block. Later stops do nothing, and a resume fails.
TEST_F(DevReqTest, PauseResumeAndStop) {
    EXPECT_EQ(Request(0x88), 0x810C) << "resume without a pause";
    EXPECT_EQ(Request(0x85), 0x0100) << "stop while idle does nothing";
    EXPECT_EQ(Fake().Count(cdio::kIoctlCdromPauseAudio) + Fake().Count(cdio::kIoctlCdromStopAudio), 0);

    ASSERT_EQ(Play(0, 3000, 1500), 0x0300);
    cdio_fake::Advance(4000);   // 300 frames on
    EXPECT_EQ(Request(0x85), 0x0100) << "the first stop pauses";
    EXPECT_EQ(Fake().audio, cdio_fake::Audio::Paused);
    EXPECT_EQ(Input(0x0F), 0x0100);
    EXPECT_EQ(Word(kSeg, kBlock + 1), 1);
    EXPECT_EQ(Dword(kSeg, kBlock + 3), LbaToRedBook(3300)) << "the resume point";
    EXPECT_EQ(Dword(kSeg, kBlock + 7), LbaToRedBook(4500));
    EXPECT_EQ(Request(0x88), 0x0100) << "resumed";
    EXPECT_EQ(Request(0x07), 0x0300) << "the next refresh sees the play";

    EXPECT_EQ(Request(0x85), 0x0100);
    EXPECT_EQ(Request(0x85), 0x0100) << "the second stop stops";
    EXPECT_EQ(Fake().Count(cdio::kIoctlCdromStopAudio), 1);
    EXPECT_EQ(cdDriveTable[kE]->lastAudioStatus, 0x13);
    EXPECT_EQ(Input(0x0F), 0x0100);
    EXPECT_EQ(std::vector<uint8_t>(Block() + 1, Block() + 11), std::vector<uint8_t>(10, 0));
    EXPECT_EQ(Request(0x85), 0x0100) << "a third does nothing";
    EXPECT_EQ(Fake().Count(cdio::kIoctlCdromStopAudio), 1);
    EXPECT_EQ(Request(0x88), 0x810C);
}

// A failed pause reports a general failure and leaves the drive playing.
TEST_F(DevReqTest, FailedPauseKeepsPlaying) {
    ASSERT_EQ(Play(0, 3000, 1500), 0x0300);
    cdio_fake::InjectError('E', cdio::kIoctlCdromPauseAudio, cdio::kErrorIoDevice);
    EXPECT_EQ(Request(0x85), 0x810C);
    EXPECT_TRUE(cdDriveTable[kE]->playing);
    EXPECT_FALSE(cdDriveTable[kE]->paused);
}

// A block pointer of FFFF:FFF8 lies outside DOS memory; IOCTL input and output both report it as a
// general failure.
TEST_F(DevReqTest, BlockOutsideMemoryIsAGeneralFailure) {
    for (uint8_t command : {0x03, 0x0C}) {
        const uint16_t status = Request(command, [](uint8_t* h, uint8_t*) {
            PutWord(h + 14, 0xFFF8);
            PutWord(h + 16, 0xFFFF);
        });
        EXPECT_EQ(status, 0x810C) << std::hex << int(command);
    }
}

}  // namespace
