// TIniFile on the host: an INI editor over the simulated machine's files that changes the
// file as the private-profile calls do. Section and key names compare without regard to
// case; a replaced value keeps its line's place; other lines keep their text.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/ascii.h"
#include "os/host/sys_host.h"
#include "os/sys.h"
#include "vcl/inifiles.h"

namespace fs = std::filesystem;

namespace {

// Strips spaces and tabs from both ends, so a line of only blanks gives an empty string.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The section a line opens, or false.
bool SectionOf(const std::string& line, std::string* name) {
    // A line opens a section only if, once trimmed, it starts with '[' and contains ']'. Text
    // after ']' is ignored and the name is trimmed, so "[ Main ] x" names Main.
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

bool KeyOf(const std::string& line, std::string* name) {
    // Any line containing '=' is a key line, and its key is the trimmed text before the first '='.
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    *name = Trim(line.substr(0, eq));
    return true;
}

struct Profile {
    std::string hostPath;
    bool exists = false;
    bool writable = false;
    std::vector<std::string> lines;
};

// Reads the file's lines without their trailing CR. For a file that does not exist, writable means
// the name resolves, nothing of any kind is there, and the parent directory exists, so WriteString
// may create the file.
Profile Load(const std::string& windowsPath) {
    Profile p;
    p.hostPath = os::host::ResolvePath(windowsPath);
    uint32_t attr = os::GetFileAttributes(windowsPath);
    p.exists = attr != os::kInvalidFileAttributes && !(attr & os::kAttrDirectory);
    std::error_code ec;
    if (p.exists) {
        p.writable = !(attr & os::kAttrReadOnly);
        std::ifstream in(p.hostPath, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            p.lines.push_back(line);
        }
    } else {
        fs::path parent = fs::path(p.hostPath).parent_path();
        p.writable = !p.hostPath.empty() && attr == os::kInvalidFileAttributes &&
                     fs::is_directory(parent, ec);
    }
    return p;
}

bool Save(const Profile& p) {
    std::ofstream out(p.hostPath, std::ios::binary | std::ios::trunc);
    // Every line is written with a CRLF ending, so a file read with bare LF endings is saved with
    // CRLF; a failed open or write shows in the stream state that is returned.
    for (const std::string& l : p.lines) out << l << "\r\n";
    out.flush();
    return bool(out);
}

// Index range [begin, end) of the section's lines after its header; begin == npos if absent.
void FindSection(const Profile& p, const std::string& section, size_t* header, size_t* end) {
    *header = std::string::npos;
    std::string name;
    // A section runs until the next header of any name. A second section with the same name is not
    // merged, and only the first one is found.
    for (size_t i = 0; i < p.lines.size(); ++i) {
        if (!SectionOf(p.lines[i], &name)) continue;
        if (*header != std::string::npos) { *end = i; return; }
        if (ascii::SameText(name, section)) *header = i;
    }
    *end = p.lines.size();
}

}  // namespace

TIniFile::~TIniFile() {}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    Profile p = Load(fileName_);
    if (!p.writable) WriteError();
    size_t header, end;
    FindSection(p, section, &header, &end);
    std::string line = ident + "=" + value;
    if (header == std::string::npos) {
        p.lines.push_back("[" + section + "]");
        p.lines.push_back(line);
    } else {
        // A new key goes after the section's last non-blank line, so blank lines at the end stay
        // before the next section. For example, with [A], x=1, a blank line and [B], y=2 goes
        // right after x=1.
        size_t last = header;   // the section's last line that is not blank
        bool replaced = false;
        for (size_t i = header + 1; i < end; ++i) {
            std::string key;
            if (KeyOf(p.lines[i], &key) && ascii::SameText(key, ident)) {
                // The key keeps the file's spelling and case, while spaces around it and the old
                // value are replaced.
                p.lines[i] = key + "=" + value;
                replaced = true;
                break;
            }
            if (!Trim(p.lines[i]).empty()) last = i;
        }
        if (!replaced) p.lines.insert(p.lines.begin() + ptrdiff_t(last + 1), line);
    }
    if (!Save(p)) WriteError();
}

void TIniFile::EraseSection(const std::string& section) {
    Profile p = Load(fileName_);
    // A missing file has nothing to erase, so only an existing read-only file is an error.
    if (p.exists && !p.writable) WriteError();
    if (!p.exists) return;
    size_t header, end;
    FindSection(p, section, &header, &end);
    if (header == std::string::npos) return;
    // Removes the header and every line up to the next section, blank lines included.
    p.lines.erase(p.lines.begin() + ptrdiff_t(header), p.lines.begin() + ptrdiff_t(end));
    if (!Save(p)) WriteError();
}
