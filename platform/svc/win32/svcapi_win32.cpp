// The service application's system calls over the Windows service API, the event log,
// message boxes and the registry. No C++ exception leaves a Win32 callback here.
#include "svc/svcapi.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <deque>

#include "base/syserror.h"

namespace {

// The service thread's control queue: the dispatcher thread adds, the service thread takes.
class ControlQueue {
public:
    // An auto-reset event that starts unsignaled; signals made while nobody waits merge into one,
    // so WaitControl always drains with Take before it waits.
    ControlQueue() {
        InitializeCriticalSection(&lock_);
        wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    void Post(uint32_t code) {
        EnterCriticalSection(&lock_);
        codes_.push_back(code);
        LeaveCriticalSection(&lock_);
        // Signalled after the lock is released, so the woken thread can take the code at once.
        SetEvent(wake_);
    }
    // Never blocks; when the queue is empty it returns false and leaves `code` unchanged.
    bool Take(uint32_t& code) {
        EnterCriticalSection(&lock_);
        bool any = !codes_.empty();
        if (any) {
            code = codes_.front();
            codes_.pop_front();
        }
        LeaveCriticalSection(&lock_);
        return any;
    }
    // The result is ignored: a wake or a timeout both go back to WaitControl's loop, which checks
    // the queue and the deadline again.
    void Wait(DWORD milliseconds) { WaitForSingleObject(wake_, milliseconds); }

private:
    CRITICAL_SECTION lock_;
    HANDLE wake_;
    std::deque<uint32_t> codes_;
};

ControlQueue& Queue() {
    // Built on first use; C++11 makes this initialization thread-safe across the dispatcher and
    // service threads.
    static ControlQueue queue;
    return queue;
}

// Atomic because they are stored on the calling thread and read on the threads the system calls
// the thunks on; there is one handler per process, and each RegisterHandler call replaces it.
std::atomic<svcapi::ServiceMainFn> g_serviceMain{nullptr};
std::atomic<TServiceController> g_handler{nullptr};

// Null argv entries become empty strings; the catch-all stops any exception from leaving the
// system's callback.
void WINAPI ServiceMainThunk(DWORD argc, LPSTR* argv) {
    try {
        std::vector<std::string> args;
        for (DWORD i = 0; i < argc; i++) args.emplace_back(argv[i] ? argv[i] : "");
        if (svcapi::ServiceMainFn main = g_serviceMain.load()) main(args);
    } catch (...) {
    }
}

void WINAPI HandlerThunk(DWORD code) {
    try {
        if (TServiceController handler = g_handler.load()) handler(code);
    } catch (...) {
    }
}

HKEY RootHandle(svcapi::RegRoot root) {
    return root == svcapi::RegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

}  // namespace

namespace svcapi {

Handle OpenManager() { return OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS); }

Handle CreateNewService(Handle manager, const ServiceConfig& c) {
    // No load-order group, tag or dependencies; no account name (LocalSystem), empty password.
    return CreateServiceA(static_cast<SC_HANDLE>(manager), c.name.c_str(), c.displayName.c_str(),
                          SERVICE_ALL_ACCESS, c.serviceType, c.startType, c.errorControl, c.binaryPath.c_str(),
                          nullptr, nullptr, nullptr, nullptr, "");
}

Handle OpenExistingService(Handle manager, const std::string& name) {
    return OpenServiceA(static_cast<SC_HANDLE>(manager), name.c_str(), SERVICE_ALL_ACCESS);
}

bool RemoveService(Handle service) { return DeleteService(static_cast<SC_HANDLE>(service)) != FALSE; }

void CloseScHandle(Handle handle) {
    if (handle) CloseServiceHandle(static_cast<SC_HANDLE>(handle));
}

unsigned long LastError() { return GetLastError(); }

std::string SysErrorMessage(unsigned long code) { return SystemErrorText(code); }

bool StartDispatcher(const std::vector<std::string>& serviceNames, ServiceMainFn serviceMain) {
    // The table points into serviceNames' strings, which must stay alive while the call blocks;
    // the null entry ends the table.
    g_serviceMain = serviceMain;
    std::vector<SERVICE_TABLE_ENTRYA> table;
    for (const std::string& name : serviceNames)
        table.push_back({const_cast<LPSTR>(name.c_str()), &ServiceMainThunk});
    table.push_back({nullptr, nullptr});
    return StartServiceCtrlDispatcherA(table.data()) != FALSE;
}

Handle RegisterHandler(const std::string& serviceName, TServiceController handler) {
    // Stored before registering, so a control that arrives immediately finds the handler.
    g_handler = handler;
    SERVICE_STATUS_HANDLE h = RegisterServiceCtrlHandlerA(serviceName.c_str(), &HandlerThunk);
    return reinterpret_cast<Handle>(h);
}

bool SetStatus(Handle statusHandle, const TServiceStatusReport& s) {
    // Field order follows SERVICE_STATUS: type, state, accepted controls, Win32 exit code, service
    // exit code, checkpoint, wait hint.
    SERVICE_STATUS status = {s.serviceType, s.currentState,           s.controlsAccepted, s.win32ExitCode,
                             s.serviceSpecificExitCode, s.checkPoint, s.waitHint};
    return SetServiceStatus(reinterpret_cast<SERVICE_STATUS_HANDLE>(statusHandle), &status) != FALSE;
}

void PostControl(uint32_t code) { Queue().Post(code); }

bool WaitControl(uint32_t& code, int64_t deadline) {
    // Queued codes are taken before the deadline is checked. Example: with a deadline of 5000 and
    // a clock of 4200, it waits 800 ms and returns false once `left` reaches 0. The cap keeps a
    // wait below INFINITE.
    for (;;) {
        if (Queue().Take(code)) return true;
        DWORD wait = INFINITE;
        if (deadline >= 0) {
            int64_t left = deadline - NowMs();
            if (left <= 0) return false;
            wait = static_cast<DWORD>(left < 0x7FFFFFFF ? left : 0x7FFFFFFF);
        }
        Queue().Wait(wait);
    }
}

int64_t NowMs() {
    // The performance counter: monotonic, unaffected by changes of the system time.
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        // Guards the division below against a zero frequency.
        return f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    // Whole seconds and the remainder are converted separately so that counter*1000 cannot
    // overflow; with a frequency of 10,000,000 and a counter of 25,000,000 this gives 2000 + 500 =
    // 2500 ms.
    return c.QuadPart / frequency * 1000 + c.QuadPart % frequency * 1000 / frequency;
}

void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) {
    UINT style = MB_OK | (icon == BoxIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION);
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), style);
}

