#pragma once
// One fuzz input for the descriptor scan and the directory walk, shared by the libFuzzer
// target and the unit test that replays the kept cases.
//
// Input: byte 0 flags (bit 0 prefer the supplementary descriptor, bit 1 copy mode), byte 1
// the path length (taken modulo 64), the path, then the disc from sector 16 on (sectors 0-15
// are zero; a partial last sector is padded with zeros). Function 0Fh runs on it through
// volume_fixture; anything written outside the caller's answer buffer aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../driver/tests/volume_fixture.h"
#include "cddrive.h"
#include "ntvdm/host/vdm_host.h"

namespace volume_fuzz {

constexpr uint8_t kDrive = 3;            // D:
constexpr uint16_t kPathSegment = 0x1000;
constexpr uint16_t kOutSegment = 0x2000;
constexpr size_t kGuard = 64;            // bytes checked on both sides of the answer
constexpr uint8_t kGuardByte = 0xA5;

inline void RunInput(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const uint8_t flags = data[0];
    const size_t pathLength = std::min<size_t>(data[1] % 64, size - 2);
    const uint8_t* path = data + 2;
    const uint8_t* disc = path + pathLength;
    const size_t discBytes = size - 2 - pathLength;

    std::vector<uint8_t> image(16 * kSectorSize + (discBytes + kSectorSize - 1) / kSectorSize * kSectorSize);
    if (discBytes != 0) std::memcpy(&image[16 * kSectorSize], disc, discBytes);
    volume_fixture::ResetDrives();
    volume_fixture::MountImage(kDrive, image);
    if (CdDrive* d = GetDrive(kDrive, false)) d->vdPreference = d->vdPreferenceSub = flags & 1;

    auto& mem = vdm_host::Memory();
    std::memcpy(&mem[kPathSegment * 16], path, pathLength);
    mem[kPathSegment * 16 + pathLength] = 0;
    uint8_t* out = &mem[kOutSegment * 16];
    std::memset(out - kGuard, kGuardByte, 285 + 2 * kGuard);

    auto& r = vdm_host::Regs();
    const bool copy = (flags & 2) != 0;
    r.cx = static_cast<uint16_t>(kDrive | (copy ? 0x100 : 0));
    r.es = kPathSegment, r.bx = 0, r.si = kOutSegment, r.di = 0;
    volume_fixture::CallMscdex(0x0F);

    const size_t taken = copy ? 285 : 255;
    for (size_t i = 0; i < kGuard; ++i)
        if (out[-1 - static_cast<ptrdiff_t>(i)] != kGuardByte || out[taken + i] != kGuardByte) std::abort();
}

}  // namespace volume_fuzz
