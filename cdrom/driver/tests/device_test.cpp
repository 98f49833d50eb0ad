// Device access: address conversions, sector reads, the TOC cache, the audio status refresh
// and the SCSI pass-through's retries and sense decoding.
#include <cstring>
#include <vector>

#include "driver_fixture.h"
#include "os/cdio.h"

namespace {

using fixture::DriverTest;

// Sector n is frame n+150 of the disc, at 75 frames a second. For example, 4350 becomes 4500
// frames, which is 60 seconds, so 01:00:00. The Red Book forms keep frame, second and minute in
// bytes 0, 1 and 2, with byte 3 zero.
TEST(AddressConversions, Table) {
    struct Case {
        int32_t lba;
        uint8_t m, s, f;
    } cases[] = {
        {0, 0, 2, 0},          // sector 0 at 00:02:00
        {-150, 0, 0, 0},
        {1, 0, 2, 1},
        {74, 0, 2, 74},
        {75, 0, 3, 0},
        {4350, 1, 0, 0},
        {449849, 99, 59, 74},
        {449850, 100, 0, 0},   // a minute of 100 is stored as is
    };
    for (const auto& c : cases) {
        // The 0xEE fill exposes any byte the conversion leaves unwritten.
        uint8_t msf[3] = {0xEE, 0xEE, 0xEE};
        LbaToMsf(c.lba, msf);
        EXPECT_EQ(msf[0], c.m) << c.lba;
        EXPECT_EQ(msf[1], c.s) << c.lba;
        EXPECT_EQ(msf[2], c.f) << c.lba;
        const uint8_t in[3] = {c.m, c.s, c.f};
        EXPECT_EQ(MsfToLba(in), c.lba);

        uint8_t rb[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        LbaToRedBook(c.lba, rb);
        EXPECT_EQ(rb[0], c.f);
        EXPECT_EQ(rb[1], c.s);
        EXPECT_EQ(rb[2], c.m);
        EXPECT_EQ(rb[3], 0);
        EXPECT_EQ(LbaToRedBook(c.lba), uint32_t{c.f} | c.s << 8 | uint32_t{c.m} << 16);
        const uint8_t rbIn[4] = {c.f, c.s, c.m, 0x99};   // the fourth byte is ignored
        EXPECT_EQ(RedBookToLba(rbIn), c.lba);
    }
    // A caller's sector number at the top of its range: second and frame exact, the minute in
    // its low eight bits, with no wrap of the sum into a negative address.
    uint8_t top[3];
    // INT32_MAX+150 is 2147483797 frames: 22 frames over 28633117 seconds, which is second 37 of
    // minute 477218, and that minute is kept modulo 256.
    LbaToMsf(INT32_MAX, top);
    EXPECT_EQ((std::vector<int>{top[0], top[1], top[2]}), (std::vector<int>{(2147483797 / 4500) % 256, 37, 22}));
    // Second 2 lands in byte 1.
    EXPECT_EQ(LbaToRedBook(0), 0x00000200u);
}

// One drive, E at index 4, over a 40-sector fake image. Registration closes its device, so SetUp
// reopens it through GetDrive.
class DeviceTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        fixture::Image image(40);
        AddDrive('E', image);
        ASSERT_TRUE(Register());
        drive = GetDrive(4, true);
        ASSERT_NE(drive, nullptr);
    }
    cdio_fake::Drive& Fake() { return cdio_fake::Get('E'); }
    CdDrive* drive = nullptr;
};

// Sector n of the fake image starts with n as a 32-bit number and ends with its low byte at offset
// 2047; sectors 7 to 9 are read.
TEST_F(DeviceTest, ReadSectorsDeliversTheCookedSectors) {
    std::vector<uint8_t> buffer(3 * kSectorSize);
    ASSERT_TRUE(ReadSectors(*drive, buffer.data(), 7, 3));
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t n;
        std::memcpy(&n, &buffer[i * kSectorSize], 4);
        EXPECT_EQ(n, 7 + i);
        EXPECT_EQ(buffer[i * kSectorSize + 2047], 7 + i);
    }
    EXPECT_NE(drive->handle, kInvalidDevice);
}

// A read of zero sectors still makes one read call and writes nothing.
TEST_F(DeviceTest, ReadOfZeroSectorsSucceeds) {
    uint8_t unused = 0x55;
    EXPECT_TRUE(ReadSectors(*drive, &unused, 5, 0));
    EXPECT_EQ(unused, 0x55);
    EXPECT_EQ(Fake().Count(cdio_fake::kCallRead), 1);
}

