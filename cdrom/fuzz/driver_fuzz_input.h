#pragma once
// One fuzz input for the whole driver, shared by the libFuzzer target and the unit test that
// replays the kept cases: registration, then a sequence of MSCDEX calls (functions 00h to
// 10h and beyond, from real-mode and from protected-mode code, with DOS memory filled at the
// caller's buffer and at the request's transfer address) and NTVDM hook calls, on fake CD-ROM
// drives (os/host/cdio_fake.h) whose devices fail as the input says.
//
// Input: byte 0 the set-up (bit 0 a second drive G:, bit 1 E: without a disc, bit 2 E:'s
// device no longer opens after registration, bit 3 E: with audio tracks, bit 4 E: with a
// catalogue number), then operations up to the end of the input, each a byte k:
//   k % 8 = 0-3  a call: byte mode (bit 0 protected mode), words AX BX CX DX SI DI ES, byte n
//                and n bytes written at ES:BX, byte m and m bytes written at the far pointer
//                the first bytes left at ES:BX + 14 (a request's transfer address)
//   k % 8 = 4    the terminate hook;  5 the block hook;  6 the resume hook, if one is installed
//   k % 8 = 7    bytes c, e, t: the next t % 4 + 1 calls of device call c fail with error e
// After every operation the driver's invariants are checked, and after a call every byte of
// DOS memory that changed must lie in a range MGetVdmPointer handed out during it; a
// violation aborts with its reason.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../testimages/cdimage.h"
#include "cddrive.h"
#include "ntvdm/host/vdm_host.h"
#include "os/cdio.h"
#include "os/host/cdio_fake.h"

namespace driver_fuzz {

constexpr uint16_t kHeaderSegment = 0x0800;
constexpr uint16_t kStackSegment = 0x3000;
constexpr uint16_t kStackPointer = 0xFF00;
constexpr uint16_t kHandle = 0x5A5A;

// Selectors of the protected-mode calls: a 64 KiB one, one reaching past 64 KiB, and one
// whose segment runs off the end of DOS memory.
struct Selector {
    uint16_t selector;
    vdm_host::Segment segment;
};
constexpr Selector kSelectors[] = {
    {0x0087, {0x20000, 0xFFFF}},
    {0x008F, {0x40000, 0x1FFFF}},
    {0x0097, {kVdmMemorySize - 0x100, 0xFFFF}},
};

// The device calls errors can be injected into.
constexpr uint32_t kFailingCalls[] = {
    cdio_fake::kCallOpen, cdio_fake::kCallRead, cdio::kIoctlCdromReadToc,
    cdio::kIoctlCdromReadQChannel, cdio::kIoctlCdromCheckVerify, cdio::kIoctlCdromPlayAudioMsf,
    cdio::kIoctlCdromPauseAudio, cdio::kIoctlCdromStopAudio, cdio::kIoctlCdromResumeAudio,
    cdio::kIoctlCdromGetVolume, cdio::kIoctlCdromSetVolume, cdio::kIoctlCdromMediaRemoval,
    cdio::kIoctlCdromEjectMedia, cdio::kIoctlCdromLoadMedia, cdio::kIoctlCdromSeekAudioMsf,
    cdio::kIoctlScsiPassThroughDirect, cdio::kIoctlScsiGetAddress,
};
constexpr uint32_t kErrors[] = {cdio::kErrorNotReady, cdio::kErrorNoMediaInDrive, cdio::kErrorMediaChanged,
                                cdio::kErrorIoDevice, cdio::kErrorAccessDenied, cdio::kErrorInvalidFunction};

[[noreturn]] inline void Violation(const char* what) {
    std::fprintf(stderr, "driver fuzz: %s\n", what);
    std::abort();
}

// A small ISO 9660 disc, written once into the working folder (or where VDMCDROM_FUZZ_IMAGE says).
inline const std::string& DiscImage() {
    static const std::string path = [] {
        const char* env = std::getenv("VDMCDROM_FUZZ_IMAGE");
        std::string p = env ? env : "vdmcdrom-driver-fuzz.iso";
        cdimage::Volume v;
        v.descriptors[0].copyright = "COPYR.TXT;1";
        v.root = cdimage::Dir("", {cdimage::File("COPYR.TXT;1", "(c)"), cdimage::File("FILE.DAT;1", "data"),
                                   cdimage::Dir("DATA", {cdimage::File("DEEP.BIN;2", "deep")})});
        const auto image = cdimage::Build(v);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                 static_cast<std::streamsize>(image.size()));
        return p;
    }();
    return path;
}

