#pragma once
// What the volume tests need of the driver: disc images on drive letters and a way to call
// an MSCDEX function with the registers and DOS memory a caller leaves in vdm_host.
#include <cstdint>
#include <vector>

namespace volume_fixture {
void ResetDrives();                                         // no drives, DOS box cleared
// A CD-ROM drive (0 = A:) with this disc, known to the driver.
void MountImage(uint8_t drive, const std::vector<uint8_t>& image);
void EjectDisc(uint8_t drive);                              // reads fail: not ready
uint32_t DeviceReads();                                     // sector reads since ResetDrives
// INT 2Fh AX = 1500h + function with the other registers as vdm_host::Regs() holds them;
// the registers hold the answer afterwards. Returns the carry as the caller gets it back.
bool CallMscdex(uint8_t function);
}  // namespace volume_fixture
