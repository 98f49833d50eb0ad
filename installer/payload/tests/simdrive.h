#pragma once
// Drive C: of the simulated machine on a fresh host folder, for the tests of this folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "os/host/sys_host.h"
#include "os/sys.h"

class SimDrive {
public:
    SimDrive() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vs-payload-XXXXXX").string();
        root_ = mkdtemp(tmpl.data());
        os::host::SetDrive('C', os::kDriveFixed, root_);
    }
    ~SimDrive() {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(root_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    SimDrive(const SimDrive&) = delete;
    SimDrive& operator=(const SimDrive&) = delete;

    static std::string Host(const std::string& windowsPath) { return os::host::ResolvePath(windowsPath); }
    static std::string Read(const std::string& windowsPath) {
        std::ifstream in(Host(windowsPath), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Clears the write permission, which the host layer reads as the read-only attribute.
    static void ReadOnly(const std::string& windowsPath) {
        std::filesystem::permissions(Host(windowsPath), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }

private:
    std::string root_;
};
