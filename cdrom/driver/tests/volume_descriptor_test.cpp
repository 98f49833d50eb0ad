// The volume descriptor scan and the fields it caches in the drive record.
#include <gtest/gtest.h>

#include <string>

#include "../../testimages/cdimage.h"
#include "volume.h"
#include "volume_fixture.h"

namespace {

using cdimage::Descriptor;
using cdimage::Format;
using cdimage::Volume;

constexpr uint8_t kDrive = 4;   // E:

// Sets only the three file identifiers; every other field keeps Descriptor's defaults, which the
// cases below treat as a primary descriptor of the current version.
Descriptor Primary(std::string copyright = "LEGAL.TXT;1", std::string abstract = "ABSTRACT.TXT;1",
                   std::string biblio = "BIBLIO.TXT;1") {
    Descriptor d;
    d.copyright = std::move(copyright);
    d.abstract = std::move(abstract);
    d.biblio = std::move(biblio);
    return d;
}
// The abstract and bibliography names are fixed to KANJI ones, so a case can tell from the cached
// fields which descriptor the scan chose. Flags 1 with escapes "$+:" is the only pair the cases
// treat as shift-Kanji.
Descriptor Supplementary(uint8_t flags, std::string escapes, std::string copyright) {
    Descriptor d = Primary(std::move(copyright), "KANJI.ABS", "KANJI.BIB");
    d.type = 2;
    d.flags = flags;
    d.escapes = std::move(escapes);
    return d;
}

class VolumeDescriptor : public ::testing::Test {
protected:
    void SetUp() override { volume_fixture::ResetDrives(); }
    // Builds the image and records its layout so the cases can look up the root's extent and size.
    // It then sets vdPreference and vdPreferenceSub to the same value before any scan runs.
    CdDrive& Mount(const Volume& v, uint8_t preference = 0) {
        volume_fixture::MountImage(kDrive, cdimage::Build(v, &layout));
        CdDrive* d = GetDrive(kDrive, true);
        d->vdPreference = preference;
        d->vdPreferenceSub = preference;
        return *d;
    }
    cdimage::Layout layout;
};

// Holds one volume, the preference to scan it with, and the identifiers and isIso value the drive
// record must cache afterwards.
struct ScanCase {
    const char* name;
    Volume volume;
    uint8_t preference;
    std::string copyright, abstract, biblio;
    uint32_t isIso;
};

TEST_F(VolumeDescriptor, ChoosesTheDescriptorAndCachesItsFields) {
    Volume boot;
    boot.bootRecord = true;
    boot.descriptors = {Primary()};
    Volume hs;
    hs.format = Format::HighSierra;
    hs.descriptors = {Primary("HSCOPY.TXT;1", "HSABS.TXT;1", "IGNORED")};
    Volume kanji;
    kanji.descriptors = {Primary(), Supplementary(1, "$+:", "KANJI.CPY")};
    Volume kanjiFirst;
    kanjiFirst.descriptors = {Supplementary(1, "$+:", "KANJI.CPY"), Primary()};
    Volume hsKanji;
    hsKanji.format = Format::HighSierra;
    hsKanji.descriptors = {Primary("HS.CPY"), Supplementary(1, "$+:", "HSKANJI.CPY")};
    Volume joliet;   // a supplementary descriptor of another character set
    joliet.descriptors = {Primary(), Supplementary(0, "%/@", "JOLIET.CPY")};
    Volume noFlag;   // the shift-Kanji escapes without the volume flag
    noFlag.descriptors = {Supplementary(0, "$+:", "NOFLAG.CPY"), Primary()};
    Volume versions;   // a descriptor of another version is passed over
    versions.descriptors = {Primary("V2.CPY"), Supplementary(1, "$+:", "V2KANJI.CPY"), Primary(),
                            Supplementary(1, "$+:", "KANJI.CPY")};
    versions.descriptors[0].version = 2;
    versions.descriptors[1].version = 0;
    Volume blanks;
    blanks.descriptors = {Primary("LEGAL.TXT;1   ", "MY FILE.TXT", std::string(37, 'B'))};
    Volume hsLong;
    hsLong.format = Format::HighSierra;
    hsLong.descriptors = {Primary(std::string(32, 'C'), std::string(32, 'A'))};
    Volume empty;
    empty.descriptors = {Primary("", "", "")};

    // High Sierra cases expect an empty bibliography and isIso 0. Identifiers are cut at the first
    // blank, so "MY FILE.TXT" becomes "MY". A blank-free name keeps all 37 characters, and High
    // Sierra keeps all 32.
    const ScanCase cases[] = {
        {"primary after a boot record", boot, 0, "LEGAL.TXT;1", "ABSTRACT.TXT;1", "BIBLIO.TXT;1", 1},
        {"High Sierra", hs, 0, "HSCOPY.TXT;1", "HSABS.TXT;1", "", 0},
        {"shift-Kanji asked for", kanji, 1, "KANJI.CPY", "KANJI.ABS", "KANJI.BIB", 1},
        {"shift-Kanji not asked for", kanjiFirst, 0, "LEGAL.TXT;1", "ABSTRACT.TXT;1", "BIBLIO.TXT;1", 1},
        {"shift-Kanji on High Sierra", hsKanji, 1, "HSKANJI.CPY", "KANJI.ABS", "", 0},
        {"no shift-Kanji: primary", joliet, 1, "LEGAL.TXT;1", "ABSTRACT.TXT;1", "BIBLIO.TXT;1", 1},
        {"volume flag clear: primary", noFlag, 1, "LEGAL.TXT;1", "ABSTRACT.TXT;1", "BIBLIO.TXT;1", 1},
        {"other versions passed over", versions, 1, "KANJI.CPY", "KANJI.ABS", "KANJI.BIB", 1},
        {"cut at the first blank", blanks, 0, "LEGAL.TXT;1", "MY", std::string(37, 'B'), 1},
        {"High Sierra's 32 characters", hsLong, 0, std::string(32, 'C'), std::string(32, 'A'), "", 0},
        {"empty identifiers", empty, 0, "", "", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's SetUp runs only once per test, so each case resets the drives itself.
        // Otherwise the descriptor cached by the previous case would be reused instead of scanned.
        SetUp();
        CdDrive& d = Mount(c.volume, c.preference);
        ASSERT_TRUE(ReadVolumeDescriptor(d));
        EXPECT_EQ(d.vdValid, 1);
        EXPECT_EQ(d.copyrightFile, c.copyright);
        EXPECT_EQ(d.abstractFile, c.abstract);
        EXPECT_EQ(d.biblioFile, c.biblio);
        EXPECT_EQ(d.isIso, c.isIso);
        EXPECT_EQ(d.blockSize, 2048);
        EXPECT_EQ(d.rootExtent, layout.extent["\\"]);
        EXPECT_EQ(d.rootSize, layout.size["\\"]);
        EXPECT_EQ(d.vdPreference, c.preference);   // falling back keeps the preference
    }
}

// A recorded size of 512 is cached as is, not raised to 2048.
TEST_F(VolumeDescriptor, BlockSizeIsTakenAsRecorded) {
    Volume v;
    v.blockSize = 512;
    CdDrive& d = Mount(v);
    ASSERT_TRUE(ReadVolumeDescriptor(d));
    EXPECT_EQ(d.blockSize, 512);
}

// Each case ends the scan without a read error. The scan returns false and leaves vdValid at 0,
// but the device handle stays open.
TEST_F(VolumeDescriptor, ScanFailures) {
    struct Case {
        const char* name;
        Volume volume;
        uint8_t preference;
        bool readFails;   // the scan ended at a failed read: recorded, device closed
    };
    Volume noPrimary;
    noPrimary.descriptors = {};
    Volume onlyKanji;
    onlyKanji.descriptors = {Supplementary(1, "$+:", "KANJI.CPY")};
    Volume noTerminator;   // runs into the directories: no signature there
    noTerminator.descriptors = {Supplementary(1, "$+:", "KANJI.CPY")};
    noTerminator.terminator = false;
    Volume noSignature;
    noSignature.descriptors = {};
    noSignature.terminator = false;
    // With preference 1 and no primary, the scan does not fall back to anything, so it still
    // fails.
    const Case cases[] = {
        {"terminator before a primary", noPrimary, 0, false},
        {"supplementary asked, no primary either", noPrimary, 1, false},
        {"only a supplementary", onlyKanji, 0, false},
        {"no terminator", noTerminator, 0, false},
        {"no descriptor at sector 16", noSignature, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CdDrive& d = Mount(c.volume, c.preference);
        EXPECT_FALSE(ReadVolumeDescriptor(d));
        EXPECT_EQ(d.vdValid, 0);
        // Only a failed read closes the device; a scan that finds no usable descriptor leaves it
        // open.
        EXPECT_NE(d.handle, kInvalidDevice);
    }
}

// A read that fails partway through the scan both closes the device and records an error. An
// ejected disc fails at the very first read.
TEST_F(VolumeDescriptor, FailedReadEndsTheScan) {
    Volume v;
    v.descriptors = {Supplementary(1, "%/@", "X")};
    v.terminator = false;
    v.root.children.clear();
    auto image = cdimage::Build(v);
    // 17 sectors are sectors 0 to 16, so the descriptor at sector 16 reads and the next read
    // fails.
    image.resize(17 * cdimage::kSector);   // the disc ends after the first descriptor
    volume_fixture::MountImage(kDrive, image);
    CdDrive& d = *GetDrive(kDrive, true);
    EXPECT_FALSE(ReadVolumeDescriptor(d));
    EXPECT_EQ(d.handle, kInvalidDevice);   // the failed read closed the device
    EXPECT_NE(d.deviceError, 0u);          // and recorded its error

    // Resets the drives and mounts a fresh default volume, then ejects it so nothing can be read.
    SetUp();
    volume_fixture::MountImage(kDrive, cdimage::Build(Volume{}));
    volume_fixture::EjectDisc(kDrive);
    EXPECT_FALSE(ReadVolumeDescriptor(*GetDrive(kDrive, true)));
}

TEST_F(VolumeDescriptor, CachedUntilTheDeviceCloses) {
    Volume v;
    v.descriptors = {Primary(), Supplementary(1, "$+:", "KANJI.CPY")};
    CdDrive& d = Mount(v);
    ASSERT_TRUE(ReadVolumeDescriptor(d));
    // Sets the baseline count: one device read for the first scan.
    const uint32_t reads = volume_fixture::DeviceReads();
    EXPECT_EQ(reads, 1u);

    d.vdPreference = 1;   // a new preference does not drop the cache
    ASSERT_TRUE(ReadVolumeDescriptor(d));
    EXPECT_EQ(volume_fixture::DeviceReads(), reads);
    EXPECT_STREQ(d.copyrightFile, "LEGAL.TXT;1");

    // After the close, GetDrive is called again before the next scan.
    CloseCdDevice(d);   // takes effect at the next reading
    ASSERT_NE(GetDrive(kDrive, true), nullptr);
    ASSERT_TRUE(ReadVolumeDescriptor(d));
    EXPECT_EQ(volume_fixture::DeviceReads(), reads + 2);
    EXPECT_STREQ(d.copyrightFile, "KANJI.CPY");
}

// Checks the signature and type readers on single sectors. In the ISO image with a boot record,
// sector 16 is type 0, 17 is primary and 18 is the terminator. High Sierra starts its primary at
// sector 16, and sector 0 carries no signature.
TEST_F(VolumeDescriptor, SignaturesAndTypes) {
    Volume iso;
    iso.bootRecord = true;
    Volume hs;
    hs.format = Format::HighSierra;
    const auto a = cdimage::Build(iso);
    const auto b = cdimage::Build(hs);
    // Returns a pointer to the first byte of sector n within a built image.
    auto sector = [](const std::vector<uint8_t>& image, uint32_t n) { return image.data() + n * cdimage::kSector; };
    EXPECT_EQ(DescriptorFormat(sector(a, 16)), VdFormat::Iso9660);
    EXPECT_EQ(DescriptorType(sector(a, 16), VdFormat::Iso9660), 0);
    EXPECT_EQ(DescriptorType(sector(a, 17), VdFormat::Iso9660), kVdPrimary);
    EXPECT_EQ(DescriptorType(sector(a, 18), VdFormat::Iso9660), kVdTerminator);
    EXPECT_EQ(DescriptorFormat(sector(b, 16)), VdFormat::HighSierra);
    EXPECT_EQ(DescriptorType(sector(b, 16), VdFormat::HighSierra), kVdPrimary);
    EXPECT_EQ(DescriptorType(sector(b, 17), VdFormat::HighSierra), kVdTerminator);
    EXPECT_EQ(DescriptorFormat(sector(a, 0)), VdFormat::None);
}

}  // namespace
