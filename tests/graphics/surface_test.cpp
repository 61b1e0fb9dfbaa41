#include "graphics/surface.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include "foundation/point.h"

namespace velorin {
namespace {

using PB = ISurface::PIXEL_BITS;

TEST(CSurfaceTest, NewSurfaceHasNoPixels) {
    CSurface s;
    EXPECT_EQ(s.getWidth(), 0);
    EXPECT_EQ(s.getHeight(), 0);
    EXPECT_EQ(s.getPixelBits(), PB::PIXEL_BITS_32);
    EXPECT_EQ(s.getLine(0), nullptr);
    EXPECT_EQ(s.getPixel(CPoint(0, 0)), 0xFFFFFFFFu);
    s.fill(0x12345678);  // nothing to fill, nothing to crash
    s.clear();
    EXPECT_EQ(s.getByteSize(), 0u);
}

TEST(CSurfaceTest, CreateRefusesEmptyOversizedAndUnknownSurfaces) {
    struct Case {
        int width, height;
        PB kind;
    };
    const Case refused[] = {
        {0, 10, PB::PIXEL_BITS_32},
        {10, 0, PB::PIXEL_BITS_32},
        {-1, 10, PB::PIXEL_BITS_8},
        {10, -5, PB::PIXEL_BITS_24},
        {16384, 16385, PB::PIXEL_BITS_32},  // 1 GiB + one row
        {32768, 32769, PB::PIXEL_BITS_8},
        {INT_MAX, INT_MAX, PB::PIXEL_BITS_32},  // the size would overflow 32 bits
        {65536, 65536, PB::PIXEL_BITS_8},       // 4 GiB: wraps to 0 in 32 bits
        {4, 4, PB(3)},
        {4, 4, PB(-1)},
    };
    for (const Case& c : refused) {
        CSurface s;
        ASSERT_FALSE(s.create(2, 2, PB::PIXEL_BITS_32, 0));
        EXPECT_TRUE(s.create(c.width, c.height, c.kind, 0)) << c.width << "x" << c.height;
        // A refused create leaves no pixels behind, not the old ones.
        EXPECT_EQ(s.getLine(0), nullptr);
        EXPECT_EQ(s.getWidth(), 0);
        EXPECT_EQ(s.getByteSize(), 0u);
    }
}

TEST(CSurfaceTest, GeometryOfEachKind) {
    struct Case {
        PB kind;
        int bpp;
    };
    for (const Case& c :
         {Case{PB::PIXEL_BITS_8, 1}, Case{PB::PIXEL_BITS_24, 4}, Case{PB::PIXEL_BITS_32, 4}}) {
        CSurface s;
        ASSERT_FALSE(s.create(7, 3, c.kind, 1));
        EXPECT_EQ(s.getPixelBits(), c.kind);
        EXPECT_EQ(s.getBytesPerPixel(), c.bpp);
        EXPECT_EQ(s.getPitch(), 7 * c.bpp);
        EXPECT_EQ(s.getByteSize(), size_t(21 * c.bpp));
        EXPECT_EQ(s.getFlags(), 1);
        // Rows are packed.
        EXPECT_EQ(s.getLine(2) - s.getLine(0), 2 * 7 * c.bpp);
    }
}

TEST(CSurfaceTest, FillClearAndPixelReads) {
    CSurface grey, rgb, argb;
    ASSERT_FALSE(grey.create(3, 2, PB::PIXEL_BITS_8, 0));
    ASSERT_FALSE(rgb.create(3, 2, PB::PIXEL_BITS_24, 0));
    ASSERT_FALSE(argb.create(3, 2, PB::PIXEL_BITS_32, 0));

    // Opaque black: its low byte on an 8-bit surface.
    grey.fill(0xff000000);
    argb.fill(0xff000000);
    EXPECT_EQ(grey.getPixel(CPoint(2, 1)), 0u);
    EXPECT_EQ(argb.getPixel(CPoint(2, 1)), 0xff000000u);

    grey.getLine(1)[1] = 200;
    EXPECT_EQ(grey.getPixel(CPoint(1, 1)), 200u);

    argb.fill(0x80112233);
    const uint8_t* p = argb.getLine(1) + 8;
    EXPECT_EQ(p[0], 0x33);
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11);
    EXPECT_EQ(p[3], 0x80);

    // The fourth byte of a colour-only surface is written opaque and read opaque, whatever it holds.
    rgb.fill(0x00112233);
    EXPECT_EQ(rgb.getLine(0)[3], 0xFF);
    EXPECT_EQ(rgb.getPixel(CPoint(0, 0)), 0xFF112233u);
    rgb.getLine(0)[3] = 0x00;
    EXPECT_EQ(rgb.getPixel(CPoint(0, 0)), 0xFF112233u);

    argb.clear();
    grey.clear();
    rgb.clear();
    EXPECT_EQ(argb.getPixel(CPoint(1, 1)), 0u);
    EXPECT_EQ(grey.getPixel(CPoint(1, 1)), 0u);
    EXPECT_EQ(rgb.getLine(1)[7], 0xFF);
    EXPECT_EQ(rgb.getPixel(CPoint(1, 1)), 0xFF000000u);
}

// The fill copies blocks of doubling size: counts that are and are not powers of two end on the last
// pixel, neither short of it nor past it (the byte after the surface is checked by the sanitizer build).
TEST(CSurfaceTest, FillReachesEveryPixelAndNoMore) {
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {3, 5}, {17, 9}, {64, 64}, {641, 3}};
    for (const auto& [width, height] : sizes) {
        for (PB kind : {PB::PIXEL_BITS_24, PB::PIXEL_BITS_32}) {
            CSurface s;
            ASSERT_FALSE(s.create(width, height, kind, 0));
            s.fill(0x80112233);
            const uint32_t expected = kind == PB::PIXEL_BITS_24 ? 0xFF112233u : 0x80112233u;
            int wrong = 0;
            for (int y = 0; y < height; ++y) {
                const uint8_t* line = s.getLine(y);
                for (int x = 0; x < width; ++x) {
                    const uint8_t* p = line + x * 4;
                    if ((uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]) != expected) ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << width << "x" << height << " kind " << int(kind);
        }
    }
}

}  // namespace
}  // namespace velorin
