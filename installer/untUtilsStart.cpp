// Program starts, batch runs and the desktop copies of the install folder's prepared files.
#include "untUtilsStart.h"

#include <cstring>

#include "os/sys.h"
#include "os/sys_start.h"
#include "untLog.h"
#include "untUtils.h"
#include "vcl/dialogs.h"
#include "vcl/streams.h"

namespace {

constexpr size_t kCommandLineChars = 512;

}  // namespace

bool StartApplication(const std::string& FileName) {
    // The application object has no window of its own in this program: the shell's own
    // boxes get no owner rather than the wizard form.
    intptr_t answer = os::ShellExecute(nullptr, "open", FileName, "", "", os::kSwShowNormal);
    bool result = answer <= 32;
    WriteLog("StartApplication", FileName);
    return result;
}

int32_t RunAndWait(const std::string& CommandLine, uint16_t ShowWindow) {
    // A longer command line would not fit the buffer: refused as a start that failed.
    if (CommandLine.size() > kCommandLineChars) return -1;
    char buffer[kCommandLineChars + 1];
    std::memcpy(buffer, CommandLine.c_str(), CommandLine.size() + 1);

    os::StartupInfo startup;
    startup.dwFlags = os::kStartfUseShowWindow;
    startup.wShowWindow = ShowWindow;
    os::ProcessInformation process;
    if (!os::CreateProcess(buffer, os::kCreateNewConsole | os::kNormalPriorityClass, startup, process)) return -1;
    os::WaitForSingleObject(process.hProcess, os::kInfinite);
    uint32_t exitCode = 0;
    os::GetExitCodeProcess(process.hProcess, &exitCode);
    os::CloseHandle(process.hProcess);
    os::CloseHandle(process.hThread);
    return int32_t(exitCode);
}

void CreateDesktopShortcut(const std::string& FileName, const std::string& LinkName) {
    WriteLog("CreateDesktopShortcut", FileName + " -> " + LinkName);
    std::string source = kInstallDir + FileName;
    std::string target = GetDesktopDir() + "\\" + (LinkName.empty() ? FileName : LinkName);
    if (!os::CopyFile(source, target, false))
        MessageDlg("Failed to create desktop shortcut", TMsgDlgType::mtWarning, mbOK);
}

void DeleteDesktopShortcut(const std::string& LinkName) {
    std::string path = GetDesktopDir() + "\\" + LinkName;
    if (os::FileExists(path)) {
        FileSetAttr(path, os::kAttrArchive);
        os::DeleteFile(path);
    }
    WriteLog("DeleteDesktopShortcut", LinkName);
}
