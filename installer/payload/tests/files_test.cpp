// FileHasAttr, FileCopy and ExtractRcData on the simulated machine: drive C: is a fresh host
// folder, the bars are those of the install page (per-file step 64 and maximum 10, total step 1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>

#include "../../tests/case_names.h"
#include "os/host/sys_host.h"
#include "os/sys.h"
#include "simdrive.h"
#include "untLog.h"
#include "untUtilsFiles.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/host/streams_host.h"
#include "vcl/host/vcl_host.h"

namespace fs = std::filesystem;

namespace {

// One captured log call: the routine that logged and its detail text.
struct LogCall { std::string routine, detail; };

class TTestForm : public TForm {
public:
    using TForm::TForm;
    std::string ClassName() const override { return "TTestForm"; }
};

// Fixture for the file routines: every test starts on an empty simulated machine with the install
// and CD folders, an owning form and the install page's bars and label.
class Files : public ::testing::Test {
protected:
    // Host state is cleared first so no resource, pause or file failure from an earlier test
    // carries over.
    void SetUp() override {
        vclhost::Reset();
        os::host::Reset();
        vcl::host::ClearResources();
        vcl::host::ClearPauses();
        vcl::host::ClearFileFailures();
        drive_ = std::make_unique<SimDrive>();
        os::host::AddFolder("C:\\VALTSEEK");
        os::host::AddFolder("C:\\CD");
        // The bars and label are created with form_ as owner, so the fixture keeps raw pointers
        // and never deletes them itself.
        Application->CreateForm(form_);
        fileBar_ = new TProgressBar(form_);
        fileBar_->SetMin(0);
        fileBar_->SetMax(10);
        fileBar_->SetStep(64);
        totalBar_ = new TProgressBar(form_);
        // Each routine call is expected to advance this bar by exactly one, whether the file
        // succeeds or fails.
        totalBar_->SetMax(40);
        totalBar_->SetStep(1);
        label_ = new TLabel(form_);
        label_->SetCaption("before");
        // Every log call lands in log_, so tests can count the log lines a routine writes and
        // check their text.
        SetLogSink([this](const std::string& r, const std::string& d) { log_.push_back({r, d}); });
    }
    void TearDown() override {
        // The sink captures this, so it is detached before the fixture goes away.
        SetLogSink(nullptr);
        vcl::host::ClearFileFailures();
        vcl::host::ClearPauses();
        vclhost::Reset();
        drive_.reset();
    }

    static std::string Host(const std::string& p) { return SimDrive::Host(p); }
    static std::string Read(const std::string& p) { return SimDrive::Read(p); }
    // A fixed pattern; the i / 251 term keeps the bytes from repeating every 256, so a block
    // written at the wrong offset changes the content.
    static std::string Bytes(size_t n) {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 251) & 0xFF);
        return s;
    }
    void Copy(const std::string& src, const std::string& dest) {
        FileCopy(src, dest, fileBar_, totalBar_, label_);
    }
    bool Extract(const std::string& file, const std::string& res) {
        return ExtractRcData(file, res, fileBar_, totalBar_, label_);
    }
    static void ReadOnly(const std::string& p) { SimDrive::ReadOnly(p); }

    std::unique_ptr<SimDrive> drive_;
    TTestForm* form_ = nullptr;
    TProgressBar* fileBar_ = nullptr;
    TProgressBar* totalBar_ = nullptr;
    TLabel* label_ = nullptr;
    std::vector<LogCall> log_;
};

// FileHasAttr is true only when every bit of the mask is set. A missing path has no bits, so only
// the empty mask passes. Names match without regard to case or a trailing backslash, and a
// read-only file also carries the archive bit.
TEST_F(Files, FileHasAttrNeedsEveryBitOfTheMask) {
    os::host::AddFile("C:\\VALTSEEK\\a.txt", "x");
    EXPECT_FALSE(FileHasAttr("C:\\VALTSEEK\\missing", os::kAttrDirectory));
    EXPECT_TRUE(FileHasAttr("C:\\VALTSEEK\\missing", 0));
    EXPECT_TRUE(FileHasAttr("C:\\VALTSEEK", os::kAttrDirectory));
    EXPECT_TRUE(FileHasAttr("c:\\valtseek\\", os::kAttrDirectory));
    EXPECT_FALSE(FileHasAttr("C:\\VALTSEEK\\a.txt", os::kAttrDirectory));
    ReadOnly("C:\\VALTSEEK\\a.txt");
    EXPECT_TRUE(FileHasAttr("C:\\VALTSEEK\\a.txt", os::kAttrReadOnly | os::kAttrArchive));
    EXPECT_FALSE(FileHasAttr("C:\\VALTSEEK\\a.txt", os::kAttrReadOnly | os::kAttrDirectory));
}

