#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>

// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include "foundation/file_factory.h"
#include "foundation/pack_file.h"
#include "graphics/image_fixtures.h"
#include "graphics/image_loaders.h"
#include "graphics/jpeg_loader.h"
#include "graphics/png_loader.h"
#include "graphics/psd_loader.h"
#include "platform/files/fs.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

using testing::Bytes;
using PB = ISurface::PIXEL_BITS;

// Records every attempt as "tag:path" and succeeds only for the path it is told to accept.
class SpyLoader : public IImageLoader {
public:
    SpyLoader(std::string tag, std::vector<std::string> extensions, std::vector<std::string>& log,
              std::string accept = "")
        : tag_(std::move(tag)), extensions_(std::move(extensions)), log_(log), accept_(std::move(accept)) {}

    void getExtensions(std::vector<std::string>& extensions) override { extensions = extensions_; }
    bool load(const std::shared_ptr<ISurface>&, const std::shared_ptr<CFile>& file) override {
        log_.push_back(tag_ + ":" + file->getPath());
        return file->getPath() != accept_;
    }

private:
    std::string tag_;
    std::vector<std::string> extensions_;
    std::vector<std::string>& log_;
    std::string accept_;
};

class ImageLoadersTest : public ::testing::Test {
protected:
    // Files are written behind the platform's back: forget what it and the packs have cached.
    void write(const std::string& name, const Bytes& bytes) {
        const std::filesystem::path parent = std::filesystem::path(name).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        testing::writeFile(name, bytes);
        platform::clearPathCache();
        clearPackCaches();
    }

    velorin::testing::CurrentTempDir dir;
    std::vector<std::string> log;
};

TEST_F(ImageLoadersTest, ClaimingLoaderFirstThenEveryOtherThenEachExtensionAppended) {
    write("img.jpg", Bytes{1, 2, 3});
    write("img.jpg.psd", Bytes{4});
    CImageLoaders loaders(std::make_shared<CFileFactory>());
    ASSERT_FALSE(
        loaders.addLoader(std::make_shared<SpyLoader>("png", std::vector<std::string>{"png", "PNG"}, log)));
    ASSERT_FALSE(
        loaders.addLoader(std::make_shared<SpyLoader>("jpg", std::vector<std::string>{"jpg", "jpeg"}, log)));
    ASSERT_FALSE(loaders.addLoader(std::make_shared<SpyLoader>("psd", std::vector<std::string>{"psd"}, log)));

    EXPECT_TRUE(loaders.loadFile(std::make_shared<CSurface>(), "img.jpg"));
    EXPECT_EQ(log,
              (std::vector<std::string>{"jpg:img.jpg", "png:img.jpg", "psd:img.jpg", "psd:img.jpg.psd"}));

    // A file that does not exist is only tried with the extensions appended; the first success ends it.
    write("pic.jpeg", Bytes{5});
    write("pic.psd", Bytes{6});
    log.clear();
    CImageLoaders accepting(std::make_shared<CFileFactory>());
    accepting.addLoader(
        std::make_shared<SpyLoader>("jpg", std::vector<std::string>{"jpg", "jpeg"}, log, "pic.jpeg"));
    accepting.addLoader(std::make_shared<SpyLoader>("psd", std::vector<std::string>{"psd"}, log, "pic.psd"));
    EXPECT_FALSE(accepting.loadFile(std::make_shared<CSurface>(), "pic"));
    EXPECT_EQ(log, (std::vector<std::string>{"jpg:pic.jpeg"}));
}

TEST_F(ImageLoadersTest, AddLoaderRefusesEmptyAndIgnoresRepeats) {
    CImageLoaders loaders(std::make_shared<CFileFactory>());
    auto spy = std::make_shared<SpyLoader>("png", std::vector<std::string>{"png"}, log);
    EXPECT_TRUE(loaders.addLoader(nullptr));
    EXPECT_FALSE(loaders.addLoader(spy));
    EXPECT_FALSE(loaders.addLoader(spy));
    write("a.png", Bytes{1});
    EXPECT_TRUE(loaders.loadFile(std::make_shared<CSurface>(), "a"));
    EXPECT_EQ(log, (std::vector<std::string>{"png:a.png"}));

    // The collection claims no extension of its own.
    std::vector<std::string> extensions = {"kept"};
    loaders.getExtensions(extensions);
    EXPECT_EQ(extensions, (std::vector<std::string>{"kept"}));
}

