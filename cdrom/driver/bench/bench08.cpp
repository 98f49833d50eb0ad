// Function 08h (absolute disk read) through the driver's real code on the fake CD device,
// against plain reads of the same sectors from the image file: sectors per second and ratio.
// Usage: vdmcdrom_bench IMAGE [SECONDS_PER_RUN]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cddrive.h"
#include "ntvdm/host/vdm_host.h"
#include "os/host/cdio_fake.h"

namespace {

using Clock = std::chrono::steady_clock;

// 256 sectors of 2048 bytes fill 80000h bytes, so the buffer ends exactly at 9000:0000, where the
// stack segment starts.
constexpr uint16_t kBufferSegment = 0x1000;   // 1000:0000 holds 256 sectors below 640 KiB
constexpr uint16_t kStackSegment = 0x9000;
// The frame at 9000:FF00 starts at linear address 9FF00h, and DriverRead writes eight bytes there.
constexpr uint16_t kStackPointer = 0xFF00;

// Makes one 08h call the way a DOS program would. The caller's saved words sit at SS:SP, CX 4
// selects E: (the only drive main adds), DX is the sector count, SI:DI the first sector split into
// high and low words, and ES:BX the buffer. Success means bit 0 of the saved word at frame offset
// 6 is still clear and AX is 0 after the dispatch.
bool DriverRead(uint32_t first, uint16_t count) {
    auto& r = vdm_host::Regs();
    uint8_t* frame = vdm_host::Memory().data() + kStackSegment * 16 + kStackPointer;
    frame[0] = 0x08, frame[1] = 0x15;   // the caller's AX, 1508h
    // The carry of the answer is read back from this saved word, so it starts with bit 0 clear.
    frame[6] = 0x02, frame[7] = 0x02;
    r.ss = kStackSegment, r.sp = kStackPointer, r.ax = 1;
    r.cx = 4, r.dx = count, r.si = static_cast<uint16_t>(first >> 16), r.di = static_cast<uint16_t>(first);
    r.es = kBufferSegment, r.bx = 0;
    VDDDispatch();
    return (frame[6] & 1) == 0 && r.ax == 0;
}

bool PlainRead(int fd, std::vector<uint8_t>& buffer, uint32_t first, uint16_t count) {
    // The length is widened before multiplying, and the offset is computed as off_t, so large
    // sector numbers do not wrap in 32 bits. A short pread counts as a failed read.
    const size_t length = size_t{count} * kSectorSize;
    return pread(fd, buffer.data(), length, off_t(first) * kSectorSize) == static_cast<ssize_t>(length);
}

// Sectors per second of reads of count sectors, walking the image round and round.
template <typename Read>
double Rate(uint32_t sectors, uint16_t count, double seconds, Read read) {
    uint64_t done = 0;
    uint32_t next = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        // The clock is read only once per 64 reads, which keeps its cost out of the rate. Each run
        // therefore lasts at least seconds, plus up to 64 more reads.
        for (int i = 0; i < 64; ++i) {
            // Wraps to sector 0 whenever the next read would pass the end. With 1000 sectors and
            // count 256, reads start at 0, 256 and 512, then at 0 again, because 768 + 256 exceeds
            // 1000.
            if (next + count > sectors) next = 0;
            // Any failed read ends the whole program with status 1.
            if (!read(next, count)) {
                std::fprintf(stderr, "read of %u sectors at %u failed\n", count, next);
                std::exit(1);
            }
            next += count;
            done += count;
        }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return done / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s IMAGE [SECONDS_PER_RUN]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    // The division drops a partial last sector.
    const uint32_t sectors = static_cast<uint32_t>(lseek(fd, 0, SEEK_END) / kSectorSize);
    // Requires at least 256 sectors, so that the largest count of 256, read from sector 0 after
    // every wrap, fits in the image.
    if (sectors < 256) {
        std::fprintf(stderr, "%s: fewer than 256 sectors\n", argv[1]);
        return 1;
    }

    vdm_host::Reset();
    cdio_fake::Reset();
    cdio_fake::AddDrive('E', argv[1]);
    vdm_host::Regs().cx = 0x0800;
    vdm_host::Regs().dx = 0;
    VDDRegisterInit();
    // Registration reports failure through the carry flag.
    if (vdm_host::Regs().flags & 1) {
        std::fprintf(stderr, "registration failed\n");
        return 1;
    }

    std::vector<uint8_t> buffer(256 * kSectorSize);
    std::printf("%-18s %16s %16s %7s\n", "sectors per call", "08h sectors/s", "file sectors/s", "ratio");
    // Each count is timed first with plain file reads, then through the driver, both walking the
    // same sectors from sector 0. The ratio column is the driver rate divided by the file rate.
    for (uint16_t count : {1, 16, 256}) {
        const double plain = Rate(sectors, count, seconds, [&](uint32_t first, uint16_t n) {
            return PlainRead(fd, buffer, first, n);
        });
        const double driver = Rate(sectors, count, seconds, DriverRead);
        std::printf("%-18u %16.0f %16.0f %7.2f\n", count, driver, plain, driver / plain);
    }
    // Closes and frees the driver's records before the image file is closed.
    UnloadDriver();
    close(fd);
    return 0;
}
