#pragma once
// The fake CD-ROM devices behind os/cdio.h on the host.
//
// A drive letter gets a CD-ROM drive with AddDrive; its disc is an ISO image file read as
// cooked 2048-byte sectors, with a table of contents (one data track over the whole image
// unless the test scripts another), a Q channel computed from an audio player that runs on a
// test clock (75 frames per second), a door lock, a volume per port, media presence and a
// media catalogue number. Errors are injected per call: InjectError makes the next calls of
// one control code (or of kCallOpen / kCallRead) fail with a given Windows error, and
// ScriptScsi queues the answers (status and sense) of the next pass-through commands.
//
// Sleep advances the clock; so does Advance. Every call that reached a device is recorded
// in Drive::calls, so tests can tell what the driver asked and in which order.
//
//   cdio_fake::Reset();
//   auto& e = cdio_fake::AddDrive('E', "disc.iso");
//   e.tracks = {{1, 4, 0}, {2, 0, 3000}};  e.leadOut = 9000;   // data track, audio track
//   cdio_fake::InjectError('E', cdio::kIoctlCdromReadToc, cdio::kErrorNotReady);
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>
#include "os/cdio.h"

namespace cdio_fake {

// Pseudo control codes for InjectError and Drive::calls.
constexpr uint32_t kCallOpen = 1;   // CreateFileA
constexpr uint32_t kCallRead = 2;   // ReadFile (SetFilePointer is recorded as part of it)

struct Track {
    uint8_t number;
    uint8_t control;   // 4 data track, 0 audio
    int32_t startLba;
};

struct ScsiAnswer {
    uint8_t scsiStatus = 0;       // 0 good, 2 check condition
    uint8_t senseKey = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    uint8_t senseLength = 18;     // sense bytes returned with a check condition
};

enum class Audio { Idle, Playing, Paused, Completed };

struct Drive {
    uint32_t type = cdio::kDriveCdrom;
    std::string image;                 // the disc's ISO image file
    bool mediaPresent = true;
    uint32_t noMediaError = cdio::kErrorNotReady;   // what calls give without a disc
    bool mediaChanged = false;         // the next CHECK_VERIFY answers kErrorMediaChanged
    bool openReadWrite = true;         // CreateFileA with kGenericWrite succeeds
    bool openReadOnly = true;          // CreateFileA with kGenericRead alone succeeds
    std::vector<Track> tracks;         // in order; the first is track 1 unless scripted
    int32_t leadOut = 0;               // logical sector of the lead-out
    std::string mediaCatalog;          // 13 digits, or empty: no catalogue number
    uint8_t volume[4] = {0xFF, 0xFF, 0, 0};
    uint8_t locked = 0;                // the last PREVENT_MEDIA_REMOVAL value
    uint8_t scsiTarget = 1;

    // The audio player; position is a logical sector.
    Audio audio = Audio::Idle;
    int32_t playStart = 0, playEnd = 0, position = 0;
    uint64_t playedFrom = 0;           // clock (ms) when the play or resume began

    std::deque<ScsiAnswer> scsiAnswers;
    std::map<uint32_t, std::deque<uint32_t>> errors;   // code -> errors of the next calls

    // Recorded: every call that reached the device (control codes, kCallOpen, kCallRead).
    std::vector<uint32_t> calls;
    int openHandles = 0;
    uint32_t lastOpenAccess = 0;
    cdio::CDROM_PLAY_AUDIO_MSF lastPlay{};
    cdio::CDROM_SEEK_AUDIO_MSF lastSeek{};
    std::vector<uint8_t> lastCdb;
    uint32_t lastTransferLength = 0;
    uint8_t lastSenseInfoLength = 0;
    uint32_t lastSenseInfoOffset = 0;
    uint32_t lastTimeOut = 0;

    int Count(uint32_t code) const;    // calls of one code
};

void Reset();                          // no drives, clock 0, last error 0
// A CD-ROM drive with a disc: the image's sectors as one data track from sector 0.
Drive& AddDrive(char letter, const std::string& imagePath);
Drive& Get(char letter);               // the drive added for the letter
void InjectError(char letter, uint32_t code, uint32_t error, int times = 1);
void ScriptScsi(char letter, const ScsiAnswer& answer, int times = 1);

uint64_t Now();                        // the test clock, milliseconds
void Advance(uint32_t milliseconds);
uint64_t SleptMs();                    // total of every Sleep since Reset
// HeapAllocZero succeeds count more times, then answers null (-1: no limit, as after Reset).
void LimitAllocations(int count);

}  // namespace cdio_fake