// Size, the per-file maximum after the copy, the bar position before each read (that is,
// after each pass's step), and the position at the end.
struct CopyCase { size_t size; int max; std::vector<int> atReads; int end; };

TEST_F(Files, FileCopyMovesTheBarsBlockByBlock) {
    // The maximum is the size in whole KiB, e.g. 200000 / 1024 = 195. Below 1024 bytes the
    // quotient is 0 and the maximum stays at the 10 set before the copy. Each full 64 KiB block is
    // followed by another read, so 65536 bytes take two reads and 3 * 65536 + 5 take four.
    const CopyCase cases[] = {
        {0, 10, {1}, 0},                  // position 1, one empty pass, the step wraps
        {1023, 10, {1}, 0},
        {1024, 1, {0}, 0},
        {65536, 64, {0, 64}, 0},          // a full block, then an empty read past the maximum
        {102400, 100, {0, 64}, 0},
        {200000, 195, {0, 64, 128, 192}, 0},   // 192 + 64 passes 195
        {3 * 65536 + 5, 192, {0, 64, 128, 192}, 0},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.size);
        // Each case starts from the same maximum and a nonzero position, so the expected values do
        // not depend on the case before.
        fileBar_->SetMax(10);
        fileBar_->SetPosition(7);
        std::string src = "C:\\CD\\DATA" + std::to_string(c.size) + ".BIN";
        std::string bytes = Bytes(c.size);
        os::host::AddFile(src, bytes);
        std::vector<int> atReads;
        int processed = 0;
        // The hook runs before each read of the source: it records the bar and posts a message
        // that only a message pass will run.
        vcl::host::OnFileRead([&](const std::string& f) {
            if (f != src) return;
            atReads.push_back(fileBar_->Position());
            vclhost::Post([&] { ++processed; });
        });
        int total = totalBar_->Position();
        log_.clear();

        Copy(src, "C:\\VALTSEEK\\");

        EXPECT_EQ(Read("C:\\VALTSEEK\\DATA" + std::to_string(c.size) + ".BIN"), bytes);
        EXPECT_EQ(fileBar_->Max(), c.max);
        EXPECT_EQ(atReads, c.atReads);
        // One posted message is run per read, so a message pass follows every block, including the
        // last, short or empty one.
        EXPECT_EQ(processed, int(c.atReads.size())) << "messages processed after every pass";
        EXPECT_EQ(fileBar_->Position(), c.end);
        EXPECT_EQ(totalBar_->Position(), total + 1);
        EXPECT_EQ(label_->Caption(), "DATA" + std::to_string(c.size) + ".BIN");
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_EQ(log_[0].routine, "FileCopy");
        EXPECT_EQ(log_[0].detail, src + " -> C:\\VALTSEEK\\");
        EXPECT_TRUE(vclhost::Boxes().empty());
    }
}

// An unreadable source only shows the box. The per-file bar drops from 5 to 0, but the total bar,
// the label and the log are untouched and no target is created. The box names the file in upper
// case although the path is lower case.
TEST_F(Files, FileCopyOfAMissingSourceShowsTheErrorBoxOnly) {
    fileBar_->SetPosition(5);
    Copy("C:\\CD\\hmidet.386", "C:\\VALTSEEK\\");
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    const TMessageBox& box = vclhost::Boxes()[0];
    EXPECT_EQ(box.Text, "An error has occured while trying to copy HMIDET.386");
    EXPECT_EQ(box.Title, "Error");
    EXPECT_EQ(box.Icon, TMsgIcon::Stop);
    EXPECT_EQ(box.Buttons, unsigned(mbOK));
    EXPECT_EQ(fileBar_->Position(), 0);
    EXPECT_EQ(totalBar_->Position(), 0);
    EXPECT_EQ(label_->Caption(), "before");
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(fs::exists(Host("C:\\VALTSEEK\\hmidet.386")));
    // a folder at the source is no file
    Copy("C:\\CD", "C:\\VALTSEEK\\");
    EXPECT_EQ(vclhost::Boxes().size(), 2u);
    EXPECT_EQ(vclhost::Boxes()[1].Text, "An error has occured while trying to copy CD");
}

