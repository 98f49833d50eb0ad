// VSDSSVCS's program entry and service module over the simulated service control manager:
// switches, installation and removal with their boxes, and the service run with its status
// reports and its timer on the test clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/host/proc_host.h"
#include "svc/host/svc_host.h"
#include "untService.h"
#include "vsdssvcs.h"

namespace {

// The display name is expected both on the service record and inside every install and uninstall
// error text. The key is where the Description value is looked for and where removal is checked.
const std::string kDisplay = "Vault Seeker Deluxe Setup Multiprocessor Helper";
const std::string kKey = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\VsdsHelper";

using Box = std::vector<std::string>;   // text, caption, icon
// Flattens recorded boxes into text, caption and icon triples, so expectations compare as nested
// vectors. Any icon other than Error reads as "information".
std::vector<Box> Boxes() {
    std::vector<Box> out;
    for (auto& b : svc_host::MessageBoxes())
        out.push_back({b.text, b.caption, b.icon == svcapi::BoxIcon::Error ? "error" : "information"});
    return out;
}

using Event = std::vector<std::string>;   // source, text
// Also asserts that every logged event is of error type before reducing it to its source and text.
std::vector<Event> Events() {
    std::vector<Event> out;
    for (auto& e : svc_host::Events()) {
        EXPECT_EQ(e.type, TEventLogType::Error) << e.text;
        out.push_back({e.source, e.text});
    }
    return out;
}

// Sets the command line the program will see, then runs its entry point and returns the exit code.
int RunProgram(const std::vector<std::string>& args) {
    svc_host::SetCommandLine(args);
    return ServiceProgramMain();
}

// An already-installed record whose start type is 3 and whose binary path differs from what an
// install writes. This lets tests tell whether it was overwritten.
svc_host::ServiceRecord Existing() {
    return {"VsdsHelper", kDisplay, 0x110, 3, 1, "\"D:\\OLD\\VSDSSVCS.EXE\"", "LocalSystem"};
}

// Builds the exact box text: the display name in quotes, then the message in quotes.
std::string InstallError(const std::string& message) {
    return "Service \"" + kDisplay + "\" failed to install with error: \"" + message + "\"";
}

std::string UninstallError(const std::string& message) {
    return "Service \"" + kDisplay + "\" failed to uninstall with error: \"" + message + "\"";
}

// TearDown resets the service host again, so a service started by one test leaves nothing behind
// for the next.
class ServiceProgram : public ::testing::Test {
protected:
    void SetUp() override {
        svc_host::Reset();
        proc_host::Reset();
    }
    void TearDown() override { svc_host::Reset(); }
};

// ---- switches ----

enum class Outcome { Installed, Removed, ServiceRun };
// One switch scenario: the arguments, whether the service is added first, the expected result, and
// whether a success box is expected.
struct SwitchCase {
    std::vector<std::string> args;
    bool installedBefore;
    Outcome outcome;
    bool successBox;
};

// A switch counts only with a single leading dash or slash and its full name, in any case. So
// "--install", bare "install" and "-uninstall2" fall through to a service run. Install wins
// whatever the order of the switches. "-silent" on its own also runs the service.
TEST_F(ServiceProgram, SwitchesAreMatchedByNameAfterDashOrSlashIgnoringCase) {
    const SwitchCase cases[] = {
        {{"/INSTALL"}, false, Outcome::Installed, true},
        {{"-Install"}, false, Outcome::Installed, true},
        {{"-install", "-silent"}, false, Outcome::Installed, false},
        {{"/Silent", "/install"}, false, Outcome::Installed, false},
        {{"--install"}, false, Outcome::ServiceRun, false},
        {{"install"}, false, Outcome::ServiceRun, false},
        {{"-install", "-uninstall"}, false, Outcome::Installed, true},   // INSTALL is tested first
        {{"-uninstall", "-install"}, false, Outcome::Installed, true},
        {{"-install", "extra", "C:\\x"}, false, Outcome::Installed, true},   // other arguments ignored
        {{"-SILENT"}, false, Outcome::ServiceRun, false},
        {{"-uninstall", "-silent"}, true, Outcome::Removed, false},
        {{"/UnInstall"}, true, Outcome::Removed, true},
        {{"-uninstall2"}, true, Outcome::ServiceRun, false},
        {{}, false, Outcome::ServiceRun, false},
    };
    for (const SwitchCase& c : cases) {
        std::string label;
        for (auto& a : c.args) label += "[" + a + "]";
        SCOPED_TRACE(label);
        // Each case resets the host itself, because the fixture's SetUp runs once for the whole
        // table.
        svc_host::Reset();
        if (c.installedBefore) svc_host::AddService(Existing());
        EXPECT_EQ(RunProgram(c.args), 0);
        bool installed = svc_host::FindService("VsdsHelper").has_value();
        switch (c.outcome) {
        case Outcome::Installed:
            EXPECT_TRUE(installed);
            EXPECT_TRUE(Events().empty());
            if (c.successBox) {
                EXPECT_EQ(Boxes(), (std::vector<Box>{{"Service installed successfully", "Information", "information"}}));
            }
            break;
        case Outcome::Removed:
            EXPECT_FALSE(installed);
            EXPECT_TRUE(Events().empty());
            if (c.successBox) {
                EXPECT_EQ(Boxes(), (std::vector<Box>{{"Service uninstalled successfully", "Information", "information"}}));
            }
            break;
        case Outcome::ServiceRun:
            // Started outside the service control manager: the dispatcher fails, the failure goes
            // to the event log under the program's file name, and nothing changes.
            EXPECT_EQ(installed, c.installedBefore);
            EXPECT_EQ(Events(), (std::vector<Event>{{"VSDSSVCS.EXE",
                                                     "The service process could not connect to the service controller."}}));
            break;
        }
        // Without an expected success box there must be no box at all, not even on the service-run
        // path.
        if (!c.successBox) {
            EXPECT_TRUE(Boxes().empty());
        }
        // Every handle the program opened must be closed again, whichever path it took.
        EXPECT_EQ(svc_host::OpenHandles(), 0);
    }
}

// ---- installation ----

TEST_F(ServiceProgram, InstallRegistersTheServiceIdentityWithAQuotedPathAndDescription) {
    // The path holds spaces, so the stored binary path is expected wrapped in double quotes.
    svc_host::SetProgramPath("C:\\Program Files\\Vault Seeker\\VSDSSVCS.EXE");
    ASSERT_EQ(RunProgram({"-install", "-silent"}), 0);
    // The upper-case lookup still finds the record, and the stored name keeps its mixed case.
    auto s = svc_host::FindService("VSDSHELPER");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "VsdsHelper");
    EXPECT_EQ(s->displayName, kDisplay);
    EXPECT_EQ(s->serviceType, 0x110u);   // own process, interactive
    EXPECT_EQ(s->startType, 2u);         // automatic
    EXPECT_EQ(s->errorControl, 1u);      // normal
    EXPECT_EQ(s->binaryPath, "\"C:\\Program Files\\Vault Seeker\\VSDSSVCS.EXE\"");
    EXPECT_EQ(s->account, "LocalSystem");
    // The description is expected as a string value under the service's own key.
    auto d = svc_host::Value(kKey, "Description");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->type, svc_host::RegSz);
    EXPECT_EQ(d->text,
              "Monitors Vault Seeker + Gold executables that runs under NTVDM process. On multiprocessor systems "
              "sets the CPU affinity to first processor only to avoid game freezing and savegame corruptions.");
    // With -silent even the success box is left out.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(svc_host::OpenHandles(), 0);
}

