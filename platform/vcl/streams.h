#pragma once
// Streams over files and over the program's own resources, and the few file-system calls
// the copy routines make beside them. Sizes and counts are those of the 32-bit platform.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/exception.h"

class EStreamError : public Exception { public: using Exception::Exception; };
class EFCreateError : public EStreamError { public: using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { public: using EStreamError::EStreamError; };
class EReadError : public EStreamError { public: using EStreamError::EStreamError; };
class EWriteError : public EStreamError { public: using EStreamError::EStreamError; };
class EResNotFound : public Exception { public: using Exception::Exception; };

// Open modes of TFileStream: an access mode or'ed with a sharing mode, or fmCreate.
constexpr uint16_t fmCreate = 0xFFFF;   // create or truncate, read and write, no sharing
constexpr uint16_t fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareExclusive = 0x0010, fmShareDenyWrite = 0x0020,
                   fmShareDenyNone = 0x0040;

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;
    // Bytes moved, fewer at the end of the data; -1 when the platform refused.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    int64_t Size();
    // Exactly count bytes, else EReadError / EWriteError.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source's position; count 0 copies all of source from its start.
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TFileStream : public TStream {
public:
    // Opens or creates fileName; EFOpenError / EFCreateError with the platform's reason.
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    const std::string& FileName() const { return fileName_; }
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    std::string fileName_;
    intptr_t handle_;
};

constexpr int kRcData = 10;

// A resource of the running program's own module, read in place. EResNotFound when the
// module has no resource of that name and type.
class TResourceStream : public TStream {
public:
    explicit TResourceStream(const std::string& resName, int resType = kRcData);
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;   // EStreamError: read-only
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    const unsigned char* data_ = nullptr;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

// Finds a resource of the running module: its bytes stay valid while the program runs.
bool FindModuleResource(const std::string& resName, int resType, const void** data, size_t* size);

// File-system calls of the copy routines.
// Sets a file's attributes (os/sys.h's kAttr* bits); false when the platform refused.
bool FileSetAttr(const std::string& fileName, uint32_t attributes);
// Size in bytes of the file that a directory search finds at fileName (a signed 32-bit
// count, as the search reports it); -1 when it finds nothing.
int32_t FindFileSize(const std::string& fileName);
// The full path of fileName, relative paths taken from the working folder.
std::string ExpandFileName(const std::string& fileName);
// The part of a path after its last "\" or ":".
std::string ExtractFileName(const std::string& fileName);
// The text with the letters a to z in capitals; every other byte stays.
std::string UpperCase(const std::string& text);
// Suspends the program's thread.
void SleepMs(uint32_t milliseconds);
