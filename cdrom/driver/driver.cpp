// The driver's frame: registration, dispatch of the MSCDEX functions, the NTVDM hooks, the
// drive table with its lookup, and the recording of device errors.
#include <cstring>

#include "cddrive.h"
#include "ntvdm/ntvdm.h"
#include "os/cdio.h"

// Set by VDDInitialize on process attach and handed to VDDInstallUserHook when the driver
// registers.
void* moduleHandle = nullptr;
// Indexed by drive number, so 0 is A: and 4 is E:. An entry is non-null only for a CD-ROM drive
// found at registration. Each entry is heap-allocated and freed by Forget or UnloadDriver. Its
// device may be closed while the entry stays in the table.
CdDrive* cdDriveTable[kDriveTableSize] = {};
int32_t cdDriveCount = 0;
// Lowest occupied index of cdDriveTable, or -1 when the table is empty; it is written 1-based into
// the device header.
int32_t firstCdDrive = -1;
// Segment in the high word and offset in the low word, normalized so the offset is below 16.
uint32_t deviceHeaderAddress = 0;
uint8_t driverRegistered = 0;
// Set on every VDDDispatch from MSW bit 0; MapCaller reads it to decide whether the caller's
// segment is a selector.
uint8_t protectedModeCall = 0;

namespace {

// CdDeviceHeader bytes the driver fills at registration.
constexpr uint32_t kHeaderDriveLetter = 0x14;
constexpr uint32_t kHeaderUnitCount = 0x15;

constexpr uint8_t kLastFunction = 0x10;

// The caller's FLAGS word of the INT 2Fh frame, above the pushed AX.
constexpr uint16_t kFrameFlagsOffset = 6;

// Drops a drive whose device would not reopen, and frees the entry, so the caller's pointer is
// dead afterwards. The removed drive was the lowest, so only a later index can become the first
// drive; the scan starts above it and leaves -1 when none remains.
void Forget(CdDrive* drive) {
    const int index = drive->drive;
    cdDriveTable[index] = nullptr;
    cdio::HeapFree(drive);
    --cdDriveCount;
    if (firstCdDrive == index) {
        firstCdDrive = -1;
        for (int i = index + 1; i < kDriveTableSize; ++i)
            if (cdDriveTable[i]) {
                firstCdDrive = i;
                break;
            }
    }
}

// Real-mode DOS memory at seg:off, whole or not at all.
uint8_t* MapReal(uint16_t segment, uint16_t offset, uint32_t length) {
    // Summed in 64 bits, so FFFF:FFF0 gives 10FFE0h instead of wrapping, and a range that runs
    // past the DOS memory is refused as a whole.
    const uint64_t linear = uint64_t{segment} * 16 + offset;
    if (linear + length > kVdmMemorySize) return nullptr;
    return MGetVdmPointer(uint32_t{segment} << 16 | offset, length, 0);
}

}  // namespace

// In protected mode only the 16-bit bound is checked: offset FF00h with 200h bytes ends at 10100h
// and is refused.
uint8_t* MapCaller(uint16_t segment, uint16_t offset, uint32_t length) {
    if (!protectedModeCall) return MapReal(segment, offset, length);
    // A selector's limit is not known here; a 16-bit offset reaches no further than 64 KiB.
    if (uint64_t{offset} + length > 0x10000) return nullptr;
    return MGetVdmPointer(uint32_t{segment} << 16 | offset, length, 1);
}

DeviceHandle OpenCdDevice(int index) {
    char path[] = "\\\\.\\?:";
    path[4] = static_cast<char>('A' + index);
    DeviceHandle h = cdio::CreateFileA(path, cdio::kGenericRead | cdio::kGenericWrite,
                                       cdio::kFileShareRead | cdio::kFileShareWrite,
                                       cdio::kOpenExisting, cdio::kFileAttributeNormal);
    // Read-write access is tried first. A read-only handle is the fallback, and a pass-through
    // request on it later fails with access denied.
    if (h == kInvalidDevice)
        h = cdio::CreateFileA(path, cdio::kGenericRead, cdio::kFileShareRead | cdio::kFileShareWrite,
                              cdio::kOpenExisting, cdio::kFileAttributeNormal);
    return h;
}

