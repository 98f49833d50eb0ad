// Function 0Fh, GetDirectoryEntry, through the dispatcher: the path walk, both answer forms,
// and its errors on damaged discs and bad caller addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../testimages/cdimage.h"
#include "ntvdm/host/vdm_host.h"
#include "volume.h"
#include "volume_fixture.h"

namespace {

using cdimage::Dir;
using cdimage::File;
using cdimage::Format;
using cdimage::Volume;

constexpr uint8_t kDrive = 4;   // E:
constexpr uint16_t kPathSeg = 0x1000;
constexpr uint16_t kOutSeg = 0x2000;
constexpr uint8_t kUntouched = 0xCC;
const std::string kLongId = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.TXT;1";   // 42 characters

Volume Sample(Format format = Format::Iso9660, uint16_t blockSize = 2048) {
    Volume v;
    v.format = format;
    v.blockSize = blockSize;
    v.descriptors[0].copyright = "README.TXT;1";
    v.root = Dir("", {
        File("README.TXT;1", "read me"),
        File("FILE.DAT;1", "filedata"),
        File("F.DAT;1", "f"),
        File("NOVER", "no version"),
        File("SU.TXT;1", "su", {'R', 'R', 5, 1, 0x81}),
        File("LONGFILENAME.TXT;1", "long"),
        File(kLongId, "longer"),
        Dir("DATA", {File("FILE.DAT;1", "in data"), Dir("SUB", {File("DEEP.BIN;12", "deep")})}),
    });
    return v;
}

class DirectoryEntry : public ::testing::Test {
protected:
    void SetUp() override { volume_fixture::ResetDrives(); }

    void Mount(const Volume& v) { Mount(cdimage::Build(v, &layout)); }
    void Mount(const std::vector<uint8_t>& image) { volume_fixture::MountImage(kDrive, image); }

    struct Answer {
        bool carry;
        uint16_t ax;
        const uint8_t* out;
    };
    // INT 2Fh AX=150Fh with CX = cx, ES:BX the path, SI:DI the buffer (filled with CCh).
    Answer Get(const std::string& path, bool copy, uint16_t cx = kDrive) {
        auto& mem = vdm_host::Memory();
        std::memset(&mem[kPathSeg * 16], 0, 0x1000);
        std::memcpy(&mem[kPathSeg * 16], path.data(), path.size());
        std::memset(&mem[kOutSeg * 16], kUntouched, 0x1000);
        auto& r = vdm_host::Regs();
        r.cx = static_cast<uint16_t>(cx | (copy ? 0x100 : 0));
        r.es = kPathSeg, r.bx = 0, r.si = kOutSeg, r.di = 0;
        const bool carry = volume_fixture::CallMscdex(0x0F);
        return {carry, r.ax, &mem[kOutSeg * 16]};
    }
    static uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
    static uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

