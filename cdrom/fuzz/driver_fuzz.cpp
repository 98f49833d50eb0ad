// libFuzzer target: every entry point of the driver (see driver_fuzz_input.h for the input).
#include "driver_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    driver_fuzz::RunInput(data, size);
    return 0;
}
