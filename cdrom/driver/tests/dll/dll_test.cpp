// VDMCDROM.DLL itself, the i686 file that ships, loaded and called as NTVDM does.
//
// This program is the NTVDM.EXE the driver imports from: it exports the register accessors,
// MGetVdmPointer and VDDInstallUserHook of the simulated DOS box (ntvdm/host/vdm_host.cpp,
// over a DOS memory block of its own) under the names and with the calling convention of
// ntvdm/win32/ntvdm.def, so the loader binds the DLL's imports to it. Each test loads the DLL
// with LoadLibrary (which runs VDDInitialize for the process attach), registers it as
// RegisterModule does, dispatches MSCDEX calls with the registers and the INT 2Fh frame the
// resident DOS program leaves, and frees it again. Every call into the DLL goes through
// CheckedCall, which fails a test when the stack pointer does not come back as it was: a
// calling convention that differs on either side shows there.
//
// No GoogleTest here: it reports failures through OutputDebugString too, which hangs or
// crashes Wine's 32-bit side under the emulator of the smoke run.
//
// Usage: NTVDM.EXE LETTERS|none
//   LETTERS  the CD-ROM drives the run has mapped (each must be one); the driver must find
//            every CD-ROM drive Windows reports, these among them
//   none     the run has mapped no CD-ROM drive, and Windows reports none
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ntvdm/host/vdm_host.h"

