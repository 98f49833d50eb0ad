// The finish run on the simulated machine: desktop files placed and removed per set-up, the
// record's values, the starts, the NT DOS start-up files, and the program and batch starts
// with the desktop copies they use.
#include "run_machine.h"

#include "os/sys_start.h"
#include "untUtilsStart.h"

using namespace runtest;

namespace {

// The record file whose edition sections the tests read back through Section and Value.
const char kRecord[] = "C:\\VALTSEEK\\VSDS.DAT";
// Every name the finish run may place on or remove from the desktop; RunFinish seeds each with the
// text "old", so each can be told apart as removed, replaced or left alone.
const char* const kDesktopNames[] = {
    "Vault Seeker (Glide).VLP", "Vault Seeker Gold (stGlide).VLP", "Vault Seeker.PIF", "Vault Seeker Gold.PIF",
    "Vault Seeker (VDM).LNK", "Vault Seeker Gold (VDM).LNK", "Disable VDD Mode.LNK"};

// Returns the text after "key=" on the first line that starts with it, or "<absent>" when no line
// does, so a missing key differs from one set to "Not configured". rfind with position 0 is a
// prefix test, and the "=" in the prefix keeps "VDDModeX=1" from matching "VDDMode";
// "VDDMode=True" gives "True".
std::string Value(const std::vector<std::string>& section, const std::string& key) {
    for (const std::string& l : section)
        if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
    return "<absent>";
}

// Fixture for runs that end with the Finish click on the finish page.
class FinishRun : public Machine {
protected:
    // Through the install run, every desktop name already there, then Finish with the boxes.
    void RunFinish(const Choices& c, bool pif, bool shortcut, bool start) {
        ToFinishPage(c);
        // A fatal failure while reaching the finish page leaves no page to click on.
        if (HasFatalFailure()) return;
        // Seeded only after the install run, so whatever changes them can only come from the
        // finish run.
        for (const char* n : kDesktopNames) h::AddFile(std::string(kDesktop) + "\\" + n, "old");
        SetBox(f->cbxPif, pif);
        SetBox(f->cbxStart, shortcut);
        SetBox(f->cbxGlidos, start);
        // Boxes and shell starts left from the install run are dropped, so the callers count only
        // those from the Finish click.
        vclhost::ClearBoxes();
        h::ClearStarts();
        Click("btnNext");
        EXPECT_TRUE(f->InstallFinished());
    }
};

// A set-up with the finish page's three boxes.
struct FinishCase {
    // The set-up that the install run is driven through before the finish page.
    Choices choices;
    bool pif, shortcut, start;
    // Test name: the choices' name with one suffix per checked box, in box order; with pif and
    // start set it ends in ", PIF, start".
    std::string Name() const {
        return choices.Name() + (pif ? ", PIF" : "") + (shortcut ? ", shortcut" : "") + (start ? ", start" : "");
    }
};

// 2 editions × 3 Glide choices × 2 VDMSound choices × 8 box patterns gives 96 cases. Each bit of
// boxes checks one box: bit 0 the PIF box, bit 1 the shortcut box, bit 2 the start box, so boxes =
// 5 checks PIF and start only.
std::vector<FinishCase> EverySetUpAndBoxes() {
    std::vector<FinishCase> all;
    for (bool gold : {false, true})
        for (Choices::Glide glide : {Choices::Glidos, Choices::DgVoodoo, Choices::Neither})
            for (bool vdm : {false, true})
                for (int boxes = 0; boxes < 8; ++boxes) {
                    FinishCase k;
                    k.choices.gold = gold;
                    k.choices.glide = glide;
                    k.choices.vdm = vdm;
                    k.pif = boxes & 1;
                    k.shortcut = boxes & 2;
                    k.start = boxes & 4;
                    all.push_back(k);
                }
    return all;
}

class FinishRunOfEachSetUp : public FinishRun, public ::testing::WithParamInterface<FinishCase> {};
class FinishRunWithAFailedProfile : public FinishRun, public ::testing::WithParamInterface<bool> {};
class FinishRunOfEachEdition : public FinishRun, public ::testing::WithParamInterface<bool> {};

}  // namespace

