// MSCDEX functions 00h to 0Eh. Each handler reads the caller's registers, answers in them
// or in the caller's memory, and fails with the carry set and a DOS error number in AX.
#include <cstring>

#include "cddrive.h"
#include "ntvdm/ntvdm.h"
#include "volume.h"

namespace {

constexpr uint32_t kDeviceListSize = 130;   // 26 entries of 5 bytes
constexpr uint32_t kDeviceListEntry = 5;
constexpr uint16_t kDriveCheckSignature = 0xADAD;
constexpr uint16_t kMscdexVersion = 0x0217;  // 2.23

void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// 00h: BX = number of drives, CX = the first one (left alone when there is none).
void CdGetDriveCount() {
    setBX(static_cast<uint16_t>(cdDriveCount));
    if (cdDriveCount != 0) setCX(static_cast<uint16_t>(firstCdDrive));
}

// 01h: subunit and device header address of every drive, at ES:BX.
void CdGetDeviceList() {
    uint8_t* out = MapCaller(getES(), getBX(), kDeviceListSize);
    if (!out) return FailWith(kErrInvalidFunction);
    for (CdDrive* drive : cdDriveTable) {
        if (!drive) continue;
        out[0] = drive->subunit;
        PutLe16(out + 1, static_cast<uint16_t>(deviceHeaderAddress));
        PutLe16(out + 3, static_cast<uint16_t>(deviceHeaderAddress >> 16));
        out += kDeviceListEntry;
    }
}

// 02h, 03h, 04h: the copyright, abstract or bibliographic file name of the volume at ES:BX.
void CdGetVolumeFileName() {
    const uint8_t function = static_cast<uint8_t>(getAX());
    CdDrive* drive = GetDrive(getCX(), true);
    if (!drive) return FailWith(kErrInvalidDrive);
    uint8_t* out = MapCaller(getES(), getBX(), kVolumeFileNameSize);
    if (!out) return FailWith(kErrReadFault);
    if (!ReadVolumeDescriptor(*drive)) return FailWith(kErrReadFault);
    const char* name = function == 0x02 ? drive->copyrightFile
                     : function == 0x03 ? drive->abstractFile
                                        : drive->biblioFile;
    const size_t length = strnlen(name, kVolumeFileNameSize - 1);
    std::memcpy(out, name, length);
    out[length] = 0;
}

// 05h: volume descriptor DX (0 = sector 16) into ES:BX; AX = 1 primary, FFh terminator, 0 other.
void CdReadVtoc() {
    CdDrive* drive = GetDrive(getCX(), true);
    if (!drive) return FailWith(kErrInvalidDrive);
    uint8_t* out = MapCaller(getES(), getBX(), kSectorSize);
    if (!out) return FailWith(kErrNotReady);
    if (!ReadSectors(*drive, out, kFirstDescriptorSector + getDX(), 1)) return FailWith(kErrNotReady);
    const VdFormat format = DescriptorFormat(out);
    if (format == VdFormat::None) return FailWith(kErrInvalidFormat);
    const uint8_t type = DescriptorType(out, format);
    setAX(type == kVdPrimary ? 1 : type == kVdTerminator ? 0x00FF : 0);
}

// 08h: DX sectors from SI:DI into ES:BX; AX = 0.
void CdAbsoluteRead() {
    CdDrive* drive = GetDrive(getCX(), true);
    if (!drive) return FailWith(kErrInvalidDrive);
    const uint16_t count = getDX();
    if (count == 0) {
        setAX(0);
        return;
    }
    uint8_t* out = MapCaller(getES(), getBX(), uint32_t{count} * kSectorSize);
    if (!out) return FailWith(kErrNotReady);
    const uint32_t first = uint32_t{getSI()} << 16 | getDI();
    if (!ReadSectors(*drive, out, first, count)) return FailWith(kErrNotReady);
    setAX(0);
}

// 09h: the discs are read only.
void CdAbsoluteWrite() { FailWith(kErrInvalidFunction); }

// 0Bh: BX = ADADh; AX = 1 for a known CD-ROM drive CX (its device is not opened).
void CdDriveCheck() {
    setBX(kDriveCheckSignature);
    setAX(GetDrive(getCX(), false) ? 1 : 0);
}

// 0Ch: BX = the MSCDEX version.
void CdGetMscdexVersion() { setBX(kMscdexVersion); }

// 0Dh: one drive number per drive at ES:BX.
void CdGetDriveLetters() {
    uint8_t* out = MapCaller(getES(), getBX(), kDriveTableSize);
    if (!out) return FailWith(kErrInvalidFunction);
    for (CdDrive* drive : cdDriveTable)
        if (drive) *out++ = drive->drive;
}

// 0Eh: BX = 0 gets the volume descriptor preference into DX, BX = 1 sets it from DX.
void CdVolumeDescriptorPreference() {
    CdDrive* drive = GetDrive(getCX(), false);
    if (!drive) return FailWith(kErrInvalidDrive);
    const uint16_t bx = getBX(), dx = getDX();
    if (bx == 0) {
        setDX(static_cast<uint16_t>((drive->vdPreference ? 0x0200 : 0x0100) + drive->vdPreferenceSub));
    } else if (bx == 1) {
        if (dx >> 8 == 1) {
            drive->vdPreference = drive->vdPreferenceSub = 0;
        } else if (dx == 0x0201) {
            drive->vdPreference = drive->vdPreferenceSub = 1;
        } else {
            setDX(0);
            FailWith(kErrInvalidFunction);
        }
    } else {
        FailWith(kErrInvalidFunction);
    }
}
