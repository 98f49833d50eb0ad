// Writes the fuzz target's seed inputs: sound discs of each kind from the test image
// writer, with paths that reach their directories. Usage: make_seeds DIR
#include <fstream>
#include <string>

#include "../testimages/cdimage.h"

using namespace cdimage;

namespace {
void Write(const std::string& dir, const std::string& name, uint8_t flags, const std::string& path,
           const Volume& v) {
    const auto image = Build(v);
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f.put(static_cast<char>(flags));
    f.put(static_cast<char>(path.size()));
    f.write(path.data(), static_cast<std::streamsize>(path.size()));
    // From sector 16 on, and only up to the last non-zero byte.
    size_t end = image.size();
    while (end > 16 * kSector && image[end - 1] == 0) --end;
    f.write(reinterpret_cast<const char*>(image.data()) + 16 * kSector,
            static_cast<std::streamsize>(end - 16 * kSector));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    Volume iso;
    iso.bootRecord = true;
    iso.root = Dir("", {File("FILE.DAT;1", "data", {'S', 'U', 1, 2}),
                        Dir("DATA", {File("NESTED.TXT;1"), Dir("SUB", {File("DEEP.BIN;3")})})});
    Volume hs = iso;
    hs.format = Format::HighSierra;
    Volume kanji = iso;
    Descriptor sk;
    sk.type = 2;
    sk.flags = 1;
    sk.escapes = "$+:";
    kanji.descriptors.push_back(sk);
    Volume full = iso;   // a folder whose records reach the end of its first sector
    std::vector<Node> many;
    for (int i = 0; i < 80; ++i) many.push_back(File("FILE" + std::to_string(100 + i) + ".TXT;1", ""));
    full.root.children.push_back(Dir("MANY", many));
    Volume small = iso;
    small.blockSize = 512;
    Write(dir, "iso-raw", 0, "\\DATA\\SUB\\DEEP.BIN", iso);
    Write(dir, "iso-copy", 2, "\\FILE.DAT", iso);
    Write(dir, "hs-copy", 2, "\\DATA\\NESTED.TXT", hs);
    Write(dir, "kanji", 3, "\\DATA\\..", kanji);
    Write(dir, "small-blocks", 2, "\\DATA\\SUB\\DEEP.BIN", small);
    Write(dir, "root", 2, "", iso);
    Write(dir, "full-sector", 0, "\\MANY\\FILE179.TXT", full);
    return 0;
}
