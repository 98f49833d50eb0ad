// Calls from protected-mode code: every function that reaches the caller's memory maps it as
// selector:offset, and no further than the 64 KiB a 16-bit offset reaches.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "driver_fixture.h"

namespace {

using fixture::DriverTest;

constexpr uint16_t kE = 4;
constexpr uint16_t kData = 0x0087;      // base 50000h, limit 1FFFFh: reaches past 64 KiB
constexpr uint16_t kPath = 0x008F;      // base 70000h, limit FFFFh
// A selector the test never puts in the table.
constexpr uint16_t kNoSelector = 0x00A7;
constexpr uint32_t kDataBase = 0x50000, kPathBase = 0x70000;
constexpr uint8_t kUntouched = 0xCC;

class ProtectedMode : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        fixture::Image image(64);
        fixture::PutIsoDescriptors(image, "COPYR.TXT", "ABSTRACT.TXT", "BIBLIO.TXT");
        AddDrive('E', image);
        ASSERT_TRUE(Register());
        vdm_host::SetSelector(kData, {kDataBase, 0x1FFFF});
        vdm_host::SetSelector(kPath, {kPathBase, 0xFFFF});
    }
    // A linear address into the box's memory, going through no selector.
    static uint8_t* Linear(uint32_t at) { return vdm_host::Memory().data() + at; }
    // Fills both selectors' memory and what the selectors would name as real-mode segments.
    static void FillAll() {
        // Fills from 50000h up to the end of kPath's 64 KiB at 7FFFFh in one run.
        std::memset(Linear(kDataBase), kUntouched, kPathBase + 0x10000 - kDataBase);
        std::memset(Linear(0), kUntouched, 0x2000);   // 0087:xxxx and 008F:xxxx in real mode
    }
    // One DispatchCall from protected-mode code: the function in AL of AX, no frame on the stack.
    bool CallPm(uint16_t ax, uint16_t es, uint16_t bx, uint16_t cx = 0, uint16_t dx = 0, uint16_t si = 0,
                uint16_t di = 0) {
        // Every register is reset first, so nothing from an earlier case leaks in. MSW = 1 marks
        // protected mode, and the carry is read from FLAGS because no frame is written.
        auto& r = R();
        r = vdm_host::Registers{};
        r.msw = 1, r.ax = ax, r.es = es, r.bx = bx, r.cx = cx, r.dx = dx, r.si = si, r.di = di;
        VDDDispatch();
        return (r.flags & 1) != 0;
    }
};

