// The pinning walk of one tick over a scripted process table.
#include <gtest/gtest.h>

#include "os/host/proc_host.h"
#include "untService.h"

namespace {

// Each test starts from a freshly reset process table and a new helper. One SetFirstCpuAffinity
// call does one tick's walk: a pinned process ends with mask 1, and every other process keeps the
// mask it was added with.
class Pinning : public ::testing::Test {
protected:
    void SetUp() override { proc_host::Reset(0xFF); }
    TVsdsHelper helper;
};

// A name matches when it equals the whole image name, or the part after the last backslash or
// colon, with ASCII case ignored. A trailing space, an extra extension, a prefix, a forward slash,
// or a match only in a folder name leaves the mask at 0xFF.
TEST_F(Pinning, ImageNamesMatchByFileNamePartOrWholeNameIgnoringAsciiCase) {
    struct Case {
        const char* image;
        bool pinned;
    } cases[] = {
        {"ntvdm.exe", true},
        {"NTVDM.EXE", true},
        {"Ntvdm.Exe", true},
        {"C:\\WINDOWS\\system32\\NTVDM.EXE", true},
        {"C:ntvdm.exe", true},
        {"ntvdm.exe.bak", false},
        {"xntvdm.exe", false},
        {"ntvdm", false},
        {"NTVDM.EXE ", false},
        {"C:\\NTVDM.EXE\\wow.exe", false},
        {"C:/WINDOWS/NTVDM.EXE", false},   // only "\" and ":" end a folder
        {"", false},
    };
    uint32_t id = 100;
    for (const Case& c : cases) proc_host::Add({id++, c.image, 0xFF});
    helper.SetFirstCpuAffinity("NTVDM.EXE");
    // Restarting at 100 pairs each id with the case it was added for, since both loops walk the
    // table in the same order.
    id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(proc_host::MaskOf(id++), c.pinned ? 1u : 0xFFu);
    }
}

// When the name asked for holds a path, only whole image names are compared, so the same file
// under d: stays unpinned.
TEST_F(Pinning, WholeImageNameMatchesWhenTheNameAskedForIsAPath) {
    proc_host::Add({1, "c:\\games\\ntvdm.exe", 0xFF});
    proc_host::Add({2, "d:\\games\\ntvdm.exe", 0xFF});
    helper.SetFirstCpuAffinity("C:\\Games\\NTVDM.EXE");
    EXPECT_EQ(proc_host::MaskOf(1), 1u);
    EXPECT_EQ(proc_host::MaskOf(2), 0xFFu);
}

// Only process 2, whose final byte equals the requested E9 exactly, is pinned.
TEST_F(Pinning, OnlyAsciiLettersAreUpperCased) {
    // Windows-1252 e acute (E9) and E acute (C9) stay apart.
    proc_host::Add({1, "NTVDM.EX\xC9", 0xFF});
    proc_host::Add({2, "ntvdm.ex\xE9", 0xFF});
    helper.SetFirstCpuAffinity("ntvdm.ex\xE9");
    EXPECT_EQ(proc_host::MaskOf(1), 0xFFu);
    EXPECT_EQ(proc_host::MaskOf(2), 1u);
}

// Each process ends at mask 1. The one already at 1 is opened and read but not written, so there
// are four writes against five opens and reads. Every opened process and the single snapshot are
// closed.
TEST_F(Pinning, EveryOtherMaskBecomesOneAndMaskOneCostsNoWrite) {
    const uintptr_t masks[] = {1, 2, 3, 0x80, 0xFF};
    uint32_t id = 1;
    for (uintptr_t m : masks) proc_host::Add({id++, "NTVDM.EXE", m});
    helper.SetFirstCpuAffinity("NTVDM.EXE");
    for (uint32_t i = 1; i < id; i++) EXPECT_EQ(proc_host::MaskOf(i), 1u) << "process " << i;
    proc_host::Counters n = proc_host::Count();
    EXPECT_EQ(n.snapshots, 1);
    EXPECT_EQ(n.opens, 5);
    EXPECT_EQ(n.reads, 5);
    EXPECT_EQ(n.writes, 4);
    EXPECT_EQ(n.processesClosed, 5);
    EXPECT_EQ(n.snapshotsClosed, 1);
}

// Neither the denied nor the ended process adds to the open or close counts, and only process 3 is
// pinned.
TEST_F(Pinning, ProcessesThatCannotBeOpenedArePassedOver) {
    proc_host::Add({1, "NTVDM.EXE", 0xFF, /*denyOpen=*/true});
    proc_host::Add({2, "NTVDM.EXE", 0xFF, false, /*ended=*/true});
    proc_host::Add({3, "NTVDM.EXE", 0xFF});
    helper.SetFirstCpuAffinity("NTVDM.EXE");
    EXPECT_EQ(proc_host::MaskOf(1), 0xFFu);
    EXPECT_EQ(proc_host::MaskOf(2), 0xFFu);
    EXPECT_EQ(proc_host::MaskOf(3), 1u);
    proc_host::Counters n = proc_host::Count();
    EXPECT_EQ(n.opens, 1);
    EXPECT_EQ(n.processesClosed, 1);
    EXPECT_EQ(n.snapshotsClosed, 1);
}

TEST_F(Pinning, WithoutAMatchTheSnapshotIsTakenAndClosed) {
    proc_host::Add({1, "explorer.exe", 0xFF});
    proc_host::Add({2, "wowexec.exe", 0xFF});
    helper.SetFirstCpuAffinity("NTVDM.EXE");
    proc_host::Counters n = proc_host::Count();
    EXPECT_EQ(n.snapshots, 1);
    EXPECT_EQ(n.snapshotsClosed, 1);
    EXPECT_EQ(n.opens, 0);
    EXPECT_EQ(proc_host::MaskOf(1), 0xFFu);
}

// An empty table still costs one snapshot, which is taken and closed.
TEST_F(Pinning, EmptyProcessListAndMissingToolHelpDoNothing) {
    helper.SetFirstCpuAffinity("NTVDM.EXE");
    EXPECT_EQ(proc_host::Count().snapshots, 1);
    EXPECT_EQ(proc_host::Count().snapshotsClosed, 1);

    proc_host::Reset();
    proc_host::Add({1, "NTVDM.EXE", 0xFF});
    // Without the tool help functions no snapshot is taken, and the matching process keeps 0xFF.
    proc_host::SetToolHelpPresent(false);
    helper.SetFirstCpuAffinity("NTVDM.EXE");
    EXPECT_EQ(proc_host::Count().snapshots, 0);
    EXPECT_EQ(proc_host::MaskOf(1), 0xFFu);
}

}  // namespace