TEST_F(Files, FileCopyTargetsOfAFolderAndAFile) {
    os::host::AddFile("C:\\CD\\VALT.SP", "sp");
    // An existing folder given without the final backslash is still taken as a folder, and the
    // file keeps its source name inside it.
    Copy("C:\\CD\\VALT.SP", "C:\\VALTSEEK");   // a folder without the final backslash
    EXPECT_EQ(Read("C:\\VALTSEEK\\VALT.SP"), "sp");

    // A read-only file named as the target is reset to archive and overwritten; the CD
    // file's read-only mark does not come along.
    os::host::AddFile("C:\\CD\\vddloader.dll", "vdd");
    ReadOnly("C:\\CD\\vddloader.dll");
    os::host::AddFile("C:\\VALTSEEK\\vddloader.dll", "stale");
    ReadOnly("C:\\VALTSEEK\\vddloader.dll");
    Copy("C:\\CD\\vddloader.dll", "C:\\VALTSEEK\\vddloader.dll");
    EXPECT_EQ(Read("C:\\VALTSEEK\\vddloader.dll"), "vdd");
    // Attributes after the copy are exactly archive: the target's read-only mark is cleared, and
    // the source's is not carried over.
    EXPECT_EQ(os::GetFileAttributes("C:\\VALTSEEK\\vddloader.dll"), os::kAttrArchive);
    EXPECT_EQ(log_.back().detail, "C:\\CD\\vddloader.dll -> C:\\VALTSEEK\\vddloader.dll");
}

// Each case fails the source's reads or the target's writes after a byte count. The target keeps
// exactly the bytes written before the failure: 65536 is one full block, 0 is none. There is still
// one box, one log line and one step of the total bar.
TEST_F(Files, FileCopyFailingMidwayShowsTheCopyErrorAndStops) {
    struct Case { bool reads; int64_t after; };
    for (Case c : {Case{true, 65536}, Case{false, 65536}, Case{true, 0}, Case{false, 0}}) {
        SCOPED_TRACE(std::string(c.reads ? "read" : "write") + " after " + std::to_string(c.after));
        vclhost::ClearBoxes();
        vcl::host::ClearFileFailures();
        os::host::AddFile("C:\\CD\\VALT.EXE", Bytes(3 * 65536));
        if (c.reads) vcl::host::FailReadsAfter("C:\\CD\\VALT.EXE", c.after);
        else vcl::host::FailWritesAfter("C:\\VALTSEEK\\VALT.EXE", c.after);
        int total = totalBar_->Position();
        log_.clear();
        Copy("C:\\CD\\VALT.EXE", "C:\\VALTSEEK\\");
        ASSERT_EQ(vclhost::Boxes().size(), 1u);
        EXPECT_EQ(vclhost::Boxes()[0].Text, "An error has occured while trying to copy VALT.EXE");
        EXPECT_EQ(fs::file_size(Host("C:\\VALTSEEK\\VALT.EXE")), uint64_t(c.after));
        EXPECT_EQ(totalBar_->Position(), total + 1);
        ASSERT_EQ(log_.size(), 1u);
    }
}

// what names the case; arrange prepares the failure once the source exists; targetAfter is the
// expected content at C:\VALTSEEK\HMIDRV.386; readOnlyAfter is whether that file is still
// read-only.
struct CopyFailureCase {
    const char* what;
    const char* dest;
    void (*arrange)();
    const char* targetAfter;   // null: no file there
    bool readOnlyAfter = false;
};

class FileCopyFailure : public Files, public ::testing::WithParamInterface<CopyFailureCase> {};

