#pragma once
// A simulated machine for the install and finish runs: drive C: with the Windows folders,
// the program files of VDMSound and Glidos, the processors, and drive D: holding the game's
// CD. Every payload of the catalogue is registered as "payload:" + its name, so a file shows
// which payload it came from. The wizard is driven page by page as a user clicks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "os/host/sys_host.h"
#include "os/host/sys_start_host.h"
#include "os/sys.h"
#include "payload_catalogue.h"
#include "untLog.h"
#include "untMain.h"
#include "untMainRun.h"
#include "vcl/host/streams_host.h"
#include "vcl/host/vcl_host.h"

namespace runtest {

namespace fs = std::filesystem;
namespace h = os::host;

// Stored both as a folder and as the Desktop value of the current user's Shell Folders key in
// SetUp, so the folder the registry names really exists.
inline const char* const kDesktop = "C:\\Documents and Settings\\User\\Desktop";
inline const char* const kCdFiles[] = {"VALT.EXE", "HMIDET.386", "HMIDRV.386", "DOS4GW.EXE",
                                       "INSTALL.EXE", "VALT.SP", "HMISET.CFG"};

// The two prefixes keep a payload's content apart from a CD file of the same name, e.g.
// "payload:VALT.EXE" against "cd:VALT.EXE".
inline std::string Payload(const std::string& name) { return "payload:" + name; }
inline std::string CdFile(const std::string& name) { return "cd:" + name; }

// One case's answers across the wizard pages; the defaults are the base edition, neither Glide
// mode, no VDMSound choice, stereo and one processor.
struct Choices {
    bool gold = false;
    enum Glide { Glidos, DgVoodoo, Neither } glide = Neither;
    // ToInstallPage clicks rbVoodoo140 only for the text "140"; any other text picks rbVoodoo131.
    std::string build = "131";   // dgVoodoo page
    // irq5 matters only when vdm is set, and mono selects item 1 of cbxSB, stereo item 0.
    bool vdm = false, irq5 = false, mono = false;
    // Handed to SetCpus, which adds keys 0 to cpus - 1; 0 or a negative count adds none.
    int cpus = 1;
    // Typed into spnedtIdlePrio only when glide is DgVoodoo, since only that path shows page 3.
    int idlePrio = 50;
    // E.g. gold, DgVoodoo, build "140", vdm with irq5, mono and 2 cpus give "Gold, dgVoodoo 140,
    // VDMSound IRQ 5, mono, 2 processor(s)"; the build only appears with DgVoodoo, and IRQ 7 is
    // shown whenever irq5 is unset.
    std::string Name() const {
        std::ostringstream s;
        s << (gold ? "Gold" : "base") << ", " << (glide == Glidos ? "Glidos" : glide == DgVoodoo ? "dgVoodoo " + build : "neither")
          << ", " << (vdm ? std::string("VDMSound IRQ ") + (irq5 ? "5" : "7") : std::string("no VDMSound")) << ", "
          << (mono ? "mono" : "stereo") << ", " << cpus << " processor(s)";
        return s.str();
    }
};

class Machine : public ::testing::Test {
protected:
    // Resets the os and vcl hosts before building anything, so state left by an earlier case
    // cannot leak into this one.
    void SetUp() override {
        h::Reset();
        h::ClearStarts();
        vclhost::Reset();
        vcl::host::ClearResources();
        vcl::host::ClearFileFailures();
        // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must sit in a writable
        // buffer; data() on a std::string gives one.
        std::string c = (std::filesystem::temp_directory_path() / "vs-run-c-XXXXXX").string();
        std::string d = (std::filesystem::temp_directory_path() / "vs-run-d-XXXXXX").string();
        rootC_ = mkdtemp(c.data());
        rootD_ = mkdtemp(d.data());
        h::SetDrive('C', os::kDriveFixed, rootC_);
        h::SetDrive('D', os::kDriveCdrom, rootD_);
        // The setup program gets both a version block and a file, so the form can read its version
        // for the caption.
        h::SetVersionBlock("C:\\SETUP\\VS1SETUP.EXE", {{"\\StringFileInfo\\040904E4\\FileVersion", "1.0.6.92"}});
        h::AddFile("C:\\SETUP\\VS1SETUP.EXE", "MZ");
        h::AddFolder("C:\\WINDOWS\\system32");
        h::AddFolder(kDesktop);
        h::SetRegString(os::kHkeyCurrentUser, "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                        "Desktop", kDesktop);
        h::SetRegString(os::kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                        "C:\\Program Files");
        h::AddFile("C:\\Program Files\\Glidos\\glidos.exe", "glidos");
        const char* vdmKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VDMSound";
        h::SetRegString(os::kHkeyLocalMachine, vdmKey, "DisplayVersion", "2.1.0");
        h::SetRegString(os::kHkeyLocalMachine, vdmKey, "UninstallString", "\"C:\\Program Files\\VDMSound\\uninst.exe\"");
        h::AddFile("C:\\Program Files\\VDMSound\\vddloader.dll", "vddloader");
        // D: was mapped as a CD-ROM drive above, so the game's files sit on the first CD-ROM drive
        // counted from C:.
        for (const char* f : kCdFiles) h::AddFile(std::string("D:\\") + f, CdFile(f));
        for (const TCatalogueRow& p : kCatalogue) vcl::host::RegisterResource(p.Name, Payload(p.Name));
    }
    void TearDown() override {
        SetLogSink(nullptr);
        InstallRunStandIn = nullptr;
        FinishRunStandIn = nullptr;
        vclhost::Reset();
        frmMain = nullptr;
        h::ClearStarts();
        vcl::host::ClearFileFailures();
        std::error_code ec;
        // ReadOnly may have taken away write bits, so owner_all is added back to every entry
        // before removal; every error lands in ec, so cleanup never throws.
        for (const std::string& r : {rootC_, rootD_}) {
            for (auto& e : fs::recursive_directory_iterator(r, ec))
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(r, ec);
        }
        h::Reset();
    }

    // Processor keys 0 to n - 1 (once per case: keys are not taken away).
    static void SetCpus(int n) {
        // Keys are named by index, e.g. n = 2 adds CentralProcessor\0 and CentralProcessor\1.
        for (int i = 0; i < n; ++i)
            h::AddRegKey(os::kHkeyLocalMachine, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\" + std::to_string(i));
    }

    // Maps the Windows path onto the host folder and returns the file's bytes; a file that cannot
    // be opened gives an empty string, because its stream writes nothing.
    static std::string Read(const std::string& windowsPath) {
        std::ifstream in(h::ResolvePath(windowsPath), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Exists(const std::string& windowsPath) { return os::FileExists(windowsPath); }
    // Takes away only the owner's write bit, so the run meets a read-only file; TearDown adds the
    // bit back so the folder can still be deleted.
    static void ReadOnly(const std::string& windowsPath) {
        fs::permissions(h::ResolvePath(windowsPath), fs::perms::owner_write, fs::perm_options::remove);
    }
    // Files below a folder, by their path from it as the host spells them, with contents.
    static std::map<std::string, std::string> Files(const std::string& windowsFolder) {
        std::map<std::string, std::string> files;
        std::string root = h::ResolvePath(windowsFolder);
        std::error_code ec;
        if (!fs::is_directory(root, ec)) return files;
        for (auto& e : fs::recursive_directory_iterator(root, ec)) {
            if (!e.is_regular_file()) continue;
            std::string rel = fs::relative(e.path(), root).string();
            for (char& c : rel)
                if (c == '/') c = '\\';
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            files[rel] = s.str();
        }
        return files;
    }
    // One section of an INI file as its lines.
    static std::vector<std::string> Section(const std::string& windowsPath, const std::string& section) {
        std::istringstream in(Read(windowsPath));
        std::vector<std::string> lines;
        bool inside = false;
        for (std::string l; std::getline(in, l);) {
            // Strips a trailing CR, so files written with CRLF line ends compare like LF files.
            if (!l.empty() && l.back() == '\r') l.pop_back();
            // Any header switches the state, so a section ends at the next header; the name must
            // match exactly, including case, and blank lines inside the section are dropped.
            if (!l.empty() && l[0] == '[') { inside = l == "[" + section + "]"; continue; }
            if (inside && !l.empty()) lines.push_back(l);
        }
        return lines;
    }

    // Dispatches on the control's class so each kind gets its own user click; for an unknown name
    // or class, FAIL returns from this helper only, and the calling test then carries on.
    void Click(const std::string& name) {
        TComponent* c = f->FindComponent(name);
        if (auto* b = dynamic_cast<TBitBtn*>(c)) b->UserClick();
        else if (auto* r = dynamic_cast<TRadioButton*>(c)) r->UserClick();
        else if (auto* x = dynamic_cast<TCheckBox*>(c)) x->UserClick();
        else FAIL() << "no control " << name;
    }
    // Clicks only when the state differs, since each click toggles the box; asking for the current
    // state does nothing.
    void SetBox(TCheckBox* box, bool checked) {
        if (box->Checked() != checked) box->UserClick();
    }

    // Starts the wizard and clicks through pages 0 to 4 with the choices: on the install page.
    void ToInstallPage(const Choices& c) {
        SetCpus(c.cpus);
        Application->Initialize();
        Application->CreateForm(frmMain);
        f = frmMain;
        f->Show();
        Click("btnNext");
        Click(c.gold ? "rbGoldLevels" : "rbOriginal");
        Click("btnNext");
        Click(c.glide == Choices::Glidos ? "rbGlidosYes" : c.glide == Choices::DgVoodoo ? "rbVoodooYes" : "rbGlidosNo");
        // The mono choice is made on the dgVoodoo page even for the other Glide modes, so a case
        // can check that a sound choice made there survives a switch away from it.
        if (c.glide != Choices::DgVoodoo && c.mono) {
            // Mono chosen on the dgVoodoo page, then back to another set-up.
            Click("rbVoodooYes");
            Click("btnNext");
            Click("rbVoodoo131");
            // Item 1 of the sound list is mono.
            f->cbxSB->UserSelect(1);
            Click("btnBack");
            Click(c.glide == Choices::Glidos ? "rbGlidosYes" : "rbGlidosNo");
        }
        Click("btnNext");
        // Page 3 is shown only for the dgVoodoo choice; from the other choices, Next on page 2
        // lands on page 4.
        if (c.glide == Choices::DgVoodoo) {
            Click(c.build == "140" ? "rbVoodoo140" : "rbVoodoo131");
            f->cbxSB->UserSelect(c.mono ? 1 : 0);
            f->spnedtIdlePrio->UserType(std::to_string(c.idlePrio));
            Click("btnNext");
        }
        // On page 4 an IRQ button is clicked only with the VDMSound choice, so irq5 has no effect
        // otherwise.
        Click(c.vdm ? "rbVdmYes" : "rbVdmNo");
        if (c.vdm) Click(c.irq5 ? "rbVdmIrq5" : "rbVdmIrq7");
        Click("btnNext");
        // ASSERT ends only this helper, so callers check HasFatalFailure before they go on, as
        // ToFinishPage does.
        ASSERT_EQ(f->pcMain->ActivePageIndex(), TfrmMain::kPageInstall) << c.Name();
    }
    // And through the install run: on the finish page.
    void ToFinishPage(const Choices& c) {
        ToInstallPage(c);
        // Stops if the install page was never reached, since clicking Next on another page would
        // produce misleading later failures.
        if (HasFatalFailure()) return;
        Click("btnNext");
        ASSERT_EQ(f->pcMain->ActivePageIndex(), TfrmMain::kPageFinish) << c.Name();
    }

    // Null until ToInstallPage sets it.
    TfrmMain* f = nullptr;
    std::string rootC_, rootD_;
};

}  // namespace runtest
