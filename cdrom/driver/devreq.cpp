// MSCDEX function 10h: a DOS CD-ROM device-driver request, carried out on the drive's
// Windows device and answered in the request header's status word.
#include <cstring>

#include "cddrive.h"
#include "ntvdm/ntvdm.h"
#include "os/cdio.h"

namespace {

#pragma pack(push, 1)
// The request header at ES:BX.
struct DeviceRequest {
    // Packed so that the fields sit at the byte offsets the asserts below fix. The union holds the
    // command-specific part after the 13-byte common part, and each handler reads only the view
    // for its command.
    uint8_t length;
    uint8_t subunit;
    uint8_t command;
    uint16_t status;
    uint8_t reserved[8];
    union {
        struct {                   // IoctlInput, IoctlOutput
            uint8_t media;
            uint16_t transferOffset, transferSegment;
            uint16_t byteCount;
            uint16_t startSector;
            uint32_t volumeId;
        } ioctl;
        struct {                   // ReadLong, Seek
            uint8_t addressing;
            uint16_t transferOffset, transferSegment;
            uint16_t sectorCount;
            uint8_t start[4];
            uint8_t readMode;
            uint8_t interleaveSize;
            uint8_t interleaveSkip;
        } readLong;
        struct {                   // PlayAudio
            uint8_t addressing;
            uint8_t start[4];
            uint32_t sectorCount;
        } play;
    };
};
#pragma pack(pop)
// 27 bytes is the size mapped from ES:BX, enough for the longest view.
static_assert(sizeof(DeviceRequest) == 27);
static_assert(offsetof(DeviceRequest, status) == 3);
static_assert(offsetof(DeviceRequest, ioctl.transferOffset) == 14);
static_assert(offsetof(DeviceRequest, ioctl.byteCount) == 18);
static_assert(offsetof(DeviceRequest, ioctl.volumeId) == 22);
static_assert(offsetof(DeviceRequest, readLong.sectorCount) == 18);
static_assert(offsetof(DeviceRequest, readLong.start) == 20);
static_assert(offsetof(DeviceRequest, readLong.readMode) == 24);
static_assert(offsetof(DeviceRequest, readLong.interleaveSkip) == 26);
static_assert(offsetof(DeviceRequest, play.start) == 14);
static_assert(offsetof(DeviceRequest, play.sectorCount) == 18);

// Every IOCTL control block is mapped as 13 bytes, whatever the subfunction. The largest blocks
// reach byte 12, as AudioSubChannelInfo's sector count at bytes 9 to 12 does.
constexpr uint32_t kIoctlBlockSize = 13;

// Status word.
constexpr uint16_t kStatusError = 0x8000;
constexpr uint16_t kStatusBusy = 0x0200;
// Done is set on every answer; busy is added while audio plays.
constexpr uint16_t kStatusDone = 0x0100;
constexpr uint16_t kWriteProtect = kStatusError | 0x00;
constexpr uint16_t kUnknownCommand = kStatusError | 0x03;
constexpr uint16_t kSectorNotFound = kStatusError | 0x08;
constexpr uint16_t kGeneralFailure = kStatusError | 0x0C;
constexpr uint16_t kBadAddressing = kStatusError | 0x0D;

constexpr uint32_t kDeviceStatusBase = 0x00001394;   // raw, audio, prefetch, channels, Red Book, R-W
constexpr uint32_t kDoorOpen = 1u << 0;
constexpr uint32_t kDoorUnlocked = 1u << 1;
constexpr uint32_t kNoDisc = 1u << 11;

constexpr uint32_t kRawSectorSize = 2352;
constexpr uint32_t kSubChannelSize = 96;
constexpr uint32_t kMaxReadCdSectors = 0xFFFFFF;   // the command block's 24-bit count

// The two recorded device errors give the status code: 21 - 19 = 2, and 31 - 19 = 12, the same
// code as kGeneralFailure.
uint16_t DeviceFailure(const CdDrive& drive) {
    return static_cast<uint16_t>(kStatusError | (drive.deviceError - 19));
}

void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint16_t Get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t Get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A device call whose failure is recorded with closing: 0 on success, else the status.
uint16_t Control(CdDrive& drive, uint32_t code, void* in = nullptr, uint32_t inSize = 0,
                 void* out = nullptr, uint32_t outSize = 0) {
    uint32_t returned = 0;
    // A nonzero result is a finished error status, which callers return unchanged as soon as the
    // first call fails.
    if (cdio::DeviceIoControl(drive.handle, code, in, inSize, out, outSize, &returned)) return 0;
    RecordDeviceError(drive, true);
    return DeviceFailure(drive);
}

// The starting sector by addressing mode: 0 logical sector, 1 Red Book.
bool StartSector(uint8_t mode, const uint8_t* field, int32_t& lba) {
    // Mode 0 takes the dword as a signed sector number; any other mode except 1 makes the caller
    // answer bad addressing.
    if (mode == 0) lba = static_cast<int32_t>(Get32(field));
    else if (mode == 1) lba = RedBookToLba(field);
    else return false;
    return true;
}

const cdio::TRACK_DATA& TocEntry(const CdDrive& drive, unsigned index) {
    // The index is taken modulo the table's track count, so it stays inside TrackData. Track n
    // sits at index n - 1, so the entry at LastTrack is the one after the last track, the
    // lead-out.
    return reinterpret_cast<const cdio::CDROM_TOC*>(drive.toc)->TrackData[index % cdio::kMaximumNumberTracks];
}
const cdio::CDROM_TOC& Toc(const CdDrive& drive) { return *reinterpret_cast<const cdio::CDROM_TOC*>(drive.toc); }
const cdio::SUB_Q_CURRENT_POSITION& SubQ(const CdDrive& drive) {
    return *reinterpret_cast<const cdio::SUB_Q_CURRENT_POSITION*>(drive.subQ);
}
// 41h becomes 14h: the control and ADR halves trade places.
uint8_t SwapNibbles(uint8_t b) { return static_cast<uint8_t>(b << 4 | b >> 4); }
// A TOC entry's address 0, minute, second, frame as Red Book bytes: frame, second, minute, 0.
void PutTocAddress(uint8_t* out, const cdio::TRACK_DATA& entry) {
    // Reverses the four bytes: 0, 3, 20, 15 becomes 15, 20, 3, 0.
    for (int i = 0; i < 4; ++i) out[i] = entry.Address[3 - i];
}

// READ CD of count sectors from lba into the caller's memory at segment:offset.
uint16_t ReadCd(CdDrive& drive, int32_t lba, uint32_t count, uint16_t segment, uint16_t offset,
                uint32_t sectorSize, uint8_t mainChannel, uint8_t subChannel) {
    const uint64_t length = uint64_t{count} * sectorSize;
    // The length is checked against the DOS box's memory before it is narrowed to 32 bits, and the
    // whole range must map. Example: 16 raw sectors need 16 * 2352 = 37632 bytes.
    uint8_t* buffer = length <= kVdmMemorySize ? MapCaller(segment, offset, static_cast<uint32_t>(length)) : nullptr;
    // Either failure answers general failure without touching the device.
    if (!buffer || count > kMaxReadCdSectors) return kGeneralFailure;
    const uint32_t first = static_cast<uint32_t>(lba);
    const uint8_t cdb[12] = {0xBE, 0, 0,
                             static_cast<uint8_t>(first >> 16), static_cast<uint8_t>(first >> 8),
                             static_cast<uint8_t>(first),
                             // The whole count in the 24-bit field: 256 sectors and more read too.
                             static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 8),
                             static_cast<uint8_t>(count), mainChannel, subChannel, 0};
    // A device failure is answered with the status derived from the recorded device error.
    if (!ScsiPassThrough(drive, buffer, static_cast<uint32_t>(length), cdb, sizeof cdb, cdio::kScsiIoctlDataIn))
        return DeviceFailure(drive);
    return 0;
}

