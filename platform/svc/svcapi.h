#pragma once
// What the service application needs of the system: the service control manager, the
// control queue and clock of the service thread, message boxes, the event log, the
// program's command line and path, and registry keys. Served by win32/ over the Windows
// service API and by host/ from a simulated machine. Calls that fail leave the system's
// error code for LastError().
#include <cstdint>
#include <string>
#include <vector>

#include "svc/service.h"

namespace svcapi {

using Handle = void*;

// Service control manager.
struct ServiceConfig {
    std::string name;
    std::string displayName;
    uint32_t serviceType = 0;
    uint32_t startType = 0;
    uint32_t errorControl = 0;
    std::string binaryPath;   // the command line the manager starts, program path quoted
};
Handle OpenManager();                                        // full access
Handle CreateNewService(Handle manager, const ServiceConfig& config);   // LocalSystem, no group, tag or dependencies
Handle OpenExistingService(Handle manager, const std::string& name);   // full access
bool RemoveService(Handle service);
void CloseScHandle(Handle handle);
unsigned long LastError();
std::string SysErrorMessage(unsigned long code);   // the system's text, trailing line break removed

// Service run. StartDispatcher blocks until every service has stopped; false when the
// program was not started by the service control manager. ServiceMain gets the service name
// first, then the start arguments.
using ServiceMainFn = void (*)(const std::vector<std::string>& args);
bool StartDispatcher(const std::vector<std::string>& serviceNames, ServiceMainFn serviceMain);
Handle RegisterHandler(const std::string& serviceName, TServiceController handler);
bool SetStatus(Handle statusHandle, const TServiceStatusReport& status);

// The service thread's control queue, filled on the dispatcher thread. WaitControl blocks
// until a code is queued (true) or the clock reaches `deadline` (false); a negative deadline
// waits for a code only. NowMs is a monotonic clock in milliseconds.
void PostControl(uint32_t code);
bool WaitControl(uint32_t& code, int64_t deadline);
int64_t NowMs();

// User interface and event log.
enum class BoxIcon { Information, Error };
void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon);
void WriteEvent(const std::string& source, const std::string& text, TEventLogType type);

// The program.
std::vector<std::string> CommandLineArgs();   // without the program name
std::string ProgramPath();                    // the full path of the running program file

// Registry keys. OpenKey never creates; null when the key cannot be opened.
enum class RegRoot { CurrentUser, LocalMachine };
Handle OpenKey(RegRoot root, const std::string& path, uint32_t access);
bool SetStringValue(Handle key, const std::string& name, const std::string& value);
void CloseKey(Handle key);

}  // namespace svcapi
