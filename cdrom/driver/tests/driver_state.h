#pragma once
// The driver's globals as a fresh load of the DLL has them: no drive, not registered. Shared
// by the test fixture and the driver fuzz target, which builds without GoogleTest.
#include "cddrive.h"

namespace fixture {
inline void ResetDriverState() {
    FreeAllDrives();
    cdDriveCount = 0;
    firstCdDrive = -1;
    deviceHeaderAddress = 0;
    driverRegistered = 0;
    protectedModeCall = 0;
}
}  // namespace fixture
