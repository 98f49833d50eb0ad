#pragma once
// The Windows calls the CD-ROM driver makes on a drive's device, and our own declarations of
// the CD-ROM and SCSI control codes and structures it passes through DeviceIoControl. The
// structures keep the Windows layouts: on a 32-bit build their sizes are checked below.
// On Windows these are the Win32 calls; on the host, a fake CD device per drive letter
// (os/host/cdio_fake.h).
//
// The constants are named as in the rest of os/ (kErrorNotReady for ERROR_NOT_READY), so
// this header and <windows.h> go together in either order; the Windows build checks each
// value against the Windows headers' own (os/win32/cdio_win32.cpp).
#include <cstddef>
#include <cstdint>

namespace cdio {

using Handle = void*;
inline Handle const kInvalidHandle = reinterpret_cast<Handle>(static_cast<intptr_t>(-1));

// GetDriveTypeA results.
constexpr uint32_t kDriveNoRootDir = 1;
constexpr uint32_t kDriveCdrom = 5;

// CreateFileA arguments.
constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
constexpr uint32_t kFileShareRead = 1;
constexpr uint32_t kFileShareWrite = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kFileAttributeNormal = 0x80;

// SetFilePointer.
constexpr uint32_t kFileBegin = 0;
constexpr uint32_t kInvalidSetFilePointer = 0xFFFFFFFFu;

// Windows error numbers the driver sets or tells apart.
constexpr uint32_t kNoError = 0;
constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorNotReady = 21;
constexpr uint32_t kErrorSectorNotFound = 27;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorMediaChanged = 1110;
constexpr uint32_t kErrorNoMediaInDrive = 1112;
constexpr uint32_t kErrorIoDevice = 1117;

// CD-ROM device control codes (device type 2, buffered, read access unless noted).
constexpr uint32_t kIoctlCdromReadToc = 0x24000;
constexpr uint32_t kIoctlCdromSeekAudioMsf = 0x24004;
constexpr uint32_t kIoctlCdromStopAudio = 0x24008;
constexpr uint32_t kIoctlCdromPauseAudio = 0x2400C;
constexpr uint32_t kIoctlCdromResumeAudio = 0x24010;
constexpr uint32_t kIoctlCdromGetVolume = 0x24014;
constexpr uint32_t kIoctlCdromPlayAudioMsf = 0x24018;
constexpr uint32_t kIoctlCdromSetVolume = 0x24028;
constexpr uint32_t kIoctlCdromReadQChannel = 0x2402C;
constexpr uint32_t kIoctlCdromCheckVerify = 0x24800;
constexpr uint32_t kIoctlCdromMediaRemoval = 0x24804;
constexpr uint32_t kIoctlCdromEjectMedia = 0x24808;
constexpr uint32_t kIoctlCdromLoadMedia = 0x2480C;
// SCSI port control codes; the pass-through needs read and write access.
constexpr uint32_t kIoctlScsiGetAddress = 0x41018;
constexpr uint32_t kIoctlScsiPassThroughDirect = 0x4D014;

// CDROM_SUB_Q_DATA_FORMAT.Format
constexpr uint8_t kIoctlCdromCurrentPosition = 1;
constexpr uint8_t kIoctlCdromMediaCatalog = 2;

// Audio status of the Q-channel header.
constexpr uint8_t kAudioStatusNotSupported = 0x00;
constexpr uint8_t kAudioStatusInProgress = 0x11;
constexpr uint8_t kAudioStatusPaused = 0x12;
constexpr uint8_t kAudioStatusPlayComplete = 0x13;
constexpr uint8_t kAudioStatusPlayError = 0x14;
constexpr uint8_t kAudioStatusNoStatus = 0x15;

constexpr uint8_t kScsiIoctlDataIn = 1;

#pragma pack(push, 1)
// Control (bits 0-3) and ADR (bits 4-7) share one byte, as in the Windows bit fields.
struct TRACK_DATA {
    uint8_t Reserved;
    uint8_t ControlAdr;
    uint8_t TrackNumber;
    uint8_t Reserved1;
    uint8_t Address[4];   // 0, minute, second, frame
};

constexpr int kMaximumNumberTracks = 100;

struct CDROM_TOC {
    uint8_t Length[2];    // big-endian, bytes after this field
    uint8_t FirstTrack;
    uint8_t LastTrack;
    TRACK_DATA TrackData[kMaximumNumberTracks];
};

struct CDROM_SUB_Q_DATA_FORMAT {
    uint8_t Format;
    uint8_t Track;
};

struct SUB_Q_HEADER {
    uint8_t Reserved;
    uint8_t AudioStatus;
    uint8_t DataLength[2];
};

struct SUB_Q_CURRENT_POSITION {
    SUB_Q_HEADER Header;
    uint8_t FormatCode;
    uint8_t ControlAdr;
    uint8_t TrackNumber;
    uint8_t IndexNumber;
    uint8_t AbsoluteAddress[4];       // 0, minute, second, frame
    uint8_t TrackRelativeAddress[4];  // 0, minute, second, frame
};

struct SUB_Q_MEDIA_CATALOG_NUMBER {
    SUB_Q_HEADER Header;
    uint8_t FormatCode;
    uint8_t Reserved[3];
    uint8_t McvalByte;    // Mcval in bit 7
    uint8_t MediaCatalog[15];
};

constexpr size_t kSubQChannelDataSize = 24;   // the union of the Q-channel answers

struct CDROM_PLAY_AUDIO_MSF {
    uint8_t StartingM, StartingS, StartingF;
    uint8_t EndingM, EndingS, EndingF;
};

struct CDROM_SEEK_AUDIO_MSF {
    uint8_t M, S, F;
};

struct VOLUME_CONTROL {
    uint8_t PortVolume[4];
};

struct PREVENT_MEDIA_REMOVAL {
    uint8_t PreventMediaRemoval;
};
#pragma pack(pop)

struct SCSI_ADDRESS {
    uint32_t Length;
    uint8_t PortNumber;
    uint8_t PathId;
    uint8_t TargetId;
    uint8_t Lun;
};

// Natural alignment, as Windows lays it out (44 bytes on 32-bit Windows).
struct SCSI_PASS_THROUGH_DIRECT {
    uint16_t Length;
    uint8_t ScsiStatus;
    uint8_t PathId;
    uint8_t TargetId;
    uint8_t Lun;
    uint8_t CdbLength;
    uint8_t SenseInfoLength;
    uint8_t DataIn;
    uint32_t DataTransferLength;
    uint32_t TimeOutValue;
    void* DataBuffer;
    uint32_t SenseInfoOffset;
    uint8_t Cdb[16];
};

static_assert(sizeof(TRACK_DATA) == 8);
static_assert(sizeof(CDROM_TOC) == 804);
static_assert(sizeof(CDROM_SUB_Q_DATA_FORMAT) == 2);
static_assert(sizeof(SUB_Q_CURRENT_POSITION) == 16);
static_assert(sizeof(SUB_Q_MEDIA_CATALOG_NUMBER) == kSubQChannelDataSize);
static_assert(sizeof(CDROM_PLAY_AUDIO_MSF) == 6);
static_assert(sizeof(CDROM_SEEK_AUDIO_MSF) == 3);
static_assert(sizeof(VOLUME_CONTROL) == 4);
static_assert(sizeof(PREVENT_MEDIA_REMOVAL) == 1);
static_assert(sizeof(SCSI_ADDRESS) == 8);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == 12);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == (sizeof(void*) == 4 ? 20 : 24));
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == 24);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == 28);
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44);
#endif

// The Windows calls, by their Windows meaning.
uint32_t GetDriveTypeA(const char* rootPath);
Handle CreateFileA(const char* path, uint32_t access, uint32_t share, uint32_t disposition,
                   uint32_t attributes);
bool CloseHandle(Handle handle);
uint32_t GetLastError();
void SetLastError(uint32_t error);
// Moves to distanceLow + distanceHigh * 2^32 (distanceHigh may be null: a signed 32-bit
// distance); kInvalidSetFilePointer with a last error other than kNoError on failure.
uint32_t SetFilePointer(Handle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method);
bool ReadFile(Handle handle, void* buffer, uint32_t length, uint32_t* read);
bool DeviceIoControl(Handle handle, uint32_t code, void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* returned);
void Sleep(uint32_t milliseconds);
// Memory for the driver's records (the process heap on Windows); zero-filled; null when out.
void* HeapAllocZero(size_t size);
void HeapFree(void* block);

}  // namespace cdio
