#pragma once
// A stand-in for the driver's drive table and device reads, over disc images held in
// memory: the fuzz target (and the volume tests run on their own) link the volume code
// against it instead of the real device layer.
#include <cstdint>
#include <vector>

namespace image_drive {
void Reset();                                         // no drives, vdm_host reset
void Mount(uint8_t index, std::vector<uint8_t> image);  // a CD-ROM drive with this disc
void Eject(uint8_t index);                            // the drive stays, its reads fail
uint32_t Reads();                                     // ReadSectors calls since Reset
}  // namespace image_drive