    cdimage::Layout layout;
};

TEST_F(DirectoryEntry, PathsFoundAndNotFound) {
    Mount(Sample());
    struct Case {
        std::string path;
        std::string record;   // the layout's key of the record's extent; empty: not found
    };
    const Case cases[] = {
        {"", "\\"},                         // the root's own entry
        {"\\.", "\\"},
        {"\\..", "\\"},                     // the root is its own parent
        {"\\FILE.DAT", "\\FILE.DAT;1"},
        {"\\file.dat", "\\FILE.DAT;1"},
        {"\\FILE.DAT;1", "\\FILE.DAT;1"},
        {"\\F???.DAT", "\\FILE.DAT;1"},     // the first match in the directory
        {"\\F.DAT", "\\F.DAT;1"},
        {"\\NOVER", "\\NOVER"},
        {"\\LONGFILENAME.TXT", "\\LONGFILENAME.TXT;1"},
        {"\\LONGFILENAMES.DOC", "\\LONGFILENAME.TXT;1"},   // the same 8+3 form
        {"\\DATA", "\\DATA"},
        {"\\data\\file.dat", "\\DATA\\FILE.DAT;1"},
        {"\\DATA\\.", "\\DATA"},
        {"\\DATA\\..", "\\"},               // the parent entry of DATA
        {"\\DATA\\SUB\\DEEP.BIN", "\\DATA\\SUB\\DEEP.BIN;12"},
        {"\\DATA\\SUB\\..\\FILE.DAT", "\\DATA\\FILE.DAT;1"},   // ".." is a directory record
        {"\\", ""},
        {"\\DATA\\", ""},
        {"\\DATA\\\\FILE.DAT", ""},
        {"DATA", ""},                       // no leading "\"
        {"\\*.DAT", ""},
        {"\\NOSUCH.TXT", ""},
        {"\\README.TXT\\X", ""},            // a file in the middle of the path
        {"\\DATA\\SUB\\DEEP.BIN\\", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("path \"" + c.path + "\"");
        const Answer a = Get(c.path, false);
        if (c.record.empty()) {
            EXPECT_TRUE(a.carry);
            EXPECT_EQ(a.ax, kErrFileNotFound);
            EXPECT_EQ(a.out[0], kUntouched);
        } else {
            ASSERT_FALSE(a.carry);
            EXPECT_EQ(a.ax, 1);
            EXPECT_EQ(Le32(a.out + 2), layout.extent.at(c.record));
            EXPECT_EQ(a.out[a.out[0]], kUntouched);   // exactly the record's bytes
        }
    }
}

TEST_F(DirectoryEntry, ParentEntryThroughDotDot) {
    Mount(Sample());
    // "\DATA\SUB\.." is SUB's parent record: DATA's extent, identifier 01h.
    const Answer a = Get("\\DATA\\SUB\\..", false);
    ASSERT_FALSE(a.carry);
    EXPECT_EQ(Le32(a.out + 2), layout.extent.at("\\DATA"));
    EXPECT_EQ(a.out[32], 1);
    EXPECT_EQ(a.out[33], 1);
}

TEST_F(DirectoryEntry, RawRecordAsStored) {
    const auto image = cdimage::Build(Sample(), &layout);
    Mount(image);
    const Answer a = Get("\\SU.TXT", false);
    ASSERT_FALSE(a.carry);
    const uint8_t* dir = image.data() + size_t{layout.extent.at("\\")} * cdimage::kSector;
    const uint8_t* stored = nullptr;
    for (size_t off = 0; dir[off] != 0; off += dir[off])
        if (dir[off + 32] == 8 && std::memcmp(dir + off + 33, "SU.TXT;1", 8) == 0) stored = dir + off;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::memcmp(a.out, stored, stored[0]), 0);
    EXPECT_EQ(a.out[stored[0]], kUntouched);
}

TEST_F(DirectoryEntry, CopyModeRecord) {
    Mount(Sample());
    const Answer a = Get("\\FILE.DAT", true);
    ASSERT_FALSE(a.carry);
    EXPECT_EQ(a.ax, 1);
    const uint8_t* o = a.out;
    EXPECT_EQ(o[0], 0);                                   // extended attribute length
    EXPECT_EQ(Le32(o + 1), layout.extent.at("\\FILE.DAT;1"));
    EXPECT_EQ(Le16(o + 5), 2048);
    EXPECT_EQ(Le32(o + 7), 8u);
    const uint8_t date[7] = {96, 5, 17, 12, 30, 45, 4};
    EXPECT_EQ(std::memcmp(o + 11, date, 7), 0);
    EXPECT_EQ(o[18], 0);                                  // flags: a file
    EXPECT_EQ(Le16(o + 21), 1);                           // volume sequence number
    EXPECT_EQ(o[23], 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(o + 24), 9), std::string("FILE.DAT\0", 9));
    EXPECT_EQ(Le16(o + 56), 1);
    EXPECT_EQ(o[58], 0);                                  // no system-use bytes
    EXPECT_EQ(o[59], kUntouched);

    struct Case {
        std::string path;
        uint8_t flags;
        std::string name;
        uint16_t version;
    };
    const Case cases[] = {
        {"\\NOVER", 0, "NOVER", 0},
        {"\\DATA", 2, "DATA", 0},
        {"\\DATA\\SUB\\DEEP.BIN", 0, "DEEP.BIN", 12},
        {"", 2, std::string(1, '\0'), 0},                 // identifier 00h: one character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Answer b = Get(c.path, true);
        ASSERT_FALSE(b.carry);
        EXPECT_EQ(b.out[18], c.flags);
        EXPECT_EQ(b.out[23], c.name.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.out + 24), c.name.size() + 1), c.name + '\0');
        EXPECT_EQ(Le16(b.out + 56), c.version);
    }
}

