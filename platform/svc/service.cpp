// The portable logic of the service application: switches, installation and removal, the
// service-main routine, the state machine of the service thread and its timers.
#include "svc/service.h"

#include <algorithm>
#include <exception>

#include "base/ascii.h"
#include "base/exception.h"
#include "svc/svcapi.h"

namespace {

// The file-name part of the program's path: the event source of the program's own events.
std::string ProgramFileName() {
    std::string path = svcapi::ProgramPath();
    size_t cut = path.find_last_of("\\/:");
    // A backslash, slash or colon ends the directory part. For example, "C:\DIR\APP.EXE" and
    // "C:APP.EXE" both give "APP.EXE"; a path with none of them is used whole.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void LogProgramEvent(const std::string& text) {
    svcapi::WriteEvent(ProgramFileName(), text, TEventLogType::Error);
}

[[noreturn]] void RaiseLastOSError() { RaiseOSError(svcapi::LastError()); }

bool IsPending(TCurrentStatus s) {
    return s == TCurrentStatus::csStartPending || s == TCurrentStatus::csStopPending ||
           s == TCurrentStatus::csContinuePending || s == TCurrentStatus::csPausePending;
}

// The services of the running application, for the dispatcher's service-main routine; set
// before the dispatcher starts its threads.
std::vector<TService*> g_services;

}  // namespace

void RaiseOSError(unsigned long code) {
    // Code 0 has no system text, so a generic message is raised instead.
    if (code == 0) throw EOSError("A call to an OS function failed", 0);
    // For example, code 5 gives "System Error.  Code: 5.", then a line break and the system's text
    // for code 5.
    throw EOSError("System Error.  Code: " + std::to_string(code) + ".\r\n" + svcapi::SysErrorMessage(code),
                   code);
}

bool FindCmdLineSwitch(const std::vector<std::string>& args, const std::string& name) {
    // A switch starts with '-' or '/', and the rest must match name without regard to case.
    // "/install" and "-INSTALL" match "INSTALL"; "--install" does not.
    for (const std::string& a : args)
        if (!a.empty() && (a[0] == '-' || a[0] == '/') && ascii::SameText(a.substr(1), name)) return true;
    return false;
}

// ---- TTimer ----

TTimer::TTimer(TService* owner) : owner_(owner) {
    // Registering with the owner lets the owner's wait and FireTimers see the timer. A timer
    // without an owner is never fired by a service.
    if (owner_) owner_->timers_.push_back(this);
}

TTimer::~TTimer() {
    if (owner_) std::erase(owner_->timers_, this);
}

void TTimer::SetEnabled(bool enabled) {
    // Only a switch from off to on restarts the countdown; enabling a timer that is already
    // enabled keeps its due time.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled_) due_ = svcapi::NowMs() + interval_;
}

void TTimer::SetInterval(uint32_t milliseconds) {
    interval_ = milliseconds;
    // Changing the interval of a running timer restarts its countdown from now.
    if (enabled_) due_ = svcapi::NowMs() + interval_;
}

void TTimer::FireIfDue(int64_t now) {
    if (!enabled_ || now < due_) return;
    // The next due time is counted from the firing time, before the handler runs. For example,
    // with interval 500, a tick due at 1000 that fires at 1200 is next due at 1700.
    due_ = now + interval_;
    if (!OnTimer) return;
    // An error in a tick is reported and the timer goes on.
    try {
        OnTimer(this);
    } catch (const std::exception& e) {
        LogProgramEvent(e.what());
    }
}

// ---- TService ----

TService::TService() = default;

TService::~TService() {
    // Timers may outlive their service; detaching them keeps their destructors from touching it.
    for (TTimer* t : timers_) t->owner_ = nullptr;
}

// Called on the dispatcher thread. The code is only queued here; the service thread handles it in
// Execute.
void TService::Controller(uint32_t ControlCode) { svcapi::PostControl(ControlCode); }

void TService::LogMessage(const std::string& message, TEventLogType type) {
    svcapi::WriteEvent(Name, message, type);
}

void TService::DoCustomControl(uint32_t) {}

