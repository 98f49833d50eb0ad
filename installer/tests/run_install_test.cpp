// The install run on the simulated machine: every combination of the choices through the
// file sequence, the sequence held to the payload catalogue, the CD prompt, failed payloads
// and copies, a record that cannot be written, and the service installation.
#include "run_machine.h"

#include "os/sys_start.h"

using namespace runtest;

namespace {

// The record file whose edition sections the install run writes.
const char kRecord[] = "C:\\VALTSEEK\\VSDS.DAT";
// The exact text of the box that asks for the CD.
const char kCdPrompt[] = "Please insert Vault Seeker 1 CD in drive D:\\\r\rClick &OK to proceed, &Cancel to back to Installer.";

// What the choices bring into the install folder, read from the choices alone.
std::map<std::string, std::string> ExpectedFiles(const Choices& c) {
    std::map<std::string, std::string> e;
    // payload expects a file to hold the named payload; cd expects a copy of the CD file of the
    // same name.
    auto payload = [&](const std::string& file, const std::string& name) { e[file] = Payload(name); };
    auto cd = [&](const std::string& file) { e[file] = CdFile(file); };
    payload("settings.dat", "SETTINGS_DAT");
    if (c.gold) payload("vs1gold.ico", "VS1GOLD_ICO");
    else payload("vs1.ico", "VS1_ICO");
    // These four come from the CD with every choice.
    for (const char* f : {"HMIDET.386", "HMIDRV.386", "DOS4GW.EXE", "INSTALL.EXE"}) cd(f);
    // The base edition copies VALT.SP and, only with neither Glide, VALT.EXE from the CD. Gold
    // extracts valtld.exe, the 3D build unless neither is chosen, and six level files under Data.
    if (!c.gold) {
        cd("VALT.SP");
        if (c.glide == Choices::Neither) cd("VALT.EXE");
    } else {
        payload("valtld.exe", c.glide == Choices::Neither ? "VALTLD_EXE" : "VALTLD3D_EXE");
        for (const auto& [file, name] : std::map<std::string, std::string>{
                 {"cred0.pcx", "CRED0_PCX"}, {"titleh.pcx", "TITLEH_PCX"}, {"cat.vld", "CAT_VLD"},
                 {"egypt.vld", "EGYPT_VLD"}, {"end.vld", "END_VLD"}, {"end2.vld", "END2_VLD"}})
            payload("Data\\" + file, name);
    }
    if (c.glide == Choices::Glidos) {
        payload("valt.exe", "VALT_EXE");
        payload("gldvesa.exe", "GLDVESA_EXE");
        payload("glide2x.ovl", "GLIDE2X_OVL");
        payload("glidos.pif", "GLIDOS_PIF");
        payload("pollpipe.dll", "POLLPIPE_DLL");
        // A literal, not a payload.
        if (c.vdm) e["vddloader.dll"] = "vddloader";
    }
    if (c.glide == Choices::DgVoodoo) {
        // The build picks every dgVoodoo payload; build "140" gives GLIDE2X_140_DLL and so on, and
        // only it adds dgvesa.com.
        const std::string& b = c.build;
        payload("valt.exe", "VALT_EXE");
        payload("vdmcdrom.dll", "VDMCDROM_DLL");
        payload("vdmcdrom.exe", "VDMCDROM_EXE");
        payload("glide2x.dll", "GLIDE2X_" + b + "_DLL");
        payload("glide2x.ovl", "GLIDE2X_" + b + "_OVL");
        payload("dgvoodoo.exe", "DGVOODOO_" + b + "_EXE");
        payload("dgvoodoo.vxd", "DGVOODOO_" + b + "_VXD");
        payload("dgvoodoosetup.exe", "DGVOODOOSETUP_" + b + "_EXE");
        if (b == "140") payload("dgvesa.com", "DGVESA_COM");
        // The profile: its payload, then the idle priority written into it.
        e[c.gold ? "valtld.vlp" : "valt.vlp"] = "profile";
    }
    if (c.vdm) {
        payload("dosdrv.exe", "DOSDRV_EXE");
        // The IRQ and mono choices pick the payload: IRQ 5 mono gives HMISET5SB_CFG, IRQ 7 stereo
        // gives HMISET7_CFG. Without VDMSound the file comes from the CD.
        payload("hmiset.cfg", std::string(c.irq5 ? "HMISET5" : "HMISET7") + (c.mono ? "SB" : "") + "_CFG");
    } else {
        cd("HMISET.CFG");
    }
    // The service program comes only with more than one CPU.
    if (c.cpus > 1) payload("VSDSSVCS.EXE", "VSDSSVCS_EXE");
    return e;
}

// The edition's record lines in the order they are written. IdlePriority is appended only with
// dgVoodoo.
std::vector<std::string> ExpectedRecord(const Choices& c) {
    auto tf = [](bool b) { return std::string(b ? "True" : "False"); };
    // dgVoodoo records its build. Otherwise mono alone gives "131", even without VDMSound, and
    // anything else gives "Not configured".
    std::string build = c.glide == Choices::DgVoodoo ? c.build : c.mono ? "131" : "Not configured";
    std::vector<std::string> r = {
        "VSDSVersion=1.0.6.92", "OpticalDevice=D:\\", "UseGlidos=" + tf(c.glide == Choices::Glidos),
        "GlidosFolder=C:\\Program Files\\Glidos\\", "UseDgVoodoo=" + tf(c.glide == Choices::DgVoodoo),
        "DgVoodooVersion=" + build, "DgVoodooVDDMode=Not configured", "UseVDMSound=" + tf(c.vdm),
        "VDMSoundVersion=2.1.0", "VDMSoundFolder=C:\\Program Files\\VDMSound\\",
        "VDMSoundType=" + std::string(!c.vdm ? "Not configured" : c.mono ? "Mono" : "Stereo"),
        "VDMSoundIRQ=" + std::string(!c.vdm ? "Not configured" : c.irq5 ? "5" : "7"),
        "SetAffinity=" + tf(c.cpus > 1), "DesktopShortcut=Not configured", "PifShortcut=Not configured"};
    if (c.glide == Choices::DgVoodoo) r.push_back("IdlePriority=" + std::to_string(c.idlePrio));
    return r;
}

// glide 0 is Glidos, 1 and 2 are dgVoodoo builds 131 and 140, 3 is neither; every glide but 2
// carries build "131". Skipping IRQ 5 without VDMSound leaves 12 sound and CPU cases per edition
// and glide, 96 in all.
std::vector<Choices> EveryCombination() {
    std::vector<Choices> all;
    for (bool gold : {false, true})
        for (int glide = 0; glide < 4; ++glide)
            for (bool vdm : {false, true})
                for (bool irq5 : {false, true})
                    for (bool mono : {false, true})
                        for (int cpus : {1, 2}) {
                            if (!vdm && irq5) continue;   // the IRQ is only chosen with VDMSound
                            Choices c;
                            c.gold = gold;
                            c.glide = glide == 0 ? Choices::Glidos : glide == 3 ? Choices::Neither : Choices::DgVoodoo;
                            c.build = glide == 2 ? "140" : "131";
                            c.vdm = vdm;
                            c.irq5 = irq5;
                            c.mono = mono;
                            c.cpus = cpus;
                            // Each combination gets its own priority, 17 for the first and 112 for
                            // the last.
                            c.idlePrio = 17 + int(all.size());
                            all.push_back(c);
                        }
    return all;
}

class InstallRun : public Machine {};

class InstallRunOfEachCombination : public InstallRun, public ::testing::WithParamInterface<Choices> {};

}  // namespace