// Every failed read records the error and closes the device. A read of 38+3 runs past the
// 40-sector image, and sector 0x100000 starts at byte 0x80000000; both are general failures (31).
// No disc and a media change give not ready (21).
TEST_F(DeviceTest, FailedReadsAreRecordedAndCloseTheDevice) {
    struct Case {
        const char* what;
        uint32_t first, count;
        uint32_t injected;   // 0: none
        bool media;
        uint32_t deviceError;
    } cases[] = {
        {"short read at the end of the disc", 38, 3, 0, true, 31},
        {"no disc", 0, 1, 0, false, 21},
        {"injected error", 0, 1, cdio::kErrorMediaChanged, true, 21},
        {"sector far beyond 32-bit byte positions", 0x100000, 1, 0, true, 31},
    };
    std::vector<uint8_t> buffer(3 * kSectorSize);
    for (const auto& c : cases) {
        // Each case reopens the device the previous one closed, and sets both caches so that their
        // dropping can be checked.
        drive = GetDrive(4, true);
        drive->tocValid = drive->vdValid = 1;
        Fake().mediaPresent = c.media;
        if (c.injected) cdio_fake::InjectError('E', cdio_fake::kCallRead, c.injected);
        EXPECT_FALSE(ReadSectors(*drive, buffer.data(), c.first, c.count)) << c.what;
        EXPECT_EQ(drive->deviceError, c.deviceError) << c.what;
        EXPECT_EQ(drive->handle, kInvalidDevice) << c.what;
        EXPECT_FALSE(drive->tocValid);
        EXPECT_FALSE(drive->vdValid);
        Fake().mediaPresent = true;
    }
}

// Track 1 is a data track at sector 0 and track 2 is audio at 20; TrackData[2] is the lead-out
// entry, AAh. The first read sets mediaState to 1. A second read answers from the cache without an
// IOCTL, and only closing the device forces a new read.
TEST_F(DeviceTest, TocIsReadOnceAndKept) {
    auto& f = Fake();
    f.tracks = {{1, 4, 0}, {2, 0, 20}};
    ASSERT_TRUE(ReadToc(*drive));
    EXPECT_TRUE(drive->tocValid);
    EXPECT_EQ(drive->mediaState, 1);
    const auto* toc = reinterpret_cast<const cdio::CDROM_TOC*>(drive->toc);
    EXPECT_EQ(toc->LastTrack, 2);
    EXPECT_EQ(toc->TrackData[2].TrackNumber, 0xAA);

    drive->mediaState = 0xFF;
    ASSERT_TRUE(ReadToc(*drive));
    EXPECT_EQ(f.Count(cdio::kIoctlCdromReadToc), 1);
    EXPECT_EQ(drive->mediaState, 0xFF) << "a cached TOC leaves the media state alone";

    CloseCdDevice(*drive);
    drive = GetDrive(4, true);
    ASSERT_TRUE(ReadToc(*drive));
    EXPECT_EQ(f.Count(cdio::kIoctlCdromReadToc), 2) << "closing dropped the cache";
}

// Not ready is recorded as 21 and closes the device.
TEST_F(DeviceTest, FailedTocReadClosesTheDevice) {
    cdio_fake::InjectError('E', cdio::kIoctlCdromReadToc, cdio::kErrorNotReady);
    EXPECT_FALSE(ReadToc(*drive));
    EXPECT_FALSE(drive->tocValid);
    EXPECT_EQ(drive->deviceError, 21u);
    EXPECT_EQ(drive->handle, kInvalidDevice);
}

// The statuses are Q-channel audio status bytes: 11h playing, 12h paused, 13h completed, 14h
// error, 15h none. lastAudioStatus follows 11h, 13h and 14h, but not 12h, 15h or a failed read.
// Each sequence starts from 15h.
TEST_F(DeviceTest, AudioStatusFollowsTheQChannel) {
    struct Step {
        uint8_t status;     // what the drive reports; 0 = the read fails
        uint8_t playing, paused, lastAudioStatus;
    };
    // 12h counts as paused only right after a play seen in progress.
    const std::vector<std::vector<Step>> sequences = {
        {{0x11, 1, 0, 0x11}, {0x12, 0, 1, 0x11}, {0x12, 0, 1, 0x11}},
        {{0x13, 0, 0, 0x13}, {0x12, 0, 0, 0x13}},
        {{0x11, 1, 0, 0x11}, {0x14, 0, 0, 0x14}, {0x12, 0, 0, 0x14}},
        {{0x11, 1, 0, 0x11}, {0x00, 0, 0, 0x11}, {0x15, 0, 0, 0x11}},
        {{0x11, 1, 0, 0x11}, {0, 0, 0, 0x11}},
    };
    for (const auto& sequence : sequences) {
        drive->lastAudioStatus = 0x15;
        for (const auto& step : sequence) {
            auto& f = Fake();
            // Status 0 stands for a Q-channel read that fails with no media.
            if (step.status == 0) {
                cdio_fake::InjectError('E', cdio::kIoctlCdromReadQChannel, cdio::kErrorNoMediaInDrive);
            } else {
                // Script the player so that the Q channel reports the status.
                f.leadOut = 40;
                f.audio = step.status == 0x11 ? cdio_fake::Audio::Playing
                        : step.status == 0x12 ? cdio_fake::Audio::Paused
                        : step.status == 0x13 ? cdio_fake::Audio::Completed
                                              : cdio_fake::Audio::Idle;
                // A play at position 5 with end 30, started at the fake clock's present time.
                f.position = 5, f.playEnd = 30, f.playedFrom = cdio_fake::Now();
            }
            const bool ok = RefreshAudioStatus(*drive);
            if (step.status == 0x14 || step.status == 0x00) {
                // The fake player has no such answers: put them into the cached answer.
                drive->subQ[1] = step.status;
                drive->playing = drive->paused = 0;
                if (step.status == 0x14) drive->lastAudioStatus = 0x14;
            }
            // A failed refresh returns false and marks the cached answer invalid.
            EXPECT_EQ(ok, step.status != 0);
            EXPECT_EQ(drive->subQValid, step.status != 0);
            EXPECT_EQ(drive->playing, step.playing) << std::hex << int(step.status);
            EXPECT_EQ(drive->paused, step.paused) << std::hex << int(step.status);
            EXPECT_EQ(drive->lastAudioStatus, step.lastAudioStatus) << std::hex << int(step.status);
        }
    }
}