// When creating the service makes no registry key, installation still reports success and simply
// writes no Description.
TEST_F(ServiceProgram, InstallWithoutServiceKeySucceedsWithoutDescription) {
    svc_host::SetCreateMakesKey(false);
    EXPECT_EQ(RunProgram({"-install"}), 0);
    EXPECT_TRUE(svc_host::FindService("VsdsHelper"));
    EXPECT_FALSE(svc_host::Value(kKey, "Description"));
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Service installed successfully", "Information", "information"}}));
    EXPECT_EQ(svc_host::OpenHandles(), 0);
}

// Every failure shows one error box, with or without -silent. An existing service keeps its old
// path and start type 3. In the other cases neither the service nor its key may remain.
TEST_F(ServiceProgram, InstallFailuresShowTheErrorBoxAlsoWhenSilent) {
    struct Case {
        const char* name;
        void (*script)();
        std::string message;
        bool existingStays;
    } cases[] = {
        {"service exists", [] { svc_host::AddService(Existing()); },
         "System Error.  Code: 1073.\r\nThe specified service already exists.", true},
        {"creation denied", [] { svc_host::Fail(svc_host::Failure::CreateService, 5); }, "System Error.  Code: 5.\r\nAccess is denied.",
         false},
        // The after-install handler fails: the service it was run for is deleted again.
        {"description not written", [] { svc_host::Fail(svc_host::Failure::RegistryWrite, 5); }, "Failed to set data for 'Description'",
         false},
    };
    for (const Case& c : cases) {
        for (bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (silent ? " -silent" : ""));
            // Each failure and silence pair starts from a reset host, and its script arranges the
            // failure.
            svc_host::Reset();
            c.script();
            std::vector<std::string> args = {"-install"};
            if (silent) args.push_back("-silent");
            EXPECT_EQ(RunProgram(args), 0);
            EXPECT_EQ(Boxes(), (std::vector<Box>{{InstallError(c.message), "Error", "error"}}));
            auto s = svc_host::FindService("VsdsHelper");
            if (c.existingStays) {
                ASSERT_TRUE(s);
                EXPECT_EQ(s->binaryPath, Existing().binaryPath);
                EXPECT_EQ(s->startType, 3u);
            } else {
                EXPECT_FALSE(s);
                EXPECT_FALSE(svc_host::KeyExists(kKey));
            }
            EXPECT_EQ(svc_host::OpenHandles(), 0);
        }
    }
}

