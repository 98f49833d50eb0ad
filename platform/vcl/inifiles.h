#pragma once
// INI files through the platform's private-profile calls. Every write goes to the file at
// once (nothing is held open between calls); freeing the object asks the platform to
// flush its cached copy and ignores the answer.
#include <cstdint>
#include <string>

#include "base/exception.h"

// A write or erase the platform refused: "Unable to write to <file>".
class EIniFileException : public Exception { public: using Exception::Exception; };

class TIniFile {
public:
    // Touches no file.
    explicit TIniFile(const std::string& fileName) : fileName_(fileName) {}
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    // Replaces the key's value in place, or adds the key at the end of its section, or the
    // section at the end of the file, or the file.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    // Removes the section line and all its keys; an absent section or file is no error.
    void EraseSection(const std::string& section);

private:
    [[noreturn]] void WriteError() const;
    std::string fileName_;
};
