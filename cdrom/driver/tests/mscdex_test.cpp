// MSCDEX functions 00h-0Eh through VDDDispatch, with registers and DOS memory as a caller
// leaves them.
#include <cstring>

#include "driver_fixture.h"
#include "os/cdio.h"

namespace {

using fixture::DriverTest;
using fixture::kBufferSegment;
using fixture::Mem;
using fixture::Word;

// Drive indices count from 0 = A:, so E: is 4 and G: is 6.
constexpr uint16_t kE = 4, kG = 6;

class MscdexTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        fixture::Image image(64);
        fixture::PutIsoDescriptors(image, "COPYR.TXT", "ABSTRACT.TXT;1", "BIBLIO.TXT");
        uint8_t* hs = image.Sector(19);   // a High Sierra primary descriptor after the terminator
        std::memset(hs, 0, kSectorSize);
        // Byte 8 = 1 with the name at byte 9 makes sector 19 a primary descriptor in High Sierra
        // layout, which function 05h reports like the ISO one (see ReadVtoc).
        hs[8] = 1;
        std::memcpy(hs + 9, "CDROM", 5);
        // E: gets this image and G: the default one. Both register, so the list functions answer
        // with two entries.
        AddDrive('E', image);
        AddDrive('G');
        ASSERT_TRUE(Register());
        // 128 KiB of the caller's memory from 4000:0000 is filled with CCh, so any byte the driver
        // writes, or leaves unwritten, shows up.
        std::memset(Mem(kBufferSegment, 0), 0xCC, 0x20000);
    }
    cdio_fake::Drive& Fake(char letter = 'E') { return cdio_fake::Get(letter); }
    bool Carry() const { return CallerCarry(); }
};

TEST_F(MscdexTest, DeviceListHasOneEntryPerDrive) {
    Call(0x1501);
    // Each device-list entry is five bytes: the subunit, then the header's far pointer 0800:0000
    // as offset then segment, low byte first. The CCh after the second entry shows that nothing
    // more is written.
    const uint8_t want[] = {0, 0x00, 0x00, 0x00, 0x08, 1, 0x00, 0x00, 0x00, 0x08, 0xCC};
    EXPECT_EQ(std::memcmp(Mem(kBufferSegment, 0), want, sizeof want), 0);
    EXPECT_FALSE(Carry());
    EXPECT_EQ(R().ax, 0x1501);
    EXPECT_EQ(Fake().openHandles, 0) << "nothing is opened";
}

TEST_F(MscdexTest, DriveLettersHaveOneBytePerDrive) {
    Call(0x150D);
    // Function 0Dh writes one drive index per drive and nothing else.
    const uint8_t want[] = {kE, kG, 0xCC};
    EXPECT_EQ(std::memcmp(Mem(kBufferSegment, 0), want, sizeof want), 0);
    EXPECT_FALSE(Carry());
}

// The room checked exceeds 16 bytes even though two entries need only 10. So the check is for a
// full list, not for the entries actually written.
TEST_F(MscdexTest, ListsIntoMemoryOutsideTheDosBoxAreRefused) {
    for (uint16_t ax : {0x1501, 0x150D}) {
        Call({.ax = ax, .bx = 0xFFF0, .es = 0xFFFF});   // 16 bytes left: less than the list's room
        EXPECT_TRUE(Carry()) << std::hex << ax;
        EXPECT_EQ(R().ax, 1);
    }
}

TEST_F(MscdexTest, VolumeFileNames) {
    struct Case {
        uint16_t ax;
        const char* name;
    } cases[] = {
        {0x1502, "COPYR.TXT"},
        {0x1503, "ABSTRACT.TXT;1"},
        {0x1504, "BIBLIO.TXT"},
    };
    // The read count is taken after the first call, which fills the descriptor cache. The next two
    // names must then come without a device read.
    int reads = -1;
    for (const auto& c : cases) {
        std::memset(Mem(kBufferSegment, 0), 0xCC, 64);
        Call({.ax = c.ax, .bx = 0x10, .cx = kE});
        if (reads < 0) reads = Fake().Count(cdio_fake::kCallRead);
        EXPECT_FALSE(Carry()) << c.name;
        EXPECT_EQ(R().ax, c.ax) << "AX stays the caller's";
        EXPECT_STREQ(reinterpret_cast<const char*>(Mem(kBufferSegment, 0x10)), c.name);
        // The name is copied with its terminating zero and nothing after it.
        EXPECT_EQ(*Mem(kBufferSegment, static_cast<uint16_t>(0x10 + std::strlen(c.name) + 1)), 0xCC);
    }
    EXPECT_EQ(Fake().Count(cdio_fake::kCallRead), reads) << "the descriptor is read once, then cached";
}

