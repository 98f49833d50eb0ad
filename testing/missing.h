#pragma once
// A test case that needs a tool or a set-up step that is not there. Run on its own (ctest on
// a machine without the tool), it is skipped with the reason; in the full run it fails with
// it, because scripts/test.sh installs every tool and sets everything up first and says so
// with VS_FULL_RUN=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace vs_testing {

inline bool FullRun() {
    const char* full = std::getenv("VS_FULL_RUN");
    return full && std::string_view(full) == "1";
}

}  // namespace vs_testing

// Ends the calling test function (a TEST body or SetUp) as skipped or failed: VS_MISSING(what).
#define VS_MISSING(what)                                                                   \
    do {                                                                                   \
        if (vs_testing::FullRun())                                                         \
            GTEST_FAIL() << what << " (the full run, scripts/test.sh, provides it)";       \
        else                                                                               \
            GTEST_SKIP() << what;                                                          \
    } while (0)