// A source that cannot be opened or a target that cannot be created: the copy's error box,
// and the rest of the copy's work as for a good copy (the bars, the label, the log line).
TEST_P(FileCopyFailure, ShowsTheErrorBox) {
    const CopyFailureCase& c = GetParam();
    os::host::AddFile("C:\\CD\\HMIDRV.386", Bytes(3000));
    c.arrange();
    Copy("C:\\CD\\HMIDRV.386", c.dest);

    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    const TMessageBox& box = vclhost::Boxes()[0];
    EXPECT_EQ(box.Text, "An error has occured while trying to copy HMIDRV.386");
    EXPECT_EQ(box.Title, "Error");
    EXPECT_EQ(box.Buttons, unsigned(mbOK));
    // The maximum is set before the failure: 3000 bytes give 3000 / 1024 = 2.
    EXPECT_EQ(fileBar_->Max(), 2);
    EXPECT_EQ(fileBar_->Position(), 0) << "no block was copied";
    EXPECT_EQ(totalBar_->Position(), 1);
    EXPECT_EQ(label_->Caption(), "HMIDRV.386");
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].detail, std::string("C:\\CD\\HMIDRV.386 -> ") + c.dest);
    std::string target = "C:\\VALTSEEK\\HMIDRV.386";
    if (c.targetAfter) EXPECT_EQ(Read(target), c.targetAfter);
    else EXPECT_FALSE(os::FileExists(target));
    // Only the case with a read-only file inside a folder target expects the mark to stay.
    EXPECT_EQ(FileHasAttr(target, os::kAttrReadOnly), c.readOnlyAfter);
}

// The second and third cases both leave "old" at the target: a read-only file under a folder
// target ending in a backslash is left as it was, while in the third case the existing file cannot
// be opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopyFailure,
    ::testing::Values(
        CopyFailureCase{"source held by another program", "C:\\VALTSEEK\\",
                        [] { vcl::host::FailOpens("C:\\CD\\HMIDRV.386"); }, nullptr},
        CopyFailureCase{"read-only file of that name in the folder", "C:\\VALTSEEK\\",
                        [] {
                            os::host::AddFile("C:\\VALTSEEK\\HMIDRV.386", "old");
                            SimDrive::ReadOnly("C:\\VALTSEEK\\HMIDRV.386");
                        },
                        "old", true},   // a file inside a folder Dest keeps its attributes
        CopyFailureCase{"target held by another program", "C:\\VALTSEEK",
                        [] {
                            // The target file exists but every attempt to open it fails, so its
                            // content stays "old".
                            os::host::AddFile("C:\\VALTSEEK\\HMIDRV.386", "old");
                            vcl::host::FailOpens("C:\\VALTSEEK\\HMIDRV.386");
                        },
                        "old"},
        CopyFailureCase{"folder of that name in the folder", "C:\\VALTSEEK\\",
                        [] { os::host::AddFolder("C:\\VALTSEEK\\HMIDRV.386"); }, nullptr},
        CopyFailureCase{"folder of the target missing", "C:\\NOWHERE\\HMIDRV.386", [] {}, nullptr}),
    TCaseNameOfWhat());

// The per-file bar's maximum and where it stands at each of the three pauses.
struct ExtractCase { int max; std::vector<int> atPauses; };

// Runs the extraction test once for each per-file maximum below.
class ExtractPoints : public Files, public ::testing::WithParamInterface<ExtractCase> {};

// The bar stands at the integer quarters of the maximum at the three pauses, e.g. 97 / 4 = 24, 97
// / 2 = 48, 3 * 97 / 4 = 72, and at the maximum at the end. The starting position 3 plays no part.
TEST_P(ExtractPoints, ExtractRcDataShowsFivePointsWithThreePauses) {
    const ExtractCase& c = GetParam();
    fileBar_->SetMax(c.max);
    fileBar_->SetPosition(3);
    vcl::host::RegisterResource("VALT_VLP", "[program]\r\n");
    std::vector<int> atPauses;
    vcl::host::OnPause([&](uint32_t) { atPauses.push_back(fileBar_->Position()); });
    bool processed = false;
    // The message is posted before the call; if it is still pending afterwards, no message pass
    // ran during the extraction.
    vclhost::Post([&] { processed = true; });
    int repaints = vclhost::RepaintCount();
    int total = totalBar_->Position();

    EXPECT_TRUE(Extract("C:\\VALTSEEK\\valt.vlp", "VALT_VLP"));

    EXPECT_EQ(Read("C:\\VALTSEEK\\valt.vlp"), "[program]\r\n");
    EXPECT_EQ(atPauses, c.atPauses);
    EXPECT_EQ(vcl::host::Pauses(), (std::vector<uint32_t>{20, 20, 20}));
    // Five repaints are expected, one for each of the five bar positions.
    EXPECT_EQ(vclhost::RepaintCount() - repaints, 5);
    EXPECT_EQ(fileBar_->Position(), c.max);
    EXPECT_EQ(fileBar_->Max(), c.max);
    EXPECT_EQ(totalBar_->Position(), total + 1);
    EXPECT_EQ(label_->Caption(), "valt.vlp");
    EXPECT_FALSE(processed) << "the extraction lets no message through";
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].routine, "ExtractRcData");
    EXPECT_EQ(log_[0].detail, "VALT_VLP -> C:\\VALTSEEK\\valt.vlp");
}

