// Access to a drive's Windows CD-ROM device: cooked sector reads, the table of contents, the
// Q-channel refresh with the play state derived from it, the SCSI pass-through, and the
// conversions between the address forms.
#include <cstring>

#include "cddrive.h"
#include "os/cdio.h"

namespace {

// The pass-through buffer: the request, then the sense area the device fills.
struct PassThroughBuffer {
    cdio::SCSI_PASS_THROUGH_DIRECT request;
    uint32_t filler;
    uint8_t sense[32];
};
#if UINTPTR_MAX == 0xFFFFFFFFu
// The device writes sense data at offset 48 from the start of this buffer, the value
// BuildPassThrough stores in SenseInfoOffset.
static_assert(offsetof(PassThroughBuffer, sense) == 48 && sizeof(PassThroughBuffer) == 80);
#endif

// Asks for fewer sense bytes than the 32-byte area holds. The sense parsing reads only bytes 2, 12
// and 13.
constexpr uint8_t kSenseLength = 18;
constexpr uint32_t kScsiTimeOutSeconds = 10;
// Retries after the first attempt, so a command gets up to three attempts in all.
constexpr int kScsiRetries = 2;
// The wait between attempts happens only when the drive reports that it is becoming ready.
constexpr uint32_t kBecomingReadyWaitMs = 1000;

// Sense keys.
constexpr uint8_t kRecoveredError = 1;
constexpr uint8_t kNotReady = 2;
constexpr uint8_t kIllegalRequest = 5;
constexpr uint8_t kUnitAttention = 6;

void BuildPassThrough(PassThroughBuffer& b, const cdio::SCSI_ADDRESS& address, void* buffer,
                      uint32_t transferLength, const uint8_t* cdb, uint8_t cdbLength, uint8_t dataIn) {
    // The buffer is cleared on every attempt, so status and sense from the previous try do not
    // carry over.
    std::memset(&b, 0, sizeof b);
    auto& r = b.request;
    r.Length = sizeof r;
    r.PathId = address.PathId;
    r.TargetId = address.TargetId;
    r.Lun = address.Lun;
    r.CdbLength = cdbLength;
    r.SenseInfoLength = kSenseLength;
    r.DataIn = dataIn;
    r.DataTransferLength = transferLength;
    r.TimeOutValue = kScsiTimeOutSeconds;
    r.DataBuffer = buffer;
    r.SenseInfoOffset = offsetof(PassThroughBuffer, sense);
    // Copies at most the size of the request's Cdb array; a longer command block is cut.
    std::memcpy(r.Cdb, cdb, cdbLength < sizeof r.Cdb ? cdbLength : sizeof r.Cdb);
}

}  // namespace

bool RefreshAudioStatus(CdDrive& drive) {
    // The flags are cleared first, so a failed read leaves the drive neither playing nor paused.
    drive.noDisc = 0;
    drive.paused = 0;
    drive.playing = 0;
    cdio::CDROM_SUB_Q_DATA_FORMAT format{cdio::kIoctlCdromCurrentPosition, 0};
    uint8_t answer[cdio::kSubQChannelDataSize] = {};
    uint32_t returned = 0;
    const bool ok = cdio::DeviceIoControl(drive.handle, cdio::kIoctlCdromReadQChannel, &format,
                                          sizeof format, answer, sizeof answer, &returned);
    // Other code relies on subQValid: DeviceStatus, the head-location and Q-channel answers, and
    // the request handler, which closes the device when it is 0.
    drive.subQValid = ok;
    if (!ok) {
        RecordDeviceError(drive, false);
        return false;
    }
    // Only the first kSubQSize bytes of the answer are kept.
    std::memcpy(drive.subQ, answer, kSubQSize);
    const uint8_t status = reinterpret_cast<const cdio::SUB_Q_CURRENT_POSITION*>(drive.subQ)->Header.AudioStatus;
    // lastAudioStatus changes on in-progress, complete and error, but not on pause. While paused
    // it therefore keeps the in-progress value of the interrupted play, and each later refresh
    // still reports paused. After a play that completed, a paused status leaves the drive idle.
    switch (status) {
    case cdio::kAudioStatusInProgress:
        drive.playing = 1;
        drive.lastAudioStatus = status;
        break;
    case cdio::kAudioStatusPaused:
        // Paused only when the play was seen running; after a stop the drive is idle.
        if (drive.lastAudioStatus == cdio::kAudioStatusInProgress) drive.paused = 1;
        break;
    case cdio::kAudioStatusPlayComplete:
    case cdio::kAudioStatusPlayError:
        drive.lastAudioStatus = status;
        break;
    default:
        break;
    }
    return true;
}

bool ReadToc(CdDrive& drive) {
    // Once read, the table is reused until tocValid is cleared.
    if (drive.tocValid) return true;
    uint32_t returned = 0;
    if (!cdio::DeviceIoControl(drive.handle, cdio::kIoctlCdromReadToc, nullptr, 0, drive.toc,
                               sizeof drive.toc, &returned)) {
        RecordDeviceError(drive, true);
        return false;
    }
    drive.tocValid = 1;
    // A freshly read table marks the media as not changed for the media-changed query.
    drive.mediaState = 1;
    return true;
}