TEST_F(ProtectedMode, AnswersGoToTheSelectorsMemory) {
    struct Case {
        const char* name;
        std::function<bool()> call;        // the carry
        std::function<void(const uint8_t* data)> check;
    };
    // The path for 0Fh goes at kPath:0020, under a different selector from the answer's.
    auto putPath = [](const char* path) { std::strcpy(reinterpret_cast<char*>(Linear(kPathBase + 0x20)), path); };
    const Case cases[] = {
        {"01h device list", [&] { return CallPm(0x1501, kData, 0x100); },
         [](const uint8_t* d) {
             // With one drive there is one entry: subunit 0 and the header pointer 0800:0000.
             const uint8_t want[] = {0, 0x00, 0x00, 0x00, 0x08, kUntouched};
             EXPECT_EQ(std::memcmp(d, want, sizeof want), 0);
         }},
        {"02h copyright file name", [&] { return CallPm(0x1502, kData, 0x100, kE); },
         [](const uint8_t* d) { EXPECT_STREQ(reinterpret_cast<const char*>(d), "COPYR.TXT"); }},
        {"05h volume descriptor", [&] { return CallPm(0x1505, kData, 0x100, kE, 0); },
         [](const uint8_t* d) {
             EXPECT_EQ(std::memcmp(d + 1, "CD001", 5), 0);
             EXPECT_EQ(R().ax, 1);
         }},
        {"08h absolute read", [&] { return CallPm(0x1508, kData, 0x100, kE, 1, 0, 21); },
         [](const uint8_t* d) {
             // Image sector 21 starts with the dword 21 and is filled with the byte 21. The CCh
             // after it shows that only one sector was copied.
             EXPECT_EQ(d[0], 21) << "sector 21 starts with its number";
             EXPECT_EQ(d[kSectorSize - 1], 21);
             EXPECT_EQ(d[kSectorSize], kUntouched);
         }},
        {"0Dh drive letters", [&] { return CallPm(0x150D, kData, 0x100); },
         [](const uint8_t* d) {
             EXPECT_EQ(d[0], kE);
             EXPECT_EQ(d[1], kUntouched);
         }},
        {"0Fh directory entry: path and answer", [&] {
             putPath("\\..");
             // ES:BX names the path and SI:DI the buffer for the answer.
             return CallPm(0x150F, kPath, 0x20, kE, 0, kData, 0x100);
         },
         [](const uint8_t* d) {
             EXPECT_EQ(d[0], 34) << "the root's parent record as stored";
             EXPECT_EQ(d[33], 1);
             EXPECT_EQ(d[34], kUntouched);
         }},
        {"10h request: header and IOCTL block", [&] {
             // The request header has length 26, command 3 at byte 2, and the transfer address
             // kPath:0040 at byte 14. The driver must follow that far pointer through the selector
             // table as well.
             uint8_t* h = Linear(kDataBase + 0x100);
             h[0] = 26, h[2] = 0x03;   // IoctlInput
             const uint8_t transfer[] = {0x40, 0x00, kPath, 0x00};   // kPath:0040
             std::memcpy(h + 14, transfer, 4);
             Linear(kPathBase + 0x40)[0] = 0x00;   // ReturnDeviceHeaderAddress
             return CallPm(0x1510, kData, 0x100, kE);
         },
         [](const uint8_t* d) {
             EXPECT_EQ(d[3] | d[4] << 8, 0x0100) << "status";
             const uint8_t* block = Linear(kPathBase + 0x40);
             // The block answers with the header's far pointer 0800:0000 after the code byte.
             const uint8_t want[] = {0x00, 0x00, 0x00, 0x00, 0x08};
             EXPECT_EQ(std::memcmp(block, want, sizeof want), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillAll();
        EXPECT_FALSE(c.call());
        EXPECT_TRUE(protectedModeCall);
        c.check(Linear(kDataBase + 0x100));
        // Read as real-mode segments, the selectors name memory that must stay as it was.
        for (uint16_t seg : {kData, kPath}) {
            // As real-mode segments, 0087h and 008Fh start at linear 870h and 8F0h. 200h untouched
            // bytes there show the driver never treated the selectors as segments.
            const uint8_t* alias = fixture::Mem(seg, 0);
            EXPECT_EQ(std::count(alias, alias + 0x200, kUntouched), 0x200) << std::hex << seg;
        }
    }
}

TEST_F(ProtectedMode, MemoryPast64KiBOrWithoutASelectorIsRefused) {
    struct Case {
        const char* name;
        uint16_t ax, es, bx, cx, dx;
        uint16_t error;
        uint32_t written;   // where an answer would have gone
    };
    // A selector's limit does not widen the check. kData reaches 1FFFFh, yet 08h at F900h plus a
    // 2048-byte sector ends at 10100h, past the 64 KiB a 16-bit offset reaches, so it is refused
    // with 21.
    const Case cases[] = {
        {"08h ending past 64 KiB, inside the selector's limit", 0x1508, kData, 0xF900, kE, 1, 21,
         kDataBase + 0xF900},
        {"0Dh ending past 64 KiB", 0x150D, kData, 0xFFF0, 0, 0, 1, kDataBase + 0xFFF0},
        {"01h ending past 64 KiB", 0x1501, kData, 0xFFA0, 0, 0, 1, kDataBase + 0xFFA0},
        {"0Dh with a selector that is not in the table", 0x150D, kNoSelector, 0x0000, 0, 0, 1, kNoSelector * 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillAll();
        std::memset(Linear(c.written), kUntouched, 0x20);
        // DI = 16 gives function 08h its starting sector; the other functions here do not use DI.
        EXPECT_TRUE(CallPm(c.ax, c.es, c.bx, c.cx, c.dx, 0, 16));
        EXPECT_EQ(R().ax, c.error);
        EXPECT_EQ(Linear(c.written)[0], kUntouched);
    }
    // Up to the last byte of the 64 KiB is still taken.
    EXPECT_FALSE(CallPm(0x150D, kData, 0x10000 - kDriveTableSize));
    // The list starts exactly kDriveTableSize bytes before 10000h, and its first byte is E:'s
    // index.
    EXPECT_EQ(Linear(kDataBase + 0x10000 - kDriveTableSize)[0], kE);
}

}  // namespace
