#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include "graphics/image_fixtures.h"
#include "graphics/jpeg_loader.h"
#include "graphics/memory_file.h"

namespace velorin {
namespace {

using testing::Bytes;
using PB = ISurface::PIXEL_BITS;

// Four flat 16 x 16 quadrants, which JPEG keeps almost exactly even with subsampled colour (a
// colour block then spans 16 x 16 pixels): the colour of a pixel by quadrant.
constexpr uint8_t kQuadrantRgb[4][3] = {{200, 30, 40}, {20, 180, 60}, {30, 40, 220}, {250, 250, 250}};
constexpr uint8_t kQuadrantGrey[4] = {0, 90, 170, 255};

constexpr int kSize = 32;

int quadrant(int x, int y) { return (y / 16) * 2 + x / 16; }

Bytes quadrantPixels(int components) {
    Bytes pixels;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int q = quadrant(x, y);
            if (components == 1) {
                pixels.push_back(kQuadrantGrey[q]);
            } else {
                pixels.insert(pixels.end(), kQuadrantRgb[q], kQuadrantRgb[q] + 3);
            }
        }
    }
    return pixels;
}

Bytes colourJpeg(bool progressive = false, bool subsampled = false) {
    return testing::encodeJpeg(kSize, kSize, 3, JCS_RGB, quadrantPixels(3), progressive, subsampled);
}
Bytes greyJpeg(int width = kSize, int height = kSize) {
    Bytes pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels[size_t(y * width + x)] = kQuadrantGrey[quadrant(x % kSize, y % kSize)];
    }
    return testing::encodeJpeg(width, height, 1, JCS_GRAYSCALE, pixels);
}

bool near(int a, int b) { return std::abs(a - b) <= 3; }

TEST(CJpgTest, ColourRowsAreBgrWithTheFourthByte255) {
    struct Case {
        const char* name;
        Bytes jpeg;
    };
    // The subsampled case takes the decoder's merged upsampling path, the progressive one its
    // multi-scan path; each must fill the fourth byte.
    for (const Case& c : {Case{"baseline", colourJpeg()}, Case{"subsampled", colourJpeg(false, true)},
                          Case{"progressive", colourJpeg(true)}}) {
        SCOPED_TRACE(c.name);
        auto surface = std::make_shared<CSurface>();
        ASSERT_FALSE(CJpg().load(surface, std::make_shared<testing::MemoryFile>(c.jpeg)));
        ASSERT_EQ(surface->getPixelBits(), PB::PIXEL_BITS_24);
        ASSERT_EQ(surface->getWidth(), kSize);
        ASSERT_EQ(surface->getHeight(), kSize);
        for (int y = 0; y < kSize; ++y) {
            const uint8_t* row = surface->getLine(y);
            for (int x = 0; x < kSize; ++x) {
                const uint8_t* p = row + x * 4;
                const uint8_t* rgb = kQuadrantRgb[quadrant(x, y)];
                ASSERT_TRUE(near(p[0], rgb[2]) && near(p[1], rgb[1]) && near(p[2], rgb[0]))
                    << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
                ASSERT_EQ(p[3], 255) << x << "," << y;
            }
        }
    }
}

TEST(CJpgTest, GreyscaleBecomesAnEightBitSurface) {
    auto surface = std::make_shared<CSurface>();
    ASSERT_FALSE(CJpg().load(surface, std::make_shared<testing::MemoryFile>(greyJpeg())));
    ASSERT_EQ(surface->getPixelBits(), PB::PIXEL_BITS_8);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x)
            ASSERT_TRUE(near(surface->getLine(y)[x], kQuadrantGrey[quadrant(x, y)]));
    }
}

TEST(CJpgTest, AlphaPlaneBecomesTheFourthByte) {
    const Bytes colour = colourJpeg();
    const Bytes plane = greyJpeg();
    CJpg loader;
    auto surface = std::make_shared<CSurface>();
    ASSERT_FALSE(loader.decodeMemory(surface, colour.data(), colour.size(), plane.data(), plane.size()));
    ASSERT_EQ(surface->getPixelBits(), PB::PIXEL_BITS_32);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const uint8_t* p = surface->getLine(y) + x * 4;
            ASSERT_TRUE(near(p[3], kQuadrantGrey[quadrant(x, y)])) << x << "," << y;
            ASSERT_TRUE(near(p[2], kQuadrantRgb[quadrant(x, y)][0]));
        }
    }

    // The scratch plane is kept between frames: a larger plane first, then this one again.
    const Bytes bigColour = testing::encodeJpeg(64, 48, 3, JCS_RGB, Bytes(64 * 48 * 3, 100));
    const Bytes bigPlane = greyJpeg(64, 48);
    ASSERT_FALSE(
        loader.decodeMemory(surface, bigColour.data(), bigColour.size(), bigPlane.data(), bigPlane.size()));
    ASSERT_FALSE(loader.decodeMemory(surface, colour.data(), colour.size(), plane.data(), plane.size()));
    EXPECT_TRUE(near(surface->getLine(kSize - 1)[(kSize - 1) * 4 + 3], 255));
    EXPECT_TRUE(near(surface->getLine(0)[3], 0));
}

