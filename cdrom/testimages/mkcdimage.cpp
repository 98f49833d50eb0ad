// Writes the hand-made test discs that no tool makes: a High Sierra volume and an ISO 9660
// volume with a shift-Kanji supplementary descriptor. Usage: mkcdimage OUT_DIR
// (writes OUT_DIR/highsierra.iso and OUT_DIR/shiftjis.iso).
#include <cstdio>
#include <fstream>
#include <string>

#include "cdimage.h"

using namespace cdimage;

namespace {
// Both volumes get this same tree, so the two images differ only in format and descriptors. The
// root has no name, one root file has a name outside plain ASCII, and DEEP.BIN sits two directory
// levels below the root.
Node SampleTree() {
    return Dir("", {File("README.TXT;1", "Vault Seeker test disc\r\n"),
                    File("\x83\x41\x83\x43.TXT;1", "shift-JIS name\r\n"),
                    Dir("DATA", {File("FILE.DAT;1", "file in DATA\r\n"),
                                 Dir("SUB", {File("DEEP.BIN;1", "two levels down\r\n")})})});
}

// The result is the stream's state after the write, so a file that could not be opened is reported
// and gives false just as a failed write does.
bool Save(const std::string& path, const std::vector<uint8_t>& image) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!f) std::fprintf(stderr, "mkcdimage: cannot write %s\n", path.c_str());
    return static_cast<bool>(f);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkcdimage OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];

    Volume hs;
    hs.format = Format::HighSierra;
    hs.descriptors[0].copyright = "HSCOPY.TXT;1";
    hs.descriptors[0].abstract = "HSABS.TXT;1";
    hs.root = SampleTree();

    Volume sj;
    sj.descriptors[0].copyright = "LEGAL.TXT;1";
    sj.descriptors[0].abstract = "ABSTRACT.TXT;1";
    sj.descriptors[0].biblio = "BIBLIO.TXT;1";
    // The second descriptor starts as a copy of the primary, so it keeps the abstract and biblio
    // names and differs only in the fields set below.
    Descriptor kanji = sj.descriptors[0];
    kanji.type = 2;
    kanji.flags = 1;
    kanji.escapes = "$+:";
    kanji.copyright = "KANJI.TXT;1";
    sj.descriptors.push_back(kanji);
    sj.root = SampleTree();

    // Because && short-circuits, a failed first save means the second image is never built or
    // written; either failure exits with 1.
    return Save(dir + "/highsierra.iso", Build(hs)) && Save(dir + "/shiftjis.iso", Build(sj)) ? 0 : 1;
}
