// The parts of the streams that are the same on every platform.
#include "vcl/streams.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ascii.h"

// Finds the size by seeking to the end and then back. For a 20-byte stream at position 5 it
// returns 20 and leaves the position at 5. This relies on Seek returning the new position.
int64_t TStream::Size() {
    int64_t here = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(here, soBeginning);
    return size;
}

// A count of 0 never calls Read. A refused read (-1) or a short read both differ from count, so
// both throw.
void TStream::ReadBuffer(void* buffer, int32_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// Count 0 rewinds source and copies its whole size. The buffer holds at most 0xF000 (61440) bytes,
// and less for smaller copies. For a positive count of 100000, the copy runs as a chunk of 61440
// and then one of 38560. Any short read or write throws partway, after earlier chunks are written.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr int32_t kChunk = 0xF000;
    std::vector<unsigned char> buffer(size_t(std::min<int64_t>(count, kChunk)));
    int64_t left = count;
    while (left > 0) {
        int32_t n = int32_t(std::min<int64_t>(left, kChunk));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

// The resource bytes are read in place through data_ and not copied, so the stream depends on
// FindModuleResource's promise that they stay valid.
TResourceStream::TResourceStream(const std::string& resName, int resType) {
    const void* data = nullptr;
    size_t size = 0;
    if (!FindModuleResource(resName, resType, &data, &size))
        throw EResNotFound("Resource " + resName + " not found");
    data_ = static_cast<const unsigned char*>(data);
    size_ = int64_t(size);
}

// Returns 0 for a non-positive count or at or past the end. With a size of 10 at position 8, a
// request for 5 copies 2 bytes.
int32_t TResourceStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || position_ >= size_) return 0;
    int32_t n = int32_t(std::min<int64_t>(count, size_ - position_));
    std::memcpy(buffer, data_ + position_, size_t(n));
    position_ += n;
    return n;
}

int32_t TResourceStream::Write(const void*, int32_t) {
    throw EStreamError("Can't write to a read-only memory stream");
}

// The position is clamped at 0 but not at the size. Seek(-3, soBeginning) gives 0, while Seek(5,
// soEnd) on 10 bytes gives 15, where Read then returns 0.
int64_t TResourceStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : size_;
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

// "C:\\dir\\a.txt" and "C:a.txt" both give "a.txt"; a path ending in a separator gives an empty
// name.
std::string ExtractFileName(const std::string& fileName) {
    size_t cut = fileName.find_last_of("\\:");
    return cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

std::string UpperCase(const std::string& text) { return ascii::Upper(text); }
