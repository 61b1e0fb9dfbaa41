// Writes the fuzz seeds of the ".rft" reader (tests/fuzz/seeds/rft_font) with the test-only writer,
// when VELORIN_UPDATE_SEEDS=1; each seed is a 2-byte code followed by a compact file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/rft_writer.h"
#include "text/glyph_images.h"

namespace velorin {
namespace {

TEST(RftSeeds, WrittenWhenAsked) {
    const char* update = std::getenv("VELORIN_UPDATE_SEEDS");
    // The test is skipped unless the variable is exactly "1", so an ordinary run writes nothing
    // into the seed folder.
    if (!update || std::string(update) != "1") GTEST_SKIP() << "VELORIN_UPDATE_SEEDS=1 writes the seeds";
    using testing::buildRft;
    using testing::greyPng;
    // One 3×4 32-bit image serves every colour glyph: the "rft2" seed's 'A' and both glyphs of the
    // UTF-8 "rft3" seed.
    const std::string colour = testing::pngImage(3, 4, ISurface::PIXEL_BITS_32, 0x80FF8040);
    const std::string header =
        "[FONT]\nSTRIKEOUT_SIZE=1\nSTRIKEOUT_POSITION=6\nUNDERSCORE_SIZE=1\n"
        "UNDERSCORE_POSITION=11\nCOLOR_32=0\n";
    // Each seed pairs its file name with the code written ahead of the file; "rft1_space" uses
    // 0x20, a half-width space, which has no entry of its own.
    const struct {
        const char* name;
        uint16_t code;
        std::string file;
    } seeds[] = {
        {"rft0_a", 'A', buildRft("rft0", {{'A', greyPng(3, 4)}}, false, true)},
        {"rft1_space", 0x20, buildRft("rft1", {{'A', greyPng(3, 4)}, {'B', ""}}, false, true)},
        {"rft2_colour", 'A', buildRft("rft2", {{'A', colour}}, false, true)},
        {"rft3_sjis", 'A', buildRft("rft3", {{0, header}, {'A', greyPng(2, 5)}}, false, true)},
        {"rft3_utf8", 0xE9,
         buildRft("rft3", {{0, "[FONT]\nCHARSET=UTF-8\nCOLOR_32=1\n"}, {'A', colour}, {0xE9, colour}}, true,
                  true)},
    };
    // Missing parent folders are created too, so the first write finds the folder there.
    const std::filesystem::path dir = std::filesystem::path(VELORIN_TEST_DATA) / "../fuzz/seeds/rft_font";
    std::filesystem::create_directories(dir);
    for (const auto& seed : seeds) {
        std::ofstream out(dir / seed.name, std::ios::binary);
        // The code is written high byte first: 0xE9 goes out as 0x00 then 0xE9, and the file's
        // bytes follow unchanged.
        out.put(static_cast<char>(seed.code >> 8)).put(static_cast<char>(seed.code & 0xFF)) << seed.file;
        // ASSERT stops at the first seed whose open or write failed, naming it.
        ASSERT_TRUE(out.good()) << seed.name;
    }
}

}  // namespace
}  // namespace velorin
