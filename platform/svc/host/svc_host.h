#pragma once
// The simulated machine that serves svc/svcapi.h on the host: a service control manager
// with its database and registry keys, the program's command line and path, recorded
// message boxes (answered OK) and event-log entries, a test clock, and a service run on
// real threads as Windows makes it (program thread with the dispatcher, service thread),
// which every call below waits to settle before it returns.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "svc/service.h"
#include "svc/svcapi.h"

namespace svc_host {

struct ServiceRecord {
    std::string name;
    std::string displayName;
    uint32_t serviceType = 0;
    uint32_t startType = 0;
    uint32_t errorControl = 0;
    std::string binaryPath;
    std::string account;     // "LocalSystem" when none was given
};

struct MessageBoxCall {
    std::string text;
    std::string caption;
    svcapi::BoxIcon icon;
};

struct EventRecord {
    std::string source;
    std::string text;
    TEventLogType type;
};

constexpr uint32_t RegSz = 1, RegExpandSz = 2, RegDword = 4;
struct RegValue {
    uint32_t type = 0;
    std::string text;      // REG_SZ, REG_EXPAND_SZ
    uint32_t number = 0;   // REG_DWORD
};

// A fresh machine: no service, the registry holding HKLM\SYSTEM\CurrentControlSet\Services,
// clock at 0, no arguments, program path "C:\VALTSEEK\VSDSSVCS.EXE", no scripted failure.
// A service still running is stopped first.
void Reset();

void SetCommandLine(const std::vector<std::string>& args);
void SetProgramPath(const std::string& path);

// Scripted failures: the call fails with the system error `code` (0: it works again).
enum class Failure { OpenManager, CreateService, DeleteService, RegisterHandler, RegistryWrite };
void Fail(Failure call, unsigned long code);
void SetCreateMakesKey(bool makesKey);     // false: the manager makes no registry key

// The manager's database and the registry (root "HKLM" or "HKCU" + "\" + path, case ignored).
void AddService(const ServiceRecord& record);
std::optional<ServiceRecord> FindService(const std::string& name);
bool KeyExists(const std::string& path);
std::optional<RegValue> Value(const std::string& path, const std::string& name);
int OpenHandles();   // manager, service and registry handles not yet closed

std::vector<MessageBoxCall> MessageBoxes();
std::vector<EventRecord> Events();

// Service run. StartService starts `program` on a thread of its own as the manager would
// start the service's program, with the start arguments, and returns once the service has
// settled (waiting for controls, or ended). False when no such service is installed.
bool StartService(const std::string& name, std::function<int()> program,
                  const std::vector<std::string>& args = {});
// Sends a control through the dispatcher as the manager does and waits for it to settle;
// false when the service is not running or does not accept the control now.
bool Control(uint32_t code);
// Moves the clock on by `ms`, letting every timer tick that falls due on the way run at
// its own time.
void Advance(int64_t ms);
int64_t Now();
std::vector<TServiceStatusReport> Reports();   // every status report since Reset
void ClearReports();
bool ProgramRunning();
int WaitForProgramEnd();   // the exit code of the program that StartService started

}  // namespace svc_host
