// The host's simulated machine behind svc/svcapi.h (see svc/host/svc_host.h).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/ascii.h"
#include "svc/host/svc_host.h"
#include "svc/svcapi.h"

namespace {

// "HKLM\SYSTEM\..." in capitals without a trailing backslash.
std::string KeyId(const std::string& path) {
    // Keys are compared without case and with trailing backslashes dropped. For example,
    // "hklm\System\" and "HKLM\SYSTEM" both give "HKLM\SYSTEM".
    std::string id = ascii::Upper(path);
    while (!id.empty() && id.back() == '\\') id.pop_back();
    return id;
}

// Any root other than LocalMachine maps to HKCU.
std::string RootName(svcapi::RegRoot root) { return root == svcapi::RegRoot::LocalMachine ? "HKLM" : "HKCU"; }

const char* const kServicesKey = "HKLM\\SYSTEM\\CurrentControlSet\\Services";

// What a handle stands for. Find checks it, so a handle of one kind is rejected where another kind
// is expected.
enum class Kind { Manager, Service, Key, Status };
struct HandleRec {
    Kind kind;
    std::string name;   // service name or key id
};

// The one shared state of the simulated machine. Its members are read and written under m by the
// test thread, the program thread, the dispatcher and the service thread. cv is notified on each
// change another thread may be waiting for.
struct Machine {
    std::mutex m;
    std::condition_variable cv;

    // manager database and registry
    std::map<std::string, svc_host::ServiceRecord> services;             // by upper-cased name
    // The registry is flat: each key id is its own entry, so a key exists only if it was added
    // itself, not because a key below it exists.
    std::map<std::string, std::map<std::string, svc_host::RegValue>> keys;   // by KeyId, values by upper-cased name
    // Owns the handle records. A handle given out is the raw pointer of its record, so closing
    // erases the entry and frees the record.
    std::map<HandleRec*, std::unique_ptr<HandleRec>> handles;
    unsigned long failManager = 0, failCreate = 0, failDelete = 0, failRegister = 0, failRegistryWrite = 0;
    bool createMakesKey = true;

    // program
    std::vector<std::string> args;
    std::string programPath;
    std::vector<svc_host::MessageBoxCall> boxes;
    std::vector<svc_host::EventRecord> events;

    // clock and the service thread's control queue
    int64_t now = 0;
    std::deque<uint32_t> controls;
    bool serviceWaiting = false;
    // The simulated-clock time in ms that the service thread waits until. -1 means it waits for a
    // control only.
    int64_t waitDeadline = -1;

    // service run
    bool startPending = false;
    std::vector<std::string> startArgs;   // service name, then the start arguments
    // programRunning covers the whole program thread; serviceMainRunning covers only the
    // service-main thread the dispatcher starts inside it.
    bool programRunning = false;
    int exitCode = 0;
    std::thread program;
    bool serviceMainRunning = false;
    std::deque<uint32_t> requests;        // controls for the dispatcher thread
    // True while the dispatcher runs the handler without the lock, so Idle does not report the
    // machine settled in the middle of a control.
    bool dispatcherBusy = false;
    TServiceController handler = nullptr;
    std::vector<TServiceStatusReport> reports;
    // The controls accepted by the last status report. Control refuses stop, pause/continue and
    // shutdown when the matching bit is missing.
    uint32_t accepted = 0;

    // Settled means no start is still connecting, and either no program runs or the service-main
    // thread is blocked in WaitControl. That thread must have nothing queued for it or for the
    // dispatcher, and no deadline the clock has reached. A deadline equal to now counts as due, so
    // a timer tick still has to run.
    bool Idle() const {
        if (startPending) return false;
        if (!programRunning) return true;
        return serviceMainRunning && serviceWaiting && controls.empty() && requests.empty() && !dispatcherBusy &&
               (waitDeadline < 0 || waitDeadline > now);
    }

    void WaitIdle(std::unique_lock<std::mutex>& lock) {
        // Waits on cv with the lock held. A service that never settles becomes an exception for
        // the test rather than a hang.
        if (!cv.wait_for(lock, std::chrono::seconds(10), [this] { return Idle(); }))
            throw std::runtime_error("the simulated service did not settle within 10 s");
    }

    svcapi::Handle NewHandle(Kind kind, const std::string& name) {
        auto rec = std::make_unique<HandleRec>(HandleRec{kind, name});
        HandleRec* raw = rec.get();
        // The map key is the pointer itself, so a lookup never dereferences an unknown handle.
        handles[raw] = std::move(rec);
        return raw;
    }

