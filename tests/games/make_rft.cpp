// Writes the test face "tfix" (tests/support/test_face.h) into a game's run folder, so games can
// show text with exact pixels: `velorin_make_rft DIR CHARS` writes DIR/tfix_24.rft, tfix_12.rft and
// tfix_8.rft holding, besides the standard set, the characters of the UTF-8 file CHARS.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_face.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velorin_make_rft DIR CHARS\n");
        return 2;
    }
    std::ifstream chars(argv[2], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(chars)), std::istreambuf_iterator<char>());
    for (int size : {24, 12, 8}) {
        const std::string path = std::string(argv[1]) + "/tfix_" + std::to_string(size) + ".rft";
        std::ofstream out(path, std::ios::binary);
        const std::string bytes = velorin::testing::utf8TestFace(size, text);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "velorin_make_rft: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
