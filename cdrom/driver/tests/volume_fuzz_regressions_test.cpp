// Replays every input the fuzz target has kept (cdrom/fuzz/regressions) through the driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../fuzz/volume_fuzz_input.h"

namespace {

TEST(VolumeFuzzRegressions, KeptInputsRunClean) {
    const auto dir = std::filesystem::path(__FILE__).parent_path() / "../../fuzz/regressions";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream f(entry.path(), std::ios::binary);
        const std::vector<uint8_t> input{std::istreambuf_iterator<char>(f), {}};
        volume_fuzz::RunInput(input.data(), input.size());   // aborts on a stray write
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