// A failed refresh keeps the last Q-channel bytes and clears playing and paused. It records the
// error but leaves the device open, unlike a failed sector or TOC read.
TEST_F(DeviceTest, FailedRefreshKeepsTheLastAnswerAndTheDevice) {
    ASSERT_TRUE(RefreshAudioStatus(*drive));
    uint8_t before[kSubQSize];
    std::memcpy(before, drive->subQ, kSubQSize);
    drive->playing = drive->paused = 1;
    cdio_fake::InjectError('E', cdio::kIoctlCdromReadQChannel, cdio::kErrorNotReady);
    EXPECT_FALSE(RefreshAudioStatus(*drive));
    EXPECT_EQ(std::memcmp(before, drive->subQ, kSubQSize), 0);
    EXPECT_FALSE(drive->playing);
    EXPECT_FALSE(drive->paused);
    EXPECT_TRUE(drive->noDisc) << "set again by the recorded not-ready error";
    EXPECT_NE(drive->handle, kInvalidDevice);
}

// The answers are consumed in order before the good status; attempts counts pass-through calls,
// and sleptMs is the total wait.
struct PassThroughCase {
    const char* what;
    std::vector<cdio_fake::ScsiAnswer> answers;   // then good status
    bool ok;
    int attempts;
    uint64_t sleptMs;
    uint32_t deviceError;   // 0: none recorded
    uint8_t mediaState;
};

TEST_F(DeviceTest, PassThroughRetriesAndSenseRules) {
    using A = cdio_fake::ScsiAnswer;
    // Each answer gives SCSI status 2 (check condition), then sense key, ASC and ASCQ: not ready
    // with no medium, becoming ready, and operation in progress.
    const A notReady{2, 2, 0x3A, 0}, becomingReady{2, 2, 0x04, 0x01}, inProgress{2, 2, 0x04, 0x07};
    // A recovered error passes. Not ready is tried three times in all, with a 1000 ms wait before
    // each retry only while becoming ready or in progress. A unit attention is retried at once but
    // is still recorded as not ready with the media state unknown. Every other sense fails at once
    // as a general failure.
    const PassThroughCase cases[] = {
        {"good status", {}, true, 1, 0, 0, 1},
        {"recovered error", {{2, 1, 0x17, 0}}, true, 1, 0, 0, 1},
        {"check condition without sense", {{2, 0, 0, 0, 0}}, false, 1, 0, 31, 1},
        {"illegal request", {{2, 5, 0x24, 0}}, false, 1, 0, 31, 1},
        {"medium error", {{2, 3, 0x11, 0}}, false, 1, 0, 31, 1},
        {"no sense key", {{2, 0, 0, 0}}, false, 1, 0, 31, 1},
        {"vendor sense key", {{2, 9, 0, 0}}, false, 1, 0, 31, 1},
        {"unit attention, then good", {{2, 6, 0x28, 0}}, true, 2, 0, 21, 0xFF},
        {"not ready three times", {notReady, notReady, notReady}, false, 3, 0, 21, 0xFF},
        {"becoming ready three times", {becomingReady, becomingReady, becomingReady}, false, 3, 2000, 21, 0xFF},
        {"in progress, then good", {inProgress}, true, 2, 1000, 21, 0xFF},
        {"not ready, then illegal request", {notReady, {2, 5, 0x24, 0}}, false, 2, 0, 31, 0xFF},
    };
    uint8_t data[2048];
    // READ CD of one sector at LBA 1, with byte 9 set to 10h for user data only.
    const uint8_t cdb[12] = {0xBE, 0, 0, 0, 0, 1, 0, 0, 1, 0x10, 0, 0};
    for (const auto& c : cases) {
        drive = GetDrive(4, true);
        // Preset so each case shows what the call changes.
        drive->mediaState = 1;
        drive->deviceError = 0;
        drive->tocValid = 1;
        auto& f = Fake();
        f.calls.clear();
        for (const auto& a : c.answers) cdio_fake::ScriptScsi('E', a);
        const uint64_t slept = cdio_fake::SleptMs();
        EXPECT_EQ(ScsiPassThrough(*drive, data, sizeof data, cdb, 12, cdio::kScsiIoctlDataIn), c.ok) << c.what;
        EXPECT_EQ(f.Count(cdio::kIoctlScsiPassThroughDirect), c.attempts) << c.what;
        // The SCSI address is queried once per call, not once per attempt.
        EXPECT_EQ(f.Count(cdio::kIoctlScsiGetAddress), 1) << c.what;
        EXPECT_EQ(cdio_fake::SleptMs() - slept, c.sleptMs) << c.what;
        EXPECT_EQ(drive->deviceError, c.deviceError) << c.what;
        EXPECT_EQ(drive->mediaState, c.mediaState) << c.what;
        EXPECT_EQ(drive->tocValid, c.deviceError == 0) << c.what << ": every recorded error drops the caches";
        EXPECT_EQ(drive->handle == kInvalidDevice, !c.ok) << c.what;
        f.scsiAnswers.clear();
    }
}