// When the manager cannot be opened, the box carries only the system error text under "Application
// Error", and the exit code is 1 rather than 0, for both switches.
TEST_F(ServiceProgram, ManagerThatCannotBeOpenedEndsTheProgramWithApplicationErrorAndExitCode1) {
    for (auto args : std::vector<std::vector<std::string>>{
             {"-install"}, {"-install", "-silent"}, {"-uninstall"}, {"-uninstall", "-silent"}}) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        svc_host::Reset();
        svc_host::AddService({"Other", "Other", 0x10, 2, 1, "x", "LocalSystem"});
        svc_host::Fail(svc_host::Failure::OpenManager, 5);
        EXPECT_EQ(RunProgram(args), 1);
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"System Error.  Code: 5.\r\nAccess is denied.", "Application Error", "error"}}));
        EXPECT_FALSE(svc_host::FindService("VsdsHelper"));
    }
}

// ---- removal ----

TEST_F(ServiceProgram, UninstallRemovesTheServiceAndItsKey) {
    // Installing first guarantees the key exists, so the uninstall below is shown to remove the
    // key as well as the service.
    ASSERT_EQ(RunProgram({"-install", "-silent"}), 0);
    ASSERT_TRUE(svc_host::KeyExists(kKey));
    EXPECT_EQ(RunProgram({"-uninstall", "-silent"}), 0);
    EXPECT_FALSE(svc_host::FindService("VsdsHelper"));
    EXPECT_FALSE(svc_host::KeyExists(kKey));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(svc_host::OpenHandles(), 0);
}

// Removing a service that was never installed gives code 1060. A refused deletion gives code 5.
// Both show the error box despite -silent.
TEST_F(ServiceProgram, UninstallFailuresShowTheErrorBoxAlsoWhenSilent) {
    // Not installed.
    EXPECT_EQ(RunProgram({"-uninstall", "-silent"}), 0);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{UninstallError("System Error.  Code: 1060.\r\nThe specified service does "
                                                         "not exist as an installed service."),
                                          "Error", "error"}}));
    EXPECT_EQ(svc_host::OpenHandles(), 0);

    // The deletion is refused: the service stays.
    svc_host::Reset();
    svc_host::AddService(Existing());
    svc_host::Fail(svc_host::Failure::DeleteService, 5);
    EXPECT_EQ(RunProgram({"-uninstall"}), 0);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{UninstallError("System Error.  Code: 5.\r\nAccess is denied."), "Error", "error"}}));
    EXPECT_TRUE(svc_host::FindService("VsdsHelper"));
    EXPECT_EQ(svc_host::OpenHandles(), 0);
}

