// Side by side in one process, the best of ROUNDS each:
// - FileCopy on one 64 MiB file against the platform's CopyFileA (which lets no message
//   through), and against the least the copy has to do: a plain loop of one read, one write
//   and one message pass per 64 KiB block;
// - ExtractRcData against a plain write of the same payload bytes, and against that write
//   plus the extraction's three pauses of 20 ms.
// Prints the times and the ratios. CopyFileA's ratio is the platform's time over ours (more
// is faster); the ratios to the plain loop and the paused write are our time over theirs
// (1.00 costs nothing beyond what the copy or extraction has to do).
//   payload_bench [FOLDER] [PAYLOAD] [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "untUtilsFiles.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/streams.h"

namespace {

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// One pass over the thread's pending messages, as a copy makes after every block.
void PassMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The copy with nothing around it: 64 KiB blocks, a message pass after each, ending after a
// short read as FileCopy does.
void PlainCopy(const std::string& source, const std::string& target) {
    HANDLE from = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE to = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    std::vector<char> buffer(65536);
    DWORD got = 0, put = 0;
    do {
        if (!ReadFile(from, buffer.data(), DWORD(buffer.size()), &got, nullptr)) got = 0;
        if (got) WriteFile(to, buffer.data(), got, &put, nullptr);
        PassMessages();
    } while (got == buffer.size());
    CloseHandle(to);
    CloseHandle(from);
}

void PlainWrite(const std::string& target, const void* data, size_t size) {
    HANDLE h = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD n;
    WriteFile(h, data, DWORD(size), &n, nullptr);
    CloseHandle(h);
}

}  // namespace

int main(int argc, char** argv) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string dir = argc > 1 && *argv[1] ? argv[1] : std::string(tmp) + "vs-bench";
    std::string payload = argc > 2 ? argv[2] : "CAT_VLD";
    int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    CreateDirectoryA(dir.c_str(), nullptr);

    std::string source = dir + "\\source.bin";
    {
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131 + 7);
        HANDLE h = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n;
        for (int i = 0; i < 64; ++i) WriteFile(h, block.data(), DWORD(block.size()), &n, nullptr);
        CloseHandle(h);
    }
    TProgressBar fileBar(nullptr), totalBar(nullptr);
    TLabel label(nullptr);
    fileBar.SetMax(10);
    fileBar.SetStep(64);
    totalBar.SetMax(1000);
    totalBar.SetStep(1);

    double ours = 1e9, platform = 1e9, loop = 1e9;
    for (int r = 0; r < rounds; ++r) {
        double t = Now();
        FileCopy(source, dir + "\\ours.bin", &fileBar, &totalBar, &label);
        ours = std::min(ours, Now() - t);
        t = Now();
        CopyFileA(source.c_str(), (dir + "\\platform.bin").c_str(), FALSE);
        platform = std::min(platform, Now() - t);
        t = Now();
        PlainCopy(source, dir + "\\loop.bin");
        loop = std::min(loop, Now() - t);
    }
    std::printf("FileCopy 64 MiB:      %.3f s, CopyFileA %.3f s, ratio %.2f\n", ours, platform,
                platform / ours);
    std::printf("  plain loop of read, write and message pass per 64 KiB: %.3f s;"
                " FileCopy / loop %.2f\n", loop, ours / loop);
    // What the 1,025 message passes of that copy cost by themselves.
    double t = Now();
    for (int i = 0; i < 1025; ++i) Application->ProcessMessages();
    std::printf("  of which 1,025 passes of ProcessMessages alone: %.3f s\n", Now() - t);

    const void* data = nullptr;
    size_t size = 0;
    if (!FindModuleResource(payload, kRcData, &data, &size)) {
        std::printf("no payload %s\n", payload.c_str());
        return 1;
    }
    double extract = 1e9, plain = 1e9, paused = 1e9;
    for (int r = 0; r < rounds; ++r) {
        double t = Now();
        ExtractRcData(dir + "\\extract.bin", payload, &fileBar, &totalBar, &label);
        extract = std::min(extract, Now() - t);
        t = Now();
        PlainWrite(dir + "\\plain.bin", data, size);
        plain = std::min(plain, Now() - t);
        t = Now();
        PlainWrite(dir + "\\paused.bin", data, size);
        for (int i = 0; i < 3; ++i) Sleep(20);
        paused = std::min(paused, Now() - t);
    }
    std::printf("ExtractRcData %s (%zu bytes): %.3f s, plain write %.3f s, ratio %.2f"
                " (the extraction pauses 60 ms by design)\n",
                payload.c_str(), size, extract, plain, plain / extract);
    std::printf("  plain write with the three 20 ms pauses: %.3f s; ExtractRcData / paused write %.2f\n",
                paused, extract / paused);
    for (const char* f : {"source.bin", "ours.bin", "platform.bin", "loop.bin", "extract.bin", "plain.bin", "paused.bin"})
        DeleteFileA((dir + "\\" + f).c_str());
    RemoveDirectoryA(dir.c_str());
    return 0;
}