TEST_P(InstallRunOfEachCombination, WritesItsFilesRecordAndProgress) {
    const Choices& c = GetParam();
    ToInstallPage(c);
    if (HasFatalFailure()) return;
    // The total bar, read at every step of the run: never full before its end.
    int steps = 0, fullBeforeEnd = 0;
    // Counts each extraction or copy step, and how many of them find the total bar already full.
    SetLogSink([&](const std::string& routine, const std::string&) {
        if (routine != "ExtractRcData" && routine != "FileCopy") return;
        ++steps;
        if (f->pgbarTotal->Position() >= f->pgbarTotal->Max()) ++fullBeforeEnd;
    });
    Click("btnNext");
    // Removed before the checks, so later routines are not counted.
    SetLogSink(nullptr);
    ASSERT_EQ(f->pcMain->ActivePageIndex(), TfrmMain::kPageFinish);
    EXPECT_TRUE(vclhost::Boxes().empty()) << vclhost::Boxes()[0].Text;

    // 20 steps for the base edition, 26 for Gold, 2 more with the service and 1 more for dgVoodoo
    // build 140; Gold with dgVoodoo 140 on two CPUs gives 29.
    int max = (c.gold ? 26 : 20) + (c.cpus > 1 ? 2 : 0) + (c.build == "140" && c.glide == Choices::DgVoodoo ? 1 : 0);
    EXPECT_EQ(f->pgbarTotal->Max(), max);
    EXPECT_EQ(f->pgbarTotal->Position(), max);
    EXPECT_EQ(fullBeforeEnd, 0);
    // Fewer logged steps than the bar's maximum, so some steps advance the bar without an
    // extraction or a copy.
    EXPECT_LT(steps, max);
    EXPECT_EQ(f->lblFile->Caption(), "Cleaning up...");

    auto files = Files("C:\\VALTSEEK");
    files.erase("VSDS.DAT");
    auto expected = ExpectedFiles(c);
    // A written profile must start with its payload and carry the chosen priority. It is then
    // swapped for the marker that ExpectedFiles uses.
    for (const char* profile : {"valt.vlp", "valtld.vlp"}) {
        if (!files.count(profile) || !expected.count(profile)) continue;
        const std::string& text = files[profile];
        EXPECT_EQ(text.rfind(Payload(c.gold ? "VALTLD_VLP" : "VALT_VLP"), 0), 0u) << text;
        EXPECT_NE(text.find("idlePrio=" + std::to_string(c.idlePrio)), std::string::npos) << text;
        files[profile] = "profile";
    }
    EXPECT_EQ(files, expected);
    EXPECT_EQ(Section(kRecord, c.gold ? "VSLD" : "VS1"), ExpectedRecord(c));
    // Only the chosen edition's section is written.
    EXPECT_TRUE(Section(kRecord, c.gold ? "VS1" : "VSLD").empty());
    EXPECT_EQ(os::GetCurrentDirectory(), c.cpus > 1 ? "C:\\SETUP" : "C:\\");
}