// The test name carries the maximum, e.g. max_97.
INSTANTIATE_TEST_SUITE_P(Maxima, ExtractPoints,
                         ::testing::Values(ExtractCase{10, {2, 5, 7}}, ExtractCase{97, {24, 48, 72}}),
                         [](const ::testing::TestParamInfo<ExtractCase>& info) {
                             return "max_" + std::to_string(info.param.max);
                         });

// A missing resource gives false without a box, a pause or a file. The per-file bar is still
// filled to its maximum of 10, the total bar steps once, the bars repaint twice and the log line
// is written.
TEST_F(Files, ExtractRcDataOfAMissingResourceCreatesNothing) {
    int repaints = vclhost::RepaintCount();
    EXPECT_FALSE(Extract("C:\\VALTSEEK\\glide2x.dll", "GLIDE2X_999_DLL"));
    EXPECT_FALSE(fs::exists(Host("C:\\VALTSEEK\\glide2x.dll")));
    EXPECT_EQ(fileBar_->Position(), 10);
    EXPECT_EQ(totalBar_->Position(), 1);
    EXPECT_EQ(vclhost::RepaintCount() - repaints, 2);
    EXPECT_TRUE(vcl::host::Pauses().empty());
    EXPECT_TRUE(vclhost::Boxes().empty());
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].detail, "GLIDE2X_999_DLL -> C:\\VALTSEEK\\glide2x.dll");
}

TEST_F(Files, ExtractRcDataOverwritesAReadOnlyFile) {
    // The length is given explicitly because the bytes hold zeros; the shorter content must
    // replace the longer file completely.
    vcl::host::RegisterResource("SETTINGS_DAT", std::string("\xFF\x00\xA5\x00", 4));
    os::host::AddFile("C:\\VALTSEEK\\settings.dat", "older and longer");
    ReadOnly("C:\\VALTSEEK\\settings.dat");
    EXPECT_TRUE(Extract("C:\\VALTSEEK\\settings.dat", "SETTINGS_DAT"));
    EXPECT_EQ(Read("C:\\VALTSEEK\\settings.dat"), std::string("\xFF\x00\xA5\x00", 4));
    EXPECT_EQ(os::GetFileAttributes("C:\\VALTSEEK\\settings.dat"), os::kAttrArchive);
}

// Extraction failures give false and no box, unlike FileCopy; each failing call still steps the
// total bar and logs, which is why both read 2 afterwards.
TEST_F(Files, ExtractRcDataFailuresGiveFalse) {
    vcl::host::RegisterResource("CAT_VLD", Bytes(200000));
    // the target cannot be created
    EXPECT_FALSE(Extract("C:\\VALTSEEK\\Data\\cat.vld", "CAT_VLD"));
    EXPECT_EQ(vcl::host::Pauses().size(), 0u);
    // a write fails (a full disk): the file stays, partly written
    os::host::AddFolder("C:\\VALTSEEK\\Data");
    // Writes past 0xF000 bytes fail; the file is left with exactly those bytes.
    vcl::host::FailWritesAfter("C:\\VALTSEEK\\Data\\cat.vld", 0xF000);
    EXPECT_FALSE(Extract("C:\\VALTSEEK\\Data\\cat.vld", "CAT_VLD"));
    EXPECT_EQ(fs::file_size(Host("C:\\VALTSEEK\\Data\\cat.vld")), 0xF000u);
    EXPECT_EQ(totalBar_->Position(), 2);
    EXPECT_EQ(log_.size(), 2u);
    EXPECT_TRUE(vclhost::Boxes().empty());
}

}  // namespace