// ---- the service run ----

using State = std::pair<uint32_t, uint32_t>;   // state, accepted controls
// All three controls are accepted once the service is running. The state numbers are compared with
// the currentState field of each status report.
constexpr uint32_t kAll = AcceptStop | AcceptPauseContinue | AcceptShutdown;
constexpr uint32_t kStopped = 1, kStartPending = 2, kStopPending = 3, kRunning = 4, kContinuePending = 5,
                   kPausePending = 6, kPaused = 7;

// Checks that every report carries a 20000 ms wait hint, type 0x110 and exit code 0. It then
// clears the reports, so the next call sees only reports made after this one.
std::vector<State> TakeStates() {
    std::vector<State> out;
    for (auto& r : svc_host::Reports()) {
        EXPECT_EQ(r.waitHint, 20000u);
        EXPECT_EQ(r.serviceType, 0x110u);
        EXPECT_EQ(r.win32ExitCode, 0u);
        out.push_back({r.currentState, r.controlsAccepted});
    }
    svc_host::ClearReports();
    return out;
}

// SetUp installs silently so each test can start the service. Start runs the program entry under
// the manager, and Snapshots gives the number of ticks that actually ran.
class ServiceRun : public ServiceProgram {
protected:
    void SetUp() override {
        ServiceProgram::SetUp();
        ASSERT_EQ(RunProgram({"-install", "-silent"}), 0);
    }
    void Start() { ASSERT_TRUE(svc_host::StartService("VsdsHelper", &ServiceProgramMain)); }
    int Snapshots() { return proc_host::Count().snapshots; }
};

// Start pending reports no accepted controls; every later report accepts all of them. Pause,
// continue and stop each report a pending state and then the settled state. Interrogate repeats
// the current state once, and an unknown control reports nothing.
TEST_F(ServiceRun, ControlsReportTheirStatesWithWaitHintAndAcceptedControls) {
    Start();
    EXPECT_EQ(TakeStates(), (std::vector<State>{{kStartPending, 0}, {kRunning, kAll}}));
    ASSERT_TRUE(svc_host::Control(ControlPause));
    EXPECT_EQ(TakeStates(), (std::vector<State>{{kPausePending, kAll}, {kPaused, kAll}}));
    ASSERT_TRUE(svc_host::Control(ControlInterrogate));
    EXPECT_EQ(TakeStates(), (std::vector<State>{{kPaused, kAll}}));
    ASSERT_TRUE(svc_host::Control(ControlContinue));
    EXPECT_EQ(TakeStates(), (std::vector<State>{{kContinuePending, kAll}, {kRunning, kAll}}));
    ASSERT_TRUE(svc_host::Control(ControlInterrogate));
    EXPECT_EQ(TakeStates(), (std::vector<State>{{kRunning, kAll}}));
    ASSERT_TRUE(svc_host::Control(200));   // a control without a meaning: no change
    EXPECT_TRUE(TakeStates().empty());
    ASSERT_TRUE(svc_host::Control(ControlStop));
    EXPECT_EQ(TakeStates(), (std::vector<State>{{kStopPending, kAll}, {kStopped, kAll}}));
    EXPECT_EQ(svc_host::WaitForProgramEnd(), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Boxes().empty());
}

// Shutdown gives the same stop-pending then stopped pair as stop. Once the program has ended, a
// further control is refused.
TEST_F(ServiceRun, ShutdownStopsTheService) {
    Start();
    TakeStates();
    ASSERT_TRUE(svc_host::Control(ControlShutdown));
    EXPECT_EQ(TakeStates(), (std::vector<State>{{kStopPending, kAll}, {kStopped, kAll}}));
    EXPECT_EQ(svc_host::WaitForProgramEnd(), 0);
    EXPECT_FALSE(svc_host::Control(ControlStop));
}

// Start, pause and stop give six reports. Each pending report carries check point 1 and each
// settled report carries 0.
TEST_F(ServiceRun, PendingReportsCountTheirCheckPoint) {
    Start();
    ASSERT_TRUE(svc_host::Control(ControlPause));
    ASSERT_TRUE(svc_host::Control(ControlStop));
    std::vector<uint32_t> points;
    for (auto& r : svc_host::Reports()) points.push_back(r.checkPoint);
    EXPECT_EQ(points, (std::vector<uint32_t>{1, 0, 1, 0, 1, 0}));
}

