// The 8+3 form of names and its comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "volume.h"

namespace {

std::string Fcb(const std::string& source) {
    char out[kFcbNameLength + 1];
    std::memset(out, 'Z', sizeof out);
    MakeFcbName(reinterpret_cast<const uint8_t*>(source.data()), source.size(), out);
    EXPECT_EQ(out[kFcbNameLength], '\0') << source;
    return std::string(out, kFcbNameLength);
}

struct FcbCase {
    std::string source;
    std::string fcb;
};

TEST(MakeFcbName, Table) {
    const FcbCase cases[] = {
        {"FILE.DAT;1", "FILE    DAT"},
        {"file.dat", "FILE    DAT"},
        {"README", "README     "},
        {"README;1", "README     "},
        {"A.B", "A       B  "},
        {"A.B.C", "A       B  "},            // the second dot ends the extension
        {"NAME.LONGEXT", "NAME    LON"},
        {"LONGFILENAME.TXT", "LONGFILENAM"},  // the name runs on into the extension
        {"ABCDEFGH.TXT", "ABCDEFGHTXT"},
        {"ABCDEFGHI", "ABCDEFGHI  "},
        {"F???.DAT", "F???    DAT"},
        {"*.DAT", "*       DAT"},
        {"mIxEd_1-9.tXt", "MIXED_1-9  "},   // the ninth byte starts the extension
        {".", ".          "},
        {"..", "..         "},
        {".abc", ".abc       "},              // copied unchanged
        {"..............", "..........."},
        {std::string(1, '\0'), ".          "},
        {std::string(1, '\1'), "..         "},
        {std::string("\0\0", 2), std::string("\0\0         ", 11)},   // only a single 00h means "itself"
        {"", "           "},
        {";1", "           "},
        {"DATA;1", "DATA       "},
        {"\xa0\xdf", "\xa0\xdf         "},        // not lead bytes: unchanged, not upper-cased
    };
    for (const auto& c : cases) EXPECT_EQ(Fcb(c.source), c.fcb) << '"' << c.source << '"';
}

TEST(MakeFcbName, ShiftJisPairs) {
    const FcbCase cases[] = {
        {"\x83\x61.TXT", "\x83\x41      TXT"},          // the second byte is upper-cased too
        {"\x81\x5c\x81\x5c", "\x81\x5c\x81\x5c       "},   // 5Ch as a second byte is a character
        {"ABCDEF\x83\x41", "ABCDEF\x83\x41"
                           "   "},                       // fills positions 6 and 7
        {"ABCDEFG\x83\x41.X", "ABCDEFG X  "},           // no room at position 7: pair dropped
        {"ABCDEFG\x83\x41XY", "ABCDEFG XY "},           // and the name part ends there
        {"AB\x83", "AB         "},                      // a lead byte at the very end
        {"\xe0\x40.\xfc\x40", "\xe0\x40      " "   "},  // a lead byte ends the extension
        {"A.B\x90\x40", "A       B  "},
        {"\x9f\x2e\x41", "\x9f\x2e" "A" "        "},     // the pair takes a "." with it
    };
    for (const auto& c : cases) EXPECT_EQ(Fcb(c.source), c.fcb) << '"' << c.source << '"';
}

TEST(MatchFcbName, Table) {
    struct {
        const char* pattern;
        const char* candidate;
        bool match;
    } const cases[] = {
        {"FILE    DAT", "FILE    DAT", true},
        {"F???    DAT", "FILE    DAT", true},
        {"F???    DAT", "F       DAT", true},   // "?" matches a blank
        {"???????????", "ANYTHINGAT", true},
        {"*       DAT", "FILE    DAT", false},  // "*" is a plain character
        {"*       DAT", "*       DAT", true},
        {"FILE    DAT", "FILE    DAX", false},
        {"FILE    DA?", "FILE    DAX", true},
        {"file    dat", "FILE    DAT", false},  // case is the conversion's business
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchFcbName(c.pattern, c.candidate, 11), c.match) << c.pattern << " / " << c.candidate;
    EXPECT_TRUE(MatchFcbName("AXXX", "ABCD", 1));   // only count positions are compared
}

}  // namespace
