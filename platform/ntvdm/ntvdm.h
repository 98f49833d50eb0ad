#pragma once
// The NTVDM virtual device driver interface: what NTVDM.EXE exports to a driver loaded into
// a DOS box. On Windows these bind to NTVDM.EXE through our own import library; on the host
// they are served by the simulated DOS box of ntvdm/host/vdm_host.h.
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define VDMAPI __stdcall
#else
#define VDMAPI
#endif

// Real-mode memory of a DOS box: 1 MiB plus the 64 KiB - 16 bytes that segment FFFFh reaches.
constexpr uint32_t kVdmMemorySize = 0x10FFF0;

extern "C" {
// DOS register accessors of the DOS box's current context.
uint16_t VDMAPI getAX();
uint16_t VDMAPI getBX();
uint16_t VDMAPI getCX();
uint16_t VDMAPI getDX();
uint16_t VDMAPI getSI();
uint16_t VDMAPI getDI();
uint16_t VDMAPI getES();
uint16_t VDMAPI getSS();
uint16_t VDMAPI getSP();
uint16_t VDMAPI getMSW();   // machine status word: bit 0 set while the DOS box runs in protected mode
uint32_t VDMAPI getCF();
void VDMAPI setAX(uint16_t value);
void VDMAPI setBX(uint16_t value);
void VDMAPI setCX(uint16_t value);
void VDMAPI setDX(uint16_t value);
void VDMAPI setCF(uint32_t value);

// Flat pointer to DOS memory for Address = segment (or selector) in the high word and offset
// in the low word; Size is the length the caller means to use; ProtectedMode selects the
// selector:offset form. Null when the address cannot be mapped.
uint8_t* VDMAPI MGetVdmPointer(uint32_t address, uint32_t size, uint8_t protectedMode);

typedef void (VDMAPI* VddUserCreate)(uint16_t pdb);
typedef void (VDMAPI* VddUserTerminate)(uint16_t pdb);
typedef void (VDMAPI* VddUserBlock)();
typedef void (VDMAPI* VddUserResume)();
// Registers the driver's hooks, called by NTVDM when a DOS program is created or ends and
// when the DOS box is blocked or resumed. Nonzero on success.
int VDMAPI VDDInstallUserHook(void* module, VddUserCreate create, VddUserTerminate terminate,
                              VddUserBlock block, VddUserResume resume);
}
