// Replays every input the driver fuzz target has kept (cdrom/fuzz/driver-regressions)
// through the whole driver; the disc image goes to the test's working folder in the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../fuzz/driver_fuzz_input.h"

namespace {

TEST(DriverFuzzRegressions, KeptInputsRunClean) {
    const auto dir = std::filesystem::path(__FILE__).parent_path() / "../../fuzz/driver-regressions";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream f(entry.path(), std::ios::binary);
        const std::vector<uint8_t> input{std::istreambuf_iterator<char>(f), {}};
        driver_fuzz::RunInput(input.data(), input.size());   // aborts on a violation
    }
    vdm_host::Reset();
    cdio_fake::Reset();
}

}  // namespace