TEST_P(FinishRunOfEachSetUp, PlacesAndRemovesDesktopFilesRecordsAndStarts) {
    const Choices& c = GetParam().choices;
    const bool gold = c.gold, vdm = c.vdm, pif = GetParam().pif, start = GetParam().start;
    RunFinish(c, pif, GetParam().shortcut, start);
    if (HasFatalFailure()) return;
    // All expectations below use the box's real state, not the parameter.
    const bool shortcut = f->cbxStart->Checked();   // Glidos leaves it unchecked and disabled
    bool dg = c.glide == Choices::DgVoodoo, glidos = c.glide == Choices::Glidos;
    std::string pifName = gold ? "Vault Seeker Gold.PIF" : "Vault Seeker.PIF";
    std::string linkName = gold ? "Vault Seeker Gold (VDM).LNK" : "Vault Seeker (VDM).LNK";
    std::string profileName = gold ? "Vault Seeker Gold (stGlide).VLP" : "Vault Seeker (Glide).VLP";

    // Expected desktop: every seeded name still "old", minus the ones the finish run removes for
    // this set-up, then plus what it writes.
    std::map<std::string, std::string> desktop;
    for (const char* n : kDesktopNames) desktop[n] = "old";
    // The disable-VDD link is expected gone in every set-up; only dgVoodoo with the shortcut and
    // PIF boxes writes it again.
    desktop.erase("Disable VDD Mode.LNK");
    // Glidos clears every seeded name. dgVoodoo removes the edition's PIF and VDM link and leaves
    // both profiles as they were unless replaced. With neither, both profiles go, plus the PIF
    // when VDMSound is chosen or the link when it is not; for the base edition with VDMSound,
    // "Vault Seeker.PIF" goes and "Vault Seeker (VDM).LNK" stays "old".
    if (glidos) {
        for (const char* n : kDesktopNames) desktop.erase(n);
    } else if (dg) {
        desktop.erase(pifName);
        desktop.erase(linkName);
    } else {
        desktop.erase("Vault Seeker (Glide).VLP");
        desktop.erase("Vault Seeker Gold (stGlide).VLP");
        desktop.erase(vdm ? pifName : linkName);
    }
    // Expected DesktopShortcut value. It stays "Not configured" for the plain PIF copy, which the
    // record names under CreateShortcutLocal instead.
    std::string lastAdded = "Not configured";
    // dgVoodoo is tested before VDMSound, so dgVoodoo with VDMSound expects the profile and no VDM
    // link.
    if (shortcut && dg) {
        desktop[profileName] = "profile";
        if (pif) desktop["Disable VDD Mode.LNK"] = Payload("NOVDD_LNK");
        lastAdded = profileName;
    } else if (shortcut && vdm) {
        desktop[linkName] = Payload(gold ? "VSLDVDM_LNK" : "VALTVDM_LNK");
        lastAdded = linkName;
    } else if (shortcut) {
        desktop[pifName] = Payload(gold ? "VALTLD_PIF" : "VALTXP_PIF");
    }
    // A written profile's text is checked for idlePrio=50 and then swapped for the marker, so the
    // whole map can be compared in one step.
    auto got = Files(kDesktop);
    if (got.count(profileName) && desktop[profileName] == "profile") {
        EXPECT_NE(got[profileName].find("idlePrio=50"), std::string::npos);
        got[profileName] = "profile";
    }
    EXPECT_EQ(got, desktop);

    // Gold writes the VSLD section, the base edition VS1.
    auto section = Section(kRecord, gold ? "VSLD" : "VS1");
    EXPECT_EQ(Value(section, "DesktopShortcut"), lastAdded);
    // With dgVoodoo the PIF box stands for the disable-VDD mode: it sets VDDMode, the disable-VDD
    // link and the VDD build of GLIDE2X.DLL. Only in the other set-ups does it name a PIF in the
    // install folder.
    EXPECT_EQ(Value(section, "PifShortcut"),
              pif && !dg ? (gold ? "C:\\VALTSEEK\\VALTLD.PIF" : "C:\\VALTSEEK\\VALT.PIF") : "Not configured");
    EXPECT_EQ(Value(section, "VDDMode"), shortcut && dg ? (pif ? "True" : "False") : "<absent>");
    EXPECT_EQ(Value(section, "CreateShortcutLocal"),
              shortcut && !dg && !vdm ? std::string(kDesktop) + "\\" + pifName : "<absent>");
    if (pif && dg) {
        EXPECT_EQ(Read("C:\\VALTSEEK\\GLIDE2X.DLL"), Payload("GLIDE2X_VDD_131_DLL"));
    }
    if (pif && !dg) {
        EXPECT_EQ(Read(gold ? "C:\\VALTSEEK\\VALTLD.PIF" : "C:\\VALTSEEK\\VALT.PIF"),
                  Payload(gold ? "VALTLD_PIF" : "VALT_PIF"));
    }

    std::vector<std::string> starts;
    // Every shell start must use the "open" verb, show command 1 and an empty directory. Each is
    // reduced to "file in currentDir" for one comparison.
    for (const h::ShellStart& s : h::ShellStarts()) {
        EXPECT_EQ(s.verb, "open");
        EXPECT_EQ(s.showCommand, 1);
        EXPECT_EQ(s.directory, "");
        starts.push_back(s.file + " in " + s.currentDir);
    }
    // At most one start is expected. The start box starts Glidos or the dgVoodoo setup in their
    // own folders. With neither it starts the VDM link, else the PIF, else the EXE, all in C:\;
    // the base edition with neither, no VDMSound and the PIF box gives "C:\VALTSEEK\VALT.PIF in
    // C:\".
    std::vector<std::string> expectedStarts;
    if (start && glidos) expectedStarts = {"C:\\Program Files\\Glidos\\Glidos.exe in C:\\Program Files\\Glidos"};
    if (start && dg) expectedStarts = {"C:\\VALTSEEK\\dgVoodooSetup.exe in C:\\VALTSEEK"};
    if (start && !glidos && !dg)
        expectedStarts = {std::string(vdm ? (gold ? "C:\\VALTSEEK\\VsldVDM.lnk" : "C:\\VALTSEEK\\ValtVDM.lnk")
                                      : pif ? (gold ? "C:\\VALTSEEK\\VALTLD.PIF" : "C:\\VALTSEEK\\VALT.PIF")
                                            : (gold ? "C:\\VALTSEEK\\VALTLD.EXE" : "C:\\VALTSEEK\\VALT.EXE")) +
                          " in C:\\"};
    EXPECT_EQ(starts, expectedStarts);
    // The link started is one this run has written, with its batch file.
    if (start && !glidos && !dg && vdm) {
        // One stem names both the started link and the batch file it uses.
        std::string stem = gold ? "C:\\VALTSEEK\\VsldVDM" : "C:\\VALTSEEK\\ValtVDM";
        EXPECT_EQ(Read(stem + ".lnk"), Payload(gold ? "VSLDVDM_LNK" : "VALTVDM_LNK"));
        EXPECT_EQ(Read(stem + ".bat"), Payload(gold ? "VSLDVDM_BAT" : "VALTVDM_BAT"));
    }
    // The instructions only with dgVoodoo, the shortcut and the disable-VDD mode.
    EXPECT_EQ(vclhost::Boxes().size(), shortcut && dg && pif ? 1u : 0u);
}