TEST_F(MscdexTest, VolumeFileNamesComeFromTheCache) {
    Call({.ax = 0x1502, .cx = kE});
    CdDrive& e = *GetDrive(kE, false);
    ASSERT_TRUE(e.vdValid);
    std::strcpy(e.biblioFile, "");   // as on a High Sierra disc
    Call({.ax = 0x150E, .bx = 1, .cx = kE, .dx = 0x0201});   // a new preference keeps the cache
    // Any device read after this point would show that the cache was bypassed.
    const int reads = Fake().Count(cdio_fake::kCallRead);
    std::memset(Mem(kBufferSegment, 0), 0xCC, 64);
    Call({.ax = 0x1504, .cx = kE});
    EXPECT_FALSE(Carry());
    EXPECT_EQ(*Mem(kBufferSegment, 0), 0);
    EXPECT_EQ(*Mem(kBufferSegment, 1), 0xCC) << "a single zero byte";
    Call({.ax = 0x1502, .cx = kE});
    EXPECT_STREQ(reinterpret_cast<const char*>(Mem(kBufferSegment, 0)), "COPYR.TXT");
    EXPECT_EQ(Fake().Count(cdio_fake::kCallRead), reads);
}

TEST_F(MscdexTest, EndOfADosProcessDropsTheCachedDescriptor) {
    Call({.ax = 0x1502, .cx = kE});
    const int reads = Fake().Count(cdio_fake::kCallRead);
    Call({.ax = 0x1502, .cx = kE});
    EXPECT_EQ(Fake().Count(cdio_fake::kCallRead), reads);
    // The terminate hook closes the device and drops the cached descriptor, so the next name call
    // has to read it again.
    vdm_host::Hooks().terminate(0x1234);
    EXPECT_EQ(Fake().openHandles, 0);
    Call({.ax = 0x1502, .cx = kE});
    EXPECT_FALSE(Carry());
    EXPECT_GT(Fake().Count(cdio_fake::kCallRead), reads) << "read again after the device was closed";
    EXPECT_STREQ(reinterpret_cast<const char*>(Mem(kBufferSegment, 0)), "COPYR.TXT");
}

TEST_F(MscdexTest, VolumeFileNameErrors) {
    struct Case {
        const char* what;
        uint16_t cx, es, bx;
        bool disc;
        uint16_t ax;
    } cases[] = {
        {"no drive D:", 3, kBufferSegment, 0, true, 15},
        {"drive 26", 26, kBufferSegment, 0, true, 15},
        {"no disc", kE, kBufferSegment, 0, false, 30},
        {"buffer past the end of memory", kE, 0xFFFF, 0xFFE0, true, 30},
    };
    // Functions 02h, 03h and 04h all fail the same way. AX is 15 for an index without a record or
    // of 26 and above. AX is 30 with no disc, or when the buffer at FFFF:FFE0, 20h bytes before
    // the end, is too short.
    for (uint16_t ax : {0x1502, 0x1503, 0x1504})
        for (const auto& c : cases) {
            Fake().mediaPresent = c.disc;
            Call({.ax = ax, .bx = c.bx, .cx = c.cx, .es = c.es});
            EXPECT_TRUE(Carry()) << c.what;
            EXPECT_EQ(R().ax, c.ax) << c.what;
        }
}

// DX numbers descriptors from sector 16, so DX = 4 reads sector 20, the root directory, and DX =
// 100 reads sector 116, past the 64-sector disc. AX gives the kind: 1 for either primary, 0 for
// the supplementary, FFh for the terminator. A sector that is no descriptor fails with 11, yet its
// data stays in the buffer.
TEST_F(MscdexTest, ReadVtoc) {
    struct Case {
        const char* what;
        uint16_t dx;
        bool carry;
        uint16_t ax;
    } cases[] = {
        {"primary", 0, false, 1},
        {"supplementary", 1, false, 0},
        {"terminator", 2, false, 0x00FF},
        {"High Sierra primary", 3, false, 1},
        {"root directory", 4, true, 11},
        {"no descriptor", 5, true, 11},
        {"beyond the disc", 100, true, 21},
    };
    for (const auto& c : cases) {
        std::memset(Mem(kBufferSegment, 0), 0xCC, kSectorSize);
        Call({.ax = 0x1505, .cx = kE, .dx = c.dx});
        EXPECT_EQ(Carry(), c.carry) << c.what;
        EXPECT_EQ(R().ax, c.ax) << c.what;
        if (c.dx == 5) {
            uint32_t n;
            std::memcpy(&n, Mem(kBufferSegment, 0), 4);
            EXPECT_EQ(n, 21u) << "the buffer keeps the sector read";
        }
    }
    EXPECT_EQ(cdDriveTable[kE]->handle, kInvalidDevice) << "the failed read closed the device";
}