void TService::Install(void* manager) {
    svcapi::ServiceConfig config;
    config.name = Name;
    config.displayName = ShownName();
    config.serviceType = ServiceWin32OwnProcess | (Interactive ? ServiceInteractiveProcess : 0);
    config.startType = static_cast<uint32_t>(StartType);
    config.errorControl = static_cast<uint32_t>(ErrorSeverity);
    // Quoted, so that a blank in the path cannot make the manager start another program.
    config.binaryPath = "\"" + svcapi::ProgramPath() + "\"";
    svcapi::Handle service = svcapi::CreateNewService(manager, config);
    if (!service) RaiseLastOSError();
    try {
        if (AfterInstall) AfterInstall(this);
    } catch (...) {
        // A failing AfterInstall undoes the installation before the error goes on to the caller.
        svcapi::RemoveService(service);
        svcapi::CloseScHandle(service);
        throw;
    }
    svcapi::CloseScHandle(service);
}

void TService::Uninstall(void* manager) {
    svcapi::Handle service = svcapi::OpenExistingService(manager, Name);
    if (!service) RaiseLastOSError();
    if (!svcapi::RemoveService(service)) {
        // The error code is read before the handle is closed, so the raised error is that of the
        // removal.
        unsigned long code = svcapi::LastError();
        svcapi::CloseScHandle(service);
        RaiseOSError(code);
    }
    svcapi::CloseScHandle(service);
}

void TService::Main(const std::vector<std::string>& args) {
    // The first argument is the service name, so params_ keeps only the start arguments.
    params_.assign(args.begin() + (args.empty() ? 0 : 1), args.end());
    statusHandle_ = svcapi::RegisterHandler(Name, GetControlHandler());
    if (!statusHandle_) {
        // Without a status handle no status can be reported, so the failure goes only to the event
        // log.
        LogMessage(svcapi::SysErrorMessage(svcapi::LastError()));
        return;
    }
    Execute();
    // Stopped is reported here however Execute ends, including after a failed start.
    ReportStatus(TCurrentStatus::csStopped);
}

// The service thread: start, then control codes and timer ticks one at a time until a stop
// or shutdown ends it.
void TService::Execute() {
    terminated_ = false;
    ReportStatus(TCurrentStatus::csStartPending);
    bool started = true;
    try {
        if (OnStart) OnStart(this, started);
    } catch (const std::exception& e) {
        LogMessage(std::string("Service failed on start: ") + e.what());
        started = false;
    }
    // A start refused by OnStart or by an exception ends the service without a Running report.
    if (!started) return;
    ReportStatus(TCurrentStatus::csRunning);
    while (!terminated_) {
        uint32_t code = 0;
        // NextTimerDue bounds the wait; false means a timer deadline was reached, not that a
        // control arrived.
        if (svcapi::WaitControl(code, NextTimerDue()))
            DoControl(code);
        else
            FireTimers();
    }
}

bool TService::Transition(TCurrentStatus pending, TCurrentStatus done, const char* what,
                          const std::function<void(TService*, bool&)>& handler) {
    TCurrentStatus before = status_;
    ReportStatus(pending);
    bool ok = true;
    try {
        if (handler) handler(this, ok);
    } catch (const std::exception& e) {
        LogMessage(std::string("Service failed on ") + what + ": " + e.what());
        ok = false;
    }
    // A failed handler restores the status held before. For example, a refused pause reports
    // PausePending and then Running again.
    if (!ok)
        ReportStatus(before);
    else if (done != pending)
        ReportStatus(done);
    return ok;
}

void TService::DoControl(uint32_t code) {
    switch (code) {
    case ControlStop:
        // Stopped is reported when the service thread has ended.
        if (Transition(TCurrentStatus::csStopPending, TCurrentStatus::csStopPending, "stop", OnStop))
            terminated_ = true;
        break;
    case ControlPause:
        Transition(TCurrentStatus::csPausePending, TCurrentStatus::csPaused, "pause", OnPause);
        break;
    case ControlContinue:
        Transition(TCurrentStatus::csContinuePending, TCurrentStatus::csRunning, "continue", OnContinue);
        break;
    case ControlInterrogate:
        ReportStatus(status_);
        break;
    case ControlShutdown:
        ReportStatus(TCurrentStatus::csStopPending);
        try {
            if (OnShutdown) OnShutdown(this);
        } catch (const std::exception& e) {
            LogMessage(std::string("Service failed on shutdown: ") + e.what());
        }
        // A shutdown ends the service thread whatever OnShutdown does.
        terminated_ = true;
        break;
    default:
        try {
            DoCustomControl(code);
        } catch (const std::exception& e) {
            LogMessage("Service failed in custom message(" + std::to_string(code) + "): " + e.what());
        }
        break;
    }
}