// The case name comes from FinishCase::Name, made into a valid test name by CaseName.
INSTANTIATE_TEST_SUITE_P(SetUps, FinishRunOfEachSetUp, ::testing::ValuesIn(EverySetUpAndBoxes()),
                         [](const ::testing::TestParamInfo<FinishCase>& info) { return CaseName(info.param.Name()); });

// The profile's payload cannot be written; an earlier installation may have left one.
TEST_P(FinishRunWithAFailedProfile, TheIdlePriorityGoesOnlyIntoAProfileThatIsThere) {
    const bool earlier = GetParam();
    vcl::host::RegisterResource("VALT_VLP", "", 99);   // no RCDATA of that name
    // The earlier profile holds only an empty [program] section.
    if (earlier) h::AddFile("C:\\VALTSEEK\\valt.vlp", "[program]\r\n");
    Choices c;
    c.glide = Choices::DgVoodoo;
    // 30, so the written priority can be told from any other value.
    c.idlePrio = 30;
    ToFinishPage(c);
    if (HasFatalFailure()) return;
    // The failed extraction already shows its box during the install run. It is cleared so that
    // only boxes from the Finish click are checked below.
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    EXPECT_EQ(vclhost::Boxes()[0].Text, "Could not extract resource named VALT_VLP");
    vclhost::ClearBoxes();
    // The shortcut box is checked and the start box unchecked, so no program is started.
    SetBox(f->cbxStart, true);
    SetBox(f->cbxGlidos, false);
    Click("btnNext");
    ASSERT_TRUE(f->InstallFinished());

    std::string desktopProfile = std::string(kDesktop) + "\\Vault Seeker (Glide).VLP";
    auto section = Section(kRecord, "VS1");
    // With an earlier profile, the priority goes into it as a [winnt.scheduling] section, and the
    // desktop copy matches it. Without one, nothing is written, the desktop copy fails with its
    // warning, and IdlePriority stays out of the record.
    if (earlier) {
        const std::string profile = "[program]\r\n[winnt.scheduling]\r\nidlePrio=30\r\n";
        EXPECT_EQ(Read("C:\\VALTSEEK\\valt.vlp"), profile);
        EXPECT_EQ(Read(desktopProfile), profile);
        EXPECT_TRUE(vclhost::Boxes().empty());
        EXPECT_EQ(Value(section, "IdlePriority"), "30");
    } else {
        EXPECT_FALSE(Exists("C:\\VALTSEEK\\valt.vlp"));
        EXPECT_FALSE(Exists(desktopProfile)) << "no stub profile on the desktop";
        ASSERT_EQ(vclhost::Boxes().size(), 1u);
        EXPECT_EQ(vclhost::Boxes()[0].Text, "Failed to create desktop shortcut");
        EXPECT_EQ(Value(section, "IdlePriority"), "<absent>");
    }
    // The desktop name is recorded even when its copy failed. VDDMode is False because the PIF box
    // was left as it was.
    EXPECT_EQ(Value(section, "DesktopShortcut"), "Vault Seeker (Glide).VLP");
    EXPECT_EQ(Value(section, "VDDMode"), "False");
}

