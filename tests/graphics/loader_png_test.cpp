#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "graphics/image_fixtures.h"
#include "graphics/memory_file.h"
#include "graphics/png_loader.h"

namespace velorin {
namespace {

using testing::Bytes;
using testing::MemoryFile;
using testing::PngImage;
using testing::pngImage;
using PB = ISurface::PIXEL_BITS;

// Every byte of the surface's rows, top to bottom.
Bytes surfaceBytes(ISurface& surface) {
    Bytes out;
    surface.lock();
    for (int y = 0; y < surface.getHeight(); ++y) {
        const uint8_t* row = surface.getLine(y);
        out.insert(out.end(), row, row + surface.getPitch());
    }
    surface.unlock();
    return out;
}

bool loadPng(const Bytes& bytes, const std::shared_ptr<ISurface>& surface) {
    return CPng().load(surface, std::make_shared<MemoryFile>(bytes));
}

struct FormatCase {
    const char* name;
    PngImage png;
    PB kind;
    Bytes expected;  // the surface's rows, packed
};

std::vector<FormatCase> formatCases() {
    std::vector<FormatCase> cases;
    // Grey below 8 bits is expanded to full levels; 16 bits keep their high byte.
    cases.push_back({"grey 1-bit",
                     pngImage(3, 2, PNG_COLOR_TYPE_GRAY, 1, {{0x40}, {0xC0}}),
                     PB::PIXEL_BITS_8,
                     {0, 255, 0, 255, 255, 0}});
    cases.push_back({"grey 2-bit",
                     pngImage(3, 2, PNG_COLOR_TYPE_GRAY, 2, {{0x18}, {0xE4}}),
                     PB::PIXEL_BITS_8,
                     {0, 85, 170, 255, 170, 85}});
    cases.push_back({"grey 4-bit",
                     pngImage(3, 2, PNG_COLOR_TYPE_GRAY, 4, {{0x05, 0xF0}, {0xA1, 0x20}}),
                     PB::PIXEL_BITS_8,
                     {0, 85, 255, 170, 17, 34}});
    cases.push_back({"grey 16-bit",
                     pngImage(3, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x12, 0xFF, 0xFF, 0x00, 0x00, 0x80}}),
                     PB::PIXEL_BITS_8,
                     {0x12, 0xFF, 0x00}});
    {
        // A transparent grey level is ignored: still one grey byte per pixel.
        PngImage png = pngImage(3, 1, PNG_COLOR_TYPE_GRAY, 8, {{10, 20, 30}});
        png.transparentColour = true;
        png.transparent.gray = 20;
        cases.push_back({"grey with transparent level", png, PB::PIXEL_BITS_8, {10, 20, 30}});
    }
    cases.push_back({"rgb 8-bit",
                     pngImage(2, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
                     PB::PIXEL_BITS_24,
                     {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}});
    {
        PngImage png =
            pngImage(2, 1, PNG_COLOR_TYPE_RGB, 16, {{0x10, 1, 0x20, 2, 0x30, 3, 0xA0, 0, 0xB0, 0, 0xC0, 0}});
        png.transparentColour = true;  // ignored for RGB
        png.transparent.red = 0x1001;
        png.transparent.green = 0x2002;
        png.transparent.blue = 0x3003;
        cases.push_back({"rgb 16-bit with transparent colour",
                         png,
                         PB::PIXEL_BITS_24,
                         {0x30, 0x20, 0x10, 255, 0xC0, 0xB0, 0xA0, 255}});
    }
    const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    {
        PngImage png = pngImage(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{2, 0, 1}});
        png.palette = palette;
        cases.push_back({"palette without transparency",
                         png,
                         PB::PIXEL_BITS_24,
                         {90, 80, 70, 255, 30, 20, 10, 255, 60, 50, 40, 255}});
    }
    {
        // Entries past the end of the transparency chunk are opaque.
        PngImage png = pngImage(3, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x01, 0x20}});
        png.palette = palette;
        png.paletteAlpha = {0, 128};
        cases.push_back({"4-bit palette with transparency",
                         png,
                         PB::PIXEL_BITS_32,
                         {30, 20, 10, 0, 60, 50, 40, 128, 90, 80, 70, 255}});
    }
    cases.push_back({"grey and alpha 8-bit",
                     pngImage(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{100, 7, 200, 255}}),
                     PB::PIXEL_BITS_32,
                     {100, 100, 100, 7, 200, 200, 200, 255}});
    cases.push_back({"grey and alpha 16-bit",
                     pngImage(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {{0x64, 0xFF, 0x07, 0x01}}),
                     PB::PIXEL_BITS_32,
                     {0x64, 0x64, 0x64, 0x07}});
    cases.push_back({"rgba 8-bit",
                     pngImage(1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{1, 2, 3, 4}, {5, 6, 7, 8}}),
                     PB::PIXEL_BITS_32,
                     {3, 2, 1, 4, 7, 6, 5, 8}});
    cases.push_back({"rgba 16-bit",
                     pngImage(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {{0x11, 0, 0x22, 0, 0x33, 0, 0x44, 0xFF}}),
                     PB::PIXEL_BITS_32,
                     {0x33, 0x22, 0x11, 0x44}});
    return cases;
}

