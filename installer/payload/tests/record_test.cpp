// The installation record and the idle priority of a launch profile, on the simulated
// machine; the edition and priority are captured through the wizard's pages as a user sets them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>

#include "os/host/sys_host.h"
#include "simdrive.h"
#include "untLog.h"
#include "untMain.h"
#include "vcl/host/vcl_host.h"
#include "vcl/inifiles.h"

namespace fs = std::filesystem;

namespace {

// The record file on the simulated drive.
const char kRecord[] = "C:\\VALTSEEK\\VSDS.DAT";

// Joins the lines, ending each with CRLF as the INI files are written.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// The section as ResetSettings leaves it: these fifteen keys in this order, each set to "Not
// configured". One erase plus the fifteen writes give the sixteen log lines checked below.
std::string ResetSection(const std::string& section) {
    std::string s = "[" + section + "]\r\n";
    for (const char* k : {"VSDSVersion", "OpticalDevice", "UseGlidos", "GlidosFolder", "UseDgVoodoo",
                          "DgVoodooVersion", "DgVoodooVDDMode", "UseVDMSound", "VDMSoundVersion",
                          "VDMSoundFolder", "VDMSoundType", "VDMSoundIRQ", "SetAffinity",
                          "DesktopShortcut", "PifShortcut"})
        s += std::string(k) + "=Not configured\r\n";
    return s;
}

// Fixture for the record and the profile: a fresh simulated drive with the install folder, and
// every message box answered with Cancel.
class Record : public ::testing::Test {
protected:
    void SetUp() override {
        os::host::Reset();
        vclhost::Reset();
        drive_ = std::make_unique<SimDrive>();
        os::host::AddFolder("C:\\VALTSEEK");
        vclhost::OnBox([](const TMessageBox&) { return int(mrCancel); });
    }
    void TearDown() override {
        SetLogSink(nullptr);
        vclhost::Reset();
        frmMain = nullptr;
        drive_.reset();
    }

    // The wizard with the choices captured as the Next button on the install page does.
    TfrmMain* Wizard(bool gold, int idlePrio = 0) {
        // The wizard is rebuilt from a clean window state, so the box handler is installed again.
        vclhost::Reset();
        vclhost::OnBox([](const TMessageBox&) { return int(mrCancel); });
        Application->CreateForm(frmMain);
        frmMain->Show();
        // Only buttons and radio buttons are expected; any other name fails the test without
        // stopping it.
        auto click = [](const char* name) {
            TComponent* c = frmMain->FindComponent(name);
            if (auto* b = dynamic_cast<TBitBtn*>(c)) b->UserClick();
            else if (auto* r = dynamic_cast<TRadioButton*>(c)) r->UserClick();
            else ADD_FAILURE() << "no control " << name;
        };
        click("btnNext");
        click(gold ? "rbGoldLevels" : "rbOriginal");
        click("btnNext");
        // A nonzero priority selects rbVoodooYes and rbVoodoo140 and types the priority; zero
        // takes rbGlidosNo instead. The loop below then passes the remaining pages up to the
        // install page.
        if (idlePrio) {
            click("rbVoodooYes");
            click("btnNext");
            click("rbVoodoo140");
            frmMain->spnedtIdlePrio->UserType(std::to_string(idlePrio));
        } else {
            click("rbGlidosNo");
        }
        for (const char* n : {"btnNext", "rbVdmNo", "btnNext", "btnNext"}) click(n);
        EXPECT_EQ(frmMain->GoldLevels(), gold);
        if (idlePrio) {
            EXPECT_EQ(frmMain->IdlePrio(), idlePrio);
        }
        // The record is removed and the sink is installed only after the clicks, so neither the
        // record nor the log holds what the page walk did.
        fs::remove(Host(kRecord));   // whatever the run did: the tests start without a record
        SetLogSink([this](const std::string& r, const std::string& d) { log_.emplace_back(r, d); });
        log_.clear();
        return frmMain;
    }

    static std::string Host(const std::string& p) { return SimDrive::Host(p); }
    static std::string Read(const std::string& p) { return SimDrive::Read(p); }
    static void ReadOnly(const std::string& p) { SimDrive::ReadOnly(p); }

