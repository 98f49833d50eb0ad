// Read Me of the real VS1SETUP.EXE under Wine: a readme.txt beside the program opens in the
// text viewer through the shell; with none the warning names the file. The program runs as a
// copy in a folder of the test's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "wine_util.h"

namespace {
using wine_util::BoxText;
using wine_util::Captioned;
using wine_util::ControlText;
using wine_util::Lower;
using wine_util::Text;
using wine_util::TopWhere;
using wine_util::WaitFor;
using wine_util::WaitForTop;
using wine_util::WinPath;

class ReadMe : public ::testing::Test {
protected:
    void SetUp() override {
        char tmp[MAX_PATH] = {};
        GetTempPathA(sizeof tmp, tmp);
        dir = std::string(tmp) + "vs-readme-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir.c_str(), nullptr);
        DeleteFileA((dir + "\\readme.txt").c_str());
        // The read-me is looked for beside the program: run a copy of it from this folder.
        exe = dir + "\\VS1SETUP.EXE";
        ASSERT_TRUE(CopyFileA(WinPath(VS1SETUP_EXE).c_str(), exe.c_str(), FALSE));
        // Windows gives text files to Notepad; a new Wine prefix has the txtfile class but no
        // ".txt" key naming it, so the test adds that key as Windows has it.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".txt", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("txtfile"), 8);
        RegCloseKey(key);
    }
    void Start() {
        ASSERT_TRUE(program.Start(exe, "", dir.c_str()));
        form = WaitForTop(program.Id(), "", 30000);
        ASSERT_NE(form, nullptr) << "the wizard window did not come up";
    }
    void TearDown() override {
        viewer.End();
        program.End();
        DeleteFileA((dir + "\\readme.txt").c_str());
        DeleteFileA(exe.c_str());
        RemoveDirectoryA(dir.c_str());
    }
    void ClickReadMe() {
        HWND button = Captioned(form, "&Read Me");
        ASSERT_NE(button, nullptr);
        PostMessageA(button, BM_CLICK, 0, 0);
    }
    std::string dir, exe;
    wine_util::Program program, viewer;
    HWND form = nullptr;
};

TEST_F(ReadMe, PresentFileOpensInTheTextViewer) {
    const std::string readme = dir + "\\readme.txt";
    HANDLE f = CreateFileA(readme.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    const char body[] = "Vault Seeker read-me of the test\r\n";
    DWORD wrote = 0;
    WriteFile(f, body, sizeof body - 1, &wrote, nullptr);
    CloseHandle(f);

    Start();
    ClickReadMe();
    // Notepad's window, in a process of its own, names the file in its caption.
    HWND notepad = nullptr;
    WaitFor([&] {
        notepad = TopWhere(0, [&](HWND h) {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            const std::string t = Lower(Text(h));
            return pid != program.Id() && t.find("readme") != std::string::npos &&
                   t.find("notepad") != std::string::npos;
        });
        return notepad != nullptr;
    }, 30000);
    ASSERT_NE(notepad, nullptr) << "no text viewer came up for " << readme;
    DWORD viewerPid = 0;
    GetWindowThreadProcessId(notepad, &viewerPid);
    viewer.Open(viewerPid);
    // The viewer shows the file's own text.
    HWND edit = FindWindowExA(notepad, nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(ControlText(edit), "Vault Seeker read-me of the test\r\n");
    // No warning came from the wizard: the file was there.
    EXPECT_EQ(WaitForTop(program.Id(), "Warning", 1000), nullptr);
}

TEST_F(ReadMe, MissingFileGivesTheWarningWithItsPath) {
    Start();
    ClickReadMe();
    HWND box = WaitForTop(program.Id(), "Warning");
    ASSERT_NE(box, nullptr) << "no warning box";
    const std::string lead =
        "Could not display ReadMe file because the following file could not be found:\r\n\r\n";
    const std::string got = BoxText(box);
    ASSERT_EQ(got.substr(0, lead.size()), lead);
    EXPECT_EQ(Lower(got.substr(lead.size())), Lower(dir + "\\readme.txt"));
    HWND ok = Captioned(box, "OK");
    ASSERT_NE(ok, nullptr);
    PostMessageA(ok, BM_CLICK, 0, 0);
}

}  // namespace
