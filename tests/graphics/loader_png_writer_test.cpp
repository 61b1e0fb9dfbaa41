/*
 * Checks that CPng::save and saveWithText turn a surface into a PNG held in a PngWriteBuffer. Two
 * readers check the bytes: the fixtures' own decoder reads them, and CPng::load reads them back
 * through a MemoryFile, with both compared to the source pixels. In every call here a false return
 * from create, save and load means success, and true means failure. The cases cover the colour
 * type picked for each pixel format, unfiltered rows, tEXt chunks, buffer growth, the caller's
 * compression level, and the empty buffer a refused save leaves behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "graphics/image_fixtures.h"
#include "graphics/memory_file.h"
#include "graphics/png_loader.h"

namespace velorin {
namespace {

using testing::Bytes;
using PB = ISurface::PIXEL_BITS;

// A surface whose every byte differs from its neighbours, so that a filter would have work to do.
std::shared_ptr<CSurface> patterned(int width, int height, PB kind, uint8_t fourth) {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->create(width, height, kind, 0));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = surface->getLine(y);
        for (int i = 0; i < surface->getPitch(); ++i) {
            // Each pitch byte is y*31 + i*7 truncated to 8 bits, so byte 2 of row 1 is 45. In
            // 24-bit surfaces, byte 3 of every 4-byte pixel gets fourth instead.
            row[i] = (kind == PB::PIXEL_BITS_24 && i % 4 == 3) ? fourth : uint8_t(y * 31 + i * 7);
        }
    }
    return surface;
}

Bytes written(const PngWriteBuffer& buffer) {
    // Copies only the first size bytes, not the whole capacity, so a reader sees just what save
    // produced.
    return Bytes(buffer.data.get(), buffer.data.get() + buffer.size);
}

TEST(CPngSaveTest, EachSurfaceKindWritesItsColourTypeAndReadsBack) {
    struct Case {
        PB kind;
        int colourType;
        int fileBytesPerPixel;
    };
    for (const Case& c :
         {Case{PB::PIXEL_BITS_8, PNG_COLOR_TYPE_GRAY, 1}, Case{PB::PIXEL_BITS_24, PNG_COLOR_TYPE_RGB, 3},
          Case{PB::PIXEL_BITS_32, PNG_COLOR_TYPE_RGB_ALPHA, 4}}) {
        SCOPED_TRACE(int(c.kind));
        // The fourth byte of a colour-only pixel means nothing: 0 here, and it must not reach the file.
        auto surface = patterned(5, 3, c.kind, 0);
        PngWriteBuffer buffer;
        ASSERT_FALSE(CPng().save(surface, buffer, -1));

        testing::DecodedPng png;
        ASSERT_TRUE(testing::decodePng(buffer.data.get(), buffer.size, png));
        EXPECT_EQ(png.colourType, c.colourType);
        EXPECT_EQ(png.bitDepth, 8);
        ASSERT_EQ(png.width, 5);
        ASSERT_EQ(png.height, 3);
        // The file holds R, G, B(, A): the surface's B and R swapped, the filler gone.
        for (int y = 0; y < 3; ++y) {
            const uint8_t* source = surface->getLine(y);
            for (int x = 0; x < 5; ++x) {
                const uint8_t* in = source + x * surface->getBytesPerPixel();
                // Surface pixels take getBytesPerPixel bytes, while file rows are packed at 1, 3
                // or 4 bytes per pixel.
                const uint8_t* out = png.rows[size_t(y)].data() + x * c.fileBytesPerPixel;
                if (c.kind == PB::PIXEL_BITS_8) {
                    EXPECT_EQ(out[0], in[0]);
                    continue;
                }
                // The surface stores B, G, R, so file byte 0 (red) comes from source byte 2 and
                // file byte 2 from source byte 0.
                EXPECT_EQ(out[0], in[2]);
                EXPECT_EQ(out[1], in[1]);
                EXPECT_EQ(out[2], in[0]);
                if (c.kind == PB::PIXEL_BITS_32) {
                    EXPECT_EQ(out[3], in[3]);
                }
            }
        }

        // Our own reader gives the surface back, with the fourth byte of colour pixels at 255.
        auto again = std::make_shared<CSurface>();
        ASSERT_FALSE(CPng().load(again, std::make_shared<testing::MemoryFile>(written(buffer))));
        EXPECT_EQ(again->getPixelBits(), c.kind);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const CPoint p(x, y);
                EXPECT_EQ(again->getPixel(p), surface->getPixel(p)) << x << "," << y;
            }
        }
        if (c.kind == PB::PIXEL_BITS_24) {
            // In row 2, pixel 4 at 4 bytes per pixel, byte 4*4+3 = 19 is the filler: patterned
            // wrote 0 there and the reader writes 255.
            EXPECT_EQ(again->getLine(2)[4 * 4 + 3], 255);
        }
    }
}

TEST(CPngSaveTest, RowsAreWrittenUnfiltered) {
    auto surface = patterned(40, 20, PB::PIXEL_BITS_32, 0);
    PngWriteBuffer buffer;
    ASSERT_FALSE(CPng().save(surface, buffer, 9));
    const Bytes raw = testing::pngInflatedData(written(buffer));
    // Each inflated row is one filter-type byte plus 40 pixels of 4 bytes, 161 bytes in all, so 20
    // rows give 3220.
    const size_t rowBytes = 1 + 40 * 4;
    ASSERT_EQ(raw.size(), rowBytes * 20);
    // Filter type 0 at the head of every row means no filter was applied, even at level 9.
    for (size_t y = 0; y < 20; ++y) EXPECT_EQ(raw[y * rowBytes], 0) << "row " << y;
}

TEST(CPngSaveTest, TextsBecomeUncompressedChunksInKeyOrder) {
    auto surface = patterned(2, 2, PB::PIXEL_BITS_32, 0);
    PngWriteBuffer buffer;
    // The texts are passed Title first, yet the chunks come out sorted by keyword with Author
    // first.
    ASSERT_FALSE(CPng().saveWithText(surface, buffer, -1, {{"Title", "scene 3"}, {"Author", "nobody"}}));
    EXPECT_EQ(testing::pngChunkTypes(written(buffer)),
              (std::vector<std::string>{"IHDR", "tEXt", "tEXt", "IDAT", "IEND"}));
    testing::DecodedPng png;
    ASSERT_TRUE(testing::decodePng(buffer.data.get(), buffer.size, png));
    EXPECT_EQ(png.texts,
              (std::vector<std::pair<std::string, std::string>>{{"Author", "nobody"}, {"Title", "scene 3"}}));

    // Without texts there is no text chunk.
    ASSERT_FALSE(CPng().save(surface, buffer, -1));
    // The same buffer is reused, and this save replaces its contents rather than appending, so
    // only three chunks are found.
    EXPECT_EQ(testing::pngChunkTypes(written(buffer)), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(CPngSaveTest, TheBufferGrowsByDoublingAsOftenAsNeeded) {
    // Noise at level 0 cannot shrink: about 256 KiB, more than twice the initial block.
    auto surface = std::make_shared<CSurface>();
    ASSERT_FALSE(surface->create(256, 256, PB::PIXEL_BITS_32, 0));
    std::mt19937 random(3);
    for (int y = 0; y < 256; ++y) {
        for (int i = 0; i < surface->getPitch(); ++i) surface->getLine(y)[i] = uint8_t(random());
    }
    for (size_t initial : {PngWriteBuffer::kInitialCapacity, size_t(0)}) {
        SCOPED_TRACE(initial);
        PngWriteBuffer buffer(initial);
        ASSERT_FALSE(CPng().save(surface, buffer, 0));
        // The pixels alone are 256*256*4 = 262144 bytes; stored blocks add filter bytes and block
        // headers on top.
        EXPECT_GT(buffer.size, 256u * 256u * 4u);
        // Starting at 0 ends at the same capacity as starting at kInitialCapacity, so an empty
        // buffer first grows to the initial block and then doubles twice.
        EXPECT_EQ(buffer.capacity, PngWriteBuffer::kInitialCapacity * 4);
        auto again = std::make_shared<CSurface>();
        ASSERT_FALSE(CPng().load(again, std::make_shared<testing::MemoryFile>(written(buffer))));
        EXPECT_EQ(again->getPixel(CPoint(255, 255)), surface->getPixel(CPoint(255, 255)));
    }
}

TEST(CPngSaveTest, CompressionLevelIsTheCallers) {
    auto surface = patterned(64, 64, PB::PIXEL_BITS_8, 0);
    PngWriteBuffer stored;
    PngWriteBuffer best;
    ASSERT_FALSE(CPng().save(surface, stored, 0));
    ASSERT_FALSE(CPng().save(surface, best, 9));
    // Stored output must exceed the raw rows: 64 rows of one filter byte plus 64 grey bytes come
    // to 64*65 = 4160.
    EXPECT_GT(stored.size, 64u * 65u);
    // The patterned rows repeat a steady step, so level 9 must come in under a quarter of the
    // stored size.
    EXPECT_LT(best.size, stored.size / 4);
}

TEST(CPngSaveTest, FailuresLeaveAnEmptyBuffer) {
    PngWriteBuffer buffer;
    ASSERT_FALSE(CPng().save(patterned(2, 2, PB::PIXEL_BITS_32, 0), buffer, -1));
    ASSERT_GT(buffer.size, 0u);
    // A surface without pixels has nothing to write.
    EXPECT_TRUE(CPng().save(std::make_shared<CSurface>(), buffer, -1));
    // The buffer still held the PNG from the save above, and the failed save resets size to 0
    // rather than keeping the old bytes.
    EXPECT_EQ(buffer.size, 0u);
    // A null surface is refused the same way.
    EXPECT_TRUE(CPng().save(nullptr, buffer, -1));
    // A keyword must be 1 to 79 Latin-1 characters.
    EXPECT_TRUE(CPng().saveWithText(patterned(2, 2, PB::PIXEL_BITS_32, 0), buffer, -1, {{"", "no keyword"}}));
    EXPECT_EQ(buffer.size, 0u);
}

}  // namespace
}  // namespace velorin
