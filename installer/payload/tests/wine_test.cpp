// Under Wine: the payloads linked into this program as VS1SETUP.EXE links them, written out
// by ExtractRcData; FileCopy of a multi-block file; the shell links loaded through the
// shell's own link interface; INI files read back with the private-profile calls.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fstream>
#include <map>
#include <sstream>

#include "untMain.h"
#include "untUtilsFiles.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/inifiles.h"
#include "wine_util.h"

namespace {
using wine_util::WinPath;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which the
// callers count as a mismatch or as a failed precondition.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Maps each payload name to its source file, using the list at VS_PAYLOAD_LIST with one name, a
// tab and a path on each line. Lines without a tab are skipped, a repeated name keeps its last
// path, and iteration runs in name order.
std::map<std::string, std::string> Payloads() {
    std::map<std::string, std::string> m;
    std::ifstream in(WinPath(VS_PAYLOAD_LIST));
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) m[line.substr(0, tab)] = WinPath(line.substr(tab + 1));
    }
    return m;
}

// Each test gets its own temporary Windows folder and three controls to which ExtractRcData and
// FileCopy report their progress.
class Wine : public ::testing::Test {
protected:
    void SetUp() override {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        // The process id and the test name keep concurrent runs and successive tests out of each
        // other's folders.
        dir_ = std::string(tmp) + "vs-payload-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        CreateDirectoryA(dir_.c_str(), nullptr);
        // FileCopy sets the file bar's max itself, and the later check proves it because these
        // starting values differ from that result. totalBar_ steps by one for each file, so its
        // position counts the files.
        fileBar_.SetMax(10);
        fileBar_.SetStep(64);
        totalBar_.SetMax(100);
        totalBar_.SetStep(1);
    }
    void TearDown() override {
        // SHFileOperationA takes a list of names ended by an empty one, so two NULs are appended.
        // FO_DELETE removes the folder with its contents, and the flags keep any dialog from
        // waiting for a user.
        std::string cmd = dir_ + '\0' + '\0';
        SHFILEOPSTRUCTA op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = cmd.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
        SHFileOperationA(&op);
    }
    std::string dir_;
    TProgressBar fileBar_{nullptr};
    TProgressBar totalBar_{nullptr};
    TLabel label_{nullptr};
};