    HandleRec* Find(svcapi::Handle h, Kind kind) {
        auto it = handles.find(static_cast<HandleRec*>(h));
        // Null for a handle never issued, one already closed, or one of another kind.
        return it != handles.end() && it->second->kind == kind ? it->second.get() : nullptr;
    }

    void Clear() {
        services.clear();
        keys.clear();
        // Only the Services key is left, with no values. Clear does not touch the run flags or the
        // thread; Reset has already waited for the program to end.
        keys[KeyId(kServicesKey)];
        handles.clear();
        failManager = failCreate = failDelete = failRegister = failRegistryWrite = 0;
        createMakesKey = true;
        args.clear();
        programPath = "C:\\VALTSEEK\\VSDSSVCS.EXE";
        boxes.clear();
        events.clear();
        now = 0;
        controls.clear();
        serviceWaiting = false;
        waitDeadline = -1;
        startPending = false;
        startArgs.clear();
        exitCode = 0;
        requests.clear();
        handler = nullptr;
        reports.clear();
        accepted = 0;
    }
};

Machine& M() {
    static Machine machine;
    return machine;
}

thread_local unsigned long t_lastError = 0;

// Sets the calling thread's last error and returns the failure value, so LastError sees only
// errors raised on the thread that asks.
template <class T>
T Fail(unsigned long code, T result) {
    t_lastError = code;
    return result;
}

}  // namespace

// ---- the test side ----

namespace svc_host {

void Reset() {
    Machine& m = M();
    std::unique_lock<std::mutex> lock(m.m);
    if (m.programRunning) {
        // Ends a service that a test left running: a stop straight into its queue.
        m.controls.push_back(ControlStop);
        m.cv.notify_all();
        if (!m.cv.wait_for(lock, std::chrono::seconds(10), [&] { return !m.programRunning; }))
            throw std::runtime_error("a simulated service left running did not stop");
    }
    if (m.program.joinable()) {
        // The program thread's last step takes the lock, so joining while holding it would
        // deadlock.
        lock.unlock();
        m.program.join();
        lock.lock();
    }
    m.Clear();
}

void SetCommandLine(const std::vector<std::string>& args) {
    std::lock_guard<std::mutex> lock(M().m);
    M().args = args;
}

void SetProgramPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(M().m);
    M().programPath = path;
}

void Fail(Failure call, unsigned long code) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    // RegistryWrite is the slot for any value not matched earlier.
    unsigned long* slot = call == Failure::OpenManager     ? &m.failManager
                          : call == Failure::CreateService ? &m.failCreate
                          : call == Failure::DeleteService ? &m.failDelete
                          : call == Failure::RegisterHandler ? &m.failRegister
                                                             : &m.failRegistryWrite;
    *slot = code;
}

void SetCreateMakesKey(bool makesKey) {
    std::lock_guard<std::mutex> lock(M().m);
    M().createMakesKey = makesKey;
}

void AddService(const ServiceRecord& record) {
    std::lock_guard<std::mutex> lock(M().m);
    M().services[ascii::Upper(record.name)] = record;
    // Also makes the service's key, with no values, so OpenKey on it succeeds.
    M().keys[KeyId(std::string(kServicesKey) + "\\" + record.name)];
}

std::optional<ServiceRecord> FindService(const std::string& name) {
    std::lock_guard<std::mutex> lock(M().m);
    auto it = M().services.find(ascii::Upper(name));
    if (it == M().services.end()) return std::nullopt;
    return it->second;
}

bool KeyExists(const std::string& path) {
    std::lock_guard<std::mutex> lock(M().m);
    return M().keys.count(KeyId(path)) != 0;
}

std::optional<RegValue> Value(const std::string& path, const std::string& name) {
    std::lock_guard<std::mutex> lock(M().m);
    auto key = M().keys.find(KeyId(path));
    if (key == M().keys.end()) return std::nullopt;
    auto value = key->second.find(ascii::Upper(name));
    if (value == key->second.end()) return std::nullopt;
    return value->second;
}

int OpenHandles() {
    std::lock_guard<std::mutex> lock(M().m);
    int n = 0;
    for (auto& h : M().handles)
        if (h.second->kind != Kind::Status) n++;
    return n;
}

std::vector<MessageBoxCall> MessageBoxes() {
    std::lock_guard<std::mutex> lock(M().m);
    return M().boxes;
}

std::vector<EventRecord> Events() {
    std::lock_guard<std::mutex> lock(M().m);
    return M().events;
}

