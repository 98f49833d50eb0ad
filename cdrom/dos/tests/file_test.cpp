// VDMCDROM.EXE as a file: its size, the MZ header, the device header and the texts at
// their offsets, all read from the built file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// HeaderDescribesTheFile checks this against the header-paragraph word: 20h paragraphs times 16
// bytes is 200h.
constexpr size_t kImage = 0x200;   // the load image follows the 512-byte header

// Reads the built file once, on the first call, and every test gets the same bytes. A file that
// does not open gives an empty vector, and the size checks then report it.
const std::vector<uint8_t>& File() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(VDMCDROM_EXE_PATH, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// Little-endian word at a file offset: the byte at at is the low half. at() throws for an offset
// past the end instead of reading outside the vector.
uint16_t Word(size_t at) { return static_cast<uint16_t>(File().at(at) | File().at(at + 1) << 8); }

// Returns count bytes from a file offset as a string, so embedded zero bytes take part in the
// comparison. Callers stay inside the 923 bytes their tests first assert.
std::string Bytes(size_t at, size_t count) {
    return std::string(File().begin() + at, File().begin() + at + count);
}

TEST(VdmcdromFile, Is923Bytes) {
    EXPECT_EQ(File().size(), 923u) << VDMCDROM_EXE_PATH;
}

TEST(VdmcdromFile, HeaderWords) {
    ASSERT_EQ(File().size(), 923u);
    // Every word of the 1Ch-byte formatted header, each with its offset, its expected value and a
    // name printed on a mismatch.
    struct { size_t at; uint16_t value; const char* field; } const words[] = {
        {0x00, 0x5A4D, "signature MZ"},
        {0x02, 0x019B, "bytes in the last page"},
        {0x04, 0x0002, "pages"},
        {0x06, 0x0000, "relocation entries"},
        {0x08, 0x0020, "header paragraphs"},
        {0x0A, 0x0021, "minimum extra paragraphs"},
        {0x0C, 0xFFFF, "maximum extra paragraphs"},
        {0x0E, 0x001A, "initial SS"},
        {0x10, 0x0200, "initial SP"},
        {0x12, 0x0000, "checksum"},
        {0x14, 0x0134, "initial IP"},
        {0x16, 0x0000, "initial CS"},
        {0x18, 0x001E, "relocation table offset"},
        {0x1A, 0x0000, "overlay number"},
        {0x1C, 0x0001, "word at 1Ch"},
    };
    for (const auto& w : words) EXPECT_EQ(Word(w.at), w.value) << w.field;
    // There are no relocation entries, so every byte from the relocation table offset 1Eh up to
    // the image at 200h must be zero.
    for (size_t at = 0x1E; at < kImage; ++at) EXPECT_EQ(File()[at], 0) << "header byte " << at;
}

TEST(VdmcdromFile, HeaderDescribesTheFile) {
    // DOS loads (pages - 1) * 512 + last-page bytes - header size: all of the image.
    ASSERT_EQ(File().size(), 923u);
    // Traced: 2 pages with 19Bh (411) bytes in the last page give 1 * 512 + 411 = 923, the file
    // size. The 20h header paragraphs give 512 bytes, so the loaded image is the 411 bytes after
    // the header.
    EXPECT_EQ((Word(0x04) - 1) * 512u + Word(0x02), File().size());
    EXPECT_EQ(Word(0x08) * 16u, kImage);
}

TEST(VdmcdromFile, DeviceHeaderAndResidentData) {
    ASSERT_EQ(File().size(), 923u);
    // The length 29 is passed explicitly because the literal contains zero bytes that would
    // otherwise end it: 4 + 2 + 4 + 8 + 2 + 2 + 4 + 2 + 1.
    const std::string expected("\xFF\xFF\xFF\xFF"   // next: none
                               "\x40\xC8"           // attributes C840h
                               "\x00\x00\x00\x00"   // strategy, interrupt
                               "VDMCDROM"
                               "\x00\x00"           // reserved
                               "\x00\x01"           // drive letter 0, one unit
                               "\x00\x00\x00\x00"   // previous INT 2Fh vector
                               "\x00\x00"           // driver handle
                               "\x00",              // registration tried
                               29);
    EXPECT_EQ(Bytes(kImage, expected.size()), expected);
}

TEST(VdmcdromFile, NamesAndMessagesAtTheirOffsets) {
    ASSERT_EQ(File().size(), 923u);
    // Offsets are from the start of the image. The three names include their terminating zero, so
    // each length is one past the visible text and they sit back to back: 1Dh + 13 = 2Ah, and 2Ah
    // + 16 = 3Ah.
    struct { size_t at; std::string text; } const texts[] = {
        {0x001D, std::string("VDMCDROM.DLL", 13)},
        {0x002A, std::string("VDDRegisterInit", 16)},
        {0x003A, std::string("VDDDispatch", 12)},
        {0x00E4, "\r\nVDMCDROM will run only under Windows NT.\r\n$"},
        {0x0111, "\r\nVDMCDROM is already installed.\r\n$"},
    };
    for (const auto& t : texts) EXPECT_EQ(Bytes(kImage + t.at, t.text.size()), t.text) << "at " << t.at;
    // The two messages are 45 and 35 bytes long and follow each other. The second ends at 134h,
    // the initial IP in the header, so the entry code starts right after them.
    EXPECT_EQ(0x00E4 + 45, 0x0111);
    EXPECT_EQ(0x0111 + 35, 0x0134);
}

// The NTVDM calls sit in the routines that issue them; UnRegisterModule is never issued.
TEST(VdmcdromFile, NtvdmCallsInTheirRoutines) {
    ASSERT_EQ(File().size(), 923u);
    // Collects every offset in the image where the 4-byte pattern starts. Each search restarts one
    // byte past the previous hit, so overlapping occurrences are also counted.
    auto find = [](const std::string& bop) {
        std::vector<size_t> at;
        const std::string image = Bytes(kImage, File().size() - kImage);
        for (size_t p = image.find(bop); p != std::string::npos; p = image.find(bop, p + 1)) at.push_back(p);
        return at;
    };
    const auto reg = find(std::string("\xC4\xC4\x58\x00", 4));
    const auto disp = find(std::string("\xC4\xC4\x58\x02", 4));
    ASSERT_EQ(reg.size(), 1u);
    ASSERT_EQ(disp.size(), 1u);
    // The bounds are image offsets. The registration call must lie wholly between 0AFh and the
    // first message at 0E4h, and the dispatch call between 46h and 0AFh.
    EXPECT_GE(reg[0], 0x00AFu);   // RegisterDriver
    EXPECT_LE(reg[0] + 4, 0x00E4u);
    EXPECT_GE(disp[0], 0x0046u);  // Int2FHandler
    EXPECT_LE(disp[0] + 4, 0x00AFu);
    EXPECT_TRUE(find(std::string("\xC4\xC4\x58\x01", 4)).empty());
}

}  // namespace
