// Volume descriptors, 8+3 names and function 0Fh (GetDirectoryEntry).
//
// Everything read from the disc is taken as untrusted: a descriptor or directory record
// whose fields point or measure outside its sector ends the lookup with "file not found";
// nothing is ever read or written outside the sector buffer or the caller's mapped memory.
#include "volume.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/ascii.h"
#include "ntvdm/ntvdm.h"

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Where the fields MSCDEX uses lie in a descriptor of each format. The root directory
// record is a directory record: its extent at +2, its data length at +10.
struct VdLayout {
    size_t type, version, flags, escapes;
    size_t copyright, abstract, biblio;   // biblio 0: the format has none
    size_t idLength;                      // characters of each identifier field
    size_t blockSize, rootRecord;
    size_t fileFlags;                     // within a directory record
};
constexpr VdLayout kIsoLayout{0, 6, 7, 88, 702, 739, 776, 37, 128, 156, 25};
constexpr VdLayout kHsLayout{8, 14, 15, 96, 726, 758, 0, 32, 136, 180, 24};
static_assert(kIsoLayout.rootRecord + 2 == 158 && kIsoLayout.rootRecord + 10 == 166);
static_assert(kHsLayout.rootRecord + 2 == 182 && kHsLayout.rootRecord + 10 == 190);
static_assert(kIsoLayout.biblio + kIsoLayout.idLength < kSectorSize);

const VdLayout& LayoutOf(VdFormat format) {
    return format == VdFormat::Iso9660 ? kIsoLayout : kHsLayout;
}

// Directory record (both formats; the file flags byte differs, see VdLayout).
constexpr size_t kDrLength = 0;
constexpr size_t kDrExtAttrLength = 1;
constexpr size_t kDrExtent = 2;
constexpr size_t kDrDataLength = 10;
constexpr size_t kDrDate = 18;          // 7 bytes
constexpr size_t kDrUnitSize = 26;
constexpr size_t kDrGap = 27;
constexpr size_t kDrVolumeSeq = 28;
constexpr size_t kDrIdLength = 32;
constexpr size_t kDrId = 33;
constexpr uint8_t kDrFlagDirectory = 0x02;
constexpr size_t kMinRecordLength = kDrId + 1;   // the fixed part and one identifier byte
// Records starting beyond this offset of a sector are not examined.
constexpr size_t kLastRecordOffset = 2014;

// The copy-mode answer of function 0Fh, written into the caller's buffer.
constexpr size_t kEntExtAttrLength = 0;
constexpr size_t kEntExtent = 1;
constexpr size_t kEntBlockSize = 5;
constexpr size_t kEntDataLength = 7;
constexpr size_t kEntDate = 11;
constexpr size_t kEntFlags = 18;
constexpr size_t kEntUnitSize = 19;
constexpr size_t kEntGap = 20;
constexpr size_t kEntVolumeSeq = 21;
constexpr size_t kEntNameLength = 23;
constexpr size_t kEntName = 24;
constexpr size_t kEntVersion = 56;
constexpr size_t kEntSysUseLength = 58;
constexpr size_t kEntSysUse = 59;
constexpr uint32_t kEntrySize = 285;       // the caller's buffer in copy mode
constexpr uint32_t kRawEntrySize = 255;    // and for the raw record
// The longest record that passes the checks fits the copy-mode buffer.
static_assert(kEntSysUse + (255 - kMinRecordLength) <= kEntrySize);

// Copies an identifier field of at most max characters, stopping at a zero byte, and cuts
// it at its first blank.
void CopyIdentifier(char (&field)[kVolumeFileNameSize], const uint8_t* source, size_t max) {
    static_assert(kVolumeFileNameSize > 37);
    size_t n = 0;
    while (n < max && source[n] != 0 && source[n] != ' ') {
        field[n] = static_cast<char>(source[n]);
        ++n;
    }
    field[n] = '\0';
}

void ClearVolumeFields(CdDrive& drive) {
    drive.isIso = 0;
    drive.blockSize = 0;
    std::memset(drive.copyrightFile, 0, sizeof drive.copyrightFile);
    std::memset(drive.abstractFile, 0, sizeof drive.abstractFile);
    std::memset(drive.biblioFile, 0, sizeof drive.biblioFile);
    drive.rootExtent = 0;
    drive.rootSize = 0;
}

// A shift-Kanji supplementary descriptor: type 2, volume flag bit 0, escapes "$+:".
bool IsShiftKanjiDescriptor(const uint8_t* sector, const VdLayout& l) {
    return sector[l.type] == kVdSupplementary && (sector[l.flags] & 1) != 0 &&
           std::memcmp(sector + l.escapes, "$+:", 3) == 0;
}

