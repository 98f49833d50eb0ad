// The volume tests' view of the driver (see volume_fixture.h): fake CD devices on image
// files, registration as RegisterModule runs it, and calls through VDDDispatch with the
// caller's AX and INT 2Fh frame on the DOS stack, as the resident DOS program leaves them.
#include "volume_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "cddrive.h"
#include "ntvdm/host/vdm_host.h"
#include "os/host/cdio_fake.h"

namespace volume_fixture {
namespace {
constexpr uint16_t kHeaderSegment = 0x0800;
constexpr uint16_t kStackSegment = 0x3000;
constexpr uint16_t kStackPointer = 0xFF00;
std::vector<char> letters;   // drives mounted since ResetDrives

std::string WriteImage(char letter, const std::vector<uint8_t>& image) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() / "vdmcdrom-volume-tests" /
               (info ? std::string(info->test_suite_name()) + "." + info->name() : "any");
    std::filesystem::create_directories(dir);
    const auto path = (dir / (std::string(1, letter) + ".iso")).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return path;
}
}  // namespace

void ResetDrives() {
    UnloadDriver();
    vdm_host::Reset();
    cdio_fake::Reset();
    letters.clear();
}

void MountImage(uint8_t drive, const std::vector<uint8_t>& image) {
    const char letter = static_cast<char>('A' + drive);
    const std::string path = WriteImage(letter, image);
    if (std::find(letters.begin(), letters.end(), letter) != letters.end()) {
        cdio_fake::Get(letter).image = path;   // a new disc in a known drive
        if (CdDrive* d = GetDrive(drive, false)) CloseCdDevice(*d);
        return;
    }
    cdio_fake::AddDrive(letter, path);
    letters.push_back(letter);
    // Register again with every drive mounted so far.
    UnloadDriver();
    const vdm_host::Registers saved = vdm_host::Regs();
    vdm_host::Regs().cx = kHeaderSegment;
    vdm_host::Regs().dx = 0;
    VDDRegisterInit();
    const bool failed = (vdm_host::Regs().flags & 1) != 0;
    vdm_host::Regs() = saved;
    ASSERT_FALSE(failed) << "registration failed";
}

void EjectDisc(uint8_t drive) { cdio_fake::Get(static_cast<char>('A' + drive)).mediaPresent = false; }

uint32_t DeviceReads() {
    uint32_t n = 0;
    for (char letter : letters) n += static_cast<uint32_t>(cdio_fake::Get(letter).Count(cdio_fake::kCallRead));
    return n;
}

bool CallMscdex(uint8_t function) {
    auto& r = vdm_host::Regs();
    const uint16_t ax = static_cast<uint16_t>(0x1500 | function);
    r.ss = kStackSegment;
    r.sp = kStackPointer;
    uint8_t* frame = vdm_host::Memory().data() + uint32_t{kStackSegment} * 16 + kStackPointer;
    frame[0] = static_cast<uint8_t>(ax), frame[1] = static_cast<uint8_t>(ax >> 8);
    frame[2] = 0x34, frame[3] = 0x12;                                 // IP
    frame[4] = 0x00, frame[5] = 0x10;                                 // CS
    frame[6] = static_cast<uint8_t>(0x02 | (r.flags & 1)), frame[7] = 0x72;   // FLAGS
    r.ax = 0x5A5A;   // the handle the DOS program loads for DispatchCall
    VDDDispatch();
    return (frame[6] & 1) != 0;
}
}  // namespace volume_fixture
