// The volume tests' view of the driver when the volume code is linked on its own, over the
// in-memory drive of image_drive.cpp: function 0Fh is called directly.
#include <stdexcept>

#include "../driver/tests/volume_fixture.h"
#include "cddrive.h"
#include "image_drive.h"
#include "ntvdm/host/vdm_host.h"

namespace volume_fixture {
void ResetDrives() { image_drive::Reset(); }
void MountImage(uint8_t drive, const std::vector<uint8_t>& image) { image_drive::Mount(drive, image); }
void EjectDisc(uint8_t drive) { image_drive::Eject(drive); }
uint32_t DeviceReads() { return image_drive::Reads(); }
bool CallMscdex(uint8_t function) {
    if (function != 0x0F) throw std::logic_error("only function 0Fh is linked here");
    vdm_host::Regs().ax = 0x1500 | function;
    vdm_host::Regs().flags &= ~1u;
    CdGetDirectoryEntry();
    return (vdm_host::Regs().flags & 1) != 0;
}
}  // namespace volume_fixture
