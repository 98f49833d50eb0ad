// The harness's binding to the real driver code of vdmcdrom_core.
#include "cddrive.h"
#include "harness.h"

namespace vdmcdrom_harness {

Driver RealDriver() {
    UnloadDriver();   // what process detach followed by a fresh attach leaves
    return Driver{[] { VDDRegisterInit(); }, [] { VDDDispatch(); }};
}

}  // namespace vdmcdrom_harness