INSTANTIATE_TEST_SUITE_P(EarlierProfile, FinishRunWithAFailedProfile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "an_earlier_profile" : "no_profile");
                         });

TEST_P(FinishRunOfEachEdition, InstructionsForRunningWithoutVdd) {
    const bool gold = GetParam();
    Choices c;
    c.gold = gold;
    c.glide = Choices::DgVoodoo;
    // PIF and shortcut boxes checked with dgVoodoo, the case that shows the instructions; no
    // start, so nothing is launched.
    RunFinish(c, true, true, false);
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    const TMessageBox& box = vclhost::Boxes()[0];
    // The text is the same for both editions except for this game title in step 2; its lines are
    // separated by a bare "\r".
    std::string title = gold ? "Vault Seeker Gold (Glide)" : "Vault Seeker (Glide)";
    EXPECT_EQ(box.Text, "To start Vault Seeker without VDD, please do the following:\r\r"
                        "1. Double click on \"Disable VDD Mode\" shortcut on desktop. \r"
                        "2. Double click on \"" + title + "\" to start the game. \r"
                        "3. When you exit the game, close \"Disable VDD Mode\" window. ");
    EXPECT_EQ(box.Title, "Information");
    EXPECT_EQ(box.Buttons, unsigned(mbOK));
}

