/*
 * Runs the service application with a single TVsdsHelper module, published through VsdsHelper for
 * the control callback while Run lasts.
 */
#include "vsdssvcs.h"

#include "svc/service.h"
#include "untService.h"

int ServiceProgramMain() {
    TServiceApplication Application;
    Application.Initialize();
    VsdsHelper = Application.CreateForm<TVsdsHelper>();
    int exitCode = Application.Run();
    VsdsHelper = nullptr;   // the application frees the module
    return exitCode;
}