TEST_F(Wine, ExtractRcDataWritesEveryLinkedPayloadUnchanged) {
    auto payloads = Payloads();
    // The list must name at least 48 payloads, so a list that comes out short fails here instead
    // of passing over nothing.
    ASSERT_GE(payloads.size(), 48u);
    for (const auto& [name, source] : payloads) {
        SCOPED_TRACE(name);
        std::string target = dir_ + "\\" + name;
        // Each extraction must set the label to the payload name and step the total bar once,
        // which is checked after the loop against the number of payloads.
        ASSERT_TRUE(ExtractRcData(target, name, &fileBar_, &totalBar_, &label_));
        std::string want = ReadFile(source);
        ASSERT_FALSE(want.empty());
        EXPECT_TRUE(ReadFile(target) == want) << "bytes differ";
        EXPECT_EQ(label_.Caption(), name);
    }
    EXPECT_EQ(totalBar_.Position(), int(payloads.size()));

    // VS1SETUP.EXE holds the same bytes, as the system's loader finds them.
    HMODULE setup = LoadLibraryExA(WinPath(VS1SETUP_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(setup, nullptr) << "cannot load " << VS1SETUP_EXE;
    for (const auto& [name, source] : payloads) {
        SCOPED_TRACE(name);
        // Type 10 is RT_RCDATA. Each payload must sit in the executable under its own name, with
        // exactly the bytes ExtractRcData wrote.
        HRSRC info = FindResourceA(setup, name.c_str(), MAKEINTRESOURCEA(10));
        ASSERT_NE(info, nullptr);
        const char* bytes = static_cast<const char*>(LockResource(LoadResource(setup, info)));
        EXPECT_TRUE(std::string(bytes, SizeofResource(setup, info)) == ReadFile(dir_ + "\\" + name));
    }
    FreeLibrary(setup);
    // An unknown name makes ExtractRcData return false and leaves no file behind.
    EXPECT_FALSE(ExtractRcData(dir_ + "\\none", "NO_SUCH_PAYLOAD", &fileBar_, &totalBar_, &label_));
    EXPECT_EQ(GetFileAttributesA((dir_ + "\\none").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Wine, ExtractRcDataOverwritesAReadOnlyFile) {
    std::string target = dir_ + "\\settings.dat";
    { std::ofstream(target) << "older and longer than the payload"; }
    // The file is hidden as well as read-only, so the extraction has to clear both and leave the
    // archive attribute as the only one.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(ExtractRcData(target, "SETTINGS_DAT", &fileBar_, &totalBar_, &label_));
    EXPECT_EQ(ReadFile(target).size(), 46u);
    EXPECT_EQ(GetFileAttributesA(target.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(Wine, FileCopyOfAMultiBlockFileIsIdentical) {
    CreateDirectoryA((dir_ + "\\cd").c_str(), nullptr);
    CreateDirectoryA((dir_ + "\\to").c_str(), nullptr);
    // The data is three full 64 KiB blocks plus 777 bytes, 197385 in all, so the copy must handle
    // a short last block. The i / 65536 term shifts the pattern in each block, so a block written
    // twice or out of place is caught.
    std::string bytes(3 * 65536 + 777, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 31 + i / 65536) & 0xFF);
    std::string source = dir_ + "\\cd\\VALT.EXE";
    { std::ofstream(source, std::ios::binary) << bytes; }
    // The source is marked read-only so that the check below can show the copy does not carry the
    // mark.
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY);

    // With a folder as the target, the copy keeps the source's name.
    FileCopy(source, dir_ + "\\to", &fileBar_, &totalBar_, &label_);
    std::string target = dir_ + "\\to\\VALT.EXE";
    EXPECT_TRUE(ReadFile(target) == bytes);
    // The file bar's max is the size in KiB, rounded down: 197385 / 1024 gives 192.
    EXPECT_EQ(fileBar_.Max(), int(bytes.size() / 1024));
    EXPECT_EQ(totalBar_.Position(), 1);
    EXPECT_EQ(label_.Caption(), "VALT.EXE");
    EXPECT_EQ(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u)
        << "the source's read-only mark is not carried over";

    // a read-only file named as the target is reset and overwritten
    std::string named = dir_ + "\\to\\valt2.exe";
    { std::ofstream(named) << "old"; }
    SetFileAttributesA(named.c_str(), FILE_ATTRIBUTE_READONLY);
    // Here the target is a file name rather than a folder, and that file is read-only, so FileCopy
    // has to clear it before writing.
    FileCopy(source, named, &fileBar_, &totalBar_, &label_);
    EXPECT_TRUE(ReadFile(named) == bytes);
}

// Without the makers' files the set-up program is a stand-in that records its start.
TEST_F(Wine, StandInOfTheSetUpProgramRecordsItsStart) {
    auto payloads = Payloads();
    // A name missing from the list reads as an empty path through operator[], and it is skipped
    // like any path outside a files folder.
    for (const char* name : {"DGVOODOOSETUP_131_EXE", "DGVOODOOSETUP_140_EXE"}) {
        SCOPED_TRACE(name);
        const std::string& source = payloads[name];
        if (source.find("\\files\\") == std::string::npos) continue;   // the maker's own program
        std::string exe = dir_ + "\\dgVoodooSetup.exe";
        ASSERT_TRUE(ExtractRcData(exe, name, &fileBar_, &totalBar_, &label_));
        wine_util::Program setup;
        // The program starts in dir_ with the argument /test, and its record must name that folder
        // and the quoted program path.
        ASSERT_TRUE(setup.Start(exe, "/test", dir_.c_str())) << "error " << GetLastError();
        EXPECT_ENDS(setup, 0, 30000);
        EXPECT_EQ(ReadFile(exe + ".started"), "folder=" + dir_ + "\r\ncommand=\"" + exe + "\" /test\r\n");
        // Both names extract to the same path, so the record is removed to keep the second run
        // from passing on the first run's file.
        DeleteFileA((exe + ".started").c_str());
    }
}

// One expected shell link: the payload name, the target path, the icon path (empty when there is
// none) and the icon index.
struct LinkCase { const char* name; const char* path; const char* icon; int iconIndex; };

TEST_F(Wine, ShellLinksLoadThroughTheShell) {
    // COM must be initialised on this thread before the shell link object can be created, and it
    // is uninitialised at the end.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const LinkCase cases[] = {
        {"VALTVDM_LNK", "C:\\VALTSEEK\\ValtVDM.bat", "C:\\VALTSEEK\\vs1.ico", 0},
        {"VSLDVDM_LNK", "C:\\VALTSEEK\\VsldVDM.bat", "C:\\VALTSEEK\\vs1gold.ico", 0},
        {"NOVDD_LNK", "C:\\VALTSEEK\\dgvoodoo.exe", "", 0},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = dir_ + "\\" + c.name + ".lnk";
        ASSERT_TRUE(ExtractRcData(file, c.name, &fileBar_, &totalBar_, &label_));
        IShellLinkA* link = nullptr;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IShellLinkA, reinterpret_cast<void**>(&link))));
        IPersistFile* persist = nullptr;
        ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))));
        // IPersistFile::Load takes a wide path, so each char is widened as it is.
        std::wstring wide(file.begin(), file.end());
        HRESULT hr = persist->Load(wide.c_str(), STGM_READ);
        EXPECT_EQ(hr, S_OK);
        char text[MAX_PATH] = "untouched";
        WIN32_FIND_DATAA found;
        // SLGP_RAWPATH returns the stored path without expanding environment variables.
        EXPECT_EQ(link->GetPath(text, MAX_PATH, &found, SLGP_RAWPATH), S_OK);
        EXPECT_STREQ(text, c.path);
        EXPECT_EQ(link->GetWorkingDirectory(text, MAX_PATH), S_OK);
        EXPECT_STREQ(text, "C:\\VALTSEEK");
        int index = -1;
        // The buffer, the index and the hotkey are given values the calls must overwrite. This
        // shows that an empty icon path, index 0 and hotkey 0 really come from the link.
        text[0] = 'x';
        text[1] = 0;
        link->GetIconLocation(text, MAX_PATH, &index);
        EXPECT_STREQ(text, c.icon);
        EXPECT_EQ(index, c.iconIndex);
        int show = 0;
        EXPECT_EQ(link->GetShowCmd(&show), S_OK);
        EXPECT_EQ(show, SW_SHOWNORMAL);
        EXPECT_EQ(link->GetArguments(text, MAX_PATH), S_OK);
        EXPECT_STREQ(text, "");
        WORD hotkey = 1;
        link->GetHotkey(&hotkey);
        EXPECT_EQ(hotkey, 0);
        persist->Release();
        link->Release();
    }
    CoUninitialize();
}