void TakeDescriptor(CdDrive& drive, const uint8_t* sector, VdFormat format) {
    const VdLayout& l = LayoutOf(format);
    CopyIdentifier(drive.copyrightFile, sector + l.copyright, l.idLength);
    CopyIdentifier(drive.abstractFile, sector + l.abstract, l.idLength);
    if (l.biblio != 0) CopyIdentifier(drive.biblioFile, sector + l.biblio, l.idLength);
    drive.blockSize = Le16(sector + l.blockSize);
    drive.rootExtent = Le32(sector + l.rootRecord + kDrExtent);
    drive.rootSize = Le32(sector + l.rootRecord + kDrDataLength);
    drive.isIso = format == VdFormat::Iso9660 ? 1 : 0;
    drive.vdValid = 1;
}

// The caller's zero-terminated path at seg:off, read byte by byte so that a path running
// off the end of DOS memory or of its segment is refused rather than overrun.
bool ReadCallerPath(uint16_t segment, uint16_t offset, std::string& path) {
    path.clear();
    for (uint32_t off = offset; off <= 0xFFFF; ++off) {
        const uint8_t* p = MapCaller(segment, static_cast<uint16_t>(off), 1);
        if (p == nullptr) return false;
        if (*p == 0) return true;
        path.push_back(static_cast<char>(*p));
    }
    return false;
}

// Looks for the record whose identifier matches fcbName in the directory at extent, size
// bytes long. On a match the record (at most 255 bytes) is copied to record.
bool FindRecord(CdDrive& drive, uint32_t extent, uint32_t size, const char* fcbName,
                uint8_t* record) {
    uint8_t sector[kSectorSize];
    uint32_t lsn = extent;
    for (uint32_t remaining = size; remaining > 0; ++lsn) {
        if (!ReadSectors(drive, sector, lsn, 1)) return false;
        const uint32_t limit = std::min(remaining, kSectorSize);
        for (uint32_t offset = 0; offset < limit;) {
            const uint8_t* r = sector + offset;
            const uint8_t length = r[kDrLength];
            if (length == 0) break;
            // A record that does not fit its sector, or an identifier that does not fit its
            // record, is a damaged directory. A record that starts inside the directory is
            // examined even where it ends past the directory's length.
            if (length < kMinRecordLength || offset + length > kSectorSize ||
                kDrId + r[kDrIdLength] > length)
                return false;
            char name[kFcbNameLength + 1];
            MakeFcbName(r + kDrId, r[kDrIdLength], name);
            if (MatchFcbName(fcbName, name, kFcbNameLength)) {
                std::memcpy(record, r, length);
                return true;
            }
            offset += length;
            if (offset > kLastRecordOffset) break;
        }
        remaining -= limit;
        if (lsn == UINT32_MAX && remaining > 0) return false;   // would wrap to sector 0
    }
    return false;
}

// Walks path ("\" and components) from the root; the last component's record goes to
// record.
bool WalkPath(CdDrive& drive, const std::string& path, uint8_t* record) {
    const size_t flagsAt = LayoutOf(drive.isIso ? VdFormat::Iso9660 : VdFormat::HighSierra)
                               .fileFlags;
    uint32_t extent = drive.rootExtent;
    uint32_t size = drive.rootSize;
    size_t pos = 0;
    for (;;) {
        if (pos >= path.size() || path[pos] != '\\') return false;
        const size_t start = ++pos;
        while (pos < path.size() && path[pos] != '\\') {
            // A shift-JIS pair stays whole, so a second byte of 5Ch ends nothing.
            pos += IsLeadByte(static_cast<uint8_t>(path[pos])) && pos + 1 < path.size() ? 2 : 1;
        }
        if (pos == start) return false;
        char fcbName[kFcbNameLength + 1];
        MakeFcbName(reinterpret_cast<const uint8_t*>(path.data()) + start, pos - start, fcbName);
        if (!FindRecord(drive, extent, size, fcbName, record)) return false;
        if (pos >= path.size()) return true;
        if ((record[flagsAt] & kDrFlagDirectory) == 0) return false;
        extent = Le32(record + kDrExtent);
        size = Le32(record + kDrDataLength);
    }
}

// The copy-mode answer. False when the record's system-use area would start past its end.
bool WriteEntry(const CdDrive& drive, const uint8_t* r, uint8_t* out) {
    const size_t length = r[kDrLength];
    const size_t idLength = r[kDrIdLength];
    const uint8_t* id = r + kDrId;
    const size_t sysUse = kDrId + (idLength & ~size_t{1}) + 1;   // after the padding byte
    if (sysUse > length) return false;

    out[kEntExtAttrLength] = r[kDrExtAttrLength];
    std::memcpy(out + kEntExtent, r + kDrExtent, 4);
    PutLe16(out + kEntBlockSize, drive.blockSize);
    std::memcpy(out + kEntDataLength, r + kDrDataLength, 4);
    std::memcpy(out + kEntDate, r + kDrDate, 7);
    out[kEntFlags] = r[LayoutOf(drive.isIso ? VdFormat::Iso9660 : VdFormat::HighSierra).fileFlags];
    out[kEntUnitSize] = r[kDrUnitSize];
    out[kEntGap] = r[kDrGap];
    std::memcpy(out + kEntVolumeSeq, r + kDrVolumeSeq, 2);

    const size_t n = std::find(id, id + idLength, ';') - id;
    uint16_t version = 0;
    for (size_t i = n + 1; i < idLength; ++i)
        version = static_cast<uint16_t>(version * 10 + (id[i] - 0x30));
    // In this order: a long name runs into the fields after it, which overwrite it.
    out[kEntNameLength] = static_cast<uint8_t>(n);
    std::memcpy(out + kEntName, id, n);
    out[kEntName + n] = 0;
    PutLe16(out + kEntVersion, version);
    out[kEntSysUseLength] = static_cast<uint8_t>(length - sysUse);
    std::memcpy(out + kEntSysUse, r + sysUse, length - sysUse);
    return true;
}

}  // namespace

