#pragma once
// Our own service application: a service module with its identity, events and timers, and
// the application object that installs, removes or runs the program's services. The logic
// is portable; the service control manager, message boxes, the event log, the registry and
// the clock come through svc/svcapi.h, from the Windows service API (win32/) or from the
// host's simulated machine (host/svc_host.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TService;

// Control codes of the service control manager (the Windows values).
enum : uint32_t {
    ControlStop = 1,
    ControlPause = 2,
    ControlContinue = 3,
    ControlInterrogate = 4,
    ControlShutdown = 5,
};

// Service states, with the values Windows reports.
enum class TCurrentStatus : uint32_t {
    csStopped = 1,
    csStartPending = 2,
    csStopPending = 3,
    csRunning = 4,
    csContinuePending = 5,
    csPausePending = 6,
    csPaused = 7,
};

// Windows' values for CreateService.
enum class TStartType : uint32_t { stBoot = 0, stSystem = 1, stAuto = 2, stManual = 3, stDisabled = 4 };
enum class TErrorSeverity : uint32_t { esIgnore = 0, esNormal = 1, esSevere = 2, esCritical = 3 };

enum class TEventLogType { Error, Warning, Information };

// One status report as SetServiceStatus takes it.
struct TServiceStatusReport {
    uint32_t serviceType = 0;
    uint32_t currentState = 0;
    uint32_t controlsAccepted = 0;
    uint32_t win32ExitCode = 0;
    uint32_t serviceSpecificExitCode = 0;
    uint32_t checkPoint = 0;
    uint32_t waitHint = 0;
};

// Service type and accepted-control bits (the Windows values).
constexpr uint32_t ServiceWin32OwnProcess = 0x10;
constexpr uint32_t ServiceInteractiveProcess = 0x100;
constexpr uint32_t AcceptStop = 0x1;
constexpr uint32_t AcceptPauseContinue = 0x2;
constexpr uint32_t AcceptShutdown = 0x4;

// The control callback handed to the service control manager.
using TServiceController = void (*)(uint32_t ControlCode);

// A periodic timer owned by a service module. It runs on the service thread between control
// codes, so its ticks never overlap each other or a control handler, and none comes while
// the timer is off. The first tick comes Interval milliseconds after it is switched on.
class TTimer {
public:
    explicit TTimer(TService* owner);
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t milliseconds);

    std::function<void(TTimer* Sender)> OnTimer;

private:
    friend class TService;
    void FireIfDue(int64_t now);

    TService* owner_;
    bool enabled_ = false;
    uint32_t interval_ = 1000;
    int64_t due_ = 0;
};

class TService {
public:
    TService();
    virtual ~TService();
    TService(const TService&) = delete;
    TService& operator=(const TService&) = delete;

    // Identity and registration parameters, with the framework's defaults.
    std::string Name;
    std::string DisplayName;          // the Name when empty
    bool Interactive = false;
    TStartType StartType = TStartType::stAuto;
    TErrorSeverity ErrorSeverity = TErrorSeverity::esNormal;
    uint32_t WaitHint = 5000;         // sent with every status report
    bool AllowStop = true;
    bool AllowPause = true;

    std::function<void(TService* Sender, bool& Started)> OnStart;
    std::function<void(TService* Sender, bool& Stopped)> OnStop;
    std::function<void(TService* Sender, bool& Paused)> OnPause;
    std::function<void(TService* Sender, bool& Continued)> OnContinue;
    std::function<void(TService* Sender)> OnShutdown;
    std::function<void(TService* Sender)> AfterInstall;

    // The routine registered as the service's control callback; it must pass the code on
    // to Controller.
    virtual TServiceController GetControlHandler() = 0;
    // Queues a control code for the service thread; called on the dispatcher thread.
    void Controller(uint32_t ControlCode);

    TCurrentStatus Status() const { return status_; }
    const std::vector<std::string>& Params() const { return params_; }   // the start arguments
    // Writes an event under the service name.
    void LogMessage(const std::string& message, TEventLogType type = TEventLogType::Error);

protected:
    // Control codes without a meaning of their own (128 and up); nothing by default.
    virtual void DoCustomControl(uint32_t ControlCode);

private:
    friend class TServiceApplication;
    friend class TTimer;

    std::string ShownName() const { return DisplayName.empty() ? Name : DisplayName; }
    void Install(void* manager);
    void Uninstall(void* manager);
    void Main(const std::vector<std::string>& args);
    void Execute();
    void DoControl(uint32_t code);
    // Runs one state change: reports `pending`, calls the handler and reports `done` (unless
    // it is `pending` itself), or the state from before when the handler refuses or fails.
    // False when the change did not happen.
    bool Transition(TCurrentStatus pending, TCurrentStatus done, const char* what,
                    const std::function<void(TService*, bool&)>& handler);
    void ReportStatus(TCurrentStatus status);
    int64_t NextTimerDue() const;
    void FireTimers();

    std::vector<TTimer*> timers_;
    std::vector<std::string> params_;
    void* statusHandle_ = nullptr;
    TCurrentStatus status_ = TCurrentStatus::csStopped;
    uint32_t checkPoint_ = 0;
    bool terminated_ = false;
};

// The program's application object: installs (switch INSTALL), removes (UNINSTALL) or runs
// its services under the service control manager. A switch is an argument starting with
// "-" or "/" whose rest is the switch name, compared without regard to case.
class TServiceApplication {
public:
    TServiceApplication();
    ~TServiceApplication();
    TServiceApplication(const TServiceApplication&) = delete;
    TServiceApplication& operator=(const TServiceApplication&) = delete;

    void Initialize() {}
    // Creates a service module owned by the application.
    template <class T>
    T* CreateForm() {
        auto module = std::make_unique<T>();
        T* raw = module.get();
        services_.push_back(std::move(module));
        return raw;
    }
    // The program's exit code: 1 when an error leaves the program, else 0.
    int Run();

private:
    void RegisterServices(bool install, bool silent);
    void RunServices();
    static void ServiceMain(const std::vector<std::string>& args);

    std::vector<std::unique_ptr<TService>> services_;
};

// True when `args` holds the switch `name` ("-name" or "/name", case ignored).
bool FindCmdLineSwitch(const std::vector<std::string>& args, const std::string& name);

// Raises the system error for `code`: "System Error.  Code: <code>." and a line break with the
// system's text, or "A call to an OS function failed" for code 0.
[[noreturn]] void RaiseOSError(unsigned long code);
