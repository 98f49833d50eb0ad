// libFuzzer target: the volume descriptor scan and the directory walk of function 0Fh on
// arbitrary disc contents (see volume_fuzz_input.h for the input's layout).
#include "volume_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    volume_fuzz::RunInput(data, size);
    return 0;
}
