// The lyedit filters on single pixels, with the values worked out by hand from their formulas.
#include "graphics/image_filters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "surface_fixtures.h"

namespace velorin {
namespace {

using Pixel = std::array<uint8_t, 4>;  // B, G, R, A

std::unique_ptr<CSurface> onePixel(Pixel p, ISurface::PIXEL_BITS kind = ISurface::PIXEL_BITS_32) {
    auto s = std::make_unique<CSurface>();
    EXPECT_FALSE(s->create(1, 1, kind, 0));
    for (int i = 0; i < 4; ++i) s->getLine(0)[i] = p[i];
    return s;
}

Pixel at(ISurface& s, int x, int y) {
    const uint8_t* p = s.getLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

struct FilterCase {
    const char* what;
    void (*filter)(ISurface&, uint32_t);
    uint32_t color;
    Pixel in;
    Pixel out;
};

TEST(ImageFiltersTest, EachFilterOnOnePixel) {
    const auto negative = [](ISurface& s, uint32_t) { filterNegative(s); };
    const auto gray = [](ISurface& s, uint32_t) { filterGray(s); };
    const auto sepia = [](ISurface& s, uint32_t) { filterSepia(s); };
    const FilterCase cases[] = {
        {"negative keeps alpha", negative, 0, {10, 20, 30, 40}, {245, 235, 225, 40}},
        // 0.298912 x 255 = 76.2, truncated.
        {"gray of pure red", gray, 0, {0, 0, 255, 200}, {76, 76, 76, 200}},
        // The three float weights add up to a hair above 1: white stays 255.
        {"gray of white", gray, 0, {255, 255, 255, 255}, {255, 255, 255, 255}},
        // 0.586611 x 100 + 0.114478 x 50 = 64.38.
        {"gray of a mix", gray, 0, {50, 100, 0, 9}, {64, 64, 64, 9}},
        {"sepia of black", sepia, 0, {0, 0, 0, 255}, {0, 0, 0, 255}},
        // y = 255.0003: 61200 >> 8, 51000 >> 8, 36975 >> 8.
        {"sepia of white", sepia, 0, {255, 255, 255, 128}, {144, 199, 239, 128}},
        // 255 x 0xFF >> 8, 255 x 0x80 >> 8, 255 x 0 >> 8.
        {"multiply FF8000 on white", filterMultiply, 0xFF8000, {255, 255, 255, 77}, {0, 127, 254, 77}},
        {"add 101010", filterAdd, 0x101010, {48, 32, 16, 255}, {64, 48, 32, 255}},
        // Each byte is held at 255 alone; the others add normally, alpha included.
        {"add saturates per byte", filterAdd, 0x01F00510, {250, 20, 30, 100}, {255, 25, 255, 101}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = onePixel(c.in);
        c.filter(*s, c.color);
        EXPECT_EQ(at(*s, 0, 0), c.out);
    }
}

TEST(ImageFiltersTest, NegativeTwiceRestoresEveryPixel) {
    CSurface s;
    ASSERT_FALSE(s.create(7, 5, ISurface::PIXEL_BITS_32, 0));
    test::paintCoordinates(s, 99, 33);
    filterNegative(s);
    EXPECT_EQ(at(s, 6, 4), (Pixel{249, 251, 156, 33}));
    filterNegative(s);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(at(s, x, y), (Pixel{uint8_t(x), uint8_t(y), 99, 33}));
}

TEST(ImageFiltersTest, EightBitSurfacesAreLeftAlone) {
    CSurface s;
    ASSERT_FALSE(s.create(3, 1, ISurface::PIXEL_BITS_8, 0));
    s.fill(7);
    filterNegative(s);
    filterAdd(s, 0xFFFFFFFF);
    EXPECT_EQ(s.getLine(0)[0], 7);
    EXPECT_EQ(s.getLine(0)[2], 7);
}

TEST(ImageFiltersTest, BlendDrawsThePartThatFallsOnTheSurface) {
    // A 4 x 4 image at (-1, -1) on a 3 x 3 surface: its bottom-right 3 x 3 part lands at (0, 0).
    CSurface image;
    ASSERT_FALSE(image.create(4, 4, ISurface::PIXEL_BITS_24, 0));
    test::paintCoordinates(image, 200, 255);
    CSurface surface;
    ASSERT_FALSE(surface.create(3, 3, ISurface::PIXEL_BITS_32, 0));
    surface.fill(0x11223344);
    blendImageOnto(surface, image, -1, -1);
    EXPECT_EQ(at(surface, 0, 0), (Pixel{1, 1, 200, 255}));
    EXPECT_EQ(at(surface, 2, 2), (Pixel{3, 3, 200, 255}));

    // Far off the surface nothing is drawn.
    surface.fill(0x11223344);
    blendImageOnto(surface, image, 3, 0);
    EXPECT_EQ(at(surface, 2, 0), (Pixel{0x44, 0x33, 0x22, 0x11}));
}

TEST(ImageFiltersTest, BlendMixesByTheImagesAlpha) {
    // An opaque black surface under a half-transparent white pixel; transparent pixels leave it.
    auto surface = onePixel({0, 0, 0, 255}, ISurface::PIXEL_BITS_24);
    CSurface image;
    ASSERT_FALSE(image.create(2, 1, ISurface::PIXEL_BITS_32, 0));
    image.getLine(0)[0] = image.getLine(0)[1] = image.getLine(0)[2] = 255;
    image.getLine(0)[3] = 0;
    blendImageOnto(*surface, image, 0, 0);
    EXPECT_EQ(at(*surface, 0, 0), (Pixel{0, 0, 0, 255}));
    image.getLine(0)[3] = 255;
    blendImageOnto(*surface, image, 0, 0);
    EXPECT_GE(at(*surface, 0, 0)[0], 254);
}

}  // namespace
}  // namespace velorin