uint16_t DeviceStatus(const CdDrive& drive, uint8_t* block) {
    uint32_t status = kDeviceStatusBase;
    if (drive.noDisc) status |= kDoorOpen;
    if (drive.doorUnlocked) status |= kDoorUnlocked;
    // No-disc is reported only when the last Q-channel read failed and the last recorded error was
    // no media or not ready. DeviceStatus always succeeds; only the bits depend on the drive's
    // state.
    if (!drive.subQValid &&
        (drive.lastError == cdio::kErrorNoMediaInDrive || drive.lastError == cdio::kErrorNotReady))
        status |= kNoDisc;
    Put32(block + 1, status);
    return 0;
}

uint16_t DevIoctlInput(CdDrive& drive, DeviceRequest& request) {
    // block[0] is the subfunction, and the answer is written back into the same block.
    uint8_t* block = MapCaller(request.ioctl.transferSegment, request.ioctl.transferOffset, kIoctlBlockSize);
    if (!block) return kGeneralFailure;
    switch (block[0]) {
    case 0x00:   // ReturnDeviceHeaderAddress
        Put32(block + 1, deviceHeaderAddress);
        return 0;
    case 0x01: {   // LocationOfHead
        // block[1] selects the form of the answer: 0 for a sector number, 1 for Red Book.
        if (block[1] > 1) return kBadAddressing;
        if (!drive.subQValid) return DeviceFailure(drive);
        // Uses the Q channel read at the start of the request. The +1 skips the leading byte of
        // the 4-byte address, so that minute, second and frame reach MsfToLba.
        const int32_t lba = MsfToLba(SubQ(drive).AbsoluteAddress + 1);
        if (block[1] == 0) Put32(block + 2, static_cast<uint32_t>(lba));
        else LbaToRedBook(lba, block + 2);
        return 0;
    }
    case 0x04: {   // AudioChannelInfo
        cdio::VOLUME_CONTROL volume{};
        if (uint16_t failed = Control(drive, cdio::kIoctlCdromGetVolume, nullptr, 0, &volume, sizeof volume))
            return failed;
        for (int port = 0; port < 4; ++port) {
            // Each port is answered as a pair: the input channel, here the port's own number, then
            // the port's volume.
            block[1 + 2 * port] = static_cast<uint8_t>(port);
            block[2 + 2 * port] = volume.PortVolume[port];
        }
        return 0;
    }
    case 0x06:   // DeviceStatus
        return DeviceStatus(drive, block);
    case 0x07:   // ReturnSectorSize
        // block[1] 0 asks for the cooked sector size; any other value gets the raw size.
        Put16(block + 2, static_cast<uint16_t>(block[1] == 0 ? kSectorSize : kRawSectorSize));
        return 0;
    case 0x08:   // ReturnVolumeSize
        if (!ReadToc(drive)) return DeviceFailure(drive);
        // The volume size is the lead-out's sector number: a lead-out at 60:00:00 gives 60 * 60 *
        // 75 - 150 = 269850.
        Put32(block + 1, static_cast<uint32_t>(MsfToLba(TocEntry(drive, Toc(drive).LastTrack).Address + 1)));
        return 0;
    case 0x09:   // MediaChanged
        // The device is checked only while the media counts as not changed. A failed check closes
        // the device and marks the media changed (FFh), which stays until a TOC read sets it back
        // to 1.
        if (drive.mediaState == 1) {
            uint32_t returned = 0;
            if (!cdio::DeviceIoControl(drive.handle, cdio::kIoctlCdromCheckVerify, nullptr, 0, nullptr, 0,
                                       &returned)) {
                RecordDeviceError(drive, true);
                drive.mediaState = 0xFF;
            }
        }
        block[1] = drive.mediaState;
        return 0;
    case 0x0A: {   // AudioDiskInfo
        if (!ReadToc(drive)) return DeviceFailure(drive);
        const auto& toc = Toc(drive);
        const auto& leadOut = TocEntry(drive, toc.LastTrack);
        block[1] = toc.FirstTrack;
        block[2] = toc.LastTrack;
        PutTocAddress(block + 3, leadOut);
        return 0;
    }
    case 0x0B: {   // AudioTrackInfo
        if (!ReadToc(drive)) return DeviceFailure(drive);
        const uint8_t track = block[1];
        // Tracks are numbered from 1; track 0, or any track past the last, answers general
        // failure.
        if (track < 1 || track > Toc(drive).LastTrack) return kGeneralFailure;
        const auto& entry = TocEntry(drive, track - 1u);
        PutTocAddress(block + 2, entry);
        block[6] = SwapNibbles(entry.ControlAdr);
        return 0;
    }
    case 0x0C: {   // AudioQChannelInfo
        if (!drive.subQValid) return DeviceFailure(drive);
        const auto& q = SubQ(drive);
        // The track-relative address comes from bytes 1 to 3 (minute, second, frame); the absolute
        // address is copied whole, all four bytes.
        block[1] = SwapNibbles(q.ControlAdr);
        block[2] = q.TrackNumber;
        block[3] = q.IndexNumber;
        block[4] = q.TrackRelativeAddress[1];
        block[5] = q.TrackRelativeAddress[2];
        block[6] = q.TrackRelativeAddress[3];
        block[7] = q.AbsoluteAddress[0];
        block[8] = q.AbsoluteAddress[1];
        block[9] = q.AbsoluteAddress[2];
        block[10] = q.AbsoluteAddress[3];
        return 0;
    }
    case 0x0D: {   // AudioSubChannelInfo
        // The block holds the start in Red Book form at bytes 1 to 4, the transfer offset at 5,
        // the segment at 7 and the sector count at 9. Each sector yields 96 bytes.
        const int32_t lba = RedBookToLba(block + 1);
        return ReadCd(drive, lba, Get32(block + 9), Get16(block + 7), Get16(block + 5), kSubChannelSize, 0x00, 0x01);
    }
    case 0x0E: {   // UpcCode
        cdio::CDROM_SUB_Q_DATA_FORMAT format{cdio::kIoctlCdromMediaCatalog, 0};
        cdio::SUB_Q_MEDIA_CATALOG_NUMBER catalog{};
        if (uint16_t failed = Control(drive, cdio::kIoctlCdromReadQChannel, &format, sizeof format, &catalog,
                                      sizeof catalog))
            return failed;
        // If the high bit of McvalByte is clear, there is no catalog number and the answer is
        // sector not found.
        if (!(catalog.McvalByte & 0x80)) return kSectorNotFound;
        // Packs fourteen digits two per byte into 7 bytes, using the low nibble of each digit with
        // the first digit in the high half: digits 1 and 2 become 12h.
        for (int i = 0; i < 7; ++i)
            block[2 + i] = static_cast<uint8_t>((catalog.MediaCatalog[2 * i] & 0x0F) << 4 |
                                                (catalog.MediaCatalog[2 * i + 1] & 0x0F));
        return 0;
    }
    case 0x0F: {   // AudioStatusInfo
        const bool active = drive.playing || drive.paused;
        // Writes the paused flag as a word, then the start and end of the play as Red Book dwords;
        // start and end are zero when nothing is playing or paused.
        Put16(block + 1, drive.paused ? 1 : 0);
        Put32(block + 3, active ? drive.playStart : 0);
        Put32(block + 7, active ? drive.playEnd : 0);
        return 0;
    }
    default:   // 02h, 03h, 05h, 10h-FFh
        return kUnknownCommand;
    }
}