INSTANTIATE_TEST_SUITE_P(Choices, InstallRunOfEachCombination, ::testing::ValuesIn(EveryCombination()),
                         [](const ::testing::TestParamInfo<Choices>& info) { return CaseName(info.param.Name()); });

// The install table and the catalogue held to each other: for every combination of the
// choices, each payload that the table writes is one the catalogue gives to the install run,
// with the same target, and each of those is written by some combination. The table is
// walked with the choices that the wizard captures, in place of the run's work.
TEST_F(InstallRun, TheTableAndTheCatalogueAgree) {
    // Payload name to target, for the catalogue rows given to the install run.
    std::map<std::string, std::string> catalogue;   // payload of the install run: its target
    for (const TCatalogueRow& p : kCatalogue)
        if (std::string(p.By) == "Install") catalogue[p.Name] = p.Target;
    std::set<std::string> written;
    // In place of the run: walks the sequence with each row's condition read from the form. For
    // extraction rows only, it checks that the payload is one of the install run's catalogue
    // payloads with the same target, and collects its name.
    InstallRunStandIn = [&](TfrmMain& m) {
        for (const TInstallRow& row : InstallSequence()) {
            if (!row.When(m) || (row.Kind != TInstallRow::Extract && row.Kind != TInstallRow::ExtractProfile))
                continue;
            std::string name = row.What(m);
            auto p = catalogue.find(name);
            if (p == catalogue.end()) {
                ADD_FAILURE() << name << " (" << row.Condition << "): no payload of the install run in the catalogue";
                continue;
            }
            EXPECT_EQ(row.Target, p->second) << name;
            written.insert(name);
        }
        return false;   // as a cancelled CD prompt: the wizard stays on the install page
    };
    ToInstallPage(Choices{});
    if (HasFatalFailure()) return;
    for (const Choices& c : EveryCombination()) {
        SCOPED_TRACE(c.Name());
        // The controls that the capture reads, as the pages would leave them.
        auto check = [](TRadioButton* b) { b->SetChecked(true); };
        check(c.gold ? f->rbGoldLevels : f->rbOriginal);
        check(c.glide == Choices::Glidos ? f->rbGlidosYes : c.glide == Choices::DgVoodoo ? f->rbVoodooYes : f->rbGlidosNo);
        check(c.build == "140" ? f->rbVoodoo140 : f->rbVoodoo131);
        check(c.vdm ? f->rbVdmYes : f->rbVdmNo);
        check(c.irq5 ? f->rbVdmIrq5 : f->rbVdmIrq7);
        // Item 1 is the mono entry, item 0 stereo.
        f->cbxSB->SetItemIndex(c.mono ? 1 : 0);
        f->btnNext->Click();
        ASSERT_EQ(f->pcMain->ActivePageIndex(), TfrmMain::kPageInstall);
    }
    // The reverse check: every install payload in the catalogue is written by at least one
    // combination.
    for (const auto& [name, target] : catalogue) EXPECT_TRUE(written.count(name)) << name << ": written by no combination";
    EXPECT_EQ(InstallSequence().size(), 39u);   // rows 1 to 37, rows 12 and 19 twice
}