TEST_F(MscdexTest, ReadVtocErrors) {
    // An index of FFFFh fails with 15 before anything else is checked.
    Call({.ax = 0x1505, .cx = 0xFFFF});
    EXPECT_EQ(R().ax, 15);
    Call({.ax = 0x1505, .bx = 0xF801, .cx = kE, .es = 0xFFFF});   // the sector would pass the end
    // FFFF:F801 is linear 10F7F1h, which leaves 7FFh bytes before 10FFF0h: one byte short of a
    // 2048-byte sector. So the call fails with 21 before the device is read.
    EXPECT_EQ(R().ax, 21);
    EXPECT_TRUE(Carry());
    EXPECT_EQ(Fake().Count(cdio_fake::kCallRead), 0);
    Fake().mediaPresent = false;
    Call({.ax = 0x1505, .cx = kE});
    EXPECT_EQ(R().ax, 21);
}

TEST_F(MscdexTest, AbsoluteRead) {
    // DX is the sector count and SI:DI the starting sector, high word first. Sectors 5, 6 and 7
    // land one after another from 4000:0100.
    Call({.ax = 0x1508, .bx = 0x100, .cx = kE, .dx = 3, .si = 0, .di = 5});
    EXPECT_FALSE(Carry());
    EXPECT_EQ(R().ax, 0);
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t n;
        std::memcpy(&n, Mem(kBufferSegment, static_cast<uint16_t>(0x100 + i * kSectorSize)), 4);
        EXPECT_EQ(n, 5 + i);
    }
    EXPECT_EQ(*Mem(kBufferSegment, 0x100 + 3 * kSectorSize), 0xCC);
}

TEST_F(MscdexTest, AbsoluteReadOfManySectorsIsServedInFull) {
    // 48 sectors (96 KiB) from 2000:0000 on: past one segment, well inside memory.
    Call({.ax = 0x1508, .bx = 0, .cx = kE, .dx = 48, .di = 10, .es = 0x2000});
    EXPECT_FALSE(Carry());
    uint32_t last;
    std::memcpy(&last, Mem(0x2000, 0) + 47 * kSectorSize, 4);
    // Sector 10 + 47 = 57 found at offset 47*2048 shows the transfer went past the first 64 KiB.
    EXPECT_EQ(last, 57u);
}

// deviceReads shows where a case fails: 0 when the transfer cannot fit in memory and is refused
// before the device, 1 when the disc refuses the sectors. A count of 0 succeeds without touching
// the disc. FFFF:F000 is linear 10EFF0h, so two 2048-byte sectors end exactly at 10FFF0h and three
// pass it. SI = 1 asks for sector 10000h.
TEST_F(MscdexTest, AbsoluteReadErrors) {
    struct Case {
        const char* what;
        uint16_t cx, dx, si, di, es, bx;
        bool disc;
        bool carry;
        uint16_t ax;
        int deviceReads;
    } cases[] = {
        {"no sectors, no disc", kE, 0, 0, 0, kBufferSegment, 0, false, false, 0, 0},
        {"no drive", 3, 1, 0, 0, kBufferSegment, 0, true, true, 15, 0},
        {"no disc", kE, 1, 0, 0, kBufferSegment, 0, false, true, 21, 1},
        {"past the disc's end", kE, 2, 0, 63, kBufferSegment, 0, true, true, 21, 1},
        {"sector above 65535", kE, 1, 1, 0, kBufferSegment, 0, true, true, 21, 1},
        {"transfer to the last byte of memory", kE, 2, 0, 0, 0xFFFF, 0xF000, true, false, 0, 1},
        {"transfer past the end of memory", kE, 3, 0, 0, 0xFFFF, 0xF000, true, true, 21, 0},
        {"largest count", kE, 0xFFFF, 0, 0, 0x0000, 0, true, true, 21, 0},
    };
    for (const auto& c : cases) {
        Fake().mediaPresent = c.disc;
        Fake().calls.clear();
        Call({.ax = 0x1508, .bx = c.bx, .cx = c.cx, .dx = c.dx, .si = c.si, .di = c.di, .es = c.es});
        EXPECT_EQ(Carry(), c.carry) << c.what;
        EXPECT_EQ(R().ax, c.ax) << c.what;
        EXPECT_EQ(Fake().Count(cdio_fake::kCallRead), c.deviceReads) << c.what;
        // A failed device read also closes the device.
        if (c.ax == 21 && c.deviceReads) {
            EXPECT_EQ(cdDriveTable[kE]->handle, kInvalidDevice) << c.what;
        }
    }
}

