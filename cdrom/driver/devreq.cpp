// MSCDEX function 10h: device requests.
#include "cddrive.h"
#include "ntvdm/ntvdm.h"

void CdSendDeviceRequest() {
    setAX(kErrInvalidFunction);
    setCF(1);
}
