// The one case rule: only a-z change, every other byte (Windows-1252 letters included) stays.
#include "base/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(Ascii, UpperChangesOnlyTheLettersAToZ) {
    // The neighbours of both letter ranges and bytes above 7Fh, e acute (E9h) and y diaeresis (FFh).
    EXPECT_EQ(ascii::Upper(std::string("`az{@AZ[09")), "`AZ{@AZ[09");
    EXPECT_EQ(ascii::Upper(std::string("\xE9\xFF\x80\xC9")), "\xE9\xFF\x80\xC9");
    EXPECT_EQ(ascii::Upper(std::string("vs1setup.exe")), "VS1SETUP.EXE");
}

TEST(Ascii, SameTextIgnoresTheCaseOfAToZAlone) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } const cases[] = {
        {"Content-Length", "content-length", true},
        {"", "", true},
        {"NTVDM.EXE", "ntvdm.exe", true},
        {"ntvdm.ex\xE9", "NTVDM.EX\xC9", false},   // e acute and E acute stay apart
        {"ntvdm.ex\xE9", "NTVDM.EX\xE9", true},
        {"@", "`", false},                          // 40h and 60h differ by the case bit alone
        {"[", "{", false},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ascii::SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