namespace {

// answers are given to the prompts in order, so their count is the number of prompts expected. The
// run completes only when OK is pressed with the CD in the drive.
struct CdPromptCase {
    const char* what;
    std::vector<int> answers;   // of the prompts, in order
    bool cdAtLast;              // the CD goes in while the last prompt is open
    bool completes;
};

class CdPrompt : public InstallRun, public ::testing::WithParamInterface<CdPromptCase> {};

}  // namespace

TEST_P(CdPrompt, AsksUntilTheCdIsThereOrCancel) {
    const CdPromptCase& k = GetParam();
    // With VALT.EXE gone from the drive, the base install asks for the CD.
    fs::remove(h::ResolvePath("D:\\VALT.EXE"));
    Choices c;
    ToInstallPage(c);
    if (HasFatalFailure()) return;
    size_t shown = 0;
    // Each prompt takes the next answer. During the last one, cdAtLast puts the CD file back
    // before the answer is returned.
    vclhost::OnBox([&](const TMessageBox&) {
        int answer = k.answers[shown++];
        if (shown == k.answers.size() && k.cdAtLast) h::AddFile("D:\\VALT.EXE", CdFile("VALT.EXE"));
        return answer;
    });
    Click("btnNext");
    ASSERT_EQ(vclhost::Boxes().size(), k.answers.size());
    for (const TMessageBox& box : vclhost::Boxes()) {
        EXPECT_EQ(box.Text, kCdPrompt);
        EXPECT_EQ(box.Title, "Information");
        EXPECT_EQ(box.Icon, TMsgIcon::Information);
        EXPECT_EQ(box.Buttons, unsigned(mbOK | mbCancel));
    }
    // Cancel ends the run even with the CD put in meanwhile. The wizard then stays on the install
    // page with Next enabled and no install folder, and the bar's maximum is 20 in every case.
    EXPECT_EQ(f->pcMain->ActivePageIndex(), k.completes ? TfrmMain::kPageFinish : TfrmMain::kPageInstall);
    EXPECT_TRUE(f->btnNext->Enabled());
    EXPECT_EQ(os::DirectoryExists("C:\\VALTSEEK"), k.completes);
    EXPECT_EQ(f->pgbarTotal->Max(), 20);
}

INSTANTIATE_TEST_SUITE_P(Answers, CdPrompt,
                         ::testing::Values(CdPromptCase{"OK without the CD, then Cancel", {mrOk, mrOk, mrCancel}, false, false},
                                           CdPromptCase{"Cancel with the CD put in meanwhile", {mrCancel}, true, false},
                                           CdPromptCase{"OK with the CD put in meanwhile", {mrOk, mrOk}, true, true},
                                           CdPromptCase{"the box closed", {mrCancel}, false, false}),
                         TCaseNameOfWhat());

TEST_F(InstallRun, NoPromptWithTheCdInTheDrive) {
    ToFinishPage(Choices{});
    EXPECT_TRUE(vclhost::Boxes().empty());
}

