// The fake CD-ROM devices that serve os/cdio.h on the host (see cdio_fake.h).
#include "os/host/cdio_fake.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/ascii.h"

namespace cdio_fake {
namespace {

// A handle's drive letter, the access it was opened with (the SCSI pass-through checks it for
// write), and the byte offset that SetFilePointer sets and ReadFile advances.
struct OpenHandle {
    char letter;
    uint32_t access;
    uint64_t position;
};

// An image file kept open per drive letter and reopened when the drive's image path changes; its
// destructor closes the descriptor, so replacing the State in Reset closes every image.
struct Image {
    std::string path;
    int fd = -1;
    ~Image() {
        if (fd >= 0) close(fd);
    }
};

// Every fake's state lives in this one struct so that Reset can assign a fresh one. Handles start
// at 0x100 and step by 4, so none is null, none equals kInvalidHandle and none is reused. The
// clock moves only through Advance and Sleep. allocationsLeft of -1 means no limit.
struct State {
    std::map<char, Drive> drives;
    std::map<char, std::unique_ptr<Image>> images;
    std::map<uintptr_t, OpenHandle> handles;
    uintptr_t nextHandle = 0x100;
    uint32_t lastError = 0;
    uint64_t clock = 0;
    uint64_t slept = 0;
    int allocationsLeft = -1;
};

// Built on first use, so a call made before any Reset still finds an empty state.
State& S() {
    static State s;
    return s;
}

// Returns false so that bool calls can write `return Fail(...)`; calls that return a handle ignore
// the result and only keep the error.
bool Fail(uint32_t error) {
    S().lastError = error;
    return false;
}

// Pops an injected error for the code; true when the call is to fail.
bool Injected(Drive& d, uint32_t code) {
    auto it = d.errors.find(code);
    // Errors queued per call code are used first in, first out, one per call; a queue emptied by
    // earlier calls counts as no injection.
    if (it == d.errors.end() || it->second.empty()) return false;
    S().lastError = it->second.front();
    it->second.pop_front();
    return true;
}

// The address is offset by 150 frames at 75 frames a second and 4500 (60 × 75) a minute: lba 0
// gives x = 150, which is 0:02:00, and lba 4350 gives 4500, which is 1:00:00.
void Msf(int32_t lba, uint8_t* m, uint8_t* s, uint8_t* f) {
    const int32_t x = lba + 150;
    *m = static_cast<uint8_t>(x / 4500);
    *s = static_cast<uint8_t>((x / 75) % 60);
    *f = static_cast<uint8_t>(x % 75);
}

// Inverse of Msf: 0:02:00 gives (0 × 60 + 2) × 75 + 0 - 150 = 0.
int32_t Lba(uint8_t m, uint8_t s, uint8_t f) { return (m * 60 + s) * 75 + f - 150; }

// Moves the player along the clock.
int32_t CurrentPosition(Drive& d) {
    // While audio plays, position holds where the play began or last resumed, and playedFrom holds
    // the clock at that moment. The elapsed milliseconds become frames at 75 per second, so 2000
    // ms adds 150 frames.
    if (d.audio != Audio::Playing) return d.position;
    const int64_t p = d.position + static_cast<int64_t>((S().clock - d.playedFrom) * 75 / 1000);
    // Reaching playEnd changes the drive itself: audio becomes Completed and position is pinned at
    // playEnd, so merely asking for the position can end a play.
    if (p >= d.playEnd) {
        d.audio = Audio::Completed;
        d.position = d.playEnd;
        return d.position;
    }
    return static_cast<int32_t>(p);
}

// Takes the last track, in vector order, whose start is at or before lba. An lba before every
// start maps to the first track; the result is null only when there are no tracks.
const Track* TrackAt(const Drive& d, int32_t lba) {
    const Track* found = nullptr;
    for (const auto& t : d.tracks)
        if (t.startLba <= lba) found = &t;
    return found ? found : (d.tracks.empty() ? nullptr : &d.tracks.front());
}

// Both map lookups use operator[], so a letter without a drive gets an empty image path. A read
// that stops at the end of the file still returns true with *got below length. A failed open
// reports kErrorSectorNotFound, and a failed pread reports kErrorIoDevice.
bool ReadImage(char letter, uint64_t offset, uint8_t* out, uint32_t length, uint32_t* got) {
    auto& img = S().images[letter];
    const Drive& d = S().drives[letter];
    if (!img || img->path != d.image) {
        img = std::make_unique<Image>();
        img->path = d.image;
        img->fd = open(d.image.c_str(), O_RDONLY);
    }
    *got = 0;
    if (img->fd < 0) return Fail(cdio::kErrorSectorNotFound);
    while (*got < length) {
        const ssize_t n = pread(img->fd, out + *got, length - *got, static_cast<off_t>(offset + *got));
        if (n < 0) return Fail(cdio::kErrorIoDevice);
        if (n == 0) break;
        *got += static_cast<uint32_t>(n);
    }
    return true;
}

void Sense(cdio::SCSI_PASS_THROUGH_DIRECT& sp, const ScsiAnswer& a) {
    sp.ScsiStatus = a.scsiStatus;
    sp.DataTransferLength = 0;
    // Copies at most the smaller of the answer's sense length and the room the caller gave.
    // SenseInfoLength is then rewritten to that count, and DataTransferLength to 0 because no data
    // moved.
    const uint8_t n = std::min<uint8_t>(a.senseLength, sp.SenseInfoLength);
    sp.SenseInfoLength = n;
    if (!n) return;
    uint8_t sense[32] = {0x70, 0, a.senseKey, 0, 0, 0, 0, 10, 0, 0, 0, 0, a.asc, a.ascq};
    // The sense bytes go at SenseInfoOffset, counted from the start of the pass-through structure.
    std::memcpy(reinterpret_cast<uint8_t*>(&sp) + sp.SenseInfoOffset, sense, std::min<size_t>(n, 32));
}

// Packs two decimal digits into one byte: 59 gives 5 × 16 + 9 = 0x59.
uint8_t Bcd(uint8_t v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

// READ CD (BEh) on the image: cooked user data, raw sectors, raw P-W sub-channel.
void ReadCd(Drive& d, char letter, cdio::SCSI_PASS_THROUGH_DIRECT& sp) {
    const uint8_t* cdb = sp.Cdb;
    // The start address is big-endian in CDB bytes 2 to 5, and the sector count is a 24-bit
    // big-endian value in bytes 6 to 8.
    const int64_t lba = (int64_t{cdb[2]} << 24) | (cdb[3] << 16) | (cdb[4] << 8) | cdb[5];
    const uint32_t count = (cdb[6] << 16) | (cdb[7] << 8) | cdb[8];
    // Byte 9 picks the main channel: 0x10 gives 2048 user bytes, 0xF8 gives 2352 raw bytes, 0
    // gives none. Byte 10 adds 96 sub-channel bytes when it is 1. Any other value becomes 1, a
    // size that the next check refuses.
    const uint32_t main = cdb[9] == 0x10 ? 2048 : cdb[9] == 0xF8 ? 2352 : cdb[9] == 0 ? 0 : 1;
    const uint32_t sub = cdb[10] == 1 ? 96 : cdb[10] == 0 ? 0 : 1;
    const uint64_t size = uint64_t{main + sub} * count;
    // The buffer length must match exactly: two raw sectors with sub-channel need (2352 + 96) × 2
    // = 4896 bytes.
    if (main == 1 || sub == 1 || size != sp.DataTransferLength || (count && !sp.DataBuffer)) {
        Sense(sp, {2, 5, 0x24, 0});   // invalid field in the command block
        return;
    }
    // With leadOut 100, reading one sector at lba 99 passes, but two sectors are refused.
    if (lba + count > d.leadOut) {
        Sense(sp, {2, 5, 0x21, 0});   // logical block address out of range
        return;
    }
    auto* out = static_cast<uint8_t*>(sp.DataBuffer);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t n = static_cast<int32_t>(lba + i);
        // A raw sector gets 12 sync bytes, then the BCD minute, second and frame at bytes 12 to 14
        // and the value 1 at byte 15. Its user data sits at 16 to 2063, and bytes 2064 to 2351 are
        // zeroed.
        if (main == 2352) {
            static const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
            std::memcpy(out, sync, 12);
            uint8_t m, s, f;
            Msf(n, &m, &s, &f);
            out[12] = Bcd(m), out[13] = Bcd(s), out[14] = Bcd(f), out[15] = 1;
            std::memset(out + 2064, 0, 288);
        }
        if (main) {
            uint8_t* data = out + (main == 2352 ? 16 : 0);
            uint32_t got = 0;
            // The data area is cleared before the read, so a short or failed image read leaves
            // zeros and the command still succeeds.
            std::memset(data, 0, 2048);
            ReadImage(letter, uint64_t(n) * 2048, data, 2048, &got);
            out += main;
        }
        if (sub) {
            // Each sub-channel block is filled with the low byte of its own lba.
            std::memset(out, static_cast<uint8_t>(n), 96);
            out += 96;
        }
    }
    sp.ScsiStatus = 0;
    sp.SenseInfoLength = 0;
}

bool Control(Drive& d, char letter, const OpenHandle& h, uint32_t code, void* in, uint32_t inSize,
             void* out, uint32_t outSize, uint32_t* returned) {
    using namespace cdio;
    *returned = 0;
    // These codes work with no disc in the drive; every other code fails with the drive's
    // noMediaError.
    const bool needsDisc = code != kIoctlCdromMediaRemoval && code != kIoctlCdromEjectMedia &&
                           code != kIoctlCdromLoadMedia && code != kIoctlScsiGetAddress &&
                           code != kIoctlCdromGetVolume && code != kIoctlCdromSetVolume &&
                           code != kIoctlScsiPassThroughDirect;
    if (needsDisc && !d.mediaPresent) return Fail(d.noMediaError);
    switch (code) {
    case kIoctlCdromReadToc: {
        if (outSize < 4 || d.tracks.empty()) return Fail(kErrorInvalidParameter);
        CDROM_TOC toc{};
        // At most 99 tracks are listed, so the lead-out always has an entry left in the 100-entry
        // table.
        const size_t n = std::min<size_t>(d.tracks.size(), kMaximumNumberTracks - 1);
        toc.FirstTrack = d.tracks.front().number;
        toc.LastTrack = d.tracks[n - 1].number;
        for (size_t i = 0; i <= n; ++i) {
            auto& e = toc.TrackData[i];
            const bool leadOut = i == n;
            // OR-ing 0x10 puts ADR 1 in the high nibble. The lead-out entry, numbered 0xAA, copies
            // the last track's control nibble and carries d.leadOut as its address.
            e.ControlAdr = static_cast<uint8_t>((leadOut ? d.tracks[n - 1].control : d.tracks[i].control) | 0x10);
            e.TrackNumber = leadOut ? 0xAA : d.tracks[i].number;
            Msf(leadOut ? d.leadOut : d.tracks[i].startLba, &e.Address[1], &e.Address[2], &e.Address[3]);
        }
        // Length counts the two track-number bytes plus the entries: one track gives 2 + 8 × 2 =
        // 18, and up to 20 bytes are returned when outSize allows.
        const uint16_t length = static_cast<uint16_t>(2 + 8 * (n + 1));
        toc.Length[0] = static_cast<uint8_t>(length >> 8);
        toc.Length[1] = static_cast<uint8_t>(length);
        *returned = std::min<uint32_t>(outSize, length + 2);
        std::memcpy(out, &toc, *returned);
        return true;
    }
    case kIoctlCdromReadQChannel: {
        if (inSize < 2 || !in) return Fail(kErrorInvalidParameter);
        const auto* format = static_cast<const CDROM_SUB_Q_DATA_FORMAT*>(in);
        if (format->Format == kIoctlCdromCurrentPosition) {
            if (outSize < sizeof(SUB_Q_CURRENT_POSITION)) return Fail(kErrorInvalidParameter);
            SUB_Q_CURRENT_POSITION q{};
            // Read before the switch, because CurrentPosition may turn Playing into Completed.
            const int32_t pos = CurrentPosition(d);
            switch (d.audio) {
            case Audio::Playing: q.Header.AudioStatus = kAudioStatusInProgress; break;
            case Audio::Paused: q.Header.AudioStatus = kAudioStatusPaused; break;
            case Audio::Completed:   // reported once, as drives do
                q.Header.AudioStatus = kAudioStatusPlayComplete;
                d.audio = Audio::Idle;
                break;
            case Audio::Idle: q.Header.AudioStatus = kAudioStatusNoStatus; break;
            }
            q.Header.DataLength[1] = 12;
            q.FormatCode = kIoctlCdromCurrentPosition;
            const Track* t = TrackAt(d, pos);
            // With no tracks, control 4 and track 1 are reported.
            q.ControlAdr = static_cast<uint8_t>((t ? t->control : 4) | 0x10);
            q.TrackNumber = t ? t->number : 1;
            q.IndexNumber = 1;
            Msf(pos, &q.AbsoluteAddress[1], &q.AbsoluteAddress[2], &q.AbsoluteAddress[3]);
            // The extra -150 cancels the offset Msf adds: 75 frames past the track start gives
            // Msf(-75), which is 0:01:00.
            Msf((t ? pos - t->startLba : pos) - 150, &q.TrackRelativeAddress[1],
                &q.TrackRelativeAddress[2], &q.TrackRelativeAddress[3]);
            // The whole output buffer is zeroed, not only the answer's 16 bytes.
            std::memset(out, 0, outSize);
            std::memcpy(out, &q, sizeof q);
            *returned = sizeof q;
            return true;
        }
        if (format->Format == kIoctlCdromMediaCatalog) {
            if (outSize < sizeof(SUB_Q_MEDIA_CATALOG_NUMBER)) return Fail(kErrorInvalidParameter);
            SUB_Q_MEDIA_CATALOG_NUMBER c{};
            c.Header.AudioStatus = kAudioStatusNoStatus;
            c.Header.DataLength[1] = 20;
            c.FormatCode = kIoctlCdromMediaCatalog;
            if (!d.mediaCatalog.empty()) {
                // The Mcval bit is set only when a catalog is scripted, and at most 15 of its
                // characters are copied.
                c.McvalByte = 0x80;
                std::memcpy(c.MediaCatalog, d.mediaCatalog.data(), std::min<size_t>(d.mediaCatalog.size(), 15));
            }
            std::memcpy(out, &c, sizeof c);
            *returned = sizeof c;
            return true;
        }
        return Fail(kErrorInvalidParameter);
    }
    case kIoctlCdromPlayAudioMsf: {
        if (inSize < sizeof(CDROM_PLAY_AUDIO_MSF)) return Fail(kErrorInvalidParameter);
        // The request is recorded before it is checked, so a refused play is still visible in
        // lastPlay.
        std::memcpy(&d.lastPlay, in, sizeof d.lastPlay);
        const int32_t start = Lba(d.lastPlay.StartingM, d.lastPlay.StartingS, d.lastPlay.StartingF);
        const int32_t end = Lba(d.lastPlay.EndingM, d.lastPlay.EndingS, d.lastPlay.EndingF);
        // The range must start at or after 0:02:00, be non-empty, and end at or before the
        // lead-out.
        if (start < 0 || end <= start || end > d.leadOut) return Fail(kErrorInvalidParameter);
        d.audio = Audio::Playing;
        d.playStart = d.position = start;
        d.playEnd = end;
        d.playedFrom = S().clock;
        return true;
    }
    case kIoctlCdromSeekAudioMsf: {
        if (inSize < sizeof(CDROM_SEEK_AUDIO_MSF)) return Fail(kErrorInvalidParameter);
        std::memcpy(&d.lastSeek, in, sizeof d.lastSeek);
        const int32_t to = Lba(d.lastSeek.M, d.lastSeek.S, d.lastSeek.F);
        if (to < 0 || to > d.leadOut) return Fail(kErrorInvalidParameter);
        // A seek ends any play and leaves the drive Idle at the new position.
        d.audio = Audio::Idle;
        d.position = to;
        return true;
    }
    case kIoctlCdromPauseAudio:
        // Pausing freezes the position. If the play has already run out, CurrentPosition leaves it
        // Completed, not Paused. Pausing while not playing still succeeds.
        if (d.audio == Audio::Playing) {
            d.position = CurrentPosition(d);
            if (d.audio == Audio::Playing) d.audio = Audio::Paused;
        }
        return true;
    case kIoctlCdromResumeAudio:
        // Only a paused drive resumes; the clock baseline restarts at the frozen position.
        if (d.audio != Audio::Paused) return Fail(kErrorInvalidFunction);
        d.audio = Audio::Playing;
        d.playedFrom = S().clock;
        return true;
    case kIoctlCdromStopAudio:
        // Stop always succeeds and freezes the position, even when the play had already run out.
        d.position = CurrentPosition(d);
        d.audio = Audio::Idle;
        return true;
    case kIoctlCdromGetVolume:
        if (outSize < sizeof(VOLUME_CONTROL)) return Fail(kErrorInvalidParameter);
        std::memcpy(out, d.volume, 4);
        *returned = 4;
        return true;
    case kIoctlCdromSetVolume:
        if (inSize < sizeof(VOLUME_CONTROL)) return Fail(kErrorInvalidParameter);
        std::memcpy(d.volume, in, 4);
        return true;
    case kIoctlCdromCheckVerify:
        // A change is reported by one check only, because the flag is cleared as it is reported.
        if (d.mediaChanged) {
            d.mediaChanged = false;
            return Fail(kErrorMediaChanged);
        }
        return true;
    case kIoctlCdromMediaRemoval:
        if (inSize < 1) return Fail(kErrorInvalidParameter);
        d.locked = *static_cast<const uint8_t*>(in);
        return true;
    case kIoctlCdromEjectMedia:
        d.mediaPresent = false;
        d.audio = Audio::Idle;
        return true;
    case kIoctlCdromLoadMedia:
        // Only loading into an empty drive marks the media as changed, so a second load reports
        // nothing.
        if (!d.mediaPresent) d.mediaPresent = d.mediaChanged = true;
        return true;
    case kIoctlScsiGetAddress: {
        if (outSize < sizeof(SCSI_ADDRESS)) return Fail(kErrorInvalidParameter);
        // The address reported is port 1, path 0, lun 0, with the drive's scripted target.
        SCSI_ADDRESS a{sizeof(SCSI_ADDRESS), 1, 0, d.scsiTarget, 0};
        std::memcpy(out, &a, sizeof a);
        *returned = sizeof a;
        return true;
    }
    case kIoctlScsiPassThroughDirect: {
        // The handle must have been opened for writing, and the structure must be read and written
        // in one shared buffer.
        if (!(h.access & kGenericWrite)) return Fail(kErrorAccessDenied);
        if (in != out || inSize < sizeof(SCSI_PASS_THROUGH_DIRECT) || outSize < inSize)
            return Fail(kErrorInvalidParameter);
        auto& sp = *static_cast<SCSI_PASS_THROUGH_DIRECT*>(in);
        if (sp.Length != sizeof(SCSI_PASS_THROUGH_DIRECT) || sp.PathId != 0 ||
            sp.TargetId != d.scsiTarget || sp.Lun != 0 || sp.CdbLength > 16 ||
            sp.SenseInfoOffset + sp.SenseInfoLength > inSize)
            return Fail(kErrorInvalidParameter);
        // The request is recorded for the test once it passes the structure checks, before any
        // SCSI answer is chosen.
        d.lastCdb.assign(sp.Cdb, sp.Cdb + sp.CdbLength);
        d.lastTransferLength = sp.DataTransferLength;
        d.lastSenseInfoLength = sp.SenseInfoLength;
        d.lastSenseInfoOffset = sp.SenseInfoOffset;
        d.lastTimeOut = sp.TimeOutValue;
        *returned = inSize;
        // Scripted answers are consumed in order. An answer with status 0 is used up but falls
        // through to the normal handling.
        if (!d.scsiAnswers.empty()) {
            const ScsiAnswer a = d.scsiAnswers.front();
            d.scsiAnswers.pop_front();
            if (a.scsiStatus != 0) {
                Sense(sp, a);
                return true;
            }
        }
        if (!d.mediaPresent) {
            Sense(sp, {2, 2, 0x3A, 0});   // medium not present
            return true;
        }
        // Only READ CD (BEh) with data coming in is served; any other command gets a sense answer.
        if (sp.Cdb[0] != 0xBE || sp.DataIn != kScsiIoctlDataIn) {
            Sense(sp, {2, 5, 0x20, 0});   // invalid command operation code
            return true;
        }
        ReadCd(d, letter, sp);
        return true;
    }
    default:
        return Fail(kErrorInvalidFunction);
    }
}

OpenHandle* Find(cdio::Handle handle) {
    auto it = S().handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == S().handles.end() ? nullptr : &it->second;
}

}  // namespace

// Counts the recorded calls with this code; the open and read markers are counted the same way as
// control codes.
int Drive::Count(uint32_t code) const { return static_cast<int>(std::count(calls.begin(), calls.end(), code)); }

// Assigning a fresh State destroys the cached images (closing their files), drops every handle and
// drive, and sets the clock back to 0.
void Reset() { S() = State{}; }

Drive& AddDrive(char letter, const std::string& imagePath) {
    // An existing drive with the same letter, in either case, is replaced entirely.
    Drive& d = S().drives[ascii::Upper(letter)];
    d = Drive{};
    d.image = imagePath;
    int64_t sectors = 0;
    const int fd = open(imagePath.c_str(), O_RDONLY);
    if (fd >= 0) {
        // The lead-out is the image size in whole 2048-byte sectors, rounded down: a
        // 1,474,560-byte image gives 720. A missing image gives 0 sectors.
        sectors = lseek(fd, 0, SEEK_END) / 2048;
        close(fd);
    }
    d.tracks = {{1, 4, 0}};
    d.leadOut = static_cast<int32_t>(sectors);
    return d;
}

// map::at throws std::out_of_range for a letter without a drive.
Drive& Get(char letter) { return S().drives.at(ascii::Upper(letter)); }

// Queues `times` copies of the error; zero or fewer queues none.
void InjectError(char letter, uint32_t code, uint32_t error, int times) {
    auto& q = Get(letter).errors[code];
    for (int i = 0; i < times; ++i) q.push_back(error);
}

void ScriptScsi(char letter, const ScsiAnswer& answer, int times) {
    for (int i = 0; i < times; ++i) Get(letter).scsiAnswers.push_back(answer);
}

uint64_t Now() { return S().clock; }
void Advance(uint32_t milliseconds) { S().clock += milliseconds; }
uint64_t SleptMs() { return S().slept; }
void LimitAllocations(int count) { S().allocationsLeft = count; }

}  // namespace cdio_fake