// Does nothing on a closed device. Dropping tocValid and vdValid makes the next use, after
// reopening, read the TOC and the volume descriptor again from whatever disc is in the drive.
void CloseCdDevice(CdDrive& drive) {
    if (drive.handle == kInvalidDevice) return;
    cdio::CloseHandle(drive.handle);
    drive.handle = kInvalidDevice;
    drive.tocValid = 0;
    drive.vdValid = 0;
}

// Closes the devices but keeps every table entry, so GetDrive reopens each one on its next use.
extern "C" void VDMAPI CloseAllDrives() {
    for (int i = kDriveTableSize - 1; i >= 0; --i)
        if (cdDriveTable[i] && cdDriveTable[i]->handle != kInvalidDevice) CloseCdDevice(*cdDriveTable[i]);
}

extern "C" void VDMAPI VddTerminateHook(uint16_t) { CloseAllDrives(); }

void UnloadDriver() {
    for (auto& entry : cdDriveTable) {
        if (!entry) continue;
        CloseCdDevice(*entry);
        cdio::HeapFree(entry);
        entry = nullptr;
    }
    cdDriveCount = 0;
    firstCdDrive = -1;
    deviceHeaderAddress = 0;
    driverRegistered = 0;
    protectedModeCall = 0;
}

// With open false, only presence is checked. With open true, a closed device is reopened. If the
// reopen fails, Forget removes the drive, cdDriveCount drops, and nullptr is returned.
CdDrive* GetDrive(uint16_t index, bool open) {
    if (index >= kDriveTableSize) return nullptr;
    CdDrive* drive = cdDriveTable[index];
    if (!drive) return nullptr;
    if (open && drive->handle == kInvalidDevice) {
        drive->handle = OpenCdDevice(drive->drive);
        if (drive->handle == kInvalidDevice) {
            Forget(drive);
            return nullptr;
        }
    }
    return drive;
}

// Maps the OS error. Not ready or no media marks the disc absent and the door unlocked; a media
// change only resets mediaState. Both report kDeviceNotReady, and any other error is a general
// failure. Both caches are always dropped; close decides whether the device is closed too.
uint32_t RecordDeviceError(CdDrive& drive, bool close) {
    drive.lastError = cdio::GetLastError();
    switch (drive.lastError) {
    case cdio::kErrorNotReady:
    case cdio::kErrorNoMediaInDrive:
        drive.noDisc = 1;
        drive.doorUnlocked = 1;
        drive.mediaState = 0xFF;
        drive.deviceError = kDeviceNotReady;
        break;
    case cdio::kErrorMediaChanged:
        drive.mediaState = 0xFF;
        drive.deviceError = kDeviceNotReady;
        break;
    default:
        drive.deviceError = kDeviceGeneralFailure;
        break;
    }
    drive.tocValid = 0;
    drive.vdValid = 0;
    if (close) CloseCdDevice(drive);
    return drive.deviceError;
}