    std::unique_ptr<SimDrive> drive_;
    std::vector<std::pair<std::string, std::string>> log_;
};

// The base edition writes section VS1 and the Gold one VSLD. Erasing in a missing file creates
// nothing, and the reset then creates the file holding just that section.
TEST_F(Record, FirstInstallCreatesTheEditionSectionWithTheResetKeysInOrder) {
    for (bool gold : {false, true}) {
        SCOPED_TRACE(gold);
        TfrmMain* f = Wizard(gold);
        f->EraseSection();
        EXPECT_FALSE(fs::exists(Host(kRecord))) << "erasing in a missing file creates nothing";
        f->ResetSettings();
        EXPECT_EQ(Read(kRecord), ResetSection(gold ? "VSLD" : "VS1"));
        ASSERT_EQ(log_.size(), 16u);
        EXPECT_EQ(log_[0], (std::pair<std::string, std::string>("TfrmMain.EraseSection", gold ? "VSLD" : "VS1")));
        EXPECT_EQ(log_[1], (std::pair<std::string, std::string>("TfrmMain.WriteSettings",
                                                                "VSDSVersion -> Not configured")));
    }
}

TEST_F(Record, EachEditionKeepsItsOwnSection) {
    TfrmMain* f = Wizard(false);
    f->EraseSection();
    f->ResetSettings();
    f->WriteSettings("VSDSVersion", "1.0.6.92");
    std::string base = Read(kRecord);

    f = Wizard(true);
    // The record holds the base section, so the Gold section is appended after it.
    os::host::AddFile(kRecord, base);
    f->EraseSection();
    f->ResetSettings();
    f->WriteSettingsBool("UseGlidos", true);
    std::string gold = ResetSection("VSLD");
    // 24 is the length of "UseGlidos=Not configured", which is replaced in place.
    gold.replace(gold.find("UseGlidos=Not configured"), 24, "UseGlidos=True");
    EXPECT_EQ(Read(kRecord), base + gold);

    // The base edition again: only its section is erased, and comes back at the end.
    f = Wizard(false);
    // Erasing VS1 leaves the VSLD section alone, and the reset then appends VS1 after it.
    os::host::AddFile(kRecord, base + gold);
    f->EraseSection();
    EXPECT_EQ(Read(kRecord), gold);
    f->ResetSettings();
    EXPECT_EQ(Read(kRecord), gold + ResetSection("VS1"));
}

// Booleans are written as True and False, integers in decimal, and an empty value as "Not
// configured", so VDMSoundFolder stays as reset. Keys outside the reset set are appended in the
// order first written. The second IdlePriority write replaces -12 in place, so it stays before
// CreateShortcutLocal.
TEST_F(Record, ValueFormsAndPlaces) {
    TfrmMain* f = Wizard(false);
    f->EraseSection();
    f->ResetSettings();
    f->WriteSettings("VDMSoundFolder", "");
    f->WriteSettingsBool("UseVDMSound", true);
    f->WriteSettingsBool("UseGlidos", false);
    f->WriteSettingsInt("VDMSoundIRQ", 7);
    f->WriteSettingsInt("IdlePriority", -12);
    f->WriteSettings("CreateShortcutLocal", "C:\\Documents and Settings\\u\\Desktop\\Vault Seeker.PIF");
    f->WriteSettings("IdlePriority", "50");
    std::string want = ResetSection("VS1");
    // Replaces the key's line from the key up to its CRLF.
    auto set = [&](const std::string& key, const std::string& value) {
        size_t at = want.find(key + "=");
        want.replace(at, want.find("\r\n", at) - at, key + "=" + value);
    };
    set("UseVDMSound", "True");
    set("UseGlidos", "False");
    set("VDMSoundIRQ", "7");
    want += "IdlePriority=50\r\nCreateShortcutLocal=C:\\Documents and Settings\\u\\Desktop\\Vault Seeker.PIF\r\n";
    EXPECT_EQ(Read(kRecord), want);
    // the log has the value as passed, before "Not configured" stands in for an empty one
    EXPECT_EQ(log_[16].second, "VDMSoundFolder -> ");
    EXPECT_EQ(log_[19].second, "VDMSoundIRQ -> 7");
}

TEST_F(Record, UpdateIdlePrioRewritesOnlyThatLine) {
    // The real profile from the payload files; its size is checked so that a changed file shows up
    // here.
    std::ifstream in(VS_PAYLOAD_FILES "/VALT_VLP", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string profile = s.str();
    ASSERT_EQ(profile.size(), 443u);
    os::host::AddFile("C:\\VALTSEEK\\valt.vlp", profile);

    TfrmMain* f = Wizard(false, 75);
    f->UpdateIdlePrio("C:\\VALTSEEK\\valt.vlp");
    std::string want = profile;
    // Both strings are 11 characters long, so only the priority digits change and the rest of the
    // profile stays byte for byte.
    want.replace(want.find("idlePrio=41"), 11, "idlePrio=75");
    EXPECT_EQ(Read("C:\\VALTSEEK\\valt.vlp"), want);
    // With no record present, the write creates one holding only the current edition's section and
    // this key.
    EXPECT_EQ(Read(kRecord), "[VS1]\r\nIdlePriority=75\r\n");
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[0], (std::pair<std::string, std::string>("TfrmMain.UpdateIdlePrio", "C:\\VALTSEEK\\valt.vlp")));
    EXPECT_EQ(log_[1], (std::pair<std::string, std::string>("TfrmMain.WriteSettings", "IdlePriority -> 75")));
}

TEST_F(Record, UpdateIdlePrioOnAMissingProfileWritesNothing) {
    TfrmMain* f = Wizard(true, 75);
    os::host::AddFile(kRecord, "[VSLD]\r\nUseGlidos=False\r\n");
    // A folder with a profile's name counts as missing, and so does a profile absent from a folder
    // that exists.
    os::host::AddFolder("C:\\VALTSEEK\\folder.vlp");
    os::host::AddFolder("C:\\Documents and Settings\\u\\Desktop");   // its copy of the profile failed
    for (const char* missing : {"C:\\VALTSEEK\\valtld.vlp", "C:\\VALTSEEK\\folder.vlp",
                                "C:\\Documents and Settings\\u\\Desktop\\Vault Seeker Gold (stGlide).VLP"}) {
        SCOPED_TRACE(missing);
        log_.clear();
        f->UpdateIdlePrio(missing);
        EXPECT_FALSE(os::FileExists(missing));
        EXPECT_EQ(log_, (std::vector<std::pair<std::string, std::string>>{{"TfrmMain.UpdateIdlePrio", missing}}));
    }
    // For none of the three paths is the priority recorded; only the call's own log line is
    // written.
    EXPECT_EQ(Read(kRecord), "[VSLD]\r\nUseGlidos=False\r\n") << "IdlePriority is not recorded";
}

// A refused write raises EIniFileException naming the file. For the read-only record, neither the
// erase nor the reset changes it.
TEST_F(Record, RefusedWritesRaiseTheIniError) {
    TfrmMain* f = Wizard(true);
    os::host::AddFile(kRecord, "[VS1]\r\nUseGlidos=True\r\n");
    ReadOnly(kRecord);
    // Returns the exception's message, or "no exception" if op returns normally.
    auto message = [](const std::function<void()>& op) {
        try {
            op();
        } catch (const EIniFileException& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([&] { f->EraseSection(); }), "Unable to write to C:\\VALTSEEK\\VSDS.DAT");
    EXPECT_EQ(message([&] { f->ResetSettings(); }), "Unable to write to C:\\VALTSEEK\\VSDS.DAT");
    EXPECT_EQ(Read(kRecord), "[VS1]\r\nUseGlidos=True\r\n");
    // The reset logs its first write before that write is refused; the erase writes no log line
    // when refused.
    EXPECT_EQ(log_.size(), 1u) << "only the attempted write logs; a refused erase does not";

    os::host::AddFile("C:\\VALTSEEK\\valtld.vlp", "[winnt.scheduling]\r\nidlePrio=41\r\n");
    ReadOnly("C:\\VALTSEEK\\valtld.vlp");
    // The record is writable again, so only the read-only profile refuses; since the priority is
    // still not recorded, the profile is written before the record.
    fs::permissions(Host(kRecord), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(message([&] { f->UpdateIdlePrio("C:\\VALTSEEK\\valtld.vlp"); }),
              "Unable to write to C:\\VALTSEEK\\valtld.vlp");
    EXPECT_EQ(Read(kRecord), "[VS1]\r\nUseGlidos=True\r\n") << "IdlePriority is not recorded";

    // no install folder
    fs::remove_all(Host("C:\\VALTSEEK"));
    // With the install folder gone, even a single write to the record is refused.
    EXPECT_EQ(message([&] { f->WriteSettings("UseGlidos", "True"); }), "Unable to write to C:\\VALTSEEK\\VSDS.DAT");
}

// Keys and sections match without regard to case, as does the file name. A new key goes after the
// section's last key but before its trailing blank line, a new section goes at the end, and
// erasing a missing section changes nothing.
TEST(IniFile, EditsLikeThePrivateProfileCalls) {
    os::host::Reset();
    SimDrive drive;
    os::host::AddFile("C:\\a.ini", Lines({"; comment", "[One]", "Key=1", "other = x", "", "[Two]", "k=2"}));
    {
        TIniFile ini("c:\\A.INI");
        ini.WriteString("one", "KEY", "10");     // names without regard to case, in place
        ini.WriteString("ONE", "New", "n");      // after the section's last key, before the blank
        ini.WriteInteger("Three", "i", -5);      // a new section at the end
        ini.WriteString("Two", "Other", "x=y");  // a value may hold "="
        ini.EraseSection("Nowhere");
    }
    EXPECT_EQ(SimDrive::Read("C:\\a.ini"), Lines({"; comment", "[One]", "Key=10", "other = x", "New=n", "", "[Two]", "k=2",
                              "Other=x=y", "[Three]", "i=-5"}));
    // Erasing a section removes its header, its keys and the blank line before the next section,
    // and leaves the comment above it.
    TIniFile("C:\\a.ini").EraseSection("one");
    EXPECT_EQ(SimDrive::Read("C:\\a.ini"), Lines({"; comment", "[Two]", "k=2", "Other=x=y", "[Three]", "i=-5"}));
}

}  // namespace