TEST_F(DirectoryEntry, CopyModeSystemUseAndLongNames) {
    Mount(Sample());
    const Answer a = Get("\\SU.TXT", true);   // an even identifier length: a padding byte first
    ASSERT_FALSE(a.carry);
    ASSERT_EQ(a.out[58], 6);                   // five bytes and the record's own padding
    const uint8_t su[5] = {'R', 'R', 5, 1, 0x81};
    EXPECT_EQ(std::memcmp(a.out + 59, su, 5), 0);
    EXPECT_EQ(a.out[65], kUntouched);

    // A name of 40 characters: the version and the system-use length overwrite its
    // characters 32 to 34; the rest of it and its zero byte stay.
    const Answer b = Get("\\ABCDEFGH.IJK", true);
    ASSERT_FALSE(b.carry);
    EXPECT_EQ(b.out[23], 40);
    EXPECT_EQ(std::memcmp(b.out + 24, kLongId.data(), 32), 0);
    EXPECT_EQ(Le16(b.out + 56), 1);
    EXPECT_EQ(b.out[58], 0);
    EXPECT_EQ(b.out[59], '9');
    EXPECT_EQ(std::memcmp(b.out + 60, kLongId.data() + 36, 4), 0);
    EXPECT_EQ(b.out[64], 0);
}

TEST_F(DirectoryEntry, HighSierraAndSmallBlocks) {
    struct Case {
        Format format;
        uint16_t blockSize;
        uint16_t ax;
    };
    for (const Case c : {Case{Format::HighSierra, 2048, 0}, Case{Format::Iso9660, 512, 1},
                         Case{Format::HighSierra, 512, 0}}) {
        SCOPED_TRACE(c.blockSize);
        SetUp();
        Mount(Sample(c.format, c.blockSize));
        const Answer a = Get("\\DATA\\SUB\\DEEP.BIN", true);
        ASSERT_FALSE(a.carry);
        EXPECT_EQ(a.ax, c.ax);
        EXPECT_EQ(Le16(a.out + 5), c.blockSize);
        EXPECT_EQ(Le32(a.out + 1), layout.extent.at("\\DATA\\SUB\\DEEP.BIN;12"));
        const Answer d = Get("\\DATA", true);
        EXPECT_EQ(d.out[18], 2);   // High Sierra's flags byte is record byte 24
    }
}

TEST_F(DirectoryEntry, ShiftJisPathComponents) {
    Volume v;
    // 95h 5Ch is one character whose second byte is "\\": it must not split the component.
    v.root = Dir("", {File("\x83\x41\x83\x43.TXT;1", "kana"),
                      Dir("\x95\x5c", {File("A.TXT;1", "under")})});
    Mount(v);
    struct Case {
        std::string path;
        std::string record;
    };
    const Case cases[] = {
        {"\\\x83\x41\x83\x43.TXT", "\\\x83\x41\x83\x43.TXT;1"},
        {"\\\x83\x61\x83\x63.txt", "\\\x83\x41\x83\x43.TXT;1"},   // second bytes upper-cased alike
        {"\\\x95\x5c\\A.TXT", "\\\x95\x5c\\A.TXT;1"},
        {"\\\x95\x5c", "\\\x95\x5c"},
        {"\\\x95", ""},                                          // the lead byte alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Answer a = Get(c.path, false);
        if (c.record.empty()) {
            EXPECT_TRUE(a.carry);
            EXPECT_EQ(a.ax, kErrFileNotFound);
        } else {
            ASSERT_FALSE(a.carry);
            EXPECT_EQ(Le32(a.out + 2), layout.extent.at(c.record));
        }
    }
}

TEST_F(DirectoryEntry, PreferenceChoosesTheRootWalked) {
    Volume v = Sample();
    cdimage::Descriptor kanji = v.descriptors[0];
    kanji.type = 2;
    kanji.flags = 1;
    kanji.escapes = "$+:";
    v.descriptors.push_back(kanji);
    auto image = cdimage::Build(v, &layout);
    // The shift-Kanji descriptor's root is the folder DATA.
    const uint32_t data = layout.extent.at("\\DATA");
    std::memcpy(&image[17 * cdimage::kSector + 158], &data, 4);
    Mount(image);
    const uint32_t rootFile = layout.extent.at("\\FILE.DAT;1");
    EXPECT_EQ(Le32(Get("\\FILE.DAT", false).out + 2), rootFile);

    auto& r = vdm_host::Regs();
    r.cx = kDrive, r.bx = 1, r.dx = 0x0201;   // set: supplementary, shift-Kanji
    ASSERT_FALSE(volume_fixture::CallMscdex(0x0E));
    EXPECT_EQ(Le32(Get("\\FILE.DAT", false).out + 2), rootFile);   // the cached descriptor still counts
    CloseAllDrives();   // a DOS process ended: the next call reads the descriptor again
    const Answer a = Get("\\FILE.DAT", false);
    ASSERT_FALSE(a.carry);
    EXPECT_EQ(Le32(a.out + 2), layout.extent.at("\\DATA\\FILE.DAT;1"));
}