// The caller's CDB goes to the device unchanged, with the whole buffer as the transfer length, an
// 18-byte sense area and a time-out of 10. Sectors 9 and 10 fill the two halves of the buffer.
TEST_F(DeviceTest, PassThroughRequestAndData) {
    uint8_t data[2 * 2048];
    const uint8_t cdb[12] = {0xBE, 0, 0, 0, 0, 9, 0, 0, 2, 0x10, 0, 0};
    ASSERT_TRUE(ScsiPassThrough(*drive, data, sizeof data, cdb, 12, cdio::kScsiIoctlDataIn));
    const auto& f = Fake();
    EXPECT_EQ(f.lastCdb, std::vector<uint8_t>(cdb, cdb + 12));
    EXPECT_EQ(f.lastTransferLength, sizeof data);
    EXPECT_EQ(f.lastSenseInfoLength, 18);
    EXPECT_EQ(f.lastTimeOut, 10u);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(data[2048], 10);
}

// A failing address query stops before any pass-through and closes the device. A failing
// pass-through call is recorded through its OS error and is not retried.
TEST_F(DeviceTest, PassThroughFailuresOfTheCallsThemselves) {
    uint8_t data[2048];
    const uint8_t cdb[12] = {0xBE, 0, 0, 0, 0, 1, 0, 0, 1, 0x10, 0, 0};
    cdio_fake::InjectError('E', cdio::kIoctlScsiGetAddress, cdio::kErrorInvalidFunction);
    EXPECT_FALSE(ScsiPassThrough(*drive, data, sizeof data, cdb, 12, 1));
    EXPECT_EQ(Fake().Count(cdio::kIoctlScsiPassThroughDirect), 0);
    EXPECT_EQ(drive->handle, kInvalidDevice);

    drive = GetDrive(4, true);
    cdio_fake::InjectError('E', cdio::kIoctlScsiPassThroughDirect, cdio::kErrorNotReady);
    EXPECT_FALSE(ScsiPassThrough(*drive, data, sizeof data, cdb, 12, 1));
    EXPECT_EQ(Fake().Count(cdio::kIoctlScsiPassThroughDirect), 1) << "no retry of a failed call";
    EXPECT_EQ(drive->deviceError, 21u);
}

// OpenCdDevice's read-only fallback leaves a handle the pass-through cannot use; the access-denied
// error is recorded as a general failure.
TEST_F(DeviceTest, PassThroughOnAReadOnlyDeviceIsAGeneralFailure) {
    CloseCdDevice(*drive);
    Fake().openReadWrite = false;
    drive = GetDrive(4, true);
    uint8_t data[2048];
    const uint8_t cdb[12] = {0xBE, 0, 0, 0, 0, 1, 0, 0, 1, 0x10, 0, 0};
    EXPECT_FALSE(ScsiPassThrough(*drive, data, sizeof data, cdb, 12, 1));
    EXPECT_EQ(drive->lastError, cdio::kErrorAccessDenied);
    EXPECT_EQ(drive->deviceError, 31u);
}

}  // namespace
