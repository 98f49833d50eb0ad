// Host streams: files under the simulated machine's drives (os/host/sys_host.h), resources
// registered by tests. Windows refuses to create over, or write to, a read-only file even
// for an administrator; so does this layer.
#include "vcl/host/streams_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "base/ascii.h"
#include "os/host/sys_host.h"
#include "os/sys.h"
#include "vcl/streams.h"

namespace fs = std::filesystem;

namespace {

// A registered resource: its type number and its bytes, looked up by upper-cased name.
struct Resource { int type; std::string bytes; };
// Failures set for one file, keyed by host path. readAfter and writeAfter are byte budgets, with
// -1 meaning no limit, and open makes every open of the file fail.
struct Failure { int64_t readAfter = -1, writeAfter = -1; bool open = false; };
// The state behind a TFileStream handle: the descriptor, the host path for failure lookups, and
// the bytes moved so far in each direction.
struct OpenFile { int fd; std::string hostPath; int64_t read = 0, written = 0; };

// Function-local statics, so each table is created on first use.
std::map<std::string, Resource>& Resources() { static std::map<std::string, Resource> r; return r; }
std::map<std::string, Failure>& Failures() { static std::map<std::string, Failure> f; return f; }
std::vector<uint32_t>& PauseList() { static std::vector<uint32_t> p; return p; }
std::function<void(uint32_t)>& PauseHook() { static std::function<void(uint32_t)> h; return h; }
std::function<void(const std::string&)>& ReadHook() { static std::function<void(const std::string&)> h; return h; }

const Failure* FailureOf(const std::string& hostPath) {
    auto it = Failures().find(hostPath);
    return it == Failures().end() ? nullptr : &it->second;
}

// A handle is the address of the OpenFile the constructor allocated, stored as an integer.
OpenFile* File(intptr_t handle) { return reinterpret_cast<OpenFile*>(handle); }

}  // namespace

namespace vcl::host {

void RegisterResource(const std::string& resName, const std::string& bytes, int resType) {
    // Names are stored upper-cased, so FindModuleResource ignores case; registering the same name
    // again replaces the entry.
    Resources()[ascii::Upper(resName)] = {resType, bytes};
}
void ClearResources() { Resources().clear(); }
const std::vector<uint32_t>& Pauses() { return PauseList(); }
// Clearing the pauses also drops the pause hook, just as ClearFileFailures drops the read hook.
void ClearPauses() { PauseList().clear(); PauseHook() = nullptr; }
void OnPause(std::function<void(uint32_t)> onPause) { PauseHook() = std::move(onPause); }
void OnFileRead(std::function<void(const std::string&)> onRead) { ReadHook() = std::move(onRead); }
void FailReadsAfter(const std::string& windowsPath, int64_t after) {
    // Failures are keyed by the resolved host path, so different Windows spellings of the same
    // file share them.
    Failures()[os::host::ResolvePath(windowsPath)].readAfter = after;
}
void FailWritesAfter(const std::string& windowsPath, int64_t after) {
    Failures()[os::host::ResolvePath(windowsPath)].writeAfter = after;
}
void FailOpens(const std::string& windowsPath) { Failures()[os::host::ResolvePath(windowsPath)].open = true; }
void ClearFileFailures() {
    Failures().clear();
    ReadHook() = nullptr;
}

}  // namespace vcl::host

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName), handle_(0) {
    std::string h = os::host::ResolvePath(fileName);
    uint32_t attr = os::GetFileAttributes(fileName);
    bool exists = attr != os::kInvalidFileAttributes;
    bool create = mode == fmCreate;
    // fmCreate counts as read-write. Otherwise the low two bits of mode select the access: 0 is
    // read, 1 is write, and anything else is both.
    int access = create ? 2 : (mode & 3);
    const char* why = nullptr;
    const Failure* failure = FailureOf(h);
    // The checks run in order and the first match supplies the Windows-style reason: a path that
    // does not resolve, an injected open failure, a directory, then a read-only file opened for
    // writing.
    if (h.empty()) why = "The system cannot find the path specified";
    else if (failure && failure->open)
        why = "The process cannot access the file because it is being used by another process";
    else if (exists && (attr & os::kAttrDirectory)) why = "Access is denied";
    else if (exists && access != 0 && (attr & os::kAttrReadOnly)) why = "Access is denied";
    int fd = -1;
    if (!why) {
        int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
        if (create) flags |= O_CREAT | O_TRUNC;
        fd = ::open(h.c_str(), flags, 0666);
        // For other errno values, the host's strerror text is kept.
        if (fd < 0) why = errno == ENOENT ? "The system cannot find the file specified" : std::strerror(errno);
    }
    if (why) {
        // The exception class and message prefix depend only on whether fmCreate was requested.
        if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + why);
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + why);
    }
    // The stream owns the OpenFile; the destructor closes its descriptor and frees it.
    handle_ = reinterpret_cast<intptr_t>(new OpenFile{fd, h});
}

