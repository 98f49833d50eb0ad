// The simulated machine of the host build.
#include "os/host/sys_host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/ascii.h"

namespace fs = std::filesystem;

namespace os::host {
namespace {

// type is what GetDriveType answers; an empty root means the letter has no host files behind it.
struct Drive {
    unsigned type = kDriveNoRootDir;
    std::string root;
};

// bytes holds the data exactly as stored; strings include their terminating zero.
struct RegValue {
    std::string name;
    uint32_t type = kRegNone;
    std::string bytes;
};

// denied makes RegOpenKey fail although the key exists.
struct KeyNode {
    std::vector<RegValue> values;
    bool denied = false;
};

// open maps each handle from RegOpenKey to its key; nextHandle only counts up, so handles are
// never reused.
struct Machine {
    std::map<char, Drive> drives;
    OsVersionInfo version;
    MemoryStatus memory;
    std::string systemDir, moduleFile, currentDir;
    std::map<std::string, VersionValues> versionBlocks;  // by upper-case Windows path
    std::set<std::string> unreadableBlocks;
    std::map<std::pair<RegKey, std::string>, KeyNode> keys;  // upper-case key path
    std::map<RegKey, std::pair<RegKey, std::string>> open;
    RegKey nextHandle = 0x1000;
};

void ResetMachine(Machine& m);

// The first call resets the machine to its defaults once, so setters never see an uninitialised
// machine.
Machine& M() {
    static Machine m;
    static bool ready = (ResetMachine(m), true);
    (void)ready;
    return m;
}

// "Software\\X\\" and "SOFTWARE\\x" both become "SOFTWARE\\X", so keys compare without regard to
// case or trailing separators.
std::string NormKey(const std::string& key) {
    std::string k = ascii::Upper(key);
    while (!k.empty() && k.back() == '\\') k.pop_back();
    return k;
}

// Full Windows path: drive letter, ":\" and components, from a possibly relative path.
std::string FullPath(const std::string& path) {
    // A path with a drive letter is taken as already full; a leading backslash roots it on the
    // current drive, so "\\A" with current "C:\\DIR" gives "C:\\A"; anything else is appended to
    // the current directory.
    if (path.size() >= 2 && path[1] == ':') return path;
    std::string base = M().currentDir;
    if (!path.empty() && path[0] == '\\') return base.substr(0, 2) + path;
    if (!base.empty() && base.back() != '\\') base += '\\';
    return base + path;
}

}  // namespace

void Reset() { ResetMachine(M()); }

namespace {
void ResetMachine(Machine& m) {
    m = Machine();
    m.version.dwPlatformId = kPlatformWin32Nt;
    m.version.dwMajorVersion = 5;
    m.version.dwMinorVersion = 1;
    m.version.dwBuildNumber = 2600;
    std::strcpy(m.version.szCSDVersion, "Service Pack 2");
    m.memory.dwTotalPhys = 512u << 20;
    m.memory.dwAvailPhys = 256u << 20;
    m.systemDir = "C:\\WINDOWS\\system32";
    m.moduleFile = "C:\\SETUP\\VS1SETUP.EXE";
    m.currentDir = "C:\\";
}
}  // namespace

void SetDrive(char letter, unsigned type, const std::string& hostRoot) {
    M().drives[ascii::Upper(letter)] = Drive{type, hostRoot};
}

void RemoveDrive(char letter) { M().drives.erase(ascii::Upper(letter)); }

// Returns empty when the drive is unknown or has no root. Empty and "." parts are skipped, and
// ".." climbs but never above the root. A part that does not exist is matched case-insensitively
// against its directory, so "C:\\setup\\a.txt" finds a host file SETUP/A.TXT. Parts that match
// nothing are kept as written, so the result may name a path that does not exist yet.
std::string ResolvePath(const std::string& windowsPath) {
    std::string full = FullPath(windowsPath);
    if (full.size() < 2) return "";
    auto d = M().drives.find(ascii::Upper(full[0]));
    if (d == M().drives.end() || d->second.root.empty()) return "";
    fs::path p = d->second.root;
    std::string rest = full.substr(2);
    size_t i = 0;
    // Using <= lets the last part, which has no backslash after it, be processed; i then passes
    // the end and the loop stops.
    while (i <= rest.size()) {
        size_t j = rest.find('\\', i);
        if (j == std::string::npos) j = rest.size();
        std::string part = rest.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") { if (p != fs::path(d->second.root)) p = p.parent_path(); continue; }
        fs::path next = p / part;
        std::error_code ec;
        if (!fs::exists(next, ec) && fs::is_directory(p, ec)) {
            for (const auto& e : fs::directory_iterator(p, ec))
                if (ascii::SameText(e.path().filename().string(), part)) { next = e.path(); break; }
        }
        p = next;
    }
    return p.string();
}

// Does nothing when the path does not resolve.
void AddFolder(const std::string& windowsPath) {
    std::string h = ResolvePath(windowsPath);
    if (!h.empty()) fs::create_directories(h);
}

// Parent folders are created and an existing file is overwritten.
void AddFile(const std::string& windowsPath, const std::string& contents) {
    std::string h = ResolvePath(windowsPath);
    if (h.empty()) return;
    fs::create_directories(fs::path(h).parent_path());
    std::ofstream(h, std::ios::binary) << contents;
}

// The record is cleared first, so the copy, limited to the field size minus one, always ends in a
// zero.
void SetOsVersion(uint32_t platformId, uint32_t major, uint32_t minor, uint32_t build,
                  const std::string& csdVersion) {
    OsVersionInfo& v = M().version;
    v = OsVersionInfo();
    v.dwPlatformId = platformId;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    v.dwBuildNumber = build;
    std::strncpy(v.szCSDVersion, csdVersion.c_str(), sizeof v.szCSDVersion - 1);
}

void SetMemory(uint32_t totalPhys, uint32_t availPhys) {
    M().memory.dwTotalPhys = totalPhys;
    M().memory.dwAvailPhys = availPhys;
}

void SetSystemDirectory(const std::string& path) { M().systemDir = path; }
void SetModuleFileName(const std::string& path) { M().moduleFile = path; }

// Keyed by the upper-case full path, so lookups ignore case and whether the path was given
// relative.
void SetVersionBlock(const std::string& windowsPath, const VersionValues& values) {
    M().versionBlocks[ascii::Upper(FullPath(windowsPath))] = values;
}

// Creates an empty block, so GetFileVersionInfoSize still answers 4 while GetFileVersionInfo
// fails.
void SetVersionBlockUnreadable(const std::string& windowsPath) {
    std::string k = ascii::Upper(FullPath(windowsPath));
    M().versionBlocks[k];
    M().unreadableBlocks.insert(k);
}

// For "A\\B\\C" the loop visits each backslash and adds "A" and "A\\B", then the key itself;
// position 0 is skipped.
void AddRegKey(RegKey root, const std::string& key) {
    std::string k = NormKey(key);
    // Parents exist too, as in a real hive.
    for (size_t i = 0; i != std::string::npos; i = k.find('\\', i + 1)) {
        if (i) M().keys[{root, k.substr(0, i)}];
    }
    M().keys[{root, k}];
}

// Value names are matched case-insensitively, and a match is replaced in place.
void SetRegValue(RegKey root, const std::string& key, const std::string& name, uint32_t type,
                 const std::string& bytes) {
    AddRegKey(root, key);
    auto& values = M().keys[{root, NormKey(key)}].values;
    for (auto& v : values)
        if (ascii::SameText(v.name, name)) { v.type = type; v.bytes = bytes; return; }
    values.push_back(RegValue{name, type, bytes});
}

void SetRegString(RegKey root, const std::string& key, const std::string& name,
                  const std::string& value, uint32_t type) {
    SetRegValue(root, key, name, type, value + std::string(1, '\0'));
}

// Stored as the four bytes of value in host byte order.
void SetRegDword(RegKey root, const std::string& key, const std::string& name, uint32_t value) {
    SetRegValue(root, key, name, kRegDword, std::string(reinterpret_cast<const char*>(&value), 4));
}

void DenyRegKey(RegKey root, const std::string& key) {
    AddRegKey(root, key);
    M().keys[{root, NormKey(key)}].denied = true;
}

bool RegKeyExists(RegKey root, const std::string& key) { return M().keys.count({root, NormKey(key)}) != 0; }

int OpenRegKeyCount() { return int(M().open.size()); }

}  // namespace os::host