INSTANTIATE_TEST_SUITE_P(Editions, FinishRunOfEachEdition, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Gold" : "base"); });

TEST_F(FinishRun, NtStartUpFilesOnlyWhereMissing) {
    // The user's AUTOEXEC.NT must survive. CONFIG.NT and COMMAND.COM, which the test does not
    // seed, are expected from their payloads.
    h::AddFile("C:\\WINDOWS\\system32\\AUTOEXEC.NT", "the user's own");
    RunFinish(Choices{}, false, false, false);
    EXPECT_EQ(Read("C:\\WINDOWS\\system32\\AUTOEXEC.NT"), "the user's own");
    EXPECT_EQ(Read("C:\\WINDOWS\\system32\\CONFIG.NT"), Payload("CONFIG_NT"));
    EXPECT_EQ(Read("C:\\WINDOWS\\system32\\COMMAND.COM"), Payload("COMMAND_COM"));
}

TEST_F(FinishRun, GlidosOrTheInstallFolderMissingAtTheStart) {
    Choices c;
    c.glide = Choices::Glidos;
    ToFinishPage(c);
    // Removed after the install run, so only the start at Finish finds Glidos missing.
    fs::remove(h::ResolvePath("C:\\Program Files\\Glidos\\glidos.exe"));
    SetBox(f->cbxGlidos, true);
    vclhost::ClearBoxes();
    Click("btnNext");
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    EXPECT_EQ(vclhost::Boxes()[0].Text, "Could not find Glidos.");
    EXPECT_EQ(vclhost::Boxes()[0].Title, "Error");
    EXPECT_EQ(vclhost::Boxes()[0].Buttons, unsigned(mbOK));
    // The failed start shows one Error box and starts nothing, and the install still counts as
    // finished.
    EXPECT_TRUE(h::ShellStarts().empty());
    EXPECT_TRUE(f->InstallFinished());
}

// The support routines under the runs.
TEST_F(FinishRun, StartApplicationResults) {
    // StartApplication returns false for an existing file and for a URL, and true for a missing
    // file. All three are tried as shell starts and logged, and none of them shows a box.
    h::AddFile("C:\\readme.txt", "text");
    std::vector<std::pair<std::string, std::string>> log;
    SetLogSink([&](const std::string& r, const std::string& d) { log.emplace_back(r, d); });
    EXPECT_FALSE(StartApplication("C:\\readme.txt"));
    EXPECT_FALSE(StartApplication("http://www.example.com/"));
    EXPECT_TRUE(StartApplication("C:\\nothing.txt"));
    EXPECT_TRUE(vclhost::Boxes().empty());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"StartApplication", "C:\\readme.txt"}, {"StartApplication", "http://www.example.com/"},
        {"StartApplication", "C:\\nothing.txt"}};
    EXPECT_EQ(log, expected);
    ASSERT_EQ(h::ShellStarts().size(), 3u);
    // Shell starts carry no owner window and no parameters.
    EXPECT_EQ(h::ShellStarts()[0].owner, nullptr);
    EXPECT_EQ(h::ShellStarts()[0].parameters, "");
}

TEST_F(FinishRun, RunAndWaitResults) {
    h::AddFile("C:\\VALTSEEK\\GO.BAT", "@echo off");
    // The handler sets exit code 0xFFFFFFFE and reports the process as started only if its command
    // line names an existing file.
    h::OnProcessStart([](const h::ProcessStart& s, uint32_t& code) {
        code = 0xFFFFFFFEu;   // a negative exit code comes back as it is
        return os::FileExists(s.commandLine);
    });
    // The exit code is returned as a signed int, so 0xFFFFFFFE comes back as -2. A start that
    // fails gives -1, but it is still recorded, which makes two process starts.
    EXPECT_EQ(RunAndWait("C:\\VALTSEEK\\GO.BAT", os::kSwHide), -2);
    EXPECT_EQ(RunAndWait("C:\\VALTSEEK\\NONE.BAT", os::kSwHide), -1);
    EXPECT_EQ(h::ProcessStarts().size(), 2u);
    EXPECT_EQ(RunAndWait(std::string(513, 'x'), os::kSwHide), -1);   // longer than the buffer: not started
    EXPECT_EQ(h::ProcessStarts().size(), 2u);
    h::OnProcessStart(nullptr);
    // The 18-character path padded with 494 spaces is exactly 512 characters and is started. The
    // default handler gives exit code 0, and the show value 5 is passed through unchanged.
    EXPECT_EQ(RunAndWait(std::string("C:\\VALTSEEK\\GO.BAT") + std::string(512 - 18, ' '), 5), 0);   // exactly 512
    EXPECT_EQ(h::ProcessStarts().back().showWindow, 5);
}