// Returns a section's key=value pairs, with each separating NUL shown as '|'. The count from
// GetPrivateProfileSectionA leaves out the closing NUL, so one pair reads "UseGlidos=True|" and an
// absent section reads "". The buffer limits a section to 4096 bytes.
std::string Section(const std::string& file, const char* section) {
    char buffer[4096];
    DWORD n = GetPrivateProfileSectionA(section, buffer, sizeof buffer, file.c_str());
    std::string s(buffer, n);
    for (char& c : s) if (c == '\0') c = '|';
    return s;
}

TEST_F(Wine, IniFileReadBackWithThePrivateProfileCalls) {
    std::string file = dir_ + "\\VSDS.DAT";
    const char* keys[] = {"VSDSVersion", "OpticalDevice", "UseGlidos"};
    // Each write goes through a new TIniFile, and the section is read back through the platform's
    // own call.
    TIniFile(file).EraseSection("VS1");   // a missing file: no error
    for (const char* k : keys) TIniFile(file).WriteString("VS1", k, "Not configured");
    TIniFile(file).WriteString("VSLD", "UseGlidos", "True");
    // Rewriting OpticalDevice keeps its place in the section, while the new IdlePriority key is
    // added at the end, as the expected text shows.
    TIniFile(file).WriteString("VS1", "OpticalDevice", "D:\\");
    TIniFile(file).WriteInteger("VS1", "IdlePriority", 75);
    EXPECT_EQ(Section(file, "VS1"),
              "VSDSVersion=Not configured|OpticalDevice=D:\\|UseGlidos=Not configured|IdlePriority=75|");
    // Erasing VS1 leaves the VSLD section in place.
    TIniFile(file).EraseSection("VS1");
    EXPECT_EQ(Section(file, "VS1"), "");
    EXPECT_EQ(Section(file, "VSLD"), "UseGlidos=True|");

    // A folder that does not exist cannot take the file. (A read-only file is no test here:
    // the tests run as root, whom the host lets write it.)
    std::string nowhere = dir_ + "\\missing\\VSDS.DAT";
    try {
        TIniFile(nowhere).WriteString("VS1", "UseGlidos", "True");
        ADD_FAILURE() << "a file in a missing folder was written";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + nowhere);
    }
}

