// The driver's test fixture (see driver_fixture.h).
#include "driver_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fixture {
namespace {

// Test support for the driver: Image builds a disk image whose sectors carry their own numbers,
// PutIsoDescriptors lays an ISO 9660 volume over it, and Write stores it in a folder of the
// current test so AddDrive can hand the file to cdio_fake under a drive letter. SetUp resets the
// simulated DOS box and the fake drives and calls UnloadDriver, as TearDown does too. Register
// passes CX:DX as the device header and reads the carry back. Call lays the caller's INT 2Fh frame
// on the DOS stack before VDDDispatch, and CallerCarry reads the carry from that frame.
std::filesystem::path TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() / "vdmcdrom-tests" /
               (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::create_directories(dir);
    return dir;
}

// Fills the field with spaces, then copies the text without its terminator, as ISO 9660 pads
// identifiers; the text must fit within width.
void PutId(uint8_t* field, const char* text, size_t width) {
    std::memset(field, ' ', width);
    std::memcpy(field, text, std::strlen(text));
}

}  // namespace

// Sector n is filled with the low byte of n, and its first four bytes hold n in host order, so
// read data shows which sector it came from; e.g. sector 300 starts 2C 01 00 00 and continues with
// 2Ch bytes.
Image::Image(uint32_t sectors) : bytes_(size_t{sectors} * kSectorSize) {
    for (uint32_t n = 0; n < sectors; ++n) {
        uint8_t* s = Sector(n);
        std::memset(s, static_cast<uint8_t>(n), kSectorSize);
        std::memcpy(s, &n, 4);
    }
}

std::string Image::Write(const std::string& name) {
    const auto path = (TempDir() / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes_.data()),
                                                static_cast<std::streamsize>(bytes_.size()));
    return path;
}

void PutIsoDescriptors(Image& image, const char* copyright, const char* abstract, const char* biblio) {
    const uint32_t sectors = static_cast<uint32_t>(image.Bytes().size() / kSectorSize);
    // Sectors 16 to 20 are zeroed first, so the image needs at least 21 sectors.
    for (uint32_t n = 16; n < 21; ++n) std::memset(image.Sector(n), 0, kSectorSize);
    for (uint32_t n = 16; n <= 18; ++n) {
        uint8_t* vd = image.Sector(n);
        // Sector 16 is the primary descriptor (type 1), 17 the supplementary one (2), and 18 the
        // terminator (FFh), which keeps only type, CD001 and version.
        vd[0] = n == 16 ? 1 : n == 17 ? 2 : 0xFF;
        std::memcpy(vd + 1, "CD001", 5);
        vd[6] = 1;
        if (n == 18) continue;
        PutId(vd + 8, "FAKE", 32);
        PutId(vd + 40, "VAULT", 32);
        std::memcpy(vd + 80, &sectors, 4);
        vd[128] = 0x00, vd[129] = 0x08;   // block size 2048
        uint8_t* root = vd + 156;         // root directory record
        // Root record: 34 bytes long, extent at sector 20, one sector in size, flag 2 marks a
        // directory, name length 1.
        root[0] = 34;
        const uint32_t extent = 20, size = kSectorSize;
        std::memcpy(root + 2, &extent, 4);
        std::memcpy(root + 10, &size, 4);
        root[25] = 2;
        root[32] = 1;
        PutId(vd + 702, copyright, 37);
        PutId(vd + 739, abstract, 37);
        PutId(vd + 776, biblio, 37);
    }
    // Two such records follow, named 00h and 01h, the ISO 9660 names of . and ..
    uint8_t* dir = image.Sector(20);   // "." and ".."
    for (int i = 0; i < 2; ++i) {
        uint8_t* r = dir + 34 * i;
        r[0] = 34;
        const uint32_t extent = 20, size = kSectorSize;
        std::memcpy(r + 2, &extent, 4);
        std::memcpy(r + 10, &size, 4);
        r[25] = 2;
        r[32] = 1;
        r[33] = static_cast<uint8_t>(i);
    }
}

uint8_t* Mem(uint16_t segment, uint16_t offset) {
    return vdm_host::Memory().data() + uint32_t{segment} * 16 + offset;
}
uint16_t Word(uint16_t segment, uint16_t offset) {
    const uint8_t* p = Mem(segment, offset);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Dword(uint16_t segment, uint16_t offset) {
    return Word(segment, offset) | uint32_t{Word(segment, static_cast<uint16_t>(offset + 2))} << 16;
}

void DriverTest::SetUp() {
    vdm_host::Reset();
    cdio_fake::Reset();
    UnloadDriver();
}

void DriverTest::TearDown() { UnloadDriver(); }

cdio_fake::Drive& DriverTest::AddDrive(char letter, uint32_t sectors) {
    Image image(sectors);
    return AddDrive(letter, image);
}

cdio_fake::Drive& DriverTest::AddDrive(char letter, Image& image) {
    return cdio_fake::AddDrive(letter, image.Write(std::string(1, letter) + ".iso"));
}

bool DriverTest::Register() {
    R().cx = kHeaderSegment;
    R().dx = 0;
    VDDRegisterInit();
    return (R().flags & 1) == 0;
}

void DriverTest::Call(const In& in) {
    auto& r = R();
    r.ss = kStackSegment;
    r.sp = kStackPointer;
    // The frame at SS:SP is the caller's AX, then the IP, CS and FLAGS the INT 2Fh pushed.
    uint8_t* frame = Mem(r.ss, r.sp);
    frame[0] = static_cast<uint8_t>(in.ax), frame[1] = static_cast<uint8_t>(in.ax >> 8);
    frame[2] = 0x34, frame[3] = 0x12;               // IP
    frame[4] = 0x00, frame[5] = 0x10;               // CS
    frame[6] = static_cast<uint8_t>(0x02 | (in.carry ? 1 : 0)), frame[7] = 0x72;   // FLAGS, IF set
    r.ax = 0x5A5A;   // the handle the DOS program loads for DispatchCall
    r.bx = in.bx, r.cx = in.cx, r.dx = in.dx, r.si = in.si, r.di = in.di, r.es = in.es;
    r.flags = in.carry ? 1 : 0;
    VDDDispatch();
}

// Offset 6 is the FLAGS word of the frame Call built; bit 0 is the carry the IRET gives the
// caller.
bool DriverTest::CallerCarry() { return (*Mem(kStackSegment, kStackPointer + 6) & 1) != 0; }

}  // namespace fixture