TEST(CJpgTest, GreyImageWithAPlaneIsGreyPixelsWithThePlaneAsAlpha) {
    // As a grey picture file shown by a layer: B = G = R = the level; the plane is its alpha as it
    // is a colour image's.
    const Bytes grey = greyJpeg();
    const Bytes plane = testing::encodeJpeg(kSize, kSize, 1, JCS_GRAYSCALE, Bytes(kSize * kSize, 90));
    auto surface = std::make_shared<CSurface>();
    ASSERT_FALSE(CJpg().decodeMemory(surface, grey.data(), grey.size(), plane.data(), plane.size()));
    ASSERT_EQ(surface->getPixelBits(), PB::PIXEL_BITS_32);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const uint8_t* p = surface->getLine(y) + x * 4;
            ASSERT_TRUE(near(p[0], kQuadrantGrey[quadrant(x, y)])) << x << "," << y;
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
            ASSERT_TRUE(near(p[3], 90)) << x << "," << y;
        }
    }
}

TEST(CJpgTest, RefusedInputs) {
    const Bytes colour = colourJpeg();
    const Bytes grey = greyJpeg();
    const Bytes widerPlane = greyJpeg(kSize + 8, kSize);
    const Bytes cmyk = testing::encodeJpeg(kSize, kSize, 4, JCS_CMYK, Bytes(kSize * kSize * 4, 60));
    Bytes garbled = colour;
    for (size_t i = 20; i < garbled.size() - 2; ++i) garbled[i] = uint8_t(i * 37);
    Bytes bomb = grey;
    // 60000 x 60000 pixels promised by a file of a few hundred bytes.
    const size_t at = testing::jpegFrameSizeOffset(bomb);
    bomb[at] = bomb[at + 2] = 0xEA;
    bomb[at + 1] = bomb[at + 3] = 0x60;

    struct Case {
        const char* name;
        Bytes image;
        std::optional<Bytes> plane;
    };
    const Case cases[] = {
        {"CMYK", cmyk, {}},
        {"no start marker", Bytes(colour.begin() + 1, colour.end()), {}},
        {"one byte", Bytes{0xFF}, {}},
        {"header cut short", Bytes(colour.begin(), colour.begin() + 40), {}},
        {"garbled tables and data", garbled, {}},
        {"size beyond what the bytes can hold", bomb, {}},
        {"plane of another size", colour, widerPlane},
        {"plane in colour", colour, colour},
        {"greyscale image with a plane of another size", grey, widerPlane},
        {"plane that is not a JPEG", colour, Bytes{0xFF, 0xD8, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto surface = std::make_shared<testing::CountingSurface>();
        EXPECT_TRUE(CJpg().decodeMemory(surface, c.image.data(), c.image.size(),
                                        c.plane ? c.plane->data() : nullptr, c.plane ? c.plane->size() : 0));
    }
    // A header that promises more than the bytes can hold allocates nothing.
    auto surface = std::make_shared<testing::CountingSurface>();
    EXPECT_TRUE(CJpg().decodeMemory(surface, bomb.data(), bomb.size(), nullptr, 0));
    EXPECT_EQ(surface->creates, 0);

    EXPECT_TRUE(CJpg().decodeMemory(nullptr, colour.data(), colour.size(), nullptr, 0));
    EXPECT_TRUE(CJpg().decodeMemory(std::make_shared<CSurface>(), nullptr, 10, nullptr, 0));
    EXPECT_TRUE(CJpg().load(std::make_shared<CSurface>(), nullptr));
    EXPECT_TRUE(
        CJpg().load(std::make_shared<CSurface>(), std::make_shared<testing::MemoryFile>(Bytes{0xFF})));
}

TEST(CJpgTest, Extensions) {
    std::vector<std::string> extensions = {"left over"};
    CJpg().getExtensions(extensions);
    EXPECT_EQ(extensions, (std::vector<std::string>{"jpg", "jpeg", "JPG", "JPEG"}));
}

}  // namespace
}  // namespace velorin