bool ReadSectors(CdDrive& drive, void* buffer, uint32_t firstSector, uint32_t count) {
    const uint64_t length = uint64_t{count} * kSectorSize;
    const uint64_t position = uint64_t{firstSector} * kSectorSize;
    // ReadFile takes a 32-bit length. Up to 1FFFFFh sectors (FFFFF800h bytes) pass; 200000h
    // sectors make exactly 2^32 bytes and fail with an invalid-parameter error.
    bool ok = length <= 0xFFFFFFFFu;
    if (!ok) {
        cdio::SetLastError(cdio::kErrorInvalidParameter);
    } else {
        // A 64-bit position, so that every sector number reaches its sector.
        int32_t high = static_cast<int32_t>(position >> 32);
        // The low part that SetFilePointer returns can legitimately equal kInvalidSetFilePointer.
        // Failure is therefore that value together with a nonzero last error, which is why the
        // error is cleared beforehand. Example: sector 200000h lies at byte 2^32, low part 0 and
        // high part 1.
        cdio::SetLastError(cdio::kNoError);
        ok = !(cdio::SetFilePointer(drive.handle, static_cast<int32_t>(position), &high, cdio::kFileBegin) ==
                   cdio::kInvalidSetFilePointer &&
               cdio::GetLastError() != cdio::kNoError);
        uint32_t read = 0;
        // A short read counts as a failure.
        ok = ok && cdio::ReadFile(drive.handle, buffer, static_cast<uint32_t>(length), &read) && read == length;
    }
    // Every failure here closes the device.
    if (!ok) RecordDeviceError(drive, true);
    return ok;
}

bool ScsiPassThrough(CdDrive& drive, void* buffer, uint32_t transferLength, const uint8_t* cdb,
                     uint8_t cdbLength, uint8_t dataIn) {
    cdio::SCSI_ADDRESS address{};
    address.Length = sizeof address;
    uint32_t returned = 0;
    // The device's SCSI address goes into each command block built below; if it cannot be read,
    // nothing is sent.
    if (!cdio::DeviceIoControl(drive.handle, cdio::kIoctlScsiGetAddress, nullptr, 0, &address,
                               sizeof address, &returned)) {
        RecordDeviceError(drive, true);
        return false;
    }
    PassThroughBuffer b;
    for (int retries = 0;; ++retries) {
        BuildPassThrough(b, address, buffer, transferLength, cdb, cdbLength, dataIn);
        if (!cdio::DeviceIoControl(drive.handle, cdio::kIoctlScsiPassThroughDirect, &b, sizeof b, &b,
                                   sizeof b, &returned)) {
            RecordDeviceError(drive, true);
            return false;
        }
        // Status 0 means success; any other status is judged by the sense data.
        if (b.request.ScsiStatus == 0) return true;

        uint32_t error = cdio::kErrorIoDevice;
        bool retry = false, wait = false;
        if (b.request.SenseInfoLength != 0) {
            // The sense key is the low nibble of byte 2; the additional sense code and its
            // qualifier are bytes 12 and 13.
            const uint8_t key = b.sense[2] & 0x0F, asc = b.sense[12], ascq = b.sense[13];
            switch (key) {
            case kRecoveredError:
                // A recovered error still delivered the data, so it counts as success.
                return true;
            case kNotReady:
                error = cdio::kErrorNotReady;
                retry = true;
                wait = asc == 0x04 && (ascq == 0x01 || ascq == 0x07);   // becoming ready, in progress
                break;
            case kIllegalRequest:
                // An illegal request is not retried.
                error = cdio::kErrorInvalidFunction;
                break;
            case kUnitAttention:
                error = cdio::kErrorMediaChanged;
                retry = true;
                break;
            default:
                break;
            }
        }
        // The chosen error is set as the last error so that RecordDeviceError records it.
        cdio::SetLastError(error);
        // retries counts the attempts already failed, so 0, 1 and 2 allow three attempts. The
        // third failure, or any error not marked for retry, closes the device.
        if (!retry || retries == kScsiRetries) {
            RecordDeviceError(drive, true);
            return false;
        }
        // Intermediate failures are recorded but leave the device open for the next attempt.
        RecordDeviceError(drive, false);
        if (wait) cdio::Sleep(kBecomingReadyWaitMs);
    }
}

// Uses 75 frames per second and 60 seconds per minute; the 150-frame offset puts sector 0 at
// 00:02:00: (0 * 60 + 2) * 75 + 0 - 150 = 0.
int32_t MsfToLba(const uint8_t msf[3]) { return (msf[0] * 60 + msf[1]) * 75 + msf[2] - 150; }

void LbaToMsf(int32_t lba, uint8_t msf[3]) {
    const int64_t x = int64_t{lba} + 150;   // a caller's sector number may be near the top of its range
    // 4500 is the number of frames per minute. Example: sector 16 gives x = 166, which is 0
    // minutes, 2 seconds and 16 frames. Minutes above 255 wrap in the byte.
    msf[0] = static_cast<uint8_t>(x / 4500);
    msf[1] = static_cast<uint8_t>((x / 75) % 60);
    msf[2] = static_cast<uint8_t>(x % 75);
}

// Same formula as MsfToLba, with the bytes in Red Book order: the minute at index 2 and the frame
// at index 0.
int32_t RedBookToLba(const uint8_t redBook[4]) {
    return (redBook[2] * 60 + redBook[1]) * 75 + redBook[0] - 150;
}

void LbaToRedBook(int32_t lba, uint8_t redBook[4]) {
    uint8_t msf[3];
    LbaToMsf(lba, msf);
    redBook[0] = msf[2];
    redBook[1] = msf[1];
    redBook[2] = msf[0];
    redBook[3] = 0;
}

uint32_t LbaToRedBook(int32_t lba) {
    uint8_t b[4];
    LbaToRedBook(lba, b);
    // Puts the frame in the low byte, the second in the next byte and the minute in bits 16 to 23,
    // with a zero top byte; sector 0 gives 200h.
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16;
}