VdFormat DescriptorFormat(const uint8_t* sector) {
    if (std::memcmp(sector + 1, "CD001", 5) == 0) return VdFormat::Iso9660;
    if (std::memcmp(sector + 9, "CDROM", 5) == 0) return VdFormat::HighSierra;
    return VdFormat::None;
}

uint8_t DescriptorType(const uint8_t* sector, VdFormat format) {
    return sector[LayoutOf(format).type];
}

bool ReadVolumeDescriptor(CdDrive& drive) {
    if (drive.vdValid) return true;
    ClearVolumeFields(drive);
    bool supplementary = drive.vdPreference != 0;
    uint8_t sector[kSectorSize];
    for (uint32_t lsn = kFirstDescriptorSector;; ++lsn) {
        if (!ReadSectors(drive, sector, lsn, 1)) return false;
        const VdFormat format = DescriptorFormat(sector);
        if (format == VdFormat::None) return false;
        const VdLayout& l = LayoutOf(format);
        if (sector[l.type] == kVdTerminator) {
            if (!supplementary) return false;
            // No shift-Kanji descriptor on this disc: take the primary one.
            supplementary = false;
            lsn = kFirstDescriptorSector - 1;
            continue;
        }
        if (sector[l.version] != 1) continue;
        if (supplementary ? IsShiftKanjiDescriptor(sector, l) : sector[l.type] == kVdPrimary) {
            TakeDescriptor(drive, sector, format);
            return true;
        }
    }
}

void MakeFcbName(const uint8_t* source, size_t length, char output[kFcbNameLength + 1]) {
    std::memset(output, ' ', kFcbNameLength);
    output[kFcbNameLength] = '\0';
    if (length > 0 && source[0] == '.') {   // the path components "." and ".."
        std::memcpy(output, source, std::min(length, kFcbNameLength));
        return;
    }
    if (length == 1 && source[0] <= 1) {    // identifiers 00h (itself) and 01h (parent)
        std::memcpy(output, "..", source[0] + 1);
        return;
    }
    size_t i = 0;
    size_t pos = 0;
    while (i < length && pos < 8 && source[i] != '.' && source[i] != ';') {
        if (IsLeadByte(source[i])) {
            if (i + 1 >= length || pos == 7) {   // the pair does not fit: drop it
                i = std::min(i + 2, length);
                break;
            }
            output[pos++] = static_cast<char>(source[i]);
            output[pos++] = ascii::Upper(static_cast<char>(source[i + 1]));
            i += 2;
        } else {
            output[pos++] = ascii::Upper(static_cast<char>(source[i++]));
        }
    }
    if (i < length && source[i] == '.') ++i;
    for (pos = 8; i < length && pos < kFcbNameLength && source[i] != '.' && source[i] != ';' &&
                  !IsLeadByte(source[i]);)
        output[pos++] = ascii::Upper(static_cast<char>(source[i++]));
}

bool MatchFcbName(const char* pattern, const char* candidate, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (pattern[i] != '?' && pattern[i] != candidate[i]) return false;
    return true;
}

// Function 0Fh: CL drive, CH bit 0 copy mode, ES:BX path, SI:DI answer buffer.
void CdGetDirectoryEntry() {
    const uint16_t cx = getCX();
    CdDrive* drive = GetDrive(cx & 0xFF, true);
    if (drive == nullptr) return FailWith(kErrInvalidDrive);
    if (!ReadVolumeDescriptor(*drive)) return FailWith(kErrNotReady);

    const bool copyMode = (cx & 0x100) != 0;
    std::string path;
    uint8_t* out = MapCaller(getSI(), getDI(), copyMode ? kEntrySize : kRawEntrySize);
    if (!ReadCallerPath(getES(), getBX(), path) || out == nullptr) return FailWith(kErrFileNotFound);
    if (path.empty()) path = "\\.";   // the root directory's own entry

    uint8_t record[256];
    if (!WalkPath(*drive, path, record)) return FailWith(kErrFileNotFound);
    if (copyMode) {
        if (!WriteEntry(*drive, record, out)) return FailWith(kErrFileNotFound);
    } else {
        std::memcpy(out, record, record[kDrLength]);
    }
    setAX(static_cast<uint16_t>(drive->isIso));
    setCF(0);
}