bool StartService(const std::string& name, std::function<int()> program, const std::vector<std::string>& args) {
    Machine& m = M();
    std::unique_lock<std::mutex> lock(m.m);
    auto it = m.services.find(ascii::Upper(name));
    // A second start while a program is running fails, the same as an unknown name.
    if (it == m.services.end() || m.programRunning) return false;
    // A program that ended earlier is joined before its std::thread is replaced, because assigning
    // to a joinable std::thread terminates the process.
    if (m.program.joinable()) {
        lock.unlock();
        m.program.join();
        lock.lock();
    }
    m.startPending = true;
    // The recorded name, in its stored casing, becomes the first service-main argument.
    m.startArgs = {it->second.name};
    m.startArgs.insert(m.startArgs.end(), args.begin(), args.end());
    // The started program sees no command-line switches, so TServiceApplication::Run takes the
    // dispatcher path.
    m.args.clear();
    m.programRunning = true;
    m.handler = nullptr;
    m.accepted = 0;
    m.program = std::thread([&m, program] {
        int code = program();
        std::lock_guard<std::mutex> guard(m.m);
        m.exitCode = code;
        m.programRunning = false;
        // startPending is cleared here too, for a program that ends without calling
        // StartDispatcher, so WaitIdle can see it settle.
        m.startPending = false;
        m.cv.notify_all();
    });
    // Returns once the service waits for controls, or once the program has ended.
    m.WaitIdle(lock);
    return true;
}

bool Control(uint32_t code) {
    Machine& m = M();
    std::unique_lock<std::mutex> lock(m.m);
    if (!m.programRunning || !m.serviceMainRunning || !m.handler) return false;
    // The manager passes on only the controls the service's last report accepts.
    uint32_t needs = code == ControlStop                               ? AcceptStop
                     : code == ControlPause || code == ControlContinue ? AcceptPauseContinue
                     : code == ControlShutdown                         ? AcceptShutdown
                                                                       : 0;
    // Interrogate and custom codes need no bit and are always passed on. For example, a pause
    // returns false when the last report accepts only stop and shutdown.
    if (needs && !(m.accepted & needs)) return false;
    m.requests.push_back(code);
    m.cv.notify_all();
    // Waits until the handler has run and the service thread has dealt with whatever the handler
    // posted.
    m.WaitIdle(lock);
    return true;
}

void Advance(int64_t ms) {
    Machine& m = M();
    std::unique_lock<std::mutex> lock(m.m);
    int64_t target = m.now + ms;
    // Lets pending work finish at the current time before the clock moves.
    m.WaitIdle(lock);
    // Step from one due time to the next, so each tick runs at its own time.
    while (m.programRunning && m.serviceWaiting && m.waitDeadline >= 0 && m.waitDeadline <= target) {
        // Example: now is 0 and a timer with interval 1000 is due at 1000; Advance(2500) is
        // called. now goes to 1000 and the tick runs, then 2000 is reached and ticks. The next
        // deadline, 3000, lies past 2500, so the loop ends and now is set to 2500.
        m.now = m.waitDeadline;
        m.cv.notify_all();
        m.WaitIdle(lock);
    }
    // Set even when no service runs, so Now always ends at the old time plus ms.
    m.now = target;
    m.cv.notify_all();
    m.WaitIdle(lock);
}

int64_t Now() {
    std::lock_guard<std::mutex> lock(M().m);
    return M().now;
}

std::vector<TServiceStatusReport> Reports() {
    std::lock_guard<std::mutex> lock(M().m);
    return M().reports;
}

void ClearReports() {
    std::lock_guard<std::mutex> lock(M().m);
    M().reports.clear();
}

bool ProgramRunning() {
    std::lock_guard<std::mutex> lock(M().m);
    return M().programRunning;
}

int WaitForProgramEnd() {
    Machine& m = M();
    std::unique_lock<std::mutex> lock(m.m);
    // Throws after 10 s instead of blocking the test forever.
    if (!m.cv.wait_for(lock, std::chrono::seconds(10), [&] { return !m.programRunning; }))
        throw std::runtime_error("the simulated service program did not end within 10 s");
    if (m.program.joinable()) {
        lock.unlock();
        m.program.join();
        lock.lock();
    }
    return m.exitCode;
}

}  // namespace svc_host

// ---- the program side ----