uint16_t DevIoctlOutput(CdDrive& drive, DeviceRequest& request) {
    // Mapped the same way as for input, with the subfunction in block[0] and its arguments after
    // it.
    uint8_t* block = MapCaller(request.ioctl.transferSegment, request.ioctl.transferOffset, kIoctlBlockSize);
    if (!block) return kGeneralFailure;
    switch (block[0]) {
    case 0x00:   // EjectDisk
        return Control(drive, cdio::kIoctlCdromEjectMedia);
    case 0x01: {   // LockDoor
        // A nonzero block[1] locks the door. The unlocked flag that DeviceStatus reports changes
        // only after the device accepts the request.
        cdio::PREVENT_MEDIA_REMOVAL lock{block[1]};
        if (uint16_t failed = Control(drive, cdio::kIoctlCdromMediaRemoval, &lock, sizeof lock)) return failed;
        drive.doorUnlocked = block[1] == 0 ? 1 : 0;
        return 0;
    }
    case 0x02:   // ResetDrive
        // Answers success without any device call.
        return 0;
    case 0x03: {   // AudioChannelControl
        // The volumes come from the even bytes 2, 4, 6 and 8, one per port; the channel bytes
        // between them are not used.
        cdio::VOLUME_CONTROL volume{{block[2], block[4], block[6], block[8]}};
        return Control(drive, cdio::kIoctlCdromSetVolume, &volume, sizeof volume);
    }
    case 0x05:   // CloseTray
        return Control(drive, cdio::kIoctlCdromLoadMedia);
    default:   // 04h WriteDeviceControlString, 06h-FFh
        return kUnknownCommand;
    }
}