TEST_F(InstallRun, MissingPayloadsAndSourcesAndRefusedWritesShowTheirBoxesAndTheRunGoesOn) {
    Choices c;
    c.glide = Choices::Glidos;
    c.gold = true;
    vcl::host::RegisterResource("GLDVESA_EXE", "", 99);   // no RCDATA of that name
    fs::remove(h::ResolvePath("D:\\DOS4GW.EXE"));
    fs::remove(h::ResolvePath("D:\\INSTALL.EXE"));
    // A folder in place of a target file, and a file in place of the Data folder, so those writes
    // fail. The Data file makes all six level payloads fail.
    h::AddFolder("C:\\VALTSEEK\\settings.dat");   // a target that cannot be written
    h::AddFile("C:\\VALTSEEK\\Data", "a file where the level folder goes");
    h::AddFile("C:\\VALTSEEK\\HMIDRV.386", "an earlier one, read-only");   // cannot be replaced
    ReadOnly("C:\\VALTSEEK\\HMIDRV.386");
    ToFinishPage(c);
    std::vector<std::string> texts;
    for (const TMessageBox& b : vclhost::Boxes()) {
        texts.push_back(b.Text);
        EXPECT_EQ(b.Title, "Error");
        EXPECT_EQ(b.Buttons, unsigned(mbOK));
    }
    // Boxes in the order the rows run. A missing INSTALL.EXE is reported as the failed copy of
    // INSTALLT.EXE, the file tried in its place.
    const std::vector<std::string> expected = {
        "Could not extract resource named GLDVESA_EXE",
        "Could not extract resource named SETTINGS_DAT",
        "An error has occured while trying to copy HMIDRV.386",
        "An error has occured while trying to copy DOS4GW.EXE",
        "An error has occured while trying to copy INSTALLT.EXE",
        "Could not extract resource named CRED0_PCX",
        "Could not extract resource named TITLEH_PCX",
        "Could not extract resource named CAT_VLD",
        "Could not extract resource named EGYPT_VLD",
        "Could not extract resource named END_VLD",
        "Could not extract resource named END2_VLD",
    };
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(os::DirectoryExists("C:\\VALTSEEK\\settings.dat"));
    EXPECT_EQ(Read("C:\\VALTSEEK\\HMIDRV.386"), "an earlier one, read-only");
    // valtld.exe is written after the failures, and the bar still ends full.
    EXPECT_EQ(Read("C:\\VALTSEEK\\valtld.exe"), Payload("VALTLD3D_EXE"));   // the rows after them ran
    EXPECT_EQ(f->pgbarTotal->Position(), f->pgbarTotal->Max());
}

TEST_F(InstallRun, InstallTFromTheCdWhenInstallExeIsMissing) {
    fs::remove(h::ResolvePath("D:\\INSTALL.EXE"));
    // With INSTALL.EXE missing, INSTALLT.EXE is copied from the CD under its own name, and no box
    // is shown.
    h::AddFile("D:\\INSTALLT.EXE", CdFile("INSTALLT.EXE"));
    ToFinishPage(Choices{});
    EXPECT_TRUE(vclhost::Boxes().empty());
    EXPECT_EQ(Read("C:\\VALTSEEK\\INSTALLT.EXE"), CdFile("INSTALLT.EXE"));
    EXPECT_FALSE(Exists("C:\\VALTSEEK\\INSTALL.EXE"));
}

TEST_F(InstallRun, ARecordThatCannotBeWrittenEndsTheRunBeforeAnyFile) {
    Application->SetTitle("VS1 Deluxe Setup");
    // A read-only record stops the run before any file is copied: one Stop box, the wizard stays
    // on the install page with Next disabled, and the folder holds only the record.
    h::AddFile(kRecord, "");
    ReadOnly(kRecord);
    Choices c;
    c.glide = Choices::DgVoodoo;
    ToInstallPage(c);
    if (HasFatalFailure()) return;
    Click("btnNext");
    ASSERT_EQ(vclhost::Boxes().size(), 1u);
    EXPECT_EQ(vclhost::Boxes()[0].Text, "Unable to write to C:\\VALTSEEK\\VSDS.DAT.");
    EXPECT_EQ(vclhost::Boxes()[0].Icon, TMsgIcon::Stop);
    EXPECT_EQ(f->pcMain->ActivePageIndex(), TfrmMain::kPageInstall);
    EXPECT_FALSE(f->btnNext->Enabled());
    auto files = Files("C:\\VALTSEEK");
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.count("VSDS.DAT"));
}

