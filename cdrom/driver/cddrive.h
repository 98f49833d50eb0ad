#pragma once
// The driver's per-drive record and the routines that every MSCDEX function builds on:
// the drive table with its lookup, device-error recording, and the device reads.
#include <cstddef>
#include <cstdint>
#include "ntvdm/ntvdm.h"

// A Windows handle kept as an opaque pointer-sized value, so this header stays free of
// <windows.h>; kInvalidDevice is INVALID_HANDLE_VALUE.
using DeviceHandle = void*;
inline DeviceHandle const kInvalidDevice = reinterpret_cast<DeviceHandle>(static_cast<intptr_t>(-1));

constexpr int kDriveTableSize = 26;     // A: to Z:
constexpr uint32_t kSectorSize = 2048;  // cooked sector
constexpr size_t kTocSize = 804;        // CDROM_TOC
constexpr size_t kSubQSize = 16;        // SUB_Q_CURRENT_POSITION
constexpr size_t kVolumeFileNameSize = 38;

// DOS error numbers the functions answer with (carry set, number in AX).
enum DosError : uint16_t {
    kErrInvalidFunction = 1,
    kErrFileNotFound = 2,
    kErrInvalidFormat = 11,
    kErrInvalidDrive = 15,
    kErrNotReady = 21,
    kErrReadFault = 30,
};

// The one way a function fails: carry set, the error number in AX.
inline void FailWith(DosError error) {
    setAX(error);
    setCF(1);
}

// Device errors recorded per drive (DOS extended error numbers); the device status code
// of a device request is the device error minus 19.
constexpr uint32_t kDeviceNotReady = 21;
constexpr uint32_t kDeviceGeneralFailure = 31;

struct CdDrive {
    DeviceHandle handle;       // open device, or kInvalidDevice while closed
    uint8_t drive;             // 0 = A:, always the table index
    uint8_t subunit;           // position among the drives found at registration
    uint8_t mediaState;        // FFh changed, 1 not changed
    uint8_t playing;
    uint8_t paused;
    uint8_t noDisc;
    uint8_t doorUnlocked;
    uint8_t lastAudioStatus;   // 11h playing, 13h completed, 14h stopped by error, 15h none
    uint8_t tocValid;
    uint8_t vdValid;
    uint8_t vdPreference;      // 0 primary, 1 supplementary (shift-Kanji)
    uint8_t vdPreferenceSub;
    uint8_t subQValid;
    uint32_t lastError;        // last Windows error recorded
    uint32_t deviceError;      // 21 or 31
    uint32_t playStart;        // Red Book address
    uint32_t playEnd;          // Red Book address
    uint8_t subQ[kSubQSize];
    uint8_t toc[kTocSize];
    uint32_t isIso;            // 1 ISO 9660, 0 High Sierra
    uint16_t blockSize;
    char copyrightFile[kVolumeFileNameSize];
    char abstractFile[kVolumeFileNameSize];
    char biblioFile[kVolumeFileNameSize];
    uint32_t rootExtent;
    uint32_t rootSize;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
// The record's layout in the 32-bit driver.
static_assert(offsetof(CdDrive, lastError) == 20 && offsetof(CdDrive, subQ) == 36 &&
              offsetof(CdDrive, toc) == 52 && offsetof(CdDrive, isIso) == 856 &&
              offsetof(CdDrive, rootExtent) == 976 && sizeof(CdDrive) == 984);
#endif

// Driver-wide state, one set per DOS box.
extern void* moduleHandle;   // the DLL's own module, set at process attach
extern CdDrive* cdDriveTable[kDriveTableSize];
extern int32_t cdDriveCount;
extern int32_t firstCdDrive;
extern uint32_t deviceHeaderAddress;
extern uint8_t driverRegistered;
extern uint8_t protectedModeCall;

// The drive's record, or null; with open, the device is open on return. A known drive whose
// device does not open again is forgotten for the rest of the DOS box's life.
CdDrive* GetDrive(uint16_t index, bool open);
// The device \\.\X: of the drive, read and write if possible, else read only; kInvalidDevice
// when neither opens.
DeviceHandle OpenCdDevice(int index);
// Records GetLastError() in the record, maps it, drops the caches; closes the device when
// asked. Returns the new deviceError.
uint32_t RecordDeviceError(CdDrive& drive, bool close);
void CloseCdDevice(CdDrive& drive);
// Closes every open device, Z: to A:; also NTVDM's block hook.
extern "C" void VDMAPI CloseAllDrives();
extern "C" void VDMAPI VddTerminateHook(uint16_t pdb);
// Closes and frees every record and leaves the driver as a fresh load finds it: no drive,
// not registered (process detach; the tests' way back to a fresh DLL).
void UnloadDriver();

// Device access. Each routine needs the device open; a failure is recorded through
// RecordDeviceError (with closing, except for the Q-channel read) and answered with false.
//
// Cooked reads: true when exactly count * 2048 bytes were read into buffer.
bool ReadSectors(CdDrive& drive, void* buffer, uint32_t firstSector, uint32_t count);
// Reads the Q channel's current position into drive.subQ and derives the play flags.
bool RefreshAudioStatus(CdDrive& drive);
// Fills drive.toc unless it is cached.
bool ReadToc(CdDrive& drive);
// Sends a SCSI command block (data in or out of buffer, transfer length bytes); up to three
// attempts for a drive that is not ready or has seen a media change.
bool ScsiPassThrough(CdDrive& drive, void* buffer, uint32_t transferLength, const uint8_t* cdb,
                     uint8_t cdbLength, uint8_t dataIn);

// Address forms: logical sector (sector 0 at 00:02:00), Windows MSF (minute, second,
// frame) and Red Book (frame, second, minute, 0).
int32_t MsfToLba(const uint8_t msf[3]);
void LbaToMsf(int32_t lba, uint8_t msf[3]);
int32_t RedBookToLba(const uint8_t redBook[4]);
void LbaToRedBook(int32_t lba, uint8_t redBook[4]);
uint32_t LbaToRedBook(int32_t lba);   // as the little-endian dword

// DOS memory of the caller for seg:off and length, mapped with protectedModeCall; null when
// any byte of [off, off + length) lies outside the DOS box's memory. Every buffer, request
// header and transfer a function touches goes through it.
uint8_t* MapCaller(uint16_t segment, uint16_t offset, uint32_t length);

// The MSCDEX function handlers VDDDispatch calls (AL 00h to 10h); each reads the caller's
// registers through the NTVDM accessors and answers in them.
void CdGetDriveCount();              // 00h
void CdGetDeviceList();              // 01h
void CdGetVolumeFileName();          // 02h, 03h, 04h
void CdReadVtoc();                   // 05h
void CdAbsoluteRead();               // 08h
void CdAbsoluteWrite();              // 09h
void CdDriveCheck();                 // 0Bh
void CdGetMscdexVersion();           // 0Ch
void CdGetDriveLetters();            // 0Dh
void CdVolumeDescriptorPreference(); // 0Eh
void CdGetDirectoryEntry();          // 0Fh
void CdSendDeviceRequest();          // 10h

// The entries the DOS program names in RegisterModule.
extern "C" void VDDRegisterInit();
extern "C" void VDDDispatch();
