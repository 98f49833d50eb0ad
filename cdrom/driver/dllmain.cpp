// VDMCDROM.DLL's entry point. It runs the C runtime's own DLL start-up first (which calls
// DllMain below), so the runtime is ready before the driver runs and ends after it.
#include "cddrive.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" BOOL WINAPI VDDInitialize(HINSTANCE module, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        if (!DllMainCRTStartup(module, reason, reserved)) return FALSE;
        moduleHandle = module;
        DisableThreadLibraryCalls(module);
        break;
    case DLL_PROCESS_DETACH:
        UnloadDriver();
        DllMainCRTStartup(module, reason, reserved);
        break;
    default:
        break;
    }
    return TRUE;
}
