// The parts of TIniFile that are the same on every platform.
#include "vcl/inifiles.h"

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteError() const { throw EIniFileException("Unable to write to " + fileName_); }
