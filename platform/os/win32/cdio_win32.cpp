// The CD-ROM driver's device calls over the Win32 API.
#include "os/cdio.h"

#include <windows.h>
#include <winioctl.h>
#include <ntddcdrm.h>
#include <ntddscsi.h>

namespace cdio {

// Our constants are the Windows values.
static_assert(kDriveNoRootDir == DRIVE_NO_ROOT_DIR);
// If any value drifts from the SDK's, the build fails instead of a wrong code reaching the device.
static_assert(kDriveCdrom == DRIVE_CDROM);
static_assert(kGenericRead == GENERIC_READ);
static_assert(kGenericWrite == GENERIC_WRITE);
static_assert(kFileShareRead == FILE_SHARE_READ);
static_assert(kFileShareWrite == FILE_SHARE_WRITE);
static_assert(kOpenExisting == OPEN_EXISTING);
static_assert(kFileAttributeNormal == FILE_ATTRIBUTE_NORMAL);
static_assert(kFileBegin == FILE_BEGIN);
static_assert(kInvalidSetFilePointer == INVALID_SET_FILE_POINTER);
static_assert(kNoError == NO_ERROR);
static_assert(kErrorInvalidFunction == ERROR_INVALID_FUNCTION);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(kErrorNotReady == ERROR_NOT_READY);
static_assert(kErrorSectorNotFound == ERROR_SECTOR_NOT_FOUND);
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(kErrorMediaChanged == ERROR_MEDIA_CHANGED);
static_assert(kErrorNoMediaInDrive == ERROR_NO_MEDIA_IN_DRIVE);
static_assert(kErrorIoDevice == ERROR_IO_DEVICE);
// The control codes go unchanged into DeviceIoControl, so each must be exactly the header's value.
static_assert(kIoctlCdromReadToc == IOCTL_CDROM_READ_TOC);
static_assert(kIoctlCdromSeekAudioMsf == IOCTL_CDROM_SEEK_AUDIO_MSF);
static_assert(kIoctlCdromStopAudio == IOCTL_CDROM_STOP_AUDIO);
static_assert(kIoctlCdromPauseAudio == IOCTL_CDROM_PAUSE_AUDIO);
static_assert(kIoctlCdromResumeAudio == IOCTL_CDROM_RESUME_AUDIO);
static_assert(kIoctlCdromGetVolume == IOCTL_CDROM_GET_VOLUME);
static_assert(kIoctlCdromPlayAudioMsf == IOCTL_CDROM_PLAY_AUDIO_MSF);
static_assert(kIoctlCdromSetVolume == IOCTL_CDROM_SET_VOLUME);
static_assert(kIoctlCdromReadQChannel == IOCTL_CDROM_READ_Q_CHANNEL);
static_assert(kIoctlCdromCheckVerify == IOCTL_CDROM_CHECK_VERIFY);
// mingw-w64's ntddcdrm.h leaves out these three; they are functions 201h-203h of the CD-ROM type.
static_assert(kIoctlCdromMediaRemoval == CTL_CODE(IOCTL_CDROM_BASE, 0x0201, METHOD_BUFFERED, FILE_READ_ACCESS));
static_assert(kIoctlCdromEjectMedia == CTL_CODE(IOCTL_CDROM_BASE, 0x0202, METHOD_BUFFERED, FILE_READ_ACCESS));
static_assert(kIoctlCdromLoadMedia == CTL_CODE(IOCTL_CDROM_BASE, 0x0203, METHOD_BUFFERED, FILE_READ_ACCESS));
// The SCSI codes reach the adapter through the same CD-ROM handle.
static_assert(kIoctlScsiGetAddress == IOCTL_SCSI_GET_ADDRESS);
static_assert(kIoctlScsiPassThroughDirect == IOCTL_SCSI_PASS_THROUGH_DIRECT);
static_assert(kIoctlCdromCurrentPosition == IOCTL_CDROM_CURRENT_POSITION);
static_assert(kIoctlCdromMediaCatalog == IOCTL_CDROM_MEDIA_CATALOG);
// Audio status values are compared with the status byte the driver returns in its Q-channel data.
static_assert(kAudioStatusNotSupported == AUDIO_STATUS_NOT_SUPPORTED);
static_assert(kAudioStatusInProgress == AUDIO_STATUS_IN_PROGRESS);
static_assert(kAudioStatusPaused == AUDIO_STATUS_PAUSED);
static_assert(kAudioStatusPlayComplete == AUDIO_STATUS_PLAY_COMPLETE);
static_assert(kAudioStatusPlayError == AUDIO_STATUS_PLAY_ERROR);
static_assert(kAudioStatusNoStatus == AUDIO_STATUS_NO_STATUS);
static_assert(kScsiIoctlDataIn == SCSI_IOCTL_DATA_IN);
static_assert(kMaximumNumberTracks == MAXIMUM_NUMBER_TRACKS);
// This size is passed as the output length of the Q-channel query.
static_assert(kSubQChannelDataSize == sizeof(::SUB_Q_CHANNEL_DATA));
// Our structures are handed to DeviceIoControl as raw buffers. Only their sizes are checked here,
// not their field offsets.
static_assert(sizeof(CDROM_TOC) == sizeof(::CDROM_TOC) && sizeof(SCSI_ADDRESS) == sizeof(::SCSI_ADDRESS) &&
              sizeof(SCSI_PASS_THROUGH_DIRECT) == sizeof(::SCSI_PASS_THROUGH_DIRECT));

uint32_t GetDriveTypeA(const char* rootPath) { return ::GetDriveTypeA(rootPath); }

// No security attributes and no template file. The handle is returned exactly as ::CreateFileA
// gives it, including INVALID_HANDLE_VALUE on failure.
Handle CreateFileA(const char* path, uint32_t access, uint32_t share, uint32_t disposition,
                   uint32_t attributes) {
    return ::CreateFileA(path, access, share, nullptr, disposition, attributes, nullptr);
}

bool CloseHandle(Handle handle) { return ::CloseHandle(handle) != 0; }
// Read it straight after the failing call, because later API calls may overwrite it.
uint32_t GetLastError() { return ::GetLastError(); }
void SetLastError(uint32_t error) { ::SetLastError(error); }

// The high part is optional. When given, it goes through a LONG in both directions, because
// ::SetFilePointer reads it and writes the new high part back. A distance of 0x100000000 bytes is
// low 0, high 1. With a high part, a result equal to kInvalidSetFilePointer may still be a valid
// position, and GetLastError tells which.
uint32_t SetFilePointer(Handle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method) {
    LONG high = distanceHigh ? *distanceHigh : 0;
    const DWORD low = ::SetFilePointer(handle, distanceLow, distanceHigh ? &high : nullptr, method);
    if (distanceHigh) *distanceHigh = high;
    return low;
}

// A synchronous read with no OVERLAPPED. The count is written even when the read fails, and is
// then possibly 0.
bool ReadFile(Handle handle, void* buffer, uint32_t length, uint32_t* read) {
    DWORD done = 0;
    const BOOL ok = ::ReadFile(handle, buffer, length, &done, nullptr);
    if (read) *read = done;
    return ok != 0;
}

// Synchronous as well. returned may be null when the caller does not need the byte count.
bool DeviceIoControl(Handle handle, uint32_t code, void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* returned) {
    DWORD done = 0;
    const BOOL ok = ::DeviceIoControl(handle, code, in, inSize, out, outSize, &done, nullptr);
    if (returned) *returned = done;
    return ok != 0;
}

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

// Zero-filled memory from the process heap, or null when the heap has no room. Free it only with
// HeapFree below.
void* HeapAllocZero(size_t size) { return ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size); }
void HeapFree(void* block) { ::HeapFree(::GetProcessHeap(), 0, block); }

}  // namespace cdio
