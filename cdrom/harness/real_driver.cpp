// The harness's binding to the real driver code of vdmcdrom_core. The build defines
// VDMCDROM_REAL_DRIVER once the driver's sources define its two entries.
#include "harness.h"

#if VDMCDROM_REAL_DRIVER
#include "cddrive.h"
#include "os/cdio.h"

extern "C" {
void VDDRegisterInit();
void VDDDispatch();
}
#endif

namespace vdmcdrom_harness {

#if VDMCDROM_REAL_DRIVER
namespace {

// What process detach followed by a fresh attach leaves: no records, nothing registered.
void UnloadDriver() {
    for (auto*& record : cdDriveTable) {
        if (!record) continue;
        CloseCdDevice(*record);
        cdio::HeapFree(record);
        record = nullptr;
    }
    cdDriveCount = 0;
    firstCdDrive = -1;
    deviceHeaderAddress = 0;
    driverRegistered = 0;
    protectedModeCall = 0;
}

}  // namespace

bool RealDriverLinked() { return true; }

Driver RealDriver() {
    UnloadDriver();
    return Driver{[] { VDDRegisterInit(); }, [] { VDDDispatch(); }};
}
#else
bool RealDriverLinked() { return false; }
Driver RealDriver() { return {}; }
#endif

}  // namespace vdmcdrom_harness