// Calls fn with count 32-bit arguments (args[0] first) on a 16-byte aligned stack; returns
// what fn returns in EAX. *stackDelta is the stack pointer after the call minus the one
// before the arguments were pushed: 0 for a function that pops its arguments (stdcall)
// or takes none.
extern "C" uint32_t CheckedCall(const void* fn, const uint32_t* args, uint32_t count, int32_t* stackDelta);
asm(".text\n"
    ".globl _CheckedCall\n"
    "_CheckedCall:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 12(%ebp), %esi\n"        // args
    "    movl 16(%ebp), %ecx\n"        // count
    "    leal (,%ecx,4), %eax\n"
    "    subl %eax, %esp\n"
    "    andl $-16, %esp\n"
    "    addl %eax, %esp\n"            // aligned once the arguments are pushed
    "    movl %esp, %edi\n"            // what the call must give back
    "1:  testl %ecx, %ecx\n"
    "    jz 2f\n"
    "    pushl -4(%esi,%ecx,4)\n"
    "    decl %ecx\n"
    "    jmp 1b\n"
    "2:  call *8(%ebp)\n"
    "    movl %esp, %ecx\n"
    "    subl %edi, %ecx\n"
    "    movl 20(%ebp), %edx\n"
    "    movl %ecx, (%edx)\n"
    "    leal -12(%ebp), %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

namespace {

std::vector<int> cdromDrives;     // what Windows reports, A: to Z:

constexpr uint16_t kHeaderSegment = 0x0800;
constexpr uint16_t kStackSegment = 0x3000;
constexpr uint16_t kStackPointer = 0xFF00;
constexpr uint16_t kBufferSegment = 0x4000;
constexpr uint16_t kBufferSelector = 0x0087;      // a protected-mode selector of ours
constexpr uint32_t kSelectorBase = 0x60000;
constexpr uint16_t kHandle = 0x5A5A;              // what the DOS program loads into AX
constexpr uint16_t kUntouched = 0xBEEF;
constexpr uint8_t kUntouchedByte = 0xCC;

int checks = 0, failures = 0;
const char* currentTest = "";

// One check; a failure names the test, the calling line, and what was got.
void Check(int line, bool ok, const std::string& what) {
    ++checks;
    if (ok) return;
    ++failures;
    std::printf("dll_test.cpp:%d: %s: %s\n", line, currentTest, what.c_str());
    std::fflush(stdout);
}
#define CHECK(cond, what) Check(__LINE__, (cond), what)
#define CHECK_EQ(got, want, what) \
    Check(__LINE__, (got) == (want), \
          std::string(what) + ": got " + std::to_string(got) + ", want " + std::to_string(want))

// The path of the DLL as Wine sees it: the build's folder lies on drive Z:, the root.
std::string DllPath() {
    std::string path = VDMCDROM_DLL;
    if (!path.empty() && path[0] == '/') {
        for (char& c : path)
            if (c == '/') c = '\\';
        path = "Z:" + path;
    }
    return path;
}

uint8_t* Mem(uint16_t segment, uint16_t offset) {
    return vdm_host::Memory().data() + uint32_t{segment} * 16 + offset;
}

bool IsCdRom(int drive) { return std::find(cdromDrives.begin(), cdromDrives.end(), drive) != cdromDrives.end(); }

// A fresh load of the driver for one test, freed again at its end.
class Driver {
public:
    bool Load() {
        vdm_host::Reset();
        if (GetModuleHandleA("VDMCDROM.DLL")) {
            CHECK(false, "VDMCDROM.DLL is loaded before the test");
            return false;
        }
        module_ = LoadLibraryA(DllPath().c_str());
        if (!module_) {
            CHECK(false, DllPath() + ": LoadLibrary error " + std::to_string(GetLastError()));
            return false;
        }
        init_ = Entry("VDDInitialize");
        register_ = Entry("VDDRegisterInit");
        dispatch_ = Entry("VDDDispatch");
        return init_ && register_ && dispatch_;
    }
    ~Driver() {
        if (!module_) return;
        CHECK(FreeLibrary(module_), "FreeLibrary");
        // Unloaded, so the next test starts with the driver's state as a fresh load has it.
        CHECK(GetModuleHandleA("VDMCDROM.DLL") == nullptr, "VDMCDROM.DLL still loaded after FreeLibrary");
    }

    // One call into the DLL; a check fails when the stack pointer does not come back.
    uint32_t Enter(const void* fn, const char* what, std::vector<uint32_t> args = {}) {
        int32_t delta = 0x7FFFFFFF;
        const uint32_t result = CheckedCall(fn, args.data(), static_cast<uint32_t>(args.size()), &delta);
        CHECK_EQ(delta, 0, std::string(what) + ": the stack pointer's change in bytes");
        return result;
    }

    // VDDRegisterInit as RegisterModule runs it: CX:DX the DOS program's CdDeviceHeader.
    // True when the carry came back clear.
    bool Register() {
        vdm_host::Regs().cx = kHeaderSegment;
        vdm_host::Regs().dx = 0;
        vdm_host::Regs().flags = 1;
        Enter(register_, "VDDRegisterInit");
        return (vdm_host::Regs().flags & 1) == 0;
    }

    struct In {
        uint16_t ax, bx = kUntouched, cx = kUntouched, es = kBufferSegment;
        bool carry = true;   // as the caller entered INT 2Fh
    };
    // One DispatchCall in real mode: the caller's AX and the INT 2Fh frame (IP, CS, FLAGS)
    // on the DOS stack, the handle in AX. Returns the carry the IRET hands the caller.
    bool Dispatch(const In& in) {
        auto& r = vdm_host::Regs();
        uint8_t* frame = Mem(kStackSegment, kStackPointer);
        const uint8_t bytes[8] = {static_cast<uint8_t>(in.ax), static_cast<uint8_t>(in.ax >> 8), 0x34, 0x12,
                                  0x00, 0x10, static_cast<uint8_t>(0x02 | (in.carry ? 1 : 0)), 0x72};
        std::memcpy(frame, bytes, sizeof bytes);
        r = vdm_host::Registers{};
        r.ax = kHandle, r.bx = in.bx, r.cx = in.cx, r.es = in.es;
        r.ss = kStackSegment, r.sp = kStackPointer;
        r.flags = in.carry ? 1 : 0;
        Enter(dispatch_, "VDDDispatch");
        return (frame[6] & 1) != 0;
    }

    HMODULE module_ = nullptr;
    const void* init_ = nullptr;
    const void* register_ = nullptr;
    const void* dispatch_ = nullptr;

private:
    const void* Entry(const char* name) {
        const void* p = reinterpret_cast<const void*>(GetProcAddress(module_, name));
        CHECK(p != nullptr, std::string("no export ") + name);
        return p;
    }
};

void ThreadNotificationsChangeNothing(Driver& d) {
    for (uint32_t reason : {uint32_t{DLL_THREAD_ATTACH}, uint32_t{DLL_THREAD_DETACH}})
        CHECK_EQ(d.Enter(d.init_, "VDDInitialize", {reinterpret_cast<uintptr_t>(d.module_), reason, 0}), 1u,
                 "VDDInitialize for reason " + std::to_string(reason));
    CHECK_EQ(d.Register(), !cdromDrives.empty(), "registered");
}

void RegistersEveryCdRomDrive(Driver& d) {
    const bool registered = d.Register();
    const auto& hooks = vdm_host::Hooks();
    if (cdromDrives.empty()) {
        CHECK(!registered, "registered without a CD-ROM drive");
        CHECK_EQ(*Mem(kHeaderSegment, 0x14), 0, "driveLetter");
        CHECK_EQ(*Mem(kHeaderSegment, 0x15), 0, "unitCount");
        CHECK_EQ(hooks.installCount, 0, "hooks installed");
        return;
    }
    CHECK(registered, "registration failed");
    CHECK_EQ(*Mem(kHeaderSegment, 0x14), cdromDrives.front() + 1, "driveLetter (1 = A:)");
    CHECK_EQ(*Mem(kHeaderSegment, 0x15), cdromDrives.size(), "unitCount");
    CHECK_EQ(hooks.installCount, 1, "hooks installed");
    CHECK(hooks.module == d.module_, "the hooks' module is not the DLL's");
    CHECK(hooks.create == nullptr && hooks.resume == nullptr, "a create or resume hook");
    CHECK(hooks.terminate != nullptr && hooks.block != nullptr, "no terminate or block hook");

    *Mem(kHeaderSegment, 0x15) = 0;
    CHECK(d.Register(), "a second registration sets the carry");
    CHECK_EQ(*Mem(kHeaderSegment, 0x15), 0, "unitCount written again by a second registration");
    CHECK_EQ(hooks.installCount, 1, "hooks installed after a second registration");
}

void AnswersTheMscdexFunctions(Driver& d) {
    d.Register();
    auto& r = vdm_host::Regs();
    const size_t count = cdromDrives.size();

    CHECK(!d.Dispatch({0x1500}), "1500h: carry");   // GetDriveCount
    CHECK_EQ(r.bx, count, "1500h: BX");
    CHECK_EQ(r.cx, count ? cdromDrives.front() : kUntouched, "1500h: CX");

    for (int drive = 0; drive < 26; ++drive) {   // DriveCheck
        const std::string what = std::string("150Bh for ") + static_cast<char>('A' + drive) + ":";
        CHECK(!d.Dispatch({0x150B, kUntouched, static_cast<uint16_t>(drive)}), what + " carry");
        CHECK_EQ(r.ax, IsCdRom(drive) ? 1 : 0, what + " AX");
        CHECK_EQ(r.bx, 0xADAD, what + " BX");
    }

    CHECK(!d.Dispatch({0x150C}), "150Ch: carry");   // GetMscdexVersion
    CHECK_EQ(r.bx, 0x0217, "150Ch: BX");
    CHECK_EQ(r.ax, 0x150C, "150Ch: AX");

    // GetDriveLetters, from real-mode code and from protected-mode code.
    std::memset(Mem(kBufferSegment, 0), kUntouchedByte, 32);
    CHECK(!d.Dispatch({0x150D, 0x0000}), "150Dh: carry");
    vdm_host::SetSelector(kBufferSelector, {kSelectorBase, 0xFFFF});
    uint8_t* pm = vdm_host::Memory().data() + kSelectorBase + 0x10;
    std::memset(pm, kUntouchedByte, 32);
    r = vdm_host::Registers{};
    r.msw = 1, r.ax = 0x150D, r.es = kBufferSelector, r.bx = 0x10;
    d.Enter(d.dispatch_, "VDDDispatch");
    CHECK(!(r.flags & 1), "150Dh in protected mode: carry");
    for (const uint8_t* out : {static_cast<const uint8_t*>(Mem(kBufferSegment, 0)), static_cast<const uint8_t*>(pm)}) {
        const char* mode = out == pm ? "150Dh in protected mode" : "150Dh";
        for (size_t i = 0; i < count; ++i) CHECK_EQ(out[i], cdromDrives[i], std::string(mode) + ": drive " + std::to_string(i));
        CHECK_EQ(out[count], kUntouchedByte, std::string(mode) + ": the byte after the list");
    }
}

void HooksCloseTheDevicesAndTheDriverGoesOn(Driver& d) {
    if (!d.Register()) return;   // no CD-ROM drive: no hooks installed
    const auto hooks = vdm_host::Hooks();
    d.Enter(reinterpret_cast<const void*>(hooks.terminate), "terminate hook", {0x1234});
    d.Enter(reinterpret_cast<const void*>(hooks.block), "block hook");
    auto& r = vdm_host::Regs();
    CHECK(!d.Dispatch({0x1500}), "1500h after the hooks: carry");
    CHECK_EQ(r.bx, cdromDrives.size(), "1500h after the hooks: BX");
    d.Dispatch({0x150B, kUntouched, static_cast<uint16_t>(cdromDrives.front())});
    CHECK_EQ(r.ax, 1, "150Bh after the hooks: a known drive whose device is closed is still there");
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: NTVDM.EXE LETTERS|none\n";
    if (argc != 2) return std::fputs(usage, stderr), 2;
    const std::string letters = argv[1];
    std::vector<int> mapped;
    if (letters != "none") {
        for (char c : letters) {
            const char upper = static_cast<char>(c & ~0x20);
            if (upper < 'A' || upper > 'Z') return std::fputs(usage, stderr), 2;
            mapped.push_back(upper - 'A');
        }
    }
    for (int drive = 0; drive < 26; ++drive) {
        const char root[] = {static_cast<char>('A' + drive), ':', '\\', 0};
        if (GetDriveTypeA(root) == DRIVE_CDROM) cdromDrives.push_back(drive);
    }
    for (int drive : mapped)
        if (!IsCdRom(drive)) return std::fprintf(stderr, "the run has not mapped %c: as a CD-ROM drive\n", 'A' + drive), 1;
    if (mapped.empty() && !cdromDrives.empty())
        return std::fprintf(stderr, "'none', but %c: is a CD-ROM drive\n", 'A' + cdromDrives.front()), 1;
    std::printf("CD-ROM drives:");
    for (int drive : cdromDrives) std::printf(" %c:", 'A' + drive);
    std::printf("%s\n", cdromDrives.empty() ? " none" : "");

    const std::pair<const char*, void (*)(Driver&)> tests[] = {
        {"ThreadNotificationsChangeNothing", ThreadNotificationsChangeNothing},
        {"RegistersEveryCdRomDrive", RegistersEveryCdRomDrive},
        {"AnswersTheMscdexFunctions", AnswersTheMscdexFunctions},
        {"HooksCloseTheDevicesAndTheDriverGoesOn", HooksCloseTheDevicesAndTheDriverGoesOn},
    };
    int failedTests = 0;
    for (const auto& [name, run] : tests) {
        currentTest = name;
        const int before = failures;
        {
            Driver d;
            if (d.Load()) run(d);
        }
        std::printf("%s %s\n", failures == before ? "ok    " : "FAILED", name);
        if (failures != before) ++failedTests;
    }
    std::printf("VDMCDROM.DLL: %d checks, %d failed\n", checks, failures);
    return failedTests == 0 ? 0 : 1;
}