TFileStream::~TFileStream() {
    if (!handle_) return;
    ::close(File(handle_)->fd);
    delete File(handle_);
}

namespace {

// One read or write through op, refused once a failure set for the file is due.
template <class Op>
int32_t Transfer(int64_t failAfter, int64_t& moved, int32_t count, Op op) {
    // A transfer that would go past the budget fails as a whole and moves nothing. With writeAfter
    // 100 and 80 bytes already written, a 30-byte write returns -1, while a 20-byte write
    // succeeds.
    if (failAfter >= 0 && moved + count > failAfter) return -1;
    ssize_t n = op();
    if (n < 0) return -1;
    // Only the bytes actually moved count toward the budget.
    moved += n;
    return int32_t(n);
}

}  // namespace

int32_t TFileStream::Read(void* buffer, int32_t count) {
    // The read hook fires before every read, including a read that then fails.
    if (ReadHook()) ReadHook()(fileName_);
    OpenFile* f = File(handle_);
    const Failure* fail = FailureOf(f->hostPath);
    return Transfer(fail ? fail->readAfter : -1, f->read, count,
                    [&] { return ::read(f->fd, buffer, size_t(count)); });
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    OpenFile* f = File(handle_);
    const Failure* fail = FailureOf(f->hostPath);
    return Transfer(fail ? fail->writeAfter : -1, f->written, count,
                    [&] { return ::write(f->fd, buffer, size_t(count)); });
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    // Returns the new position, or lseek's -1 on failure.
    return int64_t(::lseek(File(handle_)->fd, off_t(offset), whence));
}

bool FindModuleResource(const std::string& resName, int resType, const void** data, size_t* size) {
    auto it = Resources().find(ascii::Upper(resName));
    // A name registered with a different type counts as absent.
    if (it == Resources().end() || it->second.type != resType) return false;
    *data = it->second.bytes.data();
    *size = it->second.bytes.size();
    return true;
}

bool FileSetAttr(const std::string& fileName, uint32_t attributes) {
    std::string h = os::host::ResolvePath(fileName);
    std::error_code ec;
    if (h.empty() || !fs::exists(h, ec)) return false;
    // The read-only attribute is modelled only by the owner-write bit; all other attribute bits
    // are ignored.
    fs::permissions(h, fs::perms::owner_write,
                    (attributes & os::kAttrReadOnly) ? fs::perm_options::remove : fs::perm_options::add, ec);
    return !ec;
}

int32_t FindFileSize(const std::string& fileName) {
    std::string h = os::host::ResolvePath(fileName);
    std::error_code ec;
    if (h.empty() || !fs::exists(h, ec)) return -1;
    // A directory reports size 0 and a missing file reports -1. Other sizes are cut to 32 bits and
    // then read as signed.
    if (fs::is_directory(h, ec)) return 0;
    return int32_t(uint32_t(fs::file_size(h, ec)));
}

std::string ExpandFileName(const std::string& fileName) {
    // A path with a drive letter is returned unchanged. A path starting with a backslash gets only
    // the drive of the current directory, and any other path is appended to the current directory.
    // With current directory C:\Work, "a.txt" gives C:\Work\a.txt and "\a.txt" gives C:\a.txt.
    if (fileName.size() >= 2 && fileName[1] == ':') return fileName;
    std::string base = os::GetCurrentDirectory();
    if (!fileName.empty() && fileName[0] == '\\') return base.substr(0, 2) + fileName;
    if (!base.empty() && base.back() != '\\') base += '\\';
    return base + fileName;
}

void SleepMs(uint32_t milliseconds) {
    // Nothing actually sleeps. Each pause is recorded so tests can read it through Pauses, and it
    // is passed to the hook if one is set.
    PauseList().push_back(milliseconds);
    if (PauseHook()) PauseHook()(milliseconds);
}