uint16_t DevReadLong(CdDrive& drive, DeviceRequest& request) {
    const auto& r = request.readLong;
    int32_t lba;
    if (!StartSector(r.addressing, r.start, lba)) return kBadAddressing;
    // Read mode 0 reads cooked 2048-byte sectors; any other mode reads raw 2352-byte sectors.
    // ReadCd fails the request when the total size does not fit in the DOS box's memory.
    const bool cooked = r.readMode == 0;
    return ReadCd(drive, lba, r.sectorCount, r.transferSegment, r.transferOffset,
                  cooked ? kSectorSize : kRawSectorSize, cooked ? 0x10 : 0xF8, 0x00);
}

uint16_t DevSeek(CdDrive& drive, DeviceRequest& request) {
    int32_t lba;
    // Seek uses ReadLong's layout for the addressing mode and the start.
    if (!StartSector(request.readLong.addressing, request.readLong.start, lba)) return kBadAddressing;
    cdio::CDROM_SEEK_AUDIO_MSF seek;
    uint8_t msf[3];
    LbaToMsf(lba, msf);
    seek.M = msf[0], seek.S = msf[1], seek.F = msf[2];
    return Control(drive, cdio::kIoctlCdromSeekAudioMsf, &seek, sizeof seek);
}

uint16_t DevPlayAudio(CdDrive& drive, DeviceRequest& request) {
    int32_t start;
    if (!StartSector(request.play.addressing, request.play.start, start)) return kBadAddressing;
    // The sum is computed as unsigned, so a large count wraps instead of overflowing. Example:
    // start 0 with 75 sectors plays from 00:02:00 to 00:03:00.
    const int32_t end = static_cast<int32_t>(static_cast<uint32_t>(start) + request.play.sectorCount);
    uint8_t from[3], to[3];
    LbaToMsf(start, from);
    LbaToMsf(end, to);
    cdio::CDROM_PLAY_AUDIO_MSF play{from[0], from[1], from[2], to[0], to[1], to[2]};
    if (uint16_t failed = Control(drive, cdio::kIoctlCdromPlayAudioMsf, &play, sizeof play)) return failed;
    // The flags and the range are set only after the device accepts the play; AudioStatusInfo
    // answers with this range.
    drive.playing = 1;
    drive.paused = 0;
    drive.playStart = LbaToRedBook(start);
    drive.playEnd = LbaToRedBook(end);
    return 0;
}