// When handler registration fails, no status is ever reported and the program still returns 0. The
// system message alone is logged under the service name rather than the file name.
TEST_F(ServiceRun, FailedHandlerRegistrationIsLoggedUnderTheServiceName) {
    svc_host::Fail(svc_host::Failure::RegisterHandler, 5);
    Start();
    EXPECT_EQ(svc_host::WaitForProgramEnd(), 0);
    EXPECT_TRUE(svc_host::Reports().empty());
    EXPECT_EQ(Events(), (std::vector<Event>{{"VsdsHelper", "Access is denied."}}));
}

// The first tick comes at exactly 10000 ms, not at 9999. Advancing 35000 ms more reaches 45000 ms,
// adding ticks at 20, 30 and 40 s, so the total is four snapshots, each closed.
TEST_F(ServiceRun, TimerTicksTenSecondsAfterStartAndEveryTenSecondsWhileRunning) {
    proc_host::Add({10, "NTVDM.EXE", 0xFF});
    Start();
    svc_host::Advance(9999);
    EXPECT_EQ(Snapshots(), 0);
    EXPECT_EQ(proc_host::MaskOf(10), 0xFFu);
    svc_host::Advance(1);
    EXPECT_EQ(Snapshots(), 1);
    EXPECT_EQ(proc_host::MaskOf(10), 1u);
    // A new DOS box is pinned at the next tick.
    proc_host::Add({11, "ntvdm.exe", 0x3});
    svc_host::Advance(35000);   // ticks at 20, 30 and 40 s
    EXPECT_EQ(Snapshots(), 4);
    EXPECT_EQ(proc_host::MaskOf(11), 1u);
    EXPECT_EQ(proc_host::Count().snapshotsClosed, 4);
}

// Of the first 15000 ms only the tick at 10 s runs. No tick runs during 60 s of pause, so process
// 11 keeps 0xF0. After continue the count starts over, and the next tick comes 10000 ms later.
TEST_F(ServiceRun, NoTickWhilePausedAndTheFirstTenSecondsAfterContinue) {
    proc_host::Add({10, "NTVDM.EXE", 0xFF});
    Start();
    svc_host::Advance(15000);
    ASSERT_EQ(Snapshots(), 1);
    ASSERT_TRUE(svc_host::Control(ControlPause));
    proc_host::Add({11, "NTVDM.EXE", 0xF0});
    svc_host::Advance(60000);
    EXPECT_EQ(Snapshots(), 1);
    EXPECT_EQ(proc_host::MaskOf(11), 0xF0u);
    ASSERT_TRUE(svc_host::Control(ControlContinue));
    svc_host::Advance(9999);
    EXPECT_EQ(Snapshots(), 1);
    svc_host::Advance(1);
    EXPECT_EQ(Snapshots(), 2);
    EXPECT_EQ(proc_host::MaskOf(11), 1u);
}

// Stopping at 5000 ms, before the first tick, means no snapshot is ever taken, even 60 s later.
TEST_F(ServiceRun, NoTickAfterStop) {
    proc_host::Add({10, "NTVDM.EXE", 0xFF});
    Start();
    svc_host::Advance(5000);
    ASSERT_TRUE(svc_host::Control(ControlStop));
    EXPECT_EQ(svc_host::WaitForProgramEnd(), 0);
    svc_host::Advance(60000);
    EXPECT_EQ(Snapshots(), 0);
    EXPECT_EQ(proc_host::MaskOf(10), 0xFFu);   // nothing pinned, nothing restored
}

// Stopping restores no masks: process 10, pinned by the tick at 10 s, keeps mask 1.
TEST_F(ServiceRun, PinnedProcessesStayPinnedAfterStop) {
    proc_host::Add({10, "NTVDM.EXE", 0xFF});
    Start();
    svc_host::Advance(10000);
    ASSERT_TRUE(svc_host::Control(ControlStop));
    EXPECT_EQ(svc_host::WaitForProgramEnd(), 0);
    EXPECT_EQ(proc_host::MaskOf(10), 1u);
}

}  // namespace