// The wizard's own record methods on C:\VALTSEEK\VSDS.DAT, read back by the platform.
TEST_F(Wine, RecordReadBackWithThePrivateProfileCalls) {
    // CreateDirectoryA fails when C:\VALTSEEK already exists, so made records whether this test
    // must remove the folder at the end.
    bool made = CreateDirectoryA("C:\\VALTSEEK", nullptr) != 0;
    const char* record = "C:\\VALTSEEK\\VSDS.DAT";
    const char* profile = "C:\\VALTSEEK\\vs-wine-test.vlp";
    // Starting with no record file means the section holds only what the wizard writes below.
    DeleteFileA(record);
    Application->CreateForm(frmMain);
    frmMain->EraseSection();
    // ResetSettings writes every key as Not configured, in the order the expected section lists
    // them. The writes after it replace single values in place.
    frmMain->ResetSettings();
    frmMain->WriteSettings("VSDSVersion", "1.0.6.92");
    frmMain->WriteSettingsBool("UseGlidos", true);
    // An empty value is stored as Not configured, as the GlidosFolder entry below shows.
    frmMain->WriteSettings("GlidosFolder", "");
    ASSERT_TRUE(ExtractRcData(profile, "VALT_VLP", &fileBar_, &totalBar_, &label_));
    // UpdateIdlePrio writes idlePrio=50 into the winnt.scheduling section of the extracted profile
    // and IdlePriority=50 into the record.
    frmMain->UpdateIdlePrio(profile);

    EXPECT_EQ(Section(record, "VS1"),
              "VSDSVersion=1.0.6.92|OpticalDevice=Not configured|UseGlidos=True|"
              "GlidosFolder=Not configured|UseDgVoodoo=Not configured|DgVoodooVersion=Not configured|"
              "DgVoodooVDDMode=Not configured|UseVDMSound=Not configured|VDMSoundVersion=Not configured|"
              "VDMSoundFolder=Not configured|VDMSoundType=Not configured|VDMSoundIRQ=Not configured|"
              "SetAffinity=Not configured|DesktopShortcut=Not configured|PifShortcut=Not configured|"
              "IdlePriority=50|");
    EXPECT_EQ(Section(profile, "winnt.scheduling"), "detectIdle=yes|idlePrio=50|compatHWEmu=yes|");
    char value[64];
    // An entry from another section is read to check that the profile still reads as an INI file
    // after the update.
    GetPrivateProfileStringA("winnt.dos", "autoexec", "", value, sizeof value, profile);
    EXPECT_STREQ(value, "c:\\valtseek\\vdmcdrom.exe");

    frmMain->EraseSection();
    EXPECT_EQ(Section(record, "VS1"), "");
    Application->DestroyForms();   // frees the form and forgets the main form
    // The global is cleared so that no later test reaches the freed form through it.
    frmMain = nullptr;
    DeleteFileA(record);
    DeleteFileA(profile);
    if (made) RemoveDirectoryA("C:\\VALTSEEK");
}

}  // namespace
