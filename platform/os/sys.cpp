// Folder creation with its missing parents, over the one-folder call.
#include "os/sys.h"

namespace os {

bool ForceDirectories(const std::string& path) {
    std::string dir = path;
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    if (dir.empty()) return false;
    if (DirectoryExists(dir)) return true;
    size_t cut = dir.find_last_of("\\/");
    // A drive root ("C:") or a bare name has no parent to make first.
    if (cut != std::string::npos && cut > 0 && dir.size() > 3) {
        std::string parent = dir.substr(0, cut);
        if (parent.size() == 2 && parent[1] == ':') parent += '\\';
        if (!ForceDirectories(parent)) return false;
    }
    return CreateDirectory(dir) || DirectoryExists(dir);
}

}  // namespace os