// Function 09h fails with AX = 1 whatever the drive, even for an index with no record.
TEST_F(MscdexTest, AbsoluteWriteAlwaysFails) {
    for (uint16_t cx : {kE, uint16_t{99}}) {
        Call({.ax = 0x1509, .cx = cx, .dx = 1});
        EXPECT_TRUE(Carry());
        EXPECT_EQ(R().ax, 1);
    }
}

// 0Bh answers AX = 1 for a CD drive and 0 otherwise, with the same BX each time. 0Ch puts the
// version in BX. Both clear the carry and leave CX, DX, SI and DI as they were.
TEST_F(MscdexTest, DriveCheckAndVersion) {
    struct Case {
        uint16_t ax, cx;
        uint16_t axOut, bxOut;
    } cases[] = {
        {0x150B, kE, 1, 0xADAD},
        {0x150B, kG, 1, 0xADAD},
        {0x150B, 3, 0, 0xADAD},
        {0x150B, 0xFFFF, 0, 0xADAD},
        {0x150C, kE, 0x150C, 0x0217},
        {0x150C, 0, 0x150C, 0x0217},
    };
    for (const auto& c : cases) {
        Call({.ax = c.ax, .bx = 0x1111, .cx = c.cx, .dx = 0x2222, .si = 0x3333, .di = 0x4444, .carry = true});
        EXPECT_FALSE(Carry());
        EXPECT_EQ(R().ax, c.axOut) << std::hex << c.ax << " " << c.cx;
        EXPECT_EQ(R().bx, c.bxOut);
        EXPECT_EQ(R().cx, c.cx);
        EXPECT_EQ(R().dx, 0x2222);
        EXPECT_EQ(R().si, 0x3333);
        EXPECT_EQ(R().di, 0x4444);
    }
    EXPECT_EQ(Fake().Count(cdio_fake::kCallOpen), 1) << "only registration opened the device";
}

// BX = 0 reads the drive's preference into DX, and BX = 1 sets it from DX. Each drive starts at
// 0100h. DH = 1 takes any DL, DH = 2 takes only DL = 1, and any other DH is refused. A refused
// setting answers AX = 1 with DX = 0, while BX = 2 fails and leaves DX as passed.
TEST_F(MscdexTest, VolumeDescriptorPreference) {
    struct Step {
        uint16_t cx, bx, dx;
        bool carry;
        uint16_t ax, dxOut;
    } steps[] = {
        {kE, 0, 0x9999, false, 0x150E, 0x0100},   // a new record: primary
        {kE, 1, 0x0201, false, 0x150E, 0x0201},
        {kE, 0, 0, false, 0x150E, 0x0201},
        {kG, 0, 0, false, 0x150E, 0x0100},         // per drive
        {kE, 1, 0x0105, false, 0x150E, 0x0105},   // DL is not looked at for the primary
        {kE, 0, 0, false, 0x150E, 0x0100},
        {kE, 1, 0x0200, true, 1, 0},
        {kE, 1, 0x0202, true, 1, 0},
        {kE, 1, 0x0301, true, 1, 0},
        {kE, 2, 0x0100, true, 1, 0x0100},
        {3, 0, 0, true, 15, 0},
    };
    for (const auto& s : steps) {
        Call({.ax = 0x150E, .bx = s.bx, .cx = s.cx, .dx = s.dx});
        EXPECT_EQ(Carry(), s.carry) << std::hex << s.bx << " " << s.dx;
        EXPECT_EQ(R().ax, s.ax) << std::hex << s.bx << " " << s.dx;
        EXPECT_EQ(R().dx, s.dxOut) << std::hex << s.bx << " " << s.dx;
    }
    EXPECT_EQ(cdDriveTable[kE]->handle, kInvalidDevice) << "the device is not opened";
}

}  // namespace