void TService::ReportStatus(TCurrentStatus status) {
    status_ = status;
    TServiceStatusReport r;
    r.serviceType = ServiceWin32OwnProcess | (Interactive ? ServiceInteractiveProcess : 0);
    r.currentState = static_cast<uint32_t>(status);
    // Controls are offered only once the service has started; after that, shutdown is always
    // accepted.
    if (status != TCurrentStatus::csStartPending)
        r.controlsAccepted = (AllowStop ? AcceptStop : 0) | (AllowPause ? AcceptPauseContinue : 0) | AcceptShutdown;
    // The checkpoint grows over consecutive pending reports and is 0 in any settled state. For
    // example, Running, StopPending, StopPending give 0, 1, 2.
    checkPoint_ = IsPending(status) ? checkPoint_ + 1 : 0;
    r.checkPoint = checkPoint_;
    r.waitHint = WaitHint;
    svcapi::SetStatus(statusHandle_, r);
}

int64_t TService::NextTimerDue() const {
    // -1 when no timer is enabled, which WaitControl takes as no deadline; otherwise the earliest
    // due time.
    int64_t due = -1;
    for (const TTimer* t : timers_)
        if (t->enabled_ && (due < 0 || t->due_ < due)) due = t->due_;
    return due;
}

void TService::FireTimers() {
    int64_t now = svcapi::NowMs();
    // A tick may switch timers on or off; walk a copy.
    std::vector<TTimer*> timers = timers_;
    for (TTimer* t : timers) t->FireIfDue(now);
}

// ---- TServiceApplication ----

TServiceApplication::TServiceApplication() = default;
TServiceApplication::~TServiceApplication() = default;

int TServiceApplication::Run() {
    try {
        std::vector<std::string> args = svcapi::CommandLineArgs();
        bool silent = FindCmdLineSwitch(args, "SILENT");
        // INSTALL is checked before UNINSTALL, so a command line with both installs.
        if (FindCmdLineSwitch(args, "INSTALL"))
            RegisterServices(true, silent);
        else if (FindCmdLineSwitch(args, "UNINSTALL"))
            RegisterServices(false, silent);
        else
            RunServices();
        return 0;
    } catch (const std::exception& e) {
        // A failure in the chosen branch ends in a message box and exit code 1.
        svcapi::ShowMessageBox(e.what(), "Application Error", svcapi::BoxIcon::Error);
        return 1;
    }
}

void TServiceApplication::RegisterServices(bool install, bool silent) {
    svcapi::Handle manager = svcapi::OpenManager();
    if (!manager) RaiseLastOSError();
    bool success = true;
    for (auto& service : services_) {
        try {
            if (install)
                service->Install(manager);
            else
                service->Uninstall(manager);
        } catch (const std::exception& e) {
            // One service failing does not stop the others. Each failure gets its own box, even
            // when silent is set.
            success = false;
            svcapi::ShowMessageBox("Service \"" + service->ShownName() + "\" failed to " +
                                       (install ? "install" : "uninstall") + " with error: \"" + e.what() + "\"",
                                   "Error", svcapi::BoxIcon::Error);
        }
    }
    svcapi::CloseScHandle(manager);
    // silent suppresses only the success message.
    if (success && !silent)
        svcapi::ShowMessageBox(install ? "Service installed successfully" : "Service uninstalled successfully",
                               "Information", svcapi::BoxIcon::Information);
}

void TServiceApplication::RunServices() {
    std::vector<std::string> names;
    // g_services must be filled before the dispatcher starts the service-main threads that read
    // it.
    g_services.clear();
    for (auto& service : services_) {
        names.push_back(service->Name);
        g_services.push_back(service.get());
    }
    bool ok = svcapi::StartDispatcher(names, &TServiceApplication::ServiceMain);
    // Read right after the dispatcher returns, before another call can change this thread's last
    // error.
    unsigned long code = svcapi::LastError();
    g_services.clear();
    if (!ok) LogProgramEvent(svcapi::SysErrorMessage(code));
}

// Runs on a thread of the dispatcher's for each service the manager starts.
void TServiceApplication::ServiceMain(const std::vector<std::string>& args) {
    if (args.empty()) return;
    // The manager passes the service name first. It is matched against each service's Name without
    // regard to case, and an unknown name is ignored.
    auto it = std::find_if(g_services.begin(), g_services.end(),
                           [&](TService* s) { return ascii::SameText(s->Name, args[0]); });
    if (it != g_services.end()) (*it)->Main(args);
}