TEST_F(DirectoryEntry, DriveErrors) {
    struct Case {
        uint16_t cx;
        bool ejected;
        bool carry;
        uint16_t ax;
    };
    const Case cases[] = {
        {3, false, true, kErrInvalidDrive},
        {26, false, true, kErrInvalidDrive},
        {0xFF, false, true, kErrInvalidDrive},
        {0xFE04, false, false, 1},          // CH is not part of the drive number
        {kDrive, true, true, kErrNotReady},  // the descriptor cannot be read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cx);
        SetUp();
        Mount(Sample());
        if (c.ejected) volume_fixture::EjectDisc(kDrive);
        const Answer a = Get("\\FILE.DAT", false, c.cx);
        EXPECT_EQ(a.carry, c.carry);
        EXPECT_EQ(a.ax, c.ax);
    }
}

TEST_F(DirectoryEntry, CallerAddressesOutsideDosMemory) {
    Mount(Sample());
    auto& mem = vdm_host::Memory();
    auto& r = vdm_host::Regs();
    // A path that runs to the last byte of DOS memory without a zero.
    std::memset(&mem[kVdmMemorySize - 16], 'A', 16);
    r.cx = kDrive, r.es = 0xFFFF, r.bx = 0xFFF0 - 16 + 0x10 - 0x10, r.si = kOutSeg, r.di = 0;
    r.bx = static_cast<uint16_t>(kVdmMemorySize - 16 - 0xFFFF0);
    EXPECT_TRUE(volume_fixture::CallMscdex(0x0F));
    EXPECT_EQ(r.ax, kErrFileNotFound);

    // A buffer whose 285 bytes would pass the end of memory: refused, nothing written.
    std::memcpy(&mem[kPathSeg * 16], "\\FILE.DAT", 10);
    const uint16_t di = static_cast<uint16_t>(kVdmMemorySize - 0xFFFF0 - 100);
    std::memset(&mem[kVdmMemorySize - 100], kUntouched, 100);
    r.cx = kDrive | 0x100, r.es = kPathSeg, r.bx = 0, r.si = 0xFFFF, r.di = di;
    EXPECT_TRUE(volume_fixture::CallMscdex(0x0F));
    EXPECT_EQ(r.ax, kErrFileNotFound);
    EXPECT_EQ(mem[kVdmMemorySize - 100], kUntouched);
    r.cx = kDrive, r.es = kPathSeg, r.bx = 0, r.si = 0xFFFF, r.di = di;   // 255 do not fit either
    EXPECT_TRUE(volume_fixture::CallMscdex(0x0F));
}

// Damaged directories: records placed by hand into a root directory at the end of the disc.
class DamagedDirectory : public DirectoryEntry {
protected:
    static std::vector<uint8_t> Rec(const std::string& id, size_t length = 0, uint32_t extent = 20,
                                    uint32_t size = 2048, bool dir = false) {
        cdimage::Node n = dir ? Dir(id, {}) : File(id);
        auto r = cdimage::detail::Record(Format::Iso9660, n, extent, size, id);
        if (length != 0) {
            r.resize(std::max(r.size(), length), 0);
            r[0] = static_cast<uint8_t>(length);
        }
        return r;
    }
    // Records at the given offsets of sector 0, 1, ...: (sector * 2048 + offset, record).
    void MountRoot(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& records, uint32_t size,
                   uint32_t sectors = 2) {
        image = cdimage::Build(Sample(), &layout);
        root = static_cast<uint32_t>(image.size() / cdimage::kSector);
        image.resize(image.size() + sectors * cdimage::kSector, 0);
        for (const auto& [at, r] : records) {
            ASSERT_LE(root * cdimage::kSector + at + r.size(), image.size());
            std::memcpy(&image[root * cdimage::kSector + at], r.data(), r.size());
        }
        uint8_t* vd = &image[16 * cdimage::kSector];
        std::memcpy(vd + 158, &root, 4);
        std::memcpy(vd + 166, &size, 4);
        Mount(image);
    }
    // Fills a sector from offset 0 up to `to` with records of equal length, at most 250.
    static std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Filler(uint32_t sector, uint32_t to) {
        const uint32_t count = (to + 249) / 250, length = to / count;
        EXPECT_EQ(length * count, to);
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
        for (uint32_t at = 0; at < to; at += length)
            out.push_back({sector * 2048 + at, Rec("PAD" + std::to_string(at) + ".X;1", length)});
        return out;
    }
    std::vector<uint8_t> image;
    uint32_t root = 0;
};

