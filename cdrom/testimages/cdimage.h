#pragma once
// Test-side writer of CD images, byte by byte: ISO 9660 and High Sierra volumes with an
// optional boot record and shift-Kanji (or other) supplementary descriptors, a directory
// tree and file contents. No tool makes High Sierra or shift-Kanji volumes any more, and
// hand-made images let the tests place records exactly (at a sector's end, damaged, ...).
//
// Layout: sectors 0-15 empty, the descriptors from sector 16, then every directory (in the
// order of a depth-first walk, each on whole sectors), then the files. Directory records
// never cross a sector; the "." and ".." records come first.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace cdimage {

constexpr uint32_t kSector = 2048;

enum class Format { Iso9660, HighSierra };

struct Node {
    std::string id;                     // as recorded: "FILE.DAT;1", "DATA"
    bool directory = false;
    std::string content;                // files
    std::vector<Node> children;         // directories
    std::vector<uint8_t> systemUse;     // appended after the identifier (and its padding)
    uint8_t unitSize = 0, gap = 0;
    uint8_t date[7] = {96, 5, 17, 12, 30, 45, 4};
};

inline Node File(std::string id, std::string content = "x", std::vector<uint8_t> su = {}) {
    Node n;
    n.id = std::move(id);
    n.content = std::move(content);
    n.systemUse = std::move(su);
    return n;
}
inline Node Dir(std::string id, std::vector<Node> children) {
    Node n;
    n.id = std::move(id);
    n.directory = true;
    n.children = std::move(children);
    return n;
}

struct Descriptor {
    uint8_t type = 1;
    uint8_t version = 1;
    uint8_t flags = 0;
    std::string escapes;                // "$+:" for shift-Kanji
    std::string copyright, abstract, biblio;   // written padded with blanks
};

struct Volume {
    Format format = Format::Iso9660;
    uint16_t blockSize = 2048;
    bool bootRecord = false;            // a type 0 descriptor before the others
    std::vector<Descriptor> descriptors{Descriptor{}};   // terminator added after them
    bool terminator = true;
    Node root = Dir("", {});
};

// Where things ended up, for tests that patch the image.
struct Layout {
    std::map<std::string, uint32_t> extent;   // "\\" and "\\DATA\\SUB" and files
    std::map<std::string, uint32_t> size;
    uint32_t firstDescriptor = 16;
    uint32_t descriptorCount = 0;             // with the boot record and the terminator
    uint32_t sectors = 0;
};

namespace detail {
inline void Both16(uint8_t* p, uint16_t v) {
    p[0] = p[3] = static_cast<uint8_t>(v);
    p[1] = p[2] = static_cast<uint8_t>(v >> 8);
}
inline void Both32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Text(uint8_t* p, const std::string& s, size_t width) {
    std::memset(p, ' ', width);
    std::memcpy(p, s.data(), std::min(s.size(), width));
}

inline std::vector<uint8_t> Record(Format format, const Node& n, uint32_t extent, uint32_t size,
                                   const std::string& id) {
    const size_t idLen = id.size();
    const size_t length = 33 + idLen + (idLen % 2 == 0 ? 1 : 0) + n.systemUse.size();
    std::vector<uint8_t> r(length + (length & 1), 0);
    r[0] = static_cast<uint8_t>(r.size());
    Both32(&r[2], extent);
    Both32(&r[10], size);
    std::memcpy(&r[18], n.date, format == Format::Iso9660 ? 7 : 6);
    r[format == Format::Iso9660 ? 25 : 24] = n.directory ? 2 : 0;
    r[26] = n.unitSize;
    r[27] = n.gap;
    Both16(&r[28], 1);
    r[32] = static_cast<uint8_t>(idLen);
    std::memcpy(&r[33], id.data(), idLen);
    if (!n.systemUse.empty())
        std::memcpy(&r[33 + idLen + (idLen % 2 == 0 ? 1 : 0)], n.systemUse.data(), n.systemUse.size());
    return r;
}

// The records of one directory, packed into sectors.
inline std::vector<uint8_t> Pack(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> out;
    size_t used = 0;
    for (const auto& r : records) {
        if (used + r.size() > kSector) {
            out.resize(out.size() + (kSector - used), 0);
            used = 0;
        }
        out.insert(out.end(), r.begin(), r.end());
        used += r.size();
    }
    return out;
}

struct Builder {
    Format format;
    std::vector<uint8_t> image;
    Layout layout;
    uint32_t next = 0;   // next free sector

    uint32_t SectorsFor(size_t bytes) { return static_cast<uint32_t>((bytes + kSector - 1) / kSector); }