namespace os {
using host::M;

// As on Windows, the caller must set dwOSVersionInfoSize first; otherwise info is left untouched.
bool GetVersionEx(OsVersionInfo& info) {
    if (info.dwOSVersionInfoSize != kOsVersionInfoSize) return false;
    info = M().version;
    info.dwOSVersionInfoSize = kOsVersionInfoSize;
    return true;
}

void GlobalMemoryStatus(MemoryStatus& status) {
    status = M().memory;
    status.dwLength = kMemoryStatusSize;
}

unsigned GetDriveType(const std::string& root) {
    if (root.size() < 2 || root[1] != ':') return kDriveNoRootDir;
    auto d = M().drives.find(ascii::Upper(root[0]));
    return d == M().drives.end() ? kDriveNoRootDir : d->second.type;
}

// With "C:\\WINDOWS\\system32" (19 characters), a size of 19 returns 20 and writes nothing, while
// a size of 20 writes the string and its zero and returns 19.
unsigned GetSystemDirectory(char* buffer, unsigned size) {
    const std::string& s = M().systemDir;
    if (s.size() + 1 > size) return unsigned(s.size() + 1);
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return unsigned(s.size());
}

std::string GetModuleFileName() { return M().moduleFile; }

// Directories get only the directory bit; files get archive, plus read-only when the host owner
// lacks write permission.
uint32_t GetFileAttributes(const std::string& path) {
    std::string h = host::ResolvePath(path);
    std::error_code ec;
    if (h.empty() || !fs::exists(h, ec)) return kInvalidFileAttributes;
    if (fs::is_directory(h, ec)) return kAttrDirectory;
    auto perms = fs::status(h, ec).permissions();
    uint32_t a = kAttrArchive;
    if ((perms & fs::perms::owner_write) == fs::perms::none) a |= kAttrReadOnly;
    return a;
}

bool FileExists(const std::string& path) {
    uint32_t a = GetFileAttributes(path);
    return a != kInvalidFileAttributes && !(a & kAttrDirectory);
}

bool DirectoryExists(const std::string& path) {
    uint32_t a = GetFileAttributes(path);
    return a != kInvalidFileAttributes && (a & kAttrDirectory);
}

std::string GetCurrentDirectory() { return M().currentDir; }

bool SetCurrentDirectory(const std::string& path) {
    if (!DirectoryExists(path)) return false;
    std::string full = host::FullPath(path);
    // Drops a trailing backslash except on a drive root, so "C:\\" stays as it is.
    if (full.size() > 3 && full.back() == '\\') full.pop_back();
    M().currentDir = full;
    return true;
}

// As on Windows, a read-only file can be neither deleted nor copied over.
namespace {
bool ReadOnly(uint32_t attributes) { return attributes != kInvalidFileAttributes && (attributes & kAttrReadOnly); }
}  // namespace

// Fails when the target exists and failIfExists is set, when the target is a directory or
// read-only, or when its parent folder is missing.
bool CopyFile(const std::string& existingFile, const std::string& newFile, bool failIfExists) {
    if (!FileExists(existingFile)) return false;
    uint32_t target = GetFileAttributes(newFile);
    if (target != kInvalidFileAttributes && (failIfExists || (target & kAttrDirectory) || ReadOnly(target)))
        return false;
    std::string from = host::ResolvePath(existingFile), to = host::ResolvePath(newFile);
    std::error_code ec;
    if (to.empty() || !fs::is_directory(fs::path(to).parent_path(), ec)) return false;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool DeleteFile(const std::string& path) {
    uint32_t attributes = GetFileAttributes(path);
    if (attributes == kInvalidFileAttributes || (attributes & kAttrDirectory) || ReadOnly(attributes)) return false;
    std::error_code ec;
    return fs::remove(host::ResolvePath(path), ec);
}

// Only the last component is created, so the parent must already exist; trailing separators are
// stripped first so parent_path names the real parent.
bool CreateDirectory(const std::string& path) {
    std::string h = host::ResolvePath(path);
    std::error_code ec;
    if (h.empty() || fs::exists(h, ec)) return false;
    fs::path p(h);
    while (!p.empty() && p.filename().empty()) p = p.parent_path();
    if (!fs::is_directory(p.parent_path(), ec)) return false;
    return fs::create_directory(p, ec);
}

// The simulated version block: a count of pairs, then each query path and value with its zero.
uint32_t GetFileVersionInfoSize(const std::string& fileName) {
    // Four bytes for the count, then each path and value with their zeros; the single pair "\\A"
    // and "1" gives 4 + 2 + 1 + 2 = 9.
    auto b = M().versionBlocks.find(ascii::Upper(host::FullPath(fileName)));
    if (b == M().versionBlocks.end()) return 0;
    uint32_t size = 4;
    for (const auto& [k, v] : b->second) size += uint32_t(k.size() + v.size() + 2);
    return size;
}

// Fails for blocks marked unreadable, even though their size is reported, and for a buffer smaller
// than the block.
bool GetFileVersionInfo(const std::string& fileName, uint32_t size, void* data) {
    std::string k = ascii::Upper(host::FullPath(fileName));
    auto b = M().versionBlocks.find(k);
    if (b == M().versionBlocks.end() || M().unreadableBlocks.count(k)) return false;
    std::string out(4, '\0');
    uint32_t n = uint32_t(b->second.size());
    std::memcpy(out.data(), &n, 4);
    for (const auto& [path, value] : b->second) out += path + '\0' + value + '\0';
    if (out.size() > size) return false;
    std::memcpy(data, out.data(), out.size());
    return true;
}

namespace {
// The path's components in capitals, empty ones dropped.
std::string QueryKey(const std::string& path) {
    // "\\StringFileInfo\\\\x" gives "\\STRINGFILEINFO\\X".
    std::string out, part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            if (!part.empty()) out += "\\" + ascii::Upper(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    return out;
}
}  // namespace

// Walks the pairs in order and compares them through QueryKey, so case and doubled separators do
// not matter. value points into block itself, and length includes the zero.
bool VerQueryValue(const void* block, const std::string& subBlock, const void** value, uint32_t* length) {
    const char* p = static_cast<const char*>(block);
    uint32_t n;
    std::memcpy(&n, p, 4);
    p += 4;
    std::string want = QueryKey(subBlock);
    for (uint32_t i = 0; i < n; ++i) {
        std::string path = p;
        p += path.size() + 1;
        const char* v = p;
        p += std::strlen(v) + 1;
        if (QueryKey(path) == want) {
            *value = v;
            *length = uint32_t(std::strlen(v) + 1);
            return true;
        }
    }
    return false;
}

// The access argument is ignored. With create set, a missing key is added along with its parents.
// Denial is checked afterwards, and each successful open gets a new handle.
long RegOpenKey(RegKey root, const std::string& key, uint32_t, bool create, RegKey* result) {
    std::string k = host::NormKey(key);
    auto it = M().keys.find({root, k});
    if (it == M().keys.end()) {
        if (!create) return kErrorFileNotFound;
        host::AddRegKey(root, k);
        it = M().keys.find({root, k});
    }
    if (it->second.denied) return kErrorAccessDenied;
    RegKey h = M().nextHandle++;
    M().open[h] = {root, k};
    *result = h;
    return kErrorSuccess;
}

// An unknown handle, including one already closed, returns 6.
long RegCloseKey(RegKey key) { return M().open.erase(key) ? kErrorSuccess : 6; }

// With no data buffer only the size is reported. When the buffer is too small, size is set to what
// is needed and kErrorMoreData is returned.
long RegQueryValue(RegKey key, const std::string& name, uint32_t* type, void* data, uint32_t* size) {
    auto o = M().open.find(key);
    if (o == M().open.end()) return 6;
    for (const auto& v : M().keys[o->second].values) {
        if (!ascii::SameText(v.name, name)) continue;
        if (type) *type = v.type;
        uint32_t need = uint32_t(v.bytes.size());
        if (data) {
            if (*size < need) { *size = need; return kErrorMoreData; }
            std::memcpy(data, v.bytes.data(), need);
        }
        *size = need;
        return kErrorSuccess;
    }
    return kErrorFileNotFound;
}

// No denial check is made here, because a denied key never gets a handle; a value with the same
// name is replaced.
long RegSetValue(RegKey key, const std::string& name, uint32_t type, const void* data, uint32_t size) {
    auto o = M().open.find(key);
    if (o == M().open.end()) return 6;
    host::SetRegValue(o->second.first, o->second.second, name, type,
                      std::string(static_cast<const char*>(data), size));
    return kErrorSuccess;
}

}  // namespace os