void WriteEvent(const std::string& source, const std::string& text, TEventLogType type) {
    // The source is registered for each event; if registration fails, the event is dropped without
    // an error.
    HANDLE log = RegisterEventSourceA(nullptr, source.c_str());
    if (!log) return;
    WORD kind = type == TEventLogType::Error     ? EVENTLOG_ERROR_TYPE
                : type == TEventLogType::Warning ? EVENTLOG_WARNING_TYPE
                                                 : EVENTLOG_INFORMATION_TYPE;
    LPCSTR strings[1] = {text.c_str()};
    ReportEventA(log, kind, 0, 0, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(log);
}

std::vector<std::string> CommandLineArgs() {
    std::vector<std::string> args;
    // These are the C runtime's parsed arguments; index 0, the program name, is skipped.
    for (int i = 1; i < __argc; i++) args.emplace_back(__argv[i]);
    return args;
}

std::string ProgramPath() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A result equal to the buffer size means truncation, so the buffer doubles (260, 520,
        // ...); at 32768 or more, whatever fits is returned.
        if (n < buffer.size() || buffer.size() >= 32768) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

Handle OpenKey(RegRoot root, const std::string& path, uint32_t access) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(RootHandle(root), path.c_str(), 0, access, &key);
    if (rc != ERROR_SUCCESS) {
        // RegOpenKeyExA returns its error instead of setting the thread's last error, so it is
        // stored here for LastError().
        SetLastError(static_cast<DWORD>(rc));
        return nullptr;
    }
    return key;
}

bool SetStringValue(Handle key, const std::string& name, const std::string& value) {
    // The data is the text with its terminating zero byte.
    LONG rc = RegSetValueExA(static_cast<HKEY>(key), name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
    if (rc != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(rc));
    return rc == ERROR_SUCCESS;
}

void CloseKey(Handle key) {
    if (key) RegCloseKey(static_cast<HKEY>(key));
}

}  // namespace svcapi
