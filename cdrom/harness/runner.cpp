// vdmcdrom-run: runs a DOS program in the harness's NTVDM box with the CD-ROM extension
// resident, the real driver code serving it and drive letters mapped to ISO images.
//
//   vdmcdrom-run [--drive L=image.iso]... [--toc L=tracks]... [--clock-step MS]
//                [--exe VDMCDROM.EXE] program.com [arguments]
//
// What the program writes goes to standard output; the exit status is its return code.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "harness.h"
#include "os/host/cdio_fake.h"

namespace {

// Exit status for every failure of the runner itself: bad arguments, an exception from the box, or
// the extension not staying resident. The usage text prints it too.
constexpr int kRunnerFailed = 255;

// With a null reason it prints only the usage and returns 0, which is the --help case. With a
// reason it prints that first and returns kRunnerFailed, so each caller can simply return
// Usage(...).
int Usage(const char* why) {
    if (why) std::fprintf(stderr, "vdmcdrom-run: %s\n", why);
    std::fprintf(stderr,
                 "usage: vdmcdrom-run [--drive L=image.iso]... [--toc L=tracks]... [--clock-step MS]\n"
                 "                    [--exe VDMCDROM.EXE] program.com [arguments]\n"
                 "  --drive L=image.iso  a CD-ROM drive L: with the ISO image as its disc (repeatable)\n"
                 "  --toc L=tracks       drive L:'s table of contents, as d0,a2000,a5000,9000: each track\n"
                 "                       d (data) or a (audio) with its first sector, then the lead-out\n"
                 "  --clock-step MS      each call into the driver first advances the drives' clock\n"
                 "                       (on which audio plays) by MS milliseconds; 0 by default\n"
                 "  --exe path           the VDMCDROM.EXE to make resident (default: the built one)\n"
                 "Prints what the program writes; exits with its return code, %d when the run fails.\n",
                 kRunnerFailed);
    return why ? kRunnerFailed : 0;
}

// A number of decimal digits only, below the limit.
bool ParseNumber(const std::string& text, long limit, long* value) {
    // The cap of 9 digits keeps strtol within a long, at most 999999999. The digit-only check
    // rejects signs, spaces and empty text, which strtol would otherwise skip or read as 0.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::strtol(text.c_str(), nullptr, 10);
    // The limit is exclusive: with limit 3600000, "3599999" passes and "3600000" fails.
    return *value < limit;
}

// "d0,a2000,a5000,9000": tracks 1, 2, ... each d (data) or a (audio) with its first sector,
// rising, then the lead-out beyond the last track's start.
bool ParseToc(const std::string& text, cdio_fake::Drive& drive) {
    // At 75 sectors a second, 100 × 60 × 75 = 450000, so every track start and the lead-out must
    // be below 450000.
    constexpr long kLimit = 100L * 60 * 75;   // 100 minutes of sectors
    std::vector<std::string> items;
    // Splits on every comma and keeps empty items. "d0,,9000" gives "d0", "" and "9000", and the
    // empty item then fails as a track with no kind letter.
    for (size_t at = 0;;) {
        const size_t comma = text.find(',', at);
        items.push_back(text.substr(at, comma == std::string::npos ? comma : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // At least one track plus the lead-out, and at most 99 tracks plus the lead-out, so track
    // numbers stay within 1 to 99.
    if (items.size() < 2 || items.size() > 100) return false;
    std::vector<cdio_fake::Track> tracks;
    long sector = 0, previous = -1;
    // Every item but the last is a track. previous takes each accepted start, and starting at -1
    // it lets the first track begin at 0. Starts must strictly rise, so "d0,a2000,a1000,9000"
    // fails at a1000.
    for (size_t n = 0; n + 1 < items.size(); ++n, previous = sector) {
        const std::string& item = items[n];
        const bool kind = !item.empty() && (item[0] == 'd' || item[0] == 'a');
        if (!kind || !ParseNumber(item.substr(1), kLimit, &sector) || sector <= previous) return false;
        // A data track gets control 4, an audio track 0. The track number is the item's position
        // counted from 1.
        const uint8_t control = item[0] == 'd' ? 4 : 0;
        tracks.push_back({static_cast<uint8_t>(n + 1), control, static_cast<int32_t>(sector)});
    }
    // The last item is a bare number without a kind letter and must lie beyond the last start: in
    // "d0,a2000,a5000,9000", 9000 > 5000.
    if (!ParseNumber(items.back(), kLimit, &sector) || sector <= previous) return false;
    // The drive is changed only after the whole text has parsed, so a rejected table leaves the
    // drive as AddDrive set it.
    drive.tracks = tracks;
    drive.leadOut = static_cast<int32_t>(sector);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vdmcdrom_harness;
    std::string exe = VDMCDROM_EXE_PATH;
    std::vector<std::pair<char, std::string>> drives, tocs;
    long clockStep = 0;
    // Options are read until the first argument that is not one. i then indexes the program, and
    // everything after it goes into the command tail even if it starts with a dash.
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage(nullptr);
        // This is checked before any value option reads argv[++i], so a trailing "--drive" with
        // nothing after it is reported rather than read past.
        if ((arg == "--drive" || arg == "--exe" || arg == "--toc" || arg == "--clock-step") && i + 1 >= argc)
            return Usage(("missing value after " + arg).c_str());
        if (arg == "--exe") {
            exe = argv[++i];
        } else if (arg == "--clock-step") {
            const std::string value = argv[++i];
            if (!ParseNumber(value, 3600000, &clockStep))
                return Usage(("bad clock step \"" + value + "\": expected milliseconds").c_str());
        } else if (arg == "--toc") {
            const std::string value = argv[++i];
            if (value.size() < 3 || value[1] != '=')
                return Usage(("bad table of contents \"" + value + "\": expected L=tracks").c_str());
            // The letter is not range-checked here. Later code requires a --drive with the same
            // letter, and that letter is checked to be A–Z.
            const auto letter = ascii::Upper(value[0]);
            tocs.emplace_back(letter, value.substr(2));
        } else if (arg == "--drive") {
            const std::string value = argv[++i];
            // Reading value[0] before the size check is defined even for an empty string, whose
            // [0] is its terminating null; that null then fails the letter test.
            const auto letter = ascii::Upper(value[0]);
            if (value.size() < 3 || value[1] != '=' || letter < 'A' || letter > 'Z')
                return Usage(("bad drive \"" + value + "\": expected L=image.iso").c_str());
            // A missing path or a directory is rejected before any box is built.
            if (!std::filesystem::is_regular_file(value.substr(2)))
                return Usage(("no image file " + value.substr(2)).c_str());
            // Repeated drive letters are refused. --toc has no such check, so a later --toc for
            // the same letter is parsed after an earlier one and replaces its tracks.
            for (const auto& d : drives)
                if (d.first == letter)
                    return Usage(("drive " + std::string(1, letter) + ": given twice").c_str());
            drives.emplace_back(letter, value.substr(2));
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
    // Each argument is joined with a leading space, so the arguments "a b" give the tail " a b".
    for (; i < argc; ++i) tail += std::string(" ") + argv[i];

    // The drives must exist before the tables of contents are parsed, because ParseToc writes into
    // the drive that cdio_fake::Get returns for the letter.
    cdio_fake::Reset();
    for (const auto& [letter, image] : drives) cdio_fake::AddDrive(letter, image);
    for (const auto& [letter, toc] : tocs) {
        bool known = false;
        // The matching --drive may appear anywhere on the command line, since all drives are added
        // before any --toc is applied.
        for (const auto& d : drives) known = known || d.first == letter;
        if (!known) return Usage(("--toc for drive " + std::string(1, letter) + ": without --drive").c_str());
        if (!ParseToc(toc, cdio_fake::Get(letter)))
            return Usage(
                ("bad table of contents \"" + toc + "\": expected d|a<sector>,...,lead-out").c_str());
    }

    try {
        Options options;
        options.driver = RealDriver();
        // Dispatch is wrapped only for a nonzero step. The wrapper holds a copy of the real
        // dispatch, advances the drives' clock by clockStep milliseconds, then calls it. The cast
        // is exact because ParseNumber kept the step below 3600000.
        if (clockStep) {
            options.driver.dispatch = [dispatch = options.driver.dispatch, clockStep] {
                cdio_fake::Advance(static_cast<uint32_t>(clockStep));
                dispatch();
            };
        }
        // Each write is flushed at once, so output produced before a fault is already printed when
        // the error goes to stderr.
        options.output = [](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        };
        DosBox box(options);
        // The extension must go resident first. The program then runs in the same box, where the
        // resident code and the driver's registration remain.
        const Exit tsr = box.Run(exe);
        if (!tsr.resident) {
            std::fprintf(stderr, "vdmcdrom-run: %s did not stay resident (return code %u)\n", exe.c_str(),
                         tsr.code);
            return kRunnerFailed;
        }
        // The program's return code, 0 to 255, becomes the exit status.
        return box.Run(program, tail).code;
    } catch (const std::exception& e) {
        // Flushing first keeps the program's output ahead of the error message when both go to one
        // terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "vdmcdrom-run: %s\n", e.what());
        return kRunnerFailed;
    }
}