inline void CheckInvariants() {
    int count = 0, first = -1;
    for (int i = 0; i < kDriveTableSize; ++i) {
        const CdDrive* d = cdDriveTable[i];
        if (!d) continue;
        ++count;
        if (first < 0) first = i;
        if (d->drive != i) Violation("a record's drive is not its table index");
        if (d->playing && d->paused) Violation("playing and paused at once");
        if (d->mediaState != 1 && d->mediaState != 0xFF) Violation("media state neither 1 nor FFh");
        if (d->deviceError != 0 && d->deviceError != kDeviceNotReady && d->deviceError != kDeviceGeneralFailure)
            Violation("a device error other than 21 or 31");
        const auto& fake = cdio_fake::Get(static_cast<char>('A' + i));
        if (fake.openHandles != (d->handle != kInvalidDevice ? 1 : 0)) Violation("device handles leaked or lost");
    }
    if (count != cdDriveCount) Violation("cdDriveCount is not the number of records");
    if (first != firstCdDrive) Violation("firstCdDrive is not the lowest record");
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool More() const { return p_ < end_; }
    uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    uint16_t Word() {
        const uint8_t lo = Byte();
        return static_cast<uint16_t>(lo | Byte() << 8);
    }
    std::vector<uint8_t> Bytes() {
        const size_t n = std::min<size_t>(Byte(), static_cast<size_t>(end_ - p_));
        std::vector<uint8_t> out(p_, p_ + n);
        p_ += n;
        return out;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// DOS memory as the last check left it, with what the input itself wrote since.
inline std::vector<uint8_t>& Shadow() {
    static std::vector<uint8_t> shadow(kVdmMemorySize);
    return shadow;
}

// Writes bytes at seg:off as a caller in that mode sees it; what does not map is left out.
inline void Put(uint16_t segment, uint16_t offset, const std::vector<uint8_t>& bytes, bool protectedMode) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint32_t off = offset + static_cast<uint32_t>(i);
        if (off > 0xFFFF) break;
        if (uint8_t* p = MGetVdmPointer(uint32_t{segment} << 16 | off, 1, protectedMode))
            *p = Shadow()[p - vdm_host::Memory().data()] = bytes[i];
    }
}

inline bool Mapped(const std::vector<vdm_host::Mapping>& mappings, uint32_t at) {
    for (const auto& m : mappings)
        if (at >= m.linear && at - m.linear < m.size) return true;
    return false;
}

