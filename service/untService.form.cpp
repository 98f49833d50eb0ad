// The service module's description: identity, timer and event bindings.
#include "untService.h"

TVsdsHelper::TVsdsHelper() {
    Name = "VsdsHelper";
    DisplayName = "Vault Seeker Deluxe Setup Multiprocessor Helper";
    Interactive = true;
    WaitHint = 20000;
    // Defaults kept: Win32 own process, automatic start, normal error control, stop and pause allowed.

    CpuTimer.SetEnabled(false);
    CpuTimer.SetInterval(10000);
    CpuTimer.OnTimer = [this](TTimer* Sender) { CpuTimerTimer(Sender); };

    OnStart = [this](TService* Sender, bool& Started) { ServiceStart(Sender, Started); };
    OnPause = [this](TService* Sender, bool& Paused) { ServicePause(Sender, Paused); };
    OnStop = [this](TService* Sender, bool& Stopped) { ServiceStop(Sender, Stopped); };
    OnShutdown = [this](TService* Sender) { ServiceShutdown(Sender); };
    OnContinue = [this](TService* Sender, bool& Continued) { ServiceContinue(Sender, Continued); };
    AfterInstall = [this](TService* Sender) { ServiceAfterInstall(Sender); };
}