namespace cdio {
using cdio_fake::Drive;
using cdio_fake::S;

uint32_t GetDriveTypeA(const char* rootPath) {
    // Only a path starting with a letter and a colon is looked up; the drive's own type field is
    // returned.
    if (!rootPath || !rootPath[0] || rootPath[1] != ':') return kDriveNoRootDir;
    auto it = S().drives.find(ascii::Upper(rootPath[0]));
    return it == S().drives.end() ? kDriveNoRootDir : it->second.type;
}

Handle CreateFileA(const char* path, uint32_t access, uint32_t share, uint32_t disposition, uint32_t) {
    // Only the device form \\.\X: is known here.
    if (!path || std::strlen(path) != 6 || std::strncmp(path, "\\\\.\\", 4) != 0 || path[5] != ':') {
        cdio_fake::Fail(kErrorInvalidParameter);
        return kInvalidHandle;
    }
    const char letter = ascii::Upper(path[4]);
    auto it = S().drives.find(letter);
    if (it == S().drives.end()) {
        cdio_fake::Fail(2);   // ERROR_FILE_NOT_FOUND
        return kInvalidHandle;
    }
    Drive& d = it->second;
    // The call is recorded, and an injected error used, before the arguments are checked, so an
    // injection fires even for a bad request.
    d.calls.push_back(cdio_fake::kCallOpen);
    d.lastOpenAccess = access;
    const bool write = access & kGenericWrite;
    if (cdio_fake::Injected(d, cdio_fake::kCallOpen)) return kInvalidHandle;
    if (disposition != kOpenExisting || (share & kFileShareRead) == 0) {
        cdio_fake::Fail(kErrorInvalidParameter);
        return kInvalidHandle;
    }
    // Each access kind can be refused separately through openReadWrite and openReadOnly.
    if (write ? !d.openReadWrite : !d.openReadOnly) {
        cdio_fake::Fail(kErrorAccessDenied);
        return kInvalidHandle;
    }
    const uintptr_t h = S().nextHandle;
    S().nextHandle += 4;
    S().handles[h] = {letter, access, 0};
    ++d.openHandles;
    return reinterpret_cast<Handle>(h);
}

bool CloseHandle(Handle handle) {
    auto it = S().handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == S().handles.end()) return cdio_fake::Fail(kErrorInvalidHandle);
    // The count is kept per drive, so tests can check that every open handle was closed.
    --S().drives[it->second.letter].openHandles;
    S().handles.erase(it);
    return true;
}