inline void Call(Reader& in) {
    const bool pm = (in.Byte() & 1) != 0;
    vdm_host::Registers r{};
    r.ax = in.Word(), r.bx = in.Word(), r.cx = in.Word(), r.dx = in.Word();
    r.si = in.Word(), r.di = in.Word(), r.es = in.Word();
    const auto buffer = in.Bytes();
    const auto transfer = in.Bytes();
    for (const auto& s : kSelectors) vdm_host::SetSelector(s.selector, s.segment);
    Put(r.es, r.bx, buffer, pm);
    if (const uint8_t* far = MGetVdmPointer(uint32_t{r.es} << 16 | r.bx, 18, pm)) {
        Put(static_cast<uint16_t>(far[16] | far[17] << 8), static_cast<uint16_t>(far[14] | far[15] << 8), transfer,
            pm);
    }
    uint8_t* frame = vdm_host::Memory().data() + uint32_t{kStackSegment} * 16 + kStackPointer;
    if (!pm) {
        const uint8_t bytes[8] = {static_cast<uint8_t>(r.ax), static_cast<uint8_t>(r.ax >> 8), 0x34, 0x12, 0, 0x10,
                                  0x03, 0x72};
        std::memcpy(frame, bytes, sizeof bytes);
        std::memcpy(&Shadow()[frame - vdm_host::Memory().data()], bytes, sizeof bytes);
        r.ax = kHandle;
        r.ss = kStackSegment, r.sp = kStackPointer;
    }
    r.msw = pm ? 1 : 0;
    r.flags = 1;
    vdm_host::Regs() = r;

    std::vector<vdm_host::Mapping> mappings;
    vdm_host::RecordMappings(&mappings);
    VDDDispatch();
    vdm_host::RecordMappings(nullptr);

    const uint8_t* after = vdm_host::Memory().data();
    constexpr size_t kBlock = 4096;
    for (size_t block = 0; block < kVdmMemorySize; block += kBlock) {
        const size_t n = std::min(kBlock, kVdmMemorySize - block);
        uint8_t* before = Shadow().data() + block;
        if (std::memcmp(after + block, before, n) == 0) continue;
        for (size_t i = 0; i < n; ++i)
            if (after[block + i] != before[i] && !Mapped(mappings, static_cast<uint32_t>(block + i)))
                Violation("a write outside every range the call mapped");
        std::memcpy(before, after + block, n);
    }
    if (vdm_host::Regs().flags & 1) {
        switch (vdm_host::Regs().ax) {
        case kErrInvalidFunction: case kErrFileNotFound: case kErrInvalidFormat:
        case kErrInvalidDrive: case kErrNotReady: case kErrReadFault: break;
        default: Violation("carry set with AX not a DOS error number the driver gives");
        }
    }
    if (!pm && (frame[6] & 1) != (vdm_host::Regs().flags & 1)) Violation("the frame's carry is not the handler's");
}

inline void RunInput(const uint8_t* data, size_t size) {
    if (size < 1) return;
    Reader in(data, size);
    const uint8_t setup = in.Byte();
    vdm_host::Reset();
    cdio_fake::Reset();
    UnloadDriver();
    auto& e = cdio_fake::AddDrive('E', DiscImage());
    if (setup & 2) e.mediaPresent = false;
    if (setup & 8) {
        e.tracks = {{1, 4, 0}, {2, 0, 40}, {3, 0, 60}};
        e.leadOut = 90;
    }
    if (setup & 16) e.mediaCatalog = "1234567890123";
    if (setup & 1) cdio_fake::AddDrive('G', DiscImage());

    vdm_host::Regs().cx = kHeaderSegment;
    VDDRegisterInit();
    Shadow() = vdm_host::Memory();   // with the device header as registration filled it
    if (setup & 4) e.openReadWrite = e.openReadOnly = false;
    CheckInvariants();

    while (in.More()) {
        const uint8_t k = in.Byte();
        const auto& hooks = vdm_host::Hooks();
        switch (k % 8) {
        case 4: if (hooks.terminate) hooks.terminate(in.Word()); break;
        case 5: if (hooks.block) hooks.block(); break;
        case 6: if (hooks.resume) hooks.resume(); break;
        case 7: {
            const uint32_t call = kFailingCalls[in.Byte() % std::size(kFailingCalls)];
            const uint32_t error = kErrors[in.Byte() % std::size(kErrors)];
            cdio_fake::InjectError('E', call, error, in.Byte() % 4 + 1);
            break;
        }
        default: Call(in); break;
        }
        CheckInvariants();
    }
    UnloadDriver();
}

}  // namespace driver_fuzz
