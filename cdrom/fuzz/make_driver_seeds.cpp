// Writes the driver fuzz target's seed inputs (layout in driver_fuzz_input.h): call sequences
// that reach every function and every device request. Usage: make_driver_seeds DIR
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kE = 4;
constexpr uint16_t kBuf = 0x4000, kXfer = 0x5000;   // real-mode segments
constexpr uint16_t kSel = 0x0087;                    // a 64 KiB selector of the target

struct Seed {
    std::vector<uint8_t> bytes;
    void Byte(uint8_t b) { bytes.push_back(b); }
    void Word(uint16_t w) { Byte(static_cast<uint8_t>(w)), Byte(static_cast<uint8_t>(w >> 8)); }
    void Data(const std::vector<uint8_t>& d) {
        Byte(static_cast<uint8_t>(d.size()));
        bytes.insert(bytes.end(), d.begin(), d.end());
    }
    void Call(uint16_t ax, uint16_t cx = kE, uint16_t dx = 0, std::vector<uint8_t> buffer = {},
              std::vector<uint8_t> transfer = {}, bool pm = false, uint16_t si = 0, uint16_t di = 0) {
        Byte(0);
        Byte(pm ? 1 : 0);
        const uint16_t bx = pm ? 0x0100 : 0;
        for (uint16_t w : {ax, bx, cx, dx, si, di, pm ? kSel : kBuf}) Word(w);
        Data(buffer);
        Data(transfer);
    }
    // A device request header of command, with its transfer address at kXfer:0000.
    void Request(uint8_t command, std::vector<uint8_t> tail = {}, std::vector<uint8_t> block = {}) {
        std::vector<uint8_t> h(27, 0);
        h[0] = 27, h[2] = command;
        h[14] = 0, h[15] = 0, h[16] = static_cast<uint8_t>(kXfer), h[17] = kXfer >> 8;
        for (size_t i = 0; i < tail.size() && 13 + i < h.size(); ++i) h[13 + i] = tail[i];
        Call(0x1510, kE, 0, h, block);
    }
    void Write(const std::string& path) const {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
};

std::vector<uint8_t> Path(const std::string& s) {
    std::vector<uint8_t> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];

    Seed functions;   // 00h to 11h, real mode
    functions.Byte(0x01);   // E: and G:
    for (uint16_t f = 0; f <= 0x11; ++f) functions.Call(static_cast<uint16_t>(0x1500 | f), kE, 0);
    functions.Call(0x150E, kE, 0x0201);                  // set the supplementary preference
    functions.Call(0x150F, kE | 0x100, 0, Path("\\DATA\\DEEP.BIN"), {}, false, 0x6000, 0);
    functions.Call(0x1508, kE, 2, {}, {}, false, 0, 16);
    functions.Write(dir + "/functions");

    Seed pm;   // the same from protected-mode code
    pm.Byte(0x00);
    for (uint16_t f : {0x1501, 0x1502, 0x1505, 0x1508, 0x150D, 0x150F, 0x1510})
        pm.Call(f, kE, 1, f == 0x150F ? Path("\\FILE.DAT") : std::vector<uint8_t>{}, {}, true);
    pm.Write(dir + "/protected-mode");

    Seed ioctl;   // every IOCTL input and output code, then the hooks
    ioctl.Byte(0x08 | 0x10);   // audio tracks, catalogue number
    for (uint8_t code = 0; code <= 0x10; ++code) ioctl.Request(0x03, {}, {code, 1, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    for (uint8_t code = 0; code <= 0x06; ++code) ioctl.Request(0x0C, {}, {code, 1, 9, 2, 9, 3, 9, 4, 9});
    ioctl.Byte(4), ioctl.Word(0x1234);   // terminate hook
    ioctl.Byte(5);                       // block hook
    ioctl.Request(0x03, {}, {0x06});
    ioctl.Write(dir + "/ioctl");

    Seed audio;   // play, pause, resume, stop, reads and seeks, failing devices
    audio.Byte(0x08);
    audio.Request(0x84, {0, 0xE8, 0x03, 0, 0, 0xEE, 0x02, 0, 0});   // play from 1000 for 750
    audio.Request(0x85);
    audio.Request(0x03, {}, {0x0F});
    audio.Request(0x88);
    audio.Request(0x85);
    audio.Request(0x85);
    audio.Request(0x80, {0, 0, 0, 0, 0, 1, 0, 16, 0, 0, 0, 0});      // ReadLong sector 16
    audio.Request(0x83, {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0});          // Seek, Red Book
    audio.Byte(7), audio.Byte(3), audio.Byte(0), audio.Byte(2);      // Q channel not ready
    audio.Request(0x03, {}, {0x01, 0});
    audio.Byte(7), audio.Byte(0), audio.Byte(3), audio.Byte(0);      // the device no longer opens
    audio.Byte(5);
    audio.Request(0x07);
    audio.Call(0x1500, 0, 0);
    audio.Write(dir + "/audio");
    return 0;
}
