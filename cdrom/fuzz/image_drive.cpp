// The drive table and ReadSectors over in-memory images (see image_drive.h).
#include "image_drive.h"

#include <cstring>

#include "cddrive.h"
#include "ntvdm/host/vdm_host.h"

// A null slot means no drive at that index; Mount points a slot into records and Reset sets every
// slot back to null.
CdDrive* cdDriveTable[kDriveTableSize];
int32_t cdDriveCount = 0;
int32_t firstCdDrive = -1;
uint32_t deviceHeaderAddress = 0;
uint8_t driverRegistered = 0;
uint8_t protectedModeCall = 0;
void* moduleHandle = nullptr;

namespace {
CdDrive records[kDriveTableSize];
std::vector<uint8_t> discs[kDriveTableSize];
bool ejected[kDriveTableSize];
uint32_t reads = 0;
// Any handle other than kInvalidDevice marks a drive as open; GetDrive gives this value when asked
// to open a closed drive.
DeviceHandle const kOpen = reinterpret_cast<DeviceHandle>(static_cast<intptr_t>(1));
}  // namespace

namespace image_drive {
// The CdDrive records themselves are left as they are; Mount rewrites a record in full before
// putting it back in the table.
void Reset() {
    vdm_host::Reset();
    for (int i = 0; i < kDriveTableSize; ++i) {
        cdDriveTable[i] = nullptr;
        discs[i].clear();
        ejected[i] = false;
    }
    cdDriveCount = 0;
    firstCdDrive = -1;
    protectedModeCall = 0;
    reads = 0;
}

void Mount(uint8_t index, std::vector<uint8_t> image) {
    CdDrive& d = records[index];
    // Zeroing first means a remounted drive starts closed, with no cached state, until GetDrive
    // opens it.
    std::memset(&d, 0, sizeof d);
    d.handle = kInvalidDevice;
    d.drive = index;
    d.mediaState = 0xFF;
    d.doorUnlocked = 1;
    d.lastAudioStatus = 0x15;
    // The count rises only when the slot was empty, so mounting a second disc on the same index
    // leaves cdDriveCount unchanged.
    if (cdDriveTable[index] == nullptr) ++cdDriveCount;
    cdDriveTable[index] = &d;
    discs[index] = std::move(image);
    ejected[index] = false;
}

void Eject(uint8_t index) { ejected[index] = true; }
uint32_t Reads() { return reads; }
}  // namespace image_drive

CdDrive* GetDrive(uint16_t index, bool open) {
    if (index >= kDriveTableSize || cdDriveTable[index] == nullptr) return nullptr;
    CdDrive* d = cdDriveTable[index];
    if (open && d->handle == kInvalidDevice) d->handle = kOpen;
    return d;
}

uint32_t RecordDeviceError(CdDrive& drive, bool close) {
    drive.lastError = 21;
    drive.noDisc = 1;
    drive.deviceError = kDeviceNotReady;
    drive.tocValid = 0;
    drive.vdValid = 0;
    if (close) CloseCdDevice(drive);
    return drive.deviceError;
}

void CloseCdDevice(CdDrive& drive) {
    if (drive.handle == kInvalidDevice) return;
    drive.handle = kInvalidDevice;
    drive.tocValid = 0;
    drive.vdValid = 0;
}

extern "C" void VDMAPI CloseAllDrives() {
    for (int i = kDriveTableSize - 1; i >= 0; --i)
        if (cdDriveTable[i] != nullptr) CloseCdDevice(*cdDriveTable[i]);
}

bool ReadSectors(CdDrive& drive, void* buffer, uint32_t firstSector, uint32_t count) {
    const auto& disc = discs[drive.drive];
    // Both products are 64-bit, so a large firstSector or count cannot wrap before the size check
    // below.
    const uint64_t begin = uint64_t{firstSector} * kSectorSize;
    const uint64_t bytes = uint64_t{count} * kSectorSize;
    // A failed read also closes the drive, so later reads fail until GetDrive opens it again.
    if (drive.handle == kInvalidDevice || ejected[drive.drive] || begin + bytes > disc.size()) {
        RecordDeviceError(drive, true);
        return false;
    }
    // A count of zero within the disc succeeds and is counted without touching buffer.
    if (bytes != 0) std::memcpy(buffer, disc.data() + begin, bytes);
    ++reads;
    return true;
}

uint8_t* MapCaller(uint16_t segment, uint16_t offset, uint32_t length) {
    // Segment in the high word and offset in the low word: 2000:0010 becomes 0x20000010.
    return MGetVdmPointer(uint32_t{segment} << 16 | offset, length, protectedModeCall);
}