namespace svcapi {

Handle OpenManager() {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    // A scripted failure makes every open fail with that code until the test sets it back to 0.
    if (m.failManager) return Fail<Handle>(m.failManager, nullptr);
    return m.NewHandle(Kind::Manager, "");
}

Handle CreateNewService(Handle manager, const ServiceConfig& config) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    // Checks run in this order: invalid handle (6), scripted failure, existing name (1073), then a
    // display name another service already uses, case ignored (1078).
    if (!m.Find(manager, Kind::Manager)) return Fail<Handle>(6, nullptr);   // invalid handle
    if (m.failCreate) return Fail<Handle>(m.failCreate, nullptr);
    if (m.services.count(ascii::Upper(config.name))) return Fail<Handle>(1073, nullptr);
    for (auto& s : m.services)
        if (ascii::SameText(s.second.displayName, config.displayName)) return Fail<Handle>(1078, nullptr);
    svc_host::ServiceRecord r{config.name,         config.displayName, config.serviceType, config.startType,
                              config.errorControl, config.binaryPath,  "LocalSystem"};
    m.services[ascii::Upper(config.name)] = r;
    // Value names are stored upper-cased, as Value and SetStringValue look them up that way.
    if (m.createMakesKey) {
        auto& values = m.keys[KeyId(std::string(kServicesKey) + "\\" + config.name)];
        values["TYPE"] = {svc_host::RegDword, "", r.serviceType};
        values["START"] = {svc_host::RegDword, "", r.startType};
        values["ERRORCONTROL"] = {svc_host::RegDword, "", r.errorControl};
        values["IMAGEPATH"] = {svc_host::RegExpandSz, r.binaryPath, 0};
        values["DISPLAYNAME"] = {svc_host::RegSz, r.displayName, 0};
        values["OBJECTNAME"] = {svc_host::RegSz, r.account, 0};
    }
    return m.NewHandle(Kind::Service, config.name);
}

Handle OpenExistingService(Handle manager, const std::string& name) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    if (!m.Find(manager, Kind::Manager)) return Fail<Handle>(6, nullptr);
    // The handle keeps the name as the caller spelled it; RemoveService upper-cases it again.
    if (!m.services.count(ascii::Upper(name))) return Fail<Handle>(1060, nullptr);
    return m.NewHandle(Kind::Service, name);
}

bool RemoveService(Handle service) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    HandleRec* h = m.Find(service, Kind::Service);
    if (!h) return Fail(6, false);
    if (m.failDelete) return Fail(m.failDelete, false);
    // erase finds nothing when the service was already removed through another handle, so that
    // second removal fails.
    if (!m.services.erase(ascii::Upper(h->name))) return Fail(1072, false);   // marked for deletion
    m.keys.erase(KeyId(std::string(kServicesKey) + "\\" + h->name));
    return true;
}

void CloseScHandle(Handle handle) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    HandleRec* h = static_cast<HandleRec*>(handle);
    // Only manager and service handles are closed here. Key and status handles, and values never
    // issued, are left as they are.
    if (m.Find(h, Kind::Manager) || m.Find(h, Kind::Service)) m.handles.erase(h);
}

unsigned long LastError() { return t_lastError; }

std::string SysErrorMessage(unsigned long code) {
    static const std::map<unsigned long, std::string> texts = {
        {2, "The system cannot find the file specified."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {1060, "The specified service does not exist as an installed service."},
        {1063, "The service process could not connect to the service controller."},
        {1072, "The specified service has been marked for deletion."},
        {1073, "The specified service already exists."},
        {1078, "The name is already in use as either a service name or a service display name."},
    };
    auto it = texts.find(code);
    // A code without a text, such as 42, gives "Unknown error 42.".
    return it != texts.end() ? it->second : "Unknown error " + std::to_string(code) + ".";
}

bool StartDispatcher(const std::vector<std::string>& serviceNames, ServiceMainFn serviceMain) {
    Machine& m = M();
    std::unique_lock<std::mutex> lock(m.m);
    bool listed = false;
    // The started service's name is matched against the table without regard to case.
    for (const std::string& n : serviceNames) listed = listed || (!m.startArgs.empty() && ascii::SameText(n, m.startArgs[0]));
    // Only a program that the manager started for one of its services gets connected.
    if (!m.startPending || !listed) {
        // Cleared on failure too, so the test side sees the program settle without a connected
        // service.
        m.startPending = false;
        return Fail(1063, false);
    }
    std::vector<std::string> args = m.startArgs;
    m.startPending = false;
    m.serviceMainRunning = true;
    // Service main runs on its own thread while this thread, the program thread, becomes the
    // dispatcher.
    std::thread main([&m, serviceMain, args] {
        serviceMain(args);
        std::lock_guard<std::mutex> guard(m.m);
        m.serviceMainRunning = false;
        m.cv.notify_all();
    });
    // The dispatcher thread: hands controls to the registered handler until the service ends.
    for (;;) {
        // Leaves only when no request is queued and service main has returned, so requests queued
        // before it ended are still handed over.
        m.cv.wait(lock, [&] { return !m.requests.empty() || !m.serviceMainRunning; });
        if (m.requests.empty()) break;
        uint32_t code = m.requests.front();
        m.requests.pop_front();
        TServiceController handler = m.handler;
        m.dispatcherBusy = true;
        // The handler runs without the lock because it calls PostControl, which takes the lock.
        lock.unlock();
        if (handler) handler(code);
        lock.lock();
        m.dispatcherBusy = false;
        m.cv.notify_all();
    }
    lock.unlock();
    main.join();
    return true;
}

Handle RegisterHandler(const std::string&, TServiceController handler) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    if (m.failRegister) return Fail<Handle>(m.failRegister, nullptr);
    // The service name is not used. The single handler is kept for the dispatcher, and the status
    // handle returned is what SetStatus checks.
    m.handler = handler;
    return m.NewHandle(Kind::Status, "");
}