uint32_t GetLastError() { return S().lastError; }
void SetLastError(uint32_t error) { S().lastError = error; }

uint32_t SetFilePointer(Handle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method) {
    auto* h = cdio_fake::Find(handle);
    if (!h) {
        cdio_fake::Fail(kErrorInvalidHandle);
        return kInvalidSetFilePointer;
    }
    // With distanceHigh, the two halves form one 64-bit offset: low 0 and high 1 give 4 GiB.
    // Without it, the low part alone is a signed distance.
    const int64_t to = distanceHigh ? static_cast<int64_t>((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distanceLow))
                                    : distanceLow;
    if (method != kFileBegin || to < 0) {
        cdio_fake::Fail(method != kFileBegin ? kErrorInvalidFunction : 131);   // ERROR_NEGATIVE_SEEK
        return kInvalidSetFilePointer;
    }
    h->position = static_cast<uint64_t>(to);
    if (distanceHigh) *distanceHigh = static_cast<int32_t>(h->position >> 32);
    // The last error is cleared on success, so a caller can tell a true position of FFFFFFFFh from
    // a failure.
    S().lastError = kNoError;
    return static_cast<uint32_t>(h->position);
}

bool ReadFile(Handle handle, void* buffer, uint32_t length, uint32_t* read) {
    // *read is cleared first, so every failure reports 0 bytes.
    if (read) *read = 0;
    auto* h = cdio_fake::Find(handle);
    if (!h) return cdio_fake::Fail(kErrorInvalidHandle);
    Drive& d = S().drives[h->letter];
    d.calls.push_back(cdio_fake::kCallRead);
    if (cdio_fake::Injected(d, cdio_fake::kCallRead)) return false;
    if (!d.mediaPresent) return cdio_fake::Fail(d.noMediaError);
    // A CD device reads whole sectors only.
    if (h->position % 2048 || length % 2048) return cdio_fake::Fail(kErrorInvalidParameter);
    const uint64_t end = uint64_t(d.leadOut) * 2048;
    // Reads are clipped at the lead-out: with leadOut 10, position 8 × 2048 and length 4 × 2048,
    // only 2 × 2048 bytes are read. At or past the lead-out the call succeeds with 0 bytes.
    const uint32_t want = h->position >= end ? 0 : static_cast<uint32_t>(std::min<uint64_t>(length, end - h->position));
    uint32_t got = 0;
    if (want) {
        if (!cdio_fake::ReadImage(h->letter, h->position, static_cast<uint8_t*>(buffer), want, &got)) return false;
        // The disc's sectors past the image file's end (a scripted lead-out) read as zeros.
        std::memset(static_cast<uint8_t*>(buffer) + got, 0, want - got);
        got = want;
    }
    h->position += got;
    if (read) *read = got;
    return true;
}

bool DeviceIoControl(Handle handle, uint32_t code, void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* returned) {
    uint32_t dummy = 0;
    // The byte count is optional; without it the answer goes to a local.
    if (!returned) returned = &dummy;
    *returned = 0;
    auto* h = cdio_fake::Find(handle);
    if (!h) return cdio_fake::Fail(kErrorInvalidHandle);
    Drive& d = S().drives[h->letter];
    // Every control call is recorded and checked for an injected error before its code is handled.
    d.calls.push_back(code);
    if (cdio_fake::Injected(d, code)) return false;
    return cdio_fake::Control(d, h->letter, *h, code, in, inSize, out, outSize, returned);
}

void Sleep(uint32_t milliseconds) {
    // Sleeping moves the fake clock, so audio plays on during waits, and it adds to the total that
    // SleptMs reports.
    S().clock += milliseconds;
    S().slept += milliseconds;
}

void* HeapAllocZero(size_t size) {
    // -1 never runs out; a count of n allows n more blocks, after which every call returns null.
    if (S().allocationsLeft == 0) return nullptr;
    if (S().allocationsLeft > 0) --S().allocationsLeft;
    return std::calloc(1, size);
}

void HeapFree(void* block) { std::free(block); }

}  // namespace cdio
