// Side by side in one process: FileCopy against the platform's CopyFileA on one 64 MiB file,
// and ExtractRcData against a plain write of the same payload bytes. Prints the times and
// the ratios (the platform's time over ours: 1.0 is as fast, more is faster).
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

    double ours = 1e9, platform = 1e9;
    for (int r = 0; r < rounds; ++r) {
        double t = Now();
        FileCopy(source, dir + "\\ours.bin", &fileBar, &totalBar, &label);
        ours = std::min(ours, Now() - t);
        t = Now();
        CopyFileA(source.c_str(), (dir + "\\platform.bin").c_str(), FALSE);
        platform = std::min(platform, Now() - t);
    }
    std::printf("FileCopy 64 MiB:      %.3f s, CopyFileA %.3f s, ratio %.2f\n", ours, platform,
                platform / ours);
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
    double extract = 1e9, plain = 1e9;
    for (int r = 0; r < rounds; ++r) {
        double t = Now();
        ExtractRcData(dir + "\\extract.bin", payload, &fileBar, &totalBar, &label);
        extract = std::min(extract, Now() - t);
        t = Now();
        HANDLE h = CreateFileA((dir + "\\plain.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD n;
        WriteFile(h, data, DWORD(size), &n, nullptr);
        CloseHandle(h);
        plain = std::min(plain, Now() - t);
    }
    std::printf("ExtractRcData %s (%zu bytes): %.3f s, plain write %.3f s, ratio %.2f"
                " (the extraction pauses 60 ms by design)\n",
                payload.c_str(), size, extract, plain, plain / extract);
    for (const char* f : {"source.bin", "ours.bin", "platform.bin", "extract.bin", "plain.bin"})
        DeleteFileA((dir + "\\" + f).c_str());
    RemoveDirectoryA(dir.c_str());
    return 0;
}