namespace {

// One call of CreateDesktopShortcut. link is the desktop name passed in, desktopName is the file
// expected on the desktop, and box says whether the warning is expected. what names the case
// through TCaseNameOfWhat.
struct DesktopCopyCase {
    const char* what;
    bool source;           // the prepared file is in the install folder
    bool existingTarget;   // the desktop holds a file of that name
    bool readOnlyTarget;
    const char* link;
    const char* desktopName;
    bool box;
};

class DesktopCopy : public FinishRun, public ::testing::WithParamInterface<DesktopCopyCase> {};

}  // namespace

// CreateDesktopShortcut copies the prepared install-folder file to the desktop under the given
// link name, or under its own name when that name is empty. On failure it shows one Warning box. A
// read-only target then keeps "old"; any other target reads as empty.
TEST_P(DesktopCopy, OfAPreparedFile) {
    const DesktopCopyCase& k = GetParam();
    if (k.source) h::AddFile("C:\\VALTSEEK\\NOVDD.LNK", "link");
    std::string target = std::string(kDesktop) + "\\" + k.desktopName;
    if (k.existingTarget) h::AddFile(target, "old");
    if (k.readOnlyTarget) ReadOnly(target);
    std::vector<std::string> log;
    SetLogSink([&](const std::string& r, const std::string& d) { log.push_back(r + ": " + d); });
    CreateDesktopShortcut("NoVDD.LNK", k.link);
    // The first log entry names the routine and both of its arguments.
    EXPECT_EQ(log.front(), "CreateDesktopShortcut: NoVDD.LNK -> " + std::string(k.link));
    EXPECT_EQ(Read(target), k.box ? (k.readOnlyTarget ? "old" : "") : "link");
    ASSERT_EQ(vclhost::Boxes().size(), k.box ? 1u : 0u);
    if (k.box) {
        EXPECT_EQ(vclhost::Boxes()[0].Text, "Failed to create desktop shortcut");
        EXPECT_EQ(vclhost::Boxes()[0].Title, "Warning");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopCopy,
    ::testing::Values(
        DesktopCopyCase{"named copy", true, false, false, "Disable VDD Mode.LNK", "Disable VDD Mode.LNK", false},
        DesktopCopyCase{"empty link name", true, false, false, "", "NoVDD.LNK", false},
        DesktopCopyCase{"over an existing file", true, true, false, "Disable VDD Mode.LNK", "Disable VDD Mode.LNK", false},
        DesktopCopyCase{"over a read-only file", true, true, true, "Disable VDD Mode.LNK", "Disable VDD Mode.LNK", true},
        DesktopCopyCase{"prepared file missing", false, false, false, "Disable VDD Mode.LNK", "Disable VDD Mode.LNK", true}),
    TCaseNameOfWhat());

// A read-only desktop file is still deleted, and a missing name shows nothing. Every call logs
// GetDesktopDir before its own entry, so four entries come from two calls.
TEST_F(FinishRun, DeleteDesktopShortcutResetsTheAttributesAndLogsLast) {
    std::string path = std::string(kDesktop) + "\\Vault Seeker.PIF";
    h::AddFile(path, "pif");
    ReadOnly(path);
    std::vector<std::string> log;
    SetLogSink([&](const std::string& r, const std::string& d) { log.push_back(r + ": " + d); });
    DeleteDesktopShortcut("Vault Seeker.PIF");
    EXPECT_FALSE(Exists(path));
    DeleteDesktopShortcut("Not there.PIF");
    const std::vector<std::string> expected = {
        "GetDesktopDir: " + std::string(kDesktop), "DeleteDesktopShortcut: Vault Seeker.PIF",
        "GetDesktopDir: " + std::string(kDesktop), "DeleteDesktopShortcut: Not there.PIF"};
    EXPECT_EQ(log, expected);
}
