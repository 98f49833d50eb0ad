// vdmcdrom-run: runs a DOS program in the harness's NTVDM box with the CD-ROM extension
// resident, the real driver code serving it and drive letters mapped to ISO images.
//
//   vdmcdrom-run [--drive L=image.iso]... [--exe VDMCDROM.EXE] program.com [arguments]
//
// What the program writes goes to standard output; the exit status is its return code.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "os/host/cdio_fake.h"

namespace {

constexpr int kRunnerFailed = 255;

int Usage(const char* why) {
    if (why) std::fprintf(stderr, "vdmcdrom-run: %s\n", why);
    std::fprintf(stderr,
                 "usage: vdmcdrom-run [--drive L=image.iso]... [--exe VDMCDROM.EXE] program.com [arguments]\n"
                 "  --drive L=image.iso  a CD-ROM drive L: with the ISO image as its disc (repeatable)\n"
                 "  --exe path           the VDMCDROM.EXE to make resident (default: the built one)\n"
                 "Prints what the program writes; exits with its return code, %d when the run fails.\n",
                 kRunnerFailed);
    return why ? kRunnerFailed : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vdmcdrom_harness;
    std::string exe = VDMCDROM_EXE_PATH;
    std::vector<std::pair<char, std::string>> drives;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage(nullptr);
        if ((arg == "--drive" || arg == "--exe") && i + 1 >= argc)
            return Usage(("missing value after " + arg).c_str());
        if (arg == "--exe") {
            exe = argv[++i];
        } else if (arg == "--drive") {
            const std::string spec = argv[++i];
            const auto letter = static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
            if (spec.size() < 3 || spec[1] != '=' || letter < 'A' || letter > 'Z')
                return Usage(("bad drive \"" + spec + "\": expected L=image.iso").c_str());
            if (!std::filesystem::is_regular_file(spec.substr(2)))
                return Usage(("no image file " + spec.substr(2)).c_str());
            for (const auto& d : drives)
                if (d.first == letter)
                    return Usage(("drive " + std::string(1, letter) + ": given twice").c_str());
            drives.emplace_back(letter, spec.substr(2));
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            return Usage(("unknown option " + arg).c_str());
        } else {
            if (arg == "--") ++i;
            break;
        }
    }
    if (i >= argc) return Usage("no program given");
    const std::string program = argv[i++];
    std::string tail;
    for (; i < argc; ++i) tail += std::string(" ") + argv[i];

    if (!RealDriverLinked()) {
        std::fprintf(stderr, "vdmcdrom-run: built without the driver's code (VDDRegisterInit, VDDDispatch)\n");
        return kRunnerFailed;
    }
    cdio_fake::Reset();
    for (const auto& [letter, image] : drives) cdio_fake::AddDrive(letter, image);

    try {
        Options options;
        options.driver = RealDriver();
        options.output = [](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        };
        DosBox box(options);
        const Exit tsr = box.Run(exe);
        if (!tsr.resident) {
            std::fprintf(stderr, "vdmcdrom-run: %s did not stay resident (return code %u)\n", exe.c_str(),
                         tsr.code);
            return kRunnerFailed;
        }
        return box.Run(program, tail).code;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "vdmcdrom-run: %s\n", e.what());
        return kRunnerFailed;
    }
}