// The stage's own chain: pack-file factory, then PNG, JPEG and PSD loaders in that order.
TEST_F(ImageLoadersTest, RealLoadersFindImagesByContentAndByName) {
    testing::PngImage rgba;
    rgba.width = 2;
    rgba.height = 2;
    rgba.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.rows = {Bytes(8, 0x80), Bytes(8, 0x40)};
    const Bytes png = testing::encodePng(rgba);
    const Bytes jpeg = testing::encodeJpeg(8, 8, 3, JCS_RGB, Bytes(8 * 8 * 3, 90));
    write("bg", png);
    write("saved.jpg", png);
    write("odd.Png", png);
    write("photo.jpeg", jpeg);
    write("title.png", png);
    write("title.jpg", jpeg);
    write("only.JPG", jpeg);
    write("broken", Bytes{'n', 'o', 't'});
    write("broken.png", png);
    write("sub/inner.png", png);
    write("cut.png", Bytes(png.begin(), png.begin() + long(png.size() / 2)));

    struct Case {
        const char* name;
        bool fails;
        PB kind;  // PNG here gives 32 bits, JPEG 24
    };
    const Case cases[] = {
        {"bg", false, PB::PIXEL_BITS_32},          // no extension: each loader tries the bytes
        {"saved.jpg", false, PB::PIXEL_BITS_32},   // the JPEG loader refuses, the PNG loader reads it
        {"odd.Png", false, PB::PIXEL_BITS_32},     // an extension no loader lists
        {"photo.jpeg", false, PB::PIXEL_BITS_24},  //
        {"title", false, PB::PIXEL_BITS_32},       // title.png comes before title.jpg
        {"only", false, PB::PIXEL_BITS_24},        // found as only.JPG
        {"broken", false, PB::PIXEL_BITS_32},      // undecodable, so broken.png is tried
        {"sub\\inner", false, PB::PIXEL_BITS_32},  // engine separators
        {"cut.png", true, PB::PIXEL_BITS_32},      // truncated, and nothing else to try
        {"missing", true, PB::PIXEL_BITS_32},     {"", true, PB::PIXEL_BITS_32},
    };
    CImageLoaders loaders(std::make_shared<CVelorinPackFileFactory>());
    loaders.addLoader(std::make_shared<CPng>());
    loaders.addLoader(std::make_shared<CJpg>());
    loaders.addLoader(std::make_shared<CPsdLoader>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto surface = std::make_shared<CSurface>();
        ASSERT_EQ(loaders.loadFile(surface, c.name), c.fails);
        if (!c.fails) {
            EXPECT_EQ(surface->getPixelBits(), c.kind);
        }
    }
    EXPECT_TRUE(loaders.loadFile(nullptr, "bg"));
}

// A file of one grey channel is read as its levels for masks and rules, and as a 32-bit picture
// (each level in B, G and R, alpha 255) for a layer to show, whatever the depth it was saved at.
// Every other file reads the same for both uses.
TEST_F(ImageLoadersTest, AGreyFileIsAPictureOfFourBytesOrItsLevelsByUse) {
    using testing::pngImage;
    testing::PngImage transparent = pngImage(3, 1, PNG_COLOR_TYPE_GRAY, 8, {{10, 20, 30}});
    transparent.transparentColour = true;
    transparent.transparent.gray = 20;
    testing::PngImage interlaced =
        pngImage(9, 9, PNG_COLOR_TYPE_GRAY, 4, std::vector<Bytes>(9, Bytes(5, 0x3C)));
    interlaced.interlaced = true;
    Bytes levels(16 * 16);
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = uint8_t(i < 128 ? 40 : 210);

    struct Case {
        const char* name;
        Bytes file;
        bool grey;
    };
    const Case cases[] = {
        {"grey 1-bit", testing::encodePng(pngImage(3, 2, PNG_COLOR_TYPE_GRAY, 1, {{0x40}, {0xC0}})), true},
        {"grey 2-bit", testing::encodePng(pngImage(3, 2, PNG_COLOR_TYPE_GRAY, 2, {{0x18}, {0xE4}})), true},
        {"grey 4-bit",
         testing::encodePng(pngImage(3, 2, PNG_COLOR_TYPE_GRAY, 4, {{0x05, 0xF0}, {0xA1, 0x20}})), true},
        {"grey 8-bit", testing::encodePng(pngImage(2, 2, PNG_COLOR_TYPE_GRAY, 8, {{0, 128}, {200, 255}})),
         true},
        {"grey 16-bit",
         testing::encodePng(pngImage(3, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x12, 0xFF, 0xFF, 0x00, 0x00, 0x80}})),
         true},
        {"grey with a transparent level", testing::encodePng(transparent), true},
        {"grey interlaced", testing::encodePng(interlaced), true},
        {"grey JPEG", testing::encodeJpeg(16, 16, 1, JCS_GRAYSCALE, levels), true},
        {"grey and alpha",
         testing::encodePng(pngImage(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{100, 7, 200, 255}})), false},
        {"rgb", testing::encodePng(pngImage(1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}})), false},
        {"colour JPEG", testing::encodeJpeg(8, 8, 3, JCS_RGB, Bytes(8 * 8 * 3, 90)), false},
    };
    CImageLoaders loaders(std::make_shared<CVelorinPackFileFactory>());
    loaders.addLoader(std::make_shared<CPng>());
    loaders.addLoader(std::make_shared<CJpg>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("picture", c.file);
        auto read = std::make_shared<CSurface>();
        auto shown = std::make_shared<CSurface>();
        ASSERT_FALSE(loaders.loadFile(read, "picture", ImageUse::LEVELS));
        ASSERT_FALSE(loaders.loadFile(shown, "picture", ImageUse::PICTURE));
        EXPECT_EQ(read->getPixelBits() == PB::PIXEL_BITS_8, c.grey);
        EXPECT_EQ(shown->getPixelBits(), c.grey ? PB::PIXEL_BITS_32 : read->getPixelBits());
        ASSERT_EQ(shown->getWidth(), read->getWidth());
        ASSERT_EQ(shown->getHeight(), read->getHeight());
        for (int y = 0; y < read->getHeight(); ++y) {
            for (int x = 0; x < read->getWidth(); ++x) {
                const uint32_t level = read->getPixel(CPoint(x, y));
                const uint32_t expected = c.grey ? 0xFF000000u | level << 16 | level << 8 | level : level;
                ASSERT_EQ(shown->getPixel(CPoint(x, y)), expected) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace velorin
