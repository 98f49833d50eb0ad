#pragma once
// The driver's test fixture: the simulated DOS box (ntvdm/host), fake CD devices on disc
// images (os/host/cdio_fake.h) and the driver's globals, all fresh for every test.
//
// Call() does what the resident DOS program does for INT 2Fh AX = 15xxh: it lays the caller's
// AX and an INT 2Fh frame (IP, CS, FLAGS with the caller's carry) on the DOS stack, loads AX
// with the handle and calls VDDDispatch with the caller's other registers; afterwards the
// registers hold the answer and CallerCarry() reads the carry from the frame, as the IRET
// would hand it back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cddrive.h"
#include "ntvdm/host/vdm_host.h"
#include "os/host/cdio_fake.h"

namespace fixture {

constexpr uint16_t kHeaderSegment = 0x0800;   // the DOS program's CdDeviceHeader at 0800:0000
constexpr uint16_t kStackSegment = 0x3000;
constexpr uint16_t kStackPointer = 0xFF00;
constexpr uint16_t kBufferSegment = 0x4000;   // a caller's buffer at 4000:0000

// A disc image file of count sectors whose sector n starts with the dword n and is filled
// with the byte n & FFh; sectors 16 on may be replaced with Put before it is written.
class Image {
public:
    explicit Image(uint32_t sectors);
    std::vector<uint8_t>& Bytes() { return bytes_; }
    uint8_t* Sector(uint32_t n) { return bytes_.data() + size_t{n} * kSectorSize; }
    std::string Write(const std::string& name);   // into the test's temporary folder; the path
private:
    std::vector<uint8_t> bytes_;
};

// Volume descriptors at sectors 16 on: primary (ISO 9660) with the three file names, then
// a supplementary one, then the terminator; the root directory at sector 20.
void PutIsoDescriptors(Image& image, const char* copyright, const char* abstract, const char* biblio);

uint8_t* Mem(uint16_t segment, uint16_t offset);
uint16_t Word(uint16_t segment, uint16_t offset);
uint32_t Dword(uint16_t segment, uint16_t offset);

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fake drive with a disc of 64 sectors (see Image).
    cdio_fake::Drive& AddDrive(char letter, uint32_t sectors = 64);
    cdio_fake::Drive& AddDrive(char letter, Image& image);
    // VDDRegisterInit as RegisterModule runs it, header at kHeaderSegment:0; true when the
    // carry came back clear.
    bool Register();

    struct In {
        uint16_t ax, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = kBufferSegment;
        bool carry = false;
    };
    // One dispatched call; the registers afterwards are in vdm_host::Regs().
    void Call(const In& in);
    void Call(uint16_t ax, uint16_t cx = 0, uint16_t bx = 0, uint16_t dx = 0) { Call(In{ax, bx, cx, dx}); }
    static vdm_host::Registers& R() { return vdm_host::Regs(); }
    static bool CallerCarry();
    static uint8_t HeaderByte(uint16_t offset) { return *Mem(kHeaderSegment, offset); }
};

}  // namespace fixture