TEST_F(InstallRun, ReinstallErasesOnlyTheEditionsSection) {
    // The VS1 section is replaced with fresh lines, and the VSLD section is left as it was.
    h::AddFile(kRecord, "[VS1]\r\nDesktopShortcut=Vault Seeker.PIF\r\nVDDMode=True\r\n[VSLD]\r\nUseGlidos=True\r\n");
    ToFinishPage(Choices{});
    EXPECT_EQ(Section(kRecord, "VS1"), ExpectedRecord(Choices{}));
    EXPECT_EQ(Section(kRecord, "VSLD"), std::vector<std::string>{"UseGlidos=True"});
}

TEST_F(InstallRun, ServiceFirstInstallation) {
    Choices c;
    c.cpus = 2;
    std::vector<std::string> labels;
    // At the moment the batch file starts, the service program must already be written and the
    // batch must hold its payload; exit code 0 is given.
    h::OnProcessStart([&](const h::ProcessStart& s, uint32_t& code) {
        labels.push_back(f->lblFile->Caption());
        EXPECT_EQ(Read("C:\\VALTSEEK\\VSDSSVCS.EXE"), Payload("VSDSSVCS_EXE"));
        EXPECT_EQ(Read(s.commandLine), Payload("VSDSSTART_BAT"));
        code = 0;
        return true;
    });
    ToFinishPage(c);
    ASSERT_EQ(h::ProcessStarts().size(), 1u);
    const h::ProcessStart& s = h::ProcessStarts()[0];
    EXPECT_EQ(s.commandLine, "C:\\VALTSEEK\\VSDSSTART.BAT");
    EXPECT_EQ(s.currentDir, "C:\\VALTSEEK");
    // Started hidden, through the show-window start flag.
    EXPECT_EQ(s.showWindow, 0);
    EXPECT_EQ(s.startFlags, os::kStartfUseShowWindow);
    EXPECT_EQ(s.creationFlags, 0x30u);
    EXPECT_EQ(labels, std::vector<std::string>{"Installing VSDS Multiprocessor Helper Service..."});
    // Both batch files are gone after the run.
    EXPECT_FALSE(Exists("C:\\VALTSEEK\\VSDSSTART.BAT"));
    EXPECT_FALSE(Exists("C:\\VALTSEEK\\VSDSSTOP.BAT"));
    EXPECT_EQ(os::GetCurrentDirectory(), "C:\\SETUP");
    // Index 12 is the thirteenth record line, as ExpectedRecord orders them.
    EXPECT_EQ(Section(kRecord, "VS1")[12], "SetAffinity=True");
}

TEST_F(InstallRun, ServiceReinstallationStopsAndDeletesTheOldProgramFirst) {
    Choices c;
    c.cpus = 2;
    h::AddFile("C:\\VALTSEEK\\VSDSSVCS.EXE", "old service");
    std::vector<std::string> seen;
    // Each start records the batch, the label shown and the service program's content at that
    // moment. The stop batch must run while the old program is still there, and the start batch
    // only after the new one is written.
    h::OnProcessStart([&](const h::ProcessStart& s, uint32_t& code) {
        seen.push_back(s.commandLine + " | " + f->lblFile->Caption() + " | " + Read("C:\\VALTSEEK\\VSDSSVCS.EXE"));
        code = 1;   // exit codes are not looked at
        return true;
    });
    ToFinishPage(c);
    const std::vector<std::string> expected = {
        "C:\\VALTSEEK\\VSDSSTOP.BAT | Removing existing VSDS Multiprocessor Helper... | old service",
        "C:\\VALTSEEK\\VSDSSTART.BAT | Installing VSDS Multiprocessor Helper Service... | " + Payload("VSDSSVCS_EXE"),
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(vclhost::Boxes().empty());
}

TEST_F(InstallRun, ButtonsPressedDuringTheRealRunStartNoSecondRun) {
    Choices c;
    ToInstallPage(c);
    if (HasFatalFailure()) return;
    int runs = 0;
    // Counts the entries logged for DoInstall.
    SetLogSink([&](const std::string& r, const std::string& d) { if (r == "TfrmMain" && d == "DoInstall()") ++runs; });
    // Run by the first copy's message processing, inside the run.
    vclhost::Post([&] { f->btnBack->UserClick(); });
    vclhost::Post([&] { f->btnNext->Click(); });
    Click("btnNext");
    // The clicks posted during the run start no second run, and the wizard still ends on the
    // finish page.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(f->pcMain->ActivePageIndex(), TfrmMain::kPageFinish);
}