bool SetStatus(Handle statusHandle, const TServiceStatusReport& status) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    if (!m.Find(statusHandle, Kind::Status)) return Fail(6, false);
    m.reports.push_back(status);
    // Only the most recent report sets the accepted controls.
    m.accepted = status.controlsAccepted;
    m.cv.notify_all();
    return true;
}

void PostControl(uint32_t code) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    m.controls.push_back(code);
    m.cv.notify_all();
}

bool WaitControl(uint32_t& code, int64_t deadline) {
    Machine& m = M();
    std::unique_lock<std::mutex> lock(m.m);
    for (;;) {
        if (!m.controls.empty()) {
            code = m.controls.front();
            m.controls.pop_front();
            // Cleared before returning, so the test side does not count the service as settled
            // while it handles the control.
            m.serviceWaiting = false;
            return true;
        }
        // A deadline of -1 means none. Time is the simulated clock, so only Advance can bring a
        // deadline due.
        if (deadline >= 0 && m.now >= deadline) {
            m.serviceWaiting = false;
            return false;
        }
        // Publishes that the service thread is blocked, and until when, before sleeping, so
        // WaitIdle and Advance can see it settle.
        m.serviceWaiting = true;
        m.waitDeadline = deadline;
        m.cv.notify_all();
        m.cv.wait(lock);
    }
}

int64_t NowMs() {
    std::lock_guard<std::mutex> lock(M().m);
    return M().now;
}

void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) {
    std::lock_guard<std::mutex> lock(M().m);
    M().boxes.push_back({text, caption, icon});
}

void WriteEvent(const std::string& source, const std::string& text, TEventLogType type) {
    std::lock_guard<std::mutex> lock(M().m);
    M().events.push_back({source, text, type});
}

std::vector<std::string> CommandLineArgs() {
    std::lock_guard<std::mutex> lock(M().m);
    return M().args;
}

std::string ProgramPath() {
    std::lock_guard<std::mutex> lock(M().m);
    return M().programPath;
}

Handle OpenKey(RegRoot root, const std::string& path, uint32_t) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    std::string id = KeyId(RootName(root) + "\\" + path);
    // The key must already exist, or the call fails with code 2. The access mask is ignored.
    if (!m.keys.count(id)) return Fail<Handle>(2, nullptr);
    return m.NewHandle(Kind::Key, id);
}

bool SetStringValue(Handle key, const std::string& name, const std::string& value) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    HandleRec* h = m.Find(key, Kind::Key);
    if (!h) return Fail(6, false);
    if (m.failRegistryWrite) return Fail(m.failRegistryWrite, false);
    auto k = m.keys.find(h->name);
    // A key removed together with its service after being opened fails with 1018.
    if (k == m.keys.end()) return Fail(1018, false);   // the key was deleted
    k->second[ascii::Upper(name)] = {svc_host::RegSz, value, 0};
    return true;
}

void CloseKey(Handle key) {
    Machine& m = M();
    std::lock_guard<std::mutex> lock(m.m);
    if (m.Find(key, Kind::Key)) m.handles.erase(static_cast<HandleRec*>(key));
}

}  // namespace svcapi