// The walk looks at records that start below min(remaining, 2048) and lie wholly inside
// their sector; one that runs past the sector, or whose identifier or system-use area runs
// past the record, is a damaged directory.
TEST_F(DamagedDirectory, RecordsBoundedByTheirSector) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
        uint32_t size;
        const char* path;
        bool copy;
        bool found;
    };
    auto at = [](std::vector<std::pair<uint32_t, std::vector<uint8_t>>> v, uint32_t off,
                 std::vector<uint8_t> r) {
        v.push_back({off, std::move(r)});
        return v;
    };
    auto noPad = Rec("AB;1");   // an even identifier length without its padding byte
    noPad.resize(37);
    noPad[0] = 37;
    const Case cases[] = {
        {"ends past the directory, inside the sector", at(Filler(0, 750), 750, Rec("TARGET;1", 60)), 800,
         "\\TARGET", false, true},
        {"the same in copy mode", at(Filler(0, 750), 750, Rec("TARGET;1", 60)), 800, "\\TARGET", true, true},
        {"starts at the directory's end", at(Filler(0, 750), 750, Rec("TARGET;1", 60)), 750, "\\TARGET",
         false, false},
        {"runs past the sector", at(Filler(0, 2000), 2000, Rec("TARGET;1", 60)), 2048, "\\TARGET", false,
         false},
        {"runs past the sector into the directory's next one", at(Filler(0, 2000), 2000, Rec("TARGET;1", 60)),
         4096, "\\TARGET", false, false},
        {"identifier past the record", at({}, 0, [] { auto r = Rec("TARGET;1"); r[32] = 200; return r; }()),
         2048, "\\TARGET", false, false},
        {"shorter than its fixed part", at(at({}, 0, Rec("X", 20)), 20, Rec("TARGET;1")), 2048, "\\TARGET",
         false, false},
        {"no room for the system-use area", at({}, 0, noPad), 2048, "\\AB", true, false},
        // The raw record of the case above is still served: it lies within its sector.
        {"no room for the system-use area, raw", at({}, 0, noPad), 2048, "\\AB", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MountRoot(c.records, c.size);
        const Answer a = Get(c.path, c.copy);
        EXPECT_EQ(a.carry, !c.found);
        if (!c.found) {
            EXPECT_EQ(a.ax, kErrFileNotFound);
            EXPECT_EQ(a.out[0], kUntouched);
            continue;
        }
        EXPECT_EQ(a.ax, 1);   // ISO 9660
        const uint8_t length = c.records.back().second[0];
        if (c.copy) {
            EXPECT_EQ(a.out[23], 6);   // TARGET
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.out) + 24), "TARGET");
            EXPECT_EQ(a.out[58], length - 33 - 9);   // system use: after the 8 characters and a pad
        } else {
            EXPECT_EQ(a.out[0], length);
            EXPECT_EQ(std::memcmp(a.out, c.records.back().second.data(), length), 0);
            EXPECT_EQ(a.out[length], kUntouched);
        }
    }
}

TEST_F(DamagedDirectory, RecordsBeyondOffset2014AreNotExamined) {
    auto records = Filler(0, 2016);
    auto late = Rec("LATE;1");   // starts past 2014, and would not even fit
    late.resize(32);
    late[0] = 32;
    records.push_back({2016, late});
    records.push_back({2048, Rec("NEXT;1")});
    MountRoot(records, 4096, 2);
    EXPECT_FALSE(Get("\\PAD1792.X", false).carry);
    EXPECT_TRUE(Get("\\LATE", false).carry);
    EXPECT_FALSE(Get("\\NEXT", false).carry);   // the walk goes on with the next sector
}

TEST_F(DamagedDirectory, DirectoriesOutsideTheDisc) {
    struct Case {
        const char* name;
        uint32_t extent, size;
    };
    const Case cases[] = {
        {"extent beyond the disc", 0x00FFFFF0, 2048},
        {"extent at the last sector number", 0xFFFFFFFF, 4096},
        {"size beyond the disc", 20, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MountRoot({{0, Rec(std::string(1, '\0'), 0, 0, 2048, true)}, {34, Rec("BAD", 0, c.extent, c.size, true)}},
                  2048);
        EXPECT_FALSE(Get("\\BAD", false).carry);   // the record itself is sound
        const Answer a = Get("\\BAD\\NOSUCH.TXT", false);
        EXPECT_TRUE(a.carry);
        EXPECT_EQ(a.ax, kErrFileNotFound);
    }
}

}  // namespace
