// Entry of the feedback test's twin of VS1SETUP.EXE (built from the same units, its request
// sent to the test's own server). Every log call is appended to the file that the
// environment variable VS_LOG_FILE names, one line each: the routine, a tab and the detail,
// with "\", CR and LF written as "\\", "\r" and "\n".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "untLog.h"
#include "vs1setup.h"

namespace {
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}
}  // namespace

int main() {
    if (const char* path = std::getenv("VS_LOG_FILE"); path && *path) {
        std::string file = path;
        SetLogSink([file](const std::string& routine, const std::string& detail) {
            if (FILE* f = std::fopen(file.c_str(), "ab")) {
                std::string line = routine + "\t" + Escaped(detail) + "\n";
                std::fwrite(line.data(), 1, line.size(), f);
                std::fclose(f);
            }
        });
    }
    return WizardProgramMain();
}
