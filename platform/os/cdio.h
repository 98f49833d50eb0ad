#pragma once
// The Windows calls the CD-ROM driver makes on a drive's device, and our own declarations of
// the CD-ROM and SCSI control codes and structures it passes through DeviceIoControl. The
// structures keep the Windows layouts: on a 32-bit build their sizes are checked below.
// On Windows these are the Win32 calls; on the host, a fake CD device per drive letter
// (os/host/cdio_fake.h).
//
// Include this header before <windows.h> where both are needed: the error numbers below
// carry the Windows names, which <windows.h> defines as macros.
#include <cstddef>
#include <cstdint>

namespace cdio {

using Handle = void*;
inline Handle const kInvalidHandle = reinterpret_cast<Handle>(static_cast<intptr_t>(-1));

// GetDriveTypeA results.
constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
constexpr uint32_t DRIVE_CDROM = 5;

// CreateFileA arguments.
constexpr uint32_t GENERIC_READ = 0x80000000u;
constexpr uint32_t GENERIC_WRITE = 0x40000000u;
constexpr uint32_t FILE_SHARE_READ = 1;
constexpr uint32_t FILE_SHARE_WRITE = 2;
constexpr uint32_t OPEN_EXISTING = 3;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// SetFilePointer.
constexpr uint32_t FILE_BEGIN = 0;
constexpr uint32_t INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

// Windows error numbers the driver sets or tells apart.
constexpr uint32_t NO_ERROR = 0;
constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_NOT_READY = 21;
constexpr uint32_t ERROR_SECTOR_NOT_FOUND = 27;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_MEDIA_CHANGED = 1110;
constexpr uint32_t ERROR_NO_MEDIA_IN_DRIVE = 1112;
constexpr uint32_t ERROR_IO_DEVICE = 1117;

// CD-ROM device control codes (device type 2, buffered, read access unless noted).
constexpr uint32_t IOCTL_CDROM_READ_TOC = 0x24000;
constexpr uint32_t IOCTL_CDROM_SEEK_AUDIO_MSF = 0x24004;
constexpr uint32_t IOCTL_CDROM_STOP_AUDIO = 0x24008;
constexpr uint32_t IOCTL_CDROM_PAUSE_AUDIO = 0x2400C;
constexpr uint32_t IOCTL_CDROM_RESUME_AUDIO = 0x24010;
constexpr uint32_t IOCTL_CDROM_GET_VOLUME = 0x24014;
constexpr uint32_t IOCTL_CDROM_PLAY_AUDIO_MSF = 0x24018;
constexpr uint32_t IOCTL_CDROM_SET_VOLUME = 0x24028;
constexpr uint32_t IOCTL_CDROM_READ_Q_CHANNEL = 0x2402C;
constexpr uint32_t IOCTL_CDROM_CHECK_VERIFY = 0x24800;
constexpr uint32_t IOCTL_CDROM_MEDIA_REMOVAL = 0x24804;
constexpr uint32_t IOCTL_CDROM_EJECT_MEDIA = 0x24808;
constexpr uint32_t IOCTL_CDROM_LOAD_MEDIA = 0x2480C;
// SCSI port control codes; the pass-through needs read and write access.
constexpr uint32_t IOCTL_SCSI_GET_ADDRESS = 0x41018;
constexpr uint32_t IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x4D014;

// CDROM_SUB_Q_DATA_FORMAT.Format
constexpr uint8_t IOCTL_CDROM_CURRENT_POSITION = 1;
constexpr uint8_t IOCTL_CDROM_MEDIA_CATALOG = 2;

// Audio status of the Q-channel header.
constexpr uint8_t AUDIO_STATUS_NOT_SUPPORTED = 0x00;
constexpr uint8_t AUDIO_STATUS_IN_PROGRESS = 0x11;
constexpr uint8_t AUDIO_STATUS_PAUSED = 0x12;
constexpr uint8_t AUDIO_STATUS_PLAY_COMPLETE = 0x13;
constexpr uint8_t AUDIO_STATUS_PLAY_ERROR = 0x14;
constexpr uint8_t AUDIO_STATUS_NO_STATUS = 0x15;

constexpr uint8_t SCSI_IOCTL_DATA_IN = 1;

#pragma pack(push, 1)
// Control (bits 0-3) and ADR (bits 4-7) share one byte, as in the Windows bit fields.
struct TRACK_DATA {
    uint8_t Reserved;
    uint8_t ControlAdr;
    uint8_t TrackNumber;
    uint8_t Reserved1;
    uint8_t Address[4];   // 0, minute, second, frame
};

constexpr int MAXIMUM_NUMBER_TRACKS = 100;

struct CDROM_TOC {
    uint8_t Length[2];    // big-endian, bytes after this field
    uint8_t FirstTrack;
    uint8_t LastTrack;
    TRACK_DATA TrackData[MAXIMUM_NUMBER_TRACKS];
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

constexpr size_t SUB_Q_CHANNEL_DATA_SIZE = 24;   // the union of the Q-channel answers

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
static_assert(sizeof(SUB_Q_MEDIA_CATALOG_NUMBER) == SUB_Q_CHANNEL_DATA_SIZE);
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
// distance); INVALID_SET_FILE_POINTER with a last error other than NO_ERROR on failure.
uint32_t SetFilePointer(Handle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method);
bool ReadFile(Handle handle, void* buffer, uint32_t length, uint32_t* read);
bool DeviceIoControl(Handle handle, uint32_t code, void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* returned);
void Sleep(uint32_t milliseconds);
// Memory for the driver's records (the process heap on Windows); zero-filled; null when out.
void* HeapAllocZero(size_t size);
void HeapFree(void* block);

}  // namespace cdio
