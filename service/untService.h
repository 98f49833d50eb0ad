#pragma once
// The multiprocessor helper service: while it runs, a 10-second timer pins every NTVDM.EXE
// process to the first processor, since the game freezes and corrupts its saved games when
// its DOS box moves between processors.
#include <string>

#include "svc/service.h"

class TVsdsHelper : public TService {
public:
    TVsdsHelper();   // applies the module's description (untService.form.cpp)

    TTimer CpuTimer{this};

    void ServiceStart(TService* Sender, bool& Started);
    void ServiceContinue(TService* Sender, bool& Continued);
    void ServicePause(TService* Sender, bool& Paused);
    void ServiceStop(TService* Sender, bool& Stopped);
    void ServiceShutdown(TService* Sender);
    void ServiceAfterInstall(TService* Sender);
    void CpuTimerTimer(TTimer* Sender);
    // Pins every process whose image name is ExeName (case ignored) to processor 1.
    void SetFirstCpuAffinity(const std::string& ExeName);

    TServiceController GetControlHandler() override;
};

// The control callback registered with the service control manager.
void ServiceControlHandler(uint32_t ControlCode);

extern TVsdsHelper* VsdsHelper;

// The text of the service's "Description" registry value.
extern const char* const VsdsHelperDescription;
