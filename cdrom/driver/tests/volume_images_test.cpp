// Function 0Fh and the volume file names on an ISO 9660 disc made by xorriso
// (cdrom/testimages/make_iso.sh), checked against the image's own bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "missing.h"
#include "ntvdm/host/vdm_host.h"
#include "volume_fixture.h"

namespace {

constexpr uint8_t kDrive = 7;   // H:
// The path goes at 1000:0000 and the answer at 2000:0000, linear 10000h and 20000h, clear of each
// other and of the fixture's stack at 3000:FF00.
constexpr uint16_t kPathSeg = 0x1000;
constexpr uint16_t kOutSeg = 0x2000;

// SetUpTestSuite builds one image for the whole suite, and each test then starts from no drives
// with that image mounted on H:.
class XorrisoImage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto source = std::filesystem::path(__FILE__).parent_path() / "../../testimages/make_iso.sh";
        // One folder per process: CTest runs the test cases side by side.
        dir = std::filesystem::temp_directory_path() / ("vdmcdrom-volume-xorriso." + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const auto log = dir / "make_iso.log";
        // Both of the script's output streams go to the log, so a failure can quote what xorriso
        // printed.
        const std::string command = "sh '" + source.string() + "' '" + dir.string() + "' >'" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        // This gives the exit status, or 128 plus the signal number when the script was killed.
        const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Exit 77 sets missing, which SetUp reports for each test instead of the suite failing.
        if (rc == 77) {
            missing = true;
        } else if (rc != 0) {
            std::ifstream f(log);
            failure = "make_iso.sh failed (exit " + std::to_string(rc) + "):\n" +
                      std::string(std::istreambuf_iterator<char>(f), {});
        } else {
            std::ifstream f(dir / "sample.iso", std::ios::binary);
            image.assign(std::istreambuf_iterator<char>(f), {});
        }
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
    // Suite setup cannot fail single tests, so each test checks its result here; the reset and
    // remount also clear any cached volume descriptor.
    void SetUp() override {
        if (missing) VS_MISSING("xorriso not found: the ISO 9660 image cannot be made");
        if (!failure.empty()) GTEST_FAIL() << failure;
        volume_fixture::ResetDrives();
        volume_fixture::MountImage(kDrive, image);
    }

    // Copy-mode function 0Fh; null when it failed.
    const uint8_t* Entry(const std::string& path) {
        auto& mem = vdm_host::Memory();
        // The path is copied with its zero byte, which ReadCallerPath needs as its end.
        std::memcpy(&mem[kPathSeg * 16], path.c_str(), path.size() + 1);
        auto& r = vdm_host::Regs();
        // CL 7 picks H:, and CH bit 0 asks for copy mode, whose 285-byte answer goes to SI:DI.
        r.cx = kDrive | 0x100, r.es = kPathSeg, r.bx = 0, r.si = kOutSeg, r.di = 0;
        if (volume_fixture::CallMscdex(0x0F)) return nullptr;
        // On success AX carries the drive's isIso, so 1 confirms that the ISO 9660 layout was
        // used.
        EXPECT_EQ(r.ax, 1);
        return &mem[kOutSeg * 16];
    }
    std::string VolumeFile(uint8_t function) {
        auto& r = vdm_host::Regs();
        r.cx = kDrive, r.es = kOutSeg, r.bx = 0;
        // The 0CCh fill means a name written without its zero byte shows up as extra characters in
        // the returned string.
        std::memset(&vdm_host::Memory()[kOutSeg * 16], 0xCC, 64);
        EXPECT_FALSE(volume_fixture::CallMscdex(function));
        return reinterpret_cast<const char*>(&vdm_host::Memory()[kOutSeg * 16]);
    }
    static uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

    static inline std::vector<uint8_t> image;
    static inline bool missing = false;
    static inline std::string failure;   // make_iso.sh's status and xorriso's message
    static inline std::filesystem::path dir;
};

TEST_F(XorrisoImage, VolumeFileNames) {
    // xorriso records the identifiers in d-characters.
    EXPECT_EQ(VolumeFile(0x02), "LEGAL_TXT");
    EXPECT_EQ(VolumeFile(0x03), "ABSTRACT_TXT");
    EXPECT_EQ(VolumeFile(0x04), "BIBLIO_TXT");
}

TEST_F(XorrisoImage, FilesFoundWhereTheImageHasThem) {
    struct Case {
        std::string path;
        std::string name;      // in the answer, without ";1"
        std::string content;
    };
    const Case cases[] = {
        {"\\README.TXT", "README.TXT", "Vault Seeker test disc\r\n"},
        {"\\LONGFILENAME.TXT", "LONGFILENAME.TXT", "a name longer than 8.3\r\n"},
        {"\\lower.txt", "LOWER.TXT", "lower case on disk\r\n"},
        {"\\NOEXT", "NOEXT.", "no extension\r\n"},
        {"\\DATA\\FILE.DAT", "FILE.DAT", "file in DATA\r\n"},
        {"\\data\\sub\\deep.bin", "DEEP.BIN", "two levels down\r\n"},
        {"\\DATA\\LONGDIRECTORYNAME\\INNER.TXT", "INNER.TXT", "inside a long folder name\r\n"},
        {"\\MANY\\F000.TXT", "F000.TXT", "file 000\r\n"},
        {"\\MANY\\F099.TXT", "F099.TXT", "file 099\r\n"},   // in the folder's second sector
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const uint8_t* e = Entry(c.path);
        ASSERT_NE(e, nullptr);
        // In the copy-mode answer, byte 18 holds the file flags, byte 23 the name length and byte
        // 24 on the name; bit 1 clear means a file.
        EXPECT_EQ(e[18] & 2, 0);
        EXPECT_EQ(e[23], c.name.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 24)), c.name);
        // The version in bytes 56 and 57 comes from the ";1" the name drops.
        EXPECT_EQ(e[56] | e[57] << 8, 1);
        const uint32_t extent = Le32(e + 1), length = Le32(e + 7);
        ASSERT_EQ(length, c.content.size());
        // The extent (bytes 1-4) and length (bytes 7-10) are bounded by the image before its bytes
        // are read as the file's content.
        ASSERT_LE(size_t{extent} * 2048 + length, image.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[size_t{extent} * 2048]), length), c.content);
    }
}

TEST_F(XorrisoImage, FoldersAndMisses) {
    const uint8_t* many = Entry("\\MANY");
    ASSERT_NE(many, nullptr);
    // Bit 1 of the flags marks a directory.
    EXPECT_EQ(many[18] & 2, 2);
    EXPECT_GT(Le32(many + 7), 2048u);   // the walk really crosses a sector
    // These miss in four ways: a name past the last file, an absent leaf, a file used as a folder,
    // and a folder looked for at the root.
    for (const char* path : {"\\MANY\\F100.TXT", "\\DATA\\SUB\\NONE", "\\README.TXT\\X", "\\LONGDIRECTORYNAME"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Entry(path), nullptr);
        // A failed lookup leaves DOS error 2, file not found, in AX.
        EXPECT_EQ(vdm_host::Regs().ax, 2);
    }
}

}  // namespace
