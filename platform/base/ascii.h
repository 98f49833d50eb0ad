#pragma once
// The one case rule of the system's names (file and folder names, drive letters, registry
// keys and values, service names, resource names): only the ASCII letters a-z have a case.
// Every other byte stays as it is, whatever the code page, so a Windows-1252 letter such
// as "é" is never changed and never matches "É".
#include <string>
#include <string_view>

namespace ascii {

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string Upper(std::string s) {
    for (char& c : s) c = Upper(c);
    return s;
}

constexpr bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

}  // namespace ascii