// CX:DX points at the device header. Each CD-ROM drive that opens gets a zeroed CdDrive, a subunit
// counted from 0 in drive order, and a first audio status; its device is then closed until first
// use. Carry is set on an allocation failure, when no drive is found, or when the header lies
// outside DOS memory.
extern "C" void VDDRegisterInit() {
    if (driverRegistered) {
        setCF(0);
        return;
    }
    const uint16_t cx = getCX(), dx = getDX();
    // DX/16 moves into the segment and the 16-bit sum wraps: CX=1000h with DX=0123h gives
    // 1012:0003.
    deviceHeaderAddress = uint32_t{static_cast<uint16_t>(cx + dx / 16)} << 16 | (dx % 16);

    for (int index = 0; index < kDriveTableSize; ++index) {
        char root[] = "?:\\";
        root[0] = static_cast<char>('A' + index);
        if (cdio::GetDriveTypeA(root) != cdio::kDriveCdrom) continue;
        const DeviceHandle handle = OpenCdDevice(index);
        if (handle == kInvalidDevice) continue;
        auto* drive = static_cast<CdDrive*>(cdio::HeapAllocZero(sizeof(CdDrive)));
        if (!drive) {
            cdio::CloseHandle(handle);
            driverRegistered = 0;
            setCF(1);
            return;
        }
        cdDriveTable[index] = drive;
        std::memset(drive, 0, sizeof *drive);
        drive->handle = handle;
        drive->drive = static_cast<uint8_t>(index);
        drive->subunit = static_cast<uint8_t>(cdDriveCount);
        drive->mediaState = 0xFF;
        drive->doorUnlocked = 1;
        drive->lastAudioStatus = cdio::kAudioStatusNoStatus;
        RefreshAudioStatus(*drive);
        drive->vdPreference = 0;
        drive->vdPreferenceSub = 0;
        ++cdDriveCount;
        if (firstCdDrive < 0) firstCdDrive = index;
        CloseCdDevice(*drive);
    }
    if (cdDriveCount == 0) {
        setCF(1);
        return;
    }
    uint8_t* header = MapReal(static_cast<uint16_t>(deviceHeaderAddress >> 16),
                              static_cast<uint16_t>(deviceHeaderAddress), kHeaderUnitCount + 1);
    if (!header) {   // a device header outside the DOS box: nothing to register with
        setCF(1);
        return;
    }
    // 1-based: drive E at index 4 is stored as 5.
    header[kHeaderDriveLetter] = static_cast<uint8_t>(firstCdDrive + 1);
    header[kHeaderUnitCount] = static_cast<uint8_t>(cdDriveCount);
    VDDInstallUserHook(moduleHandle, nullptr, VddTerminateHook, CloseAllDrives, nullptr);
    driverRegistered = 1;
    setCF(0);
}

// In real mode, the function comes from the word at SS:SP, and AX is restored from it, so 1510h
// selects function 10h. The handler sets carry on failure, and the result is copied into bit 0 of
// the caller's saved FLAGS so it survives the return. A protected-mode call reads no frame and
// keeps the carry only in the register.
extern "C" void VDDDispatch() {
    protectedModeCall = getMSW() & 1;
    uint8_t function;
    uint8_t* flags = nullptr;
    if (!protectedModeCall) {
        const uint16_t ss = getSS(), sp = getSP();
        const uint8_t* pushed = MapReal(ss, sp, 2);
        flags = MapReal(ss, static_cast<uint16_t>(sp + kFrameFlagsOffset), 2);
        if (!pushed || !flags) return FailWith(kErrInvalidFunction);   // no INT 2Fh frame in DOS memory
        const uint16_t callerAx = static_cast<uint16_t>(pushed[0] | pushed[1] << 8);
        setAX(callerAx);
        function = static_cast<uint8_t>(callerAx);
    } else {
        function = static_cast<uint8_t>(getAX());
    }
    setCF(0);
    switch (function) {
    case 0x00: CdGetDriveCount(); break;
    case 0x01: CdGetDeviceList(); break;
    case 0x02:                                     // copyright file name
    case 0x03:                                     // abstract file name
    case 0x04: CdGetVolumeFileName(); break;       // bibliographic file name
    case 0x05: CdReadVtoc(); break;
    case 0x06:                                     // DebugOn: accepted, nothing to do
    case 0x07: break;                              // DebugOff
    case 0x08: CdAbsoluteRead(); break;
    case 0x09: CdAbsoluteWrite(); break;
    case 0x0A: break;                              // reserved
    case 0x0B: CdDriveCheck(); break;
    case 0x0C: CdGetMscdexVersion(); break;
    case 0x0D: CdGetDriveLetters(); break;
    case 0x0E: CdVolumeDescriptorPreference(); break;
    case 0x0F: CdGetDirectoryEntry(); break;
    case kLastFunction: CdSendDeviceRequest(); break;
    default: FailWith(kErrInvalidFunction); break;
    }
    // Only the carry bit of the saved low FLAGS byte changes.
    if (flags) flags[0] = static_cast<uint8_t>((flags[0] & ~1u) | (getCF() & 1u));
}
