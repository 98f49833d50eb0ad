#pragma once
// Small helpers shared by the Wine tests of the wizard program.
#include <windows.h>

#include <string>

namespace wine_util {

// A Linux path as the Windows programs under Wine see it (drive Z: is the root folder).
inline std::string WinPath(std::string p) {
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// A window's caption.
inline std::string Text(HWND h) {
    char buf[1024] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

}  // namespace wine_util
