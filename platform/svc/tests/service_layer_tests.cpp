// The service application's error paths, with a scratch service whose handlers fail on
// request: the event-log texts and sources, the states reported after a failure, the
// display-name fallback and the system error texts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/exception.h"
#include "svc/host/svc_host.h"
#include "svc/service.h"

namespace {

// What the scratch service's handlers do, set by each test before the run.
struct Script {
    std::string failIn;        // "start", "stop", "pause", "continue", "shutdown", "custom", "tick"
    bool refusePause = false;  // the pause handler answers Paused = false
    std::string displayName = "Scratch Service";
    int ticks = 0;             // written on the service thread, read after the run settles
};
// Global because CreateForm<T>() default-constructs TScratch, so the scratch service's handlers
// can only read per-test settings from here; SetUp resets it before every test.
Script g_script;

class TScratch;
// Lets ScratchHandler, a plain function pointer with no captures, reach the running instance;
// RunScratch sets it after CreateForm and clears it after Run returns.
TScratch* g_scratch = nullptr;

void ScratchHandler(uint32_t code);

class TScratch : public TService {
public:
    TScratch() {
        Name = "Scratch";
        // Copied at construction, so a test must set g_script.displayName before RunScratch, as
        // the install test does.
        DisplayName = g_script.displayName;
        Timer.SetInterval(1000);
        // Counts the tick before Fail throws, so failing ticks are still counted.
        Timer.OnTimer = [](TTimer*) {
            g_script.ticks++;
            Fail("tick");
        };
        // Fail runs before the timer is switched on, so a failed start leaves the timer off.
        OnStart = [this](TService*, bool&) {
            Fail("start");
            Timer.SetEnabled(true);
        };
        OnStop = [](TService*, bool&) { Fail("stop"); };
        // The refusal is set only after Fail returned, which gives the refused-without-event path
        // rather than the failure path.
        OnPause = [](TService*, bool& paused) {
            Fail("pause");
            if (g_script.refusePause) paused = false;
        };
        OnContinue = [](TService*, bool&) { Fail("continue"); };
        OnShutdown = [](TService*) { Fail("shutdown"); };
        AfterInstall = [](TService*) { Fail("install"); };
    }
    // Only a plain function pointer fits TServiceController, hence the global g_scratch.
    TServiceController GetControlHandler() override { return &ScratchHandler; }
    // Default member initializers run before the constructor body, so the body can already set
    // this timer's interval and handler.
    TTimer Timer{this};

protected:
    void DoCustomControl(uint32_t) override { Fail("custom"); }

private:
    // Throws only when failIn equals `where` exactly; the message "boom in <where>" is what the
    // expected events carry after "Service failed on ...: ".
    static void Fail(const char* where) {
        if (g_script.failIn == where) throw Exception("boom in " + g_script.failIn);
    }
};

// Runs on the dispatcher thread and only passes the code on, as GetControlHandler requires.
void ScratchHandler(uint32_t code) { g_scratch->Controller(code); }

// Serves as the program's main: one application with one TScratch, whose exit code is returned to
// the host or to the test.
int RunScratch() {
    TServiceApplication app;
    app.Initialize();
    g_scratch = app.CreateForm<TScratch>();
    int code = app.Run();
    g_scratch = nullptr;
    return code;
}

// The TCurrentStatus values as raw numbers, so they compare directly with the reports'
// currentState.
constexpr uint32_t kStopped = 1, kStartPending = 2, kStopPending = 3, kRunning = 4, kContinuePending = 5,
                   kPausePending = 6, kPaused = 7;

// Drains the host's recorded reports, so each call sees only the reports made since the previous
// call.
std::vector<uint32_t> TakeStates() {
    std::vector<uint32_t> out;
    for (auto& r : svc_host::Reports()) out.push_back(r.currentState);
    svc_host::ClearReports();
    return out;
}

using Event = std::vector<std::string>;   // source, text
// Keeps source and text only and clears nothing, so it shows every event written since the last
// Reset.
std::vector<Event> Events() {
    std::vector<Event> out;
    for (auto& e : svc_host::Events()) out.push_back({e.source, e.text});
    return out;
}

class ServiceLayer : public ::testing::Test {
protected:
    void SetUp() override {
        g_script = Script{};
        svc_host::Reset();
        svc_host::SetProgramPath("C:\\Tools\\SCRATCH.EXE");
        // Registers Scratch as already installed, with own-process type 0x10, auto start 2 and
        // normal severity 1, the framework's defaults.
        svc_host::AddService({"Scratch", "Scratch Service", 0x10, 2, 1, "\"C:\\Tools\\SCRATCH.EXE\"", "LocalSystem"});
    }
    void TearDown() override { svc_host::Reset(); }
    void Start() {
        ASSERT_TRUE(svc_host::StartService("Scratch", &RunScratch));
        // Drops the start-up reports, so a test compares only the reports caused by its own
        // controls.
        TakeStates();
    }
};

TEST_F(ServiceLayer, FailedStartIsLoggedAndTheServiceStops) {
    g_script.failIn = "start";
    ASSERT_TRUE(svc_host::StartService("Scratch", &RunScratch));
    EXPECT_EQ(svc_host::WaitForProgramEnd(), 0);
    // No Running report comes between the two, and the exit code is still 0 because the failure is
    // logged, not left to escape.
    EXPECT_EQ(TakeStates(), (std::vector<uint32_t>{kStartPending, kStopped}));
    EXPECT_EQ(Events(), (std::vector<Event>{{"Scratch", "Service failed on start: boom in start"}}));
}

TEST_F(ServiceLayer, FailedControlHandlerIsLoggedAndTheStateBeforeIsReportedAgain) {
    struct Case {
        const char* failIn;
        std::vector<uint32_t> lead;   // controls that bring the service into the state before
        uint32_t control;
        std::vector<uint32_t> states;
    } cases[] = {
        {"stop", {}, ControlStop, {kStopPending, kRunning}},
        {"pause", {}, ControlPause, {kPausePending, kRunning}},
        {"continue", {ControlPause}, ControlContinue, {kContinuePending, kPaused}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failIn);
        // A TEST_F runs SetUp once, so each case calls it again to reset the script and the
        // simulated machine.
        SetUp();
        g_script.failIn = c.failIn;
        Start();
        // For the continue case this first pauses the service; the TakeStates call below discards
        // those reports.
        for (uint32_t code : c.lead) ASSERT_TRUE(svc_host::Control(code));
        TakeStates();
        ASSERT_TRUE(svc_host::Control(c.control));
        EXPECT_EQ(TakeStates(), c.states);
        EXPECT_EQ(Events(), (std::vector<Event>{{"Scratch", std::string("Service failed on ") + c.failIn + ": boom in " +
                                                                c.failIn}}));
        // A failed handler does not end the program; failIn is cleared so the closing Stop can
        // succeed.
        EXPECT_TRUE(svc_host::ProgramRunning());
        g_script.failIn.clear();
        ASSERT_TRUE(svc_host::Control(ControlStop));
        EXPECT_EQ(svc_host::WaitForProgramEnd(), 0);
    }
}

TEST_F(ServiceLayer, FailedShutdownIsLoggedAndTheServiceStillStops) {
    g_script.failIn = "shutdown";
    Start();
    ASSERT_TRUE(svc_host::Control(ControlShutdown));
    // Unlike a failed stop, a failed shutdown still goes on to Stopped.
    EXPECT_EQ(TakeStates(), (std::vector<uint32_t>{kStopPending, kStopped}));
    EXPECT_EQ(Events(), (std::vector<Event>{{"Scratch", "Service failed on shutdown: boom in shutdown"}}));
    EXPECT_EQ(svc_host::WaitForProgramEnd(), 0);
}

TEST_F(ServiceLayer, RefusedPauseReportsTheStateBeforeWithoutAnEvent) {
    g_script.refusePause = true;
    Start();
    ASSERT_TRUE(svc_host::Control(ControlPause));
    EXPECT_EQ(TakeStates(), (std::vector<uint32_t>{kPausePending, kRunning}));
    EXPECT_TRUE(Events().empty());
}

TEST_F(ServiceLayer, FailedCustomControlIsLoggedWithItsCode) {
    g_script.failIn = "custom";
    Start();
    ASSERT_TRUE(svc_host::Control(130));
    // Custom codes (128 and up) cause no status report, even when their handler fails.
    EXPECT_TRUE(TakeStates().empty());
    EXPECT_EQ(Events(), (std::vector<Event>{{"Scratch", "Service failed in custom message(130): boom in custom"}}));
}

TEST_F(ServiceLayer, FailedTickIsLoggedUnderTheProgramFileNameAndTheTimerGoesOn) {
    g_script.failIn = "tick";
    Start();
    // With a 1000 ms interval, the first tick comes at 1000, so 3000 ms gives ticks at 1000, 2000
    // and 3000.
    svc_host::Advance(3000);
    EXPECT_EQ(g_script.ticks, 3);
    // Tick failures are logged under the program file name, not the service name, with the bare
    // exception text.
    EXPECT_EQ(Events(), (std::vector<Event>{{"SCRATCH.EXE", "boom in tick"},
                                            {"SCRATCH.EXE", "boom in tick"},
                                            {"SCRATCH.EXE", "boom in tick"}}));
    EXPECT_EQ(svc_host::Events().front().type, TEventLogType::Error);
}

TEST_F(ServiceLayer, InstallFailureBoxNamesTheServiceByNameWhenItHasNoDisplayName) {
    // Removes the service that SetUp registered, so the install creates it afresh.
    svc_host::Reset();
    g_script.displayName = "";
    g_script.failIn = "install";
    svc_host::SetCommandLine({"/install", "/silent"});
    EXPECT_EQ(RunScratch(), 0);
    ASSERT_EQ(svc_host::MessageBoxes().size(), 1u);
    EXPECT_EQ(svc_host::MessageBoxes()[0].text, "Service \"Scratch\" failed to install with error: \"boom in install\"");
    // The failed AfterInstall handler makes the install delete the service it just created.
    EXPECT_FALSE(svc_host::FindService("Scratch"));   // deleted again after the failed handler
    // Every manager and service handle is closed, even on the failure path.
    EXPECT_EQ(svc_host::OpenHandles(), 0);
}

TEST(OSError, MessageCarriesTheCodeAndTheSystemText) {
    try {
        RaiseOSError(1073);
    } catch (const EOSError& e) {
        // Two spaces after the period, then CRLF before the system's text.
        EXPECT_EQ(e.Message(), "System Error.  Code: 1073.\r\nThe specified service already exists.");
        EXPECT_EQ(e.ErrorCode(), 1073u);
    }
    try {
        RaiseOSError(0);
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), "A call to an OS function failed");
    }
}

TEST(CmdLineSwitch, MatchesDashOrSlashAndTheWholeNameIgnoringCase) {
    // "--gamma" leaves "-gamma" as the name, "delta" has no prefix, "/epsilonx" must match whole,
    // and the trailing space in "-Zeta " is kept.
    const std::vector<std::string> args = {"-Alpha", "/beta", "--gamma", "delta", "/epsilonx", "-Zeta "};
    for (const char* name : {"ALPHA", "alpha", "Beta"}) EXPECT_TRUE(FindCmdLineSwitch(args, name)) << name;
    for (const char* name : {"gamma", "delta", "epsilon", "zeta"})
        EXPECT_FALSE(FindCmdLineSwitch(args, name)) << name;
}

}  // namespace