uint16_t DevStopAudio(CdDrive& drive, DeviceRequest&) {
    // A first stop while playing pauses and keeps the current position as the resume point; a
    // second stop, while paused, ends the play. With neither flag set, the stop succeeds without
    // doing anything.
    if (drive.playing) {
        if (uint16_t failed = Control(drive, cdio::kIoctlCdromPauseAudio)) return failed;
        // The position is the one RefreshAudioStatus read at the start of this request.
        drive.playStart = LbaToRedBook(MsfToLba(SubQ(drive).AbsoluteAddress + 1));   // the resume point
        drive.playing = 0;
        drive.paused = 1;
        return 0;
    }
    if (drive.paused) {
        // The flags and the last status are set before the device call, so they stay that way even
        // when the stop fails.
        drive.playing = 0;
        drive.paused = 0;
        drive.lastAudioStatus = cdio::kAudioStatusPlayComplete;
        return Control(drive, cdio::kIoctlCdromStopAudio);
    }
    return 0;
}

uint16_t DevWriteLong(CdDrive&, DeviceRequest&) { return kWriteProtect; }

uint16_t DevResumeAudio(CdDrive& drive, DeviceRequest&) {
    // Resume is allowed only from a pause. The flags are left unchanged here; the refresh at the
    // start of the next request sets playing again when the device reports the play in progress.
    if (!drive.paused) return kGeneralFailure;
    return Control(drive, cdio::kIoctlCdromResumeAudio);
}

}  // namespace