TEST(CPngLoadTest, EachColourTypeBecomesItsSurfaceKind) {
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.name);
        auto surface = std::make_shared<CSurface>();
        ASSERT_FALSE(loadPng(testing::encodePng(c.png), surface));
        EXPECT_EQ(surface->getWidth(), c.png.width);
        EXPECT_EQ(surface->getHeight(), c.png.height);
        EXPECT_EQ(surface->getPixelBits(), c.kind);
        EXPECT_EQ(surfaceBytes(*surface), c.expected);
    }
}

TEST(CPngLoadTest, InterlacedImageMatchesTheSameImageWithoutInterlace) {
    std::mt19937 random(7);
    PngImage png = pngImage(17, 13, PNG_COLOR_TYPE_RGB_ALPHA, 8, {});
    for (int y = 0; y < png.height; ++y) {
        Bytes row(size_t(png.width) * 4);
        for (uint8_t& b : row) b = uint8_t(random());
        png.rows.push_back(row);
    }
    auto plain = std::make_shared<CSurface>();
    ASSERT_FALSE(loadPng(testing::encodePng(png), plain));
    png.interlaced = true;
    auto interlaced = std::make_shared<CSurface>();
    ASSERT_FALSE(loadPng(testing::encodePng(png), interlaced));
    EXPECT_EQ(surfaceBytes(*interlaced), surfaceBytes(*plain));
    EXPECT_EQ(interlaced->getPixel(CPoint(0, 0)), uint32_t(png.rows[0][3]) << 24 |
                                                      uint32_t(png.rows[0][0]) << 16 |
                                                      uint32_t(png.rows[0][1]) << 8 | png.rows[0][2]);
}

Bytes validRgba() {
    PngImage png = pngImage(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, {});
    for (int y = 0; y < 4; ++y) png.rows.push_back(Bytes(16, uint8_t(y * 40)));
    return testing::encodePng(png);
}

TEST(CPngLoadTest, DamagedFilesFailCleanly) {
    const Bytes good = validRgba();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    for (size_t cut : {size_t(0), size_t(4), size_t(15), size_t(16), size_t(33), good.size() / 2,
                       good.size() - 12, good.size() - 1}) {
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + long(cut))});
    }
    Bytes badSignature = good;
    badSignature[1] = 'Q';
    cases.push_back({"bad signature", badSignature});
    Bytes notHeaderFirst = good;
    std::memcpy(&notHeaderFirst[12], "IHDX", 4);
    cases.push_back({"first chunk is not the header", notHeaderFirst});
    Bytes badCrc = good;
    badCrc[good.size() - 20] ^= 0xFF;  // inside the image data
    cases.push_back({"damaged image data", badCrc});
    Bytes badDepth = good;
    badDepth[24] = 4;  // RGB with alpha at 4 bits per sample does not exist
    testing::fixChunkCrc(badDepth, 8);
    cases.push_back({"impossible bit depth", badDepth});
    const uint8_t jpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1};
    cases.push_back({"a JPEG", Bytes(std::begin(jpegStart), std::end(jpegStart))});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(c.bytes.size()) + " bytes)");
        EXPECT_TRUE(loadPng(c.bytes, std::make_shared<CSurface>()));
    }
}

TEST(CPngLoadTest, HeaderPromisingMoreThanTheDataCanHoldAllocatesNothing) {
    Bytes bomb = validRgba();
    // 60000 x 60000 pixels from a few dozen bytes of image data.
    for (size_t at : {size_t(16), size_t(20)}) {
        bomb[at] = 0;
        bomb[at + 1] = 0;
        bomb[at + 2] = 0xEA;
        bomb[at + 3] = 0x60;
    }
    testing::fixChunkCrc(bomb, 8);
    auto surface = std::make_shared<testing::CountingSurface>();
    EXPECT_TRUE(loadPng(bomb, surface));
    EXPECT_EQ(surface->creates, 0);
}

TEST(CPngLoadTest, ExtensionsAndMissingArguments) {
    std::vector<std::string> extensions = {"left over"};
    CPng().getExtensions(extensions);
    EXPECT_EQ(extensions, (std::vector<std::string>{"png", "PNG"}));
    EXPECT_TRUE(CPng().load(nullptr, std::make_shared<MemoryFile>(validRgba())));
    EXPECT_TRUE(CPng().load(std::make_shared<CSurface>(), nullptr));
}

// The file is positioned by the loader itself, wherever an earlier reader left it.
TEST(CPngLoadTest, ReadsFromTheStartWhereverTheFileStands) {
    auto file = std::make_shared<MemoryFile>(validRgba());
    uint8_t scratch[10];
    file->read(scratch, sizeof scratch);
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(CPng().load(surface, file));
    EXPECT_FALSE(CPng().load(surface, file));
    EXPECT_EQ(surface->getWidth(), 4);
}

}  // namespace
}  // namespace velorin