    uint32_t DirBytes(const Node& d) {
        std::vector<std::vector<uint8_t>> records;
        records.push_back(Record(format, d, 0, 0, std::string(1, '\0')));
        records.push_back(Record(format, d, 0, 0, std::string(1, '\1')));
        for (const auto& c : d.children) records.push_back(Record(format, c, 0, 0, c.id));
        return static_cast<uint32_t>(SectorsFor(Pack(records).size()) * kSector);
    }
    // First pass: sectors for every directory, depth first, then for every file.
    void PlaceDirs(const Node& d, const std::string& path) {
        layout.extent[path] = next;
        layout.size[path] = DirBytes(d);
        next += layout.size[path] / kSector;
        for (const auto& c : d.children)
            if (c.directory) PlaceDirs(c, path + (path == "\\" ? "" : "\\") + c.id);
    }
    void PlaceFiles(const Node& d, const std::string& path) {
        for (const auto& c : d.children) {
            const std::string p = path + (path == "\\" ? "" : "\\") + c.id;
            if (c.directory) {
                PlaceFiles(c, p);
            } else {
                layout.extent[p] = next;
                layout.size[p] = static_cast<uint32_t>(c.content.size());
                next += SectorsFor(c.content.size());   // an empty file takes no sector
            }
        }
    }
    void WriteDirs(const Node& d, const std::string& path, const std::string& parent) {
        std::vector<std::vector<uint8_t>> records;
        records.push_back(Record(format, d, layout.extent[path], layout.size[path], std::string(1, '\0')));
        records.push_back(Record(format, Dir("", {}), layout.extent[parent], layout.size[parent],
                                 std::string(1, '\1')));
        for (const auto& c : d.children) {
            const std::string p = path + (path == "\\" ? "" : "\\") + c.id;
            records.push_back(Record(format, c, layout.extent[p], layout.size[p], c.id));
        }
        const auto bytes = Pack(records);
        std::memcpy(&image[size_t{layout.extent[path]} * kSector], bytes.data(), bytes.size());
        for (const auto& c : d.children) {
            const std::string p = path + (path == "\\" ? "" : "\\") + c.id;
            if (c.directory) {
                WriteDirs(c, p, path);
            } else {
                std::memcpy(&image[size_t{layout.extent[p]} * kSector], c.content.data(), c.content.size());
            }
        }
    }
};

inline void WriteDescriptor(uint8_t* s, const Volume& v, const Descriptor& d,
                            const std::vector<uint8_t>& rootRecord, uint32_t lsn, uint32_t sectors) {
    const bool iso = v.format == Format::Iso9660;
    const size_t shift = iso ? 0 : 8;   // High Sierra puts the descriptor's own LBN first
    if (!iso) Both32(s, lsn);
    s[shift + 0] = d.type;
    std::memcpy(s + shift + 1, iso ? "CD001" : "CDROM", 5);
    s[shift + 6] = d.version;
    if (d.type == 0xFF) return;
    s[shift + 7] = d.flags;
    Text(s + shift + 8, "VSTEST", 32);
    Text(s + shift + 40, "VOLUME", 32);
    Both32(s + shift + 80, sectors * (kSector / v.blockSize));
    std::memcpy(s + shift + 88, d.escapes.data(), std::min<size_t>(d.escapes.size(), 32));
    Both16(s + shift + 120, 1);
    Both16(s + shift + 124, 1);
    Both16(s + shift + 128, v.blockSize);
    std::memcpy(s + (iso ? 156 : 180), rootRecord.data(), 34);
    if (iso) {
        Text(s + 702, d.copyright, 37);
        Text(s + 739, d.abstract, 37);
        Text(s + 776, d.biblio, 37);
        s[881] = 1;
    } else {
        Text(s + 726, d.copyright, 32);
        Text(s + 758, d.abstract, 32);
    }
}
}  // namespace detail

// Builds the image; layout (when given) receives where everything lies.
inline std::vector<uint8_t> Build(const Volume& v, Layout* layoutOut = nullptr) {
    detail::Builder b{v.format, {}, {}, 0};
    const uint32_t descriptors = static_cast<uint32_t>(v.descriptors.size()) + (v.bootRecord ? 1 : 0) +
                                 (v.terminator ? 1 : 0);
    b.layout.descriptorCount = descriptors;
    b.next = 16 + descriptors;
    b.PlaceDirs(v.root, "\\");
    b.PlaceFiles(v.root, "\\");
    b.layout.sectors = b.next;
    b.image.assign(size_t{b.next} * kSector, 0);
    b.WriteDirs(v.root, "\\", "\\");

    const auto rootRecord = detail::Record(v.format, v.root, b.layout.extent["\\"], b.layout.size["\\"],
                                           std::string(1, '\0'));
    uint32_t lsn = 16;
    if (v.bootRecord) {
        Descriptor boot;
        boot.type = 0;
        detail::WriteDescriptor(&b.image[size_t{lsn} * kSector], v, boot, rootRecord, lsn, b.next);
        ++lsn;
    }
    for (const auto& d : v.descriptors) {
        detail::WriteDescriptor(&b.image[size_t{lsn} * kSector], v, d, rootRecord, lsn, b.next);
        ++lsn;
    }
    if (v.terminator) {
        Descriptor end;
        end.type = 0xFF;
        detail::WriteDescriptor(&b.image[size_t{lsn} * kSector], v, end, rootRecord, lsn, b.next);
    }
    if (layoutOut) *layoutOut = b.layout;
    return b.image;
}

}  // namespace cdimage