void CdSendDeviceRequest() {
    // CX is the drive index (0 = A:), and the device is opened if it is closed.
    CdDrive* drive = GetDrive(getCX(), true);
    if (!drive) return FailWith(kErrInvalidDrive);
    auto* request = reinterpret_cast<DeviceRequest*>(MapCaller(getES(), getBX(), sizeof(DeviceRequest)));
    if (!request) return FailWith(kErrInvalidFunction);   // no header to answer in
    // The subunit is filled in from the drive, whatever the caller put there, and the status is
    // cleared before any handler runs.
    request->subunit = drive->subunit;
    request->status = 0;
    // Refreshed before every command, so each handler sees the current Q channel and play flags.
    // The result is not checked here; subQValid keeps it.
    RefreshAudioStatus(*drive);

    uint16_t status = 0;
    // Commands without a case answer unknown command; the flush, open, close and prefetch cases do
    // nothing and succeed.
    switch (request->command) {
    case 0x03: status = DevIoctlInput(*drive, *request); break;
    case 0x07: break;                                       // InputFlush
    case 0x0B: break;                                       // OutputFlush
    case 0x0C: status = DevIoctlOutput(*drive, *request); break;
    case 0x0D: break;                                       // DeviceOpen
    case 0x0E: break;                                       // DeviceClose
    case 0x80: status = DevReadLong(*drive, *request); break;
    case 0x82: break;                                       // ReadLongPrefetch
    case 0x83: status = DevSeek(*drive, *request); break;
    case 0x84: status = DevPlayAudio(*drive, *request); break;
    case 0x85: status = DevStopAudio(*drive, *request); break;
    case 0x86:                                              // WriteLong
    case 0x87: status = DevWriteLong(*drive, *request); break;   // WriteLongVerify
    case 0x88: status = DevResumeAudio(*drive, *request); break;
    default: status = kUnknownCommand; break;
    }
    // After a failed Q-channel read, the device is left closed; GetDrive opens it again on the
    // next call.
    if (!drive->subQValid) CloseCdDevice(*drive);
    // Busy marks audio that is still playing, except on an error. Examples: a successful play
    // answers 0300h, a failure with device error 21 answers 8102h, and an unknown command answers
    // 8103h.
    if (drive->playing && !(status & kStatusError)) status |= kStatusBusy;
    request->status = static_cast<uint16_t>(status | kStatusDone);
}
