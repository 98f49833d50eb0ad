// Placeholder install and finish runs: the real ones replace this file. The hooks let tests
// stand in for a run (process messages, press buttons) and choose its result.
#include "untLog.h"
#include "untMain.h"

std::function<bool(TfrmMain&)> DoInstallHook;
std::function<void(TfrmMain&)> FinishHook;

bool TfrmMain::DoInstall() {
    WriteLog("TfrmMain", "DoInstall()");
    if (DoInstallHook) return DoInstallHook(*this);
    Application->ProcessMessages();
    return true;
}

void TfrmMain::Finish() {
    WriteLog("TfrmMain", "Finish()");
    if (FinishHook) FinishHook(*this);
}
