// TIniFile over the private-profile calls.
#include <windows.h>

#include "vcl/inifiles.h"

// Passing null section, key and value flushes the system's cached copy of this file to disk.
TIniFile::~TIniFile() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str()); }

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    // A zero return from the profile call is reported through WriteError.
    if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(), fileName_.c_str()))
        WriteError();
}

void TIniFile::EraseSection(const std::string& section) {
    // A null key and value removes the whole section with every key in it.
    if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, fileName_.c_str()))
        WriteError();
}
