/*
 * Exercises CPsdLoader on documents built in memory by psdDocument, whose arguments here are
 * channel count, width, height, bits per sample, colour mode, layer section, compression and image
 * data. load decodes the merged image into a 24-bit surface, or a 32-bit one when a fourth channel
 * carries alpha. It turns the planar R, G, B planes into B, G, R, A pixels and unmats
 * semi-transparent colour. loadLayers walks the records built by layerSection and gives each layer
 * its placement, blend mode, opacity and its own surface. A true return marks failure for both
 * calls.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graphics/image_fixtures.h"
#include "graphics/memory_file.h"
#include "graphics/psd_loader.h"
#include "graphics/software/gdi_renderer.h"

namespace velorin {
namespace {

using testing::appendBe16;
using testing::appendBe32;
using testing::Bytes;
using testing::MemoryFile;
using testing::packBitsImage;
using testing::packBitsLiteral;
using testing::psdDocument;
using PB = ISurface::PIXEL_BITS;

// The colour-mode value for RGB; the greyscale and CMYK refusals pass 1 and 4 in this position.
constexpr int kRgb = 3;

bool loadPsd(const Bytes& bytes, const std::shared_ptr<ISurface>& surface) {
    return CPsdLoader().load(surface, std::make_shared<MemoryFile>(bytes));
}

// Pixel (x, y) as B, G, R, A bytes.
Bytes pixelAt(ISurface& surface, int x, int y) {
    // Reads 4 bytes even on 24-bit surfaces, whose pixels also take 4 bytes, with the fourth set
    // to 255 by the loader.
    const uint8_t* p = surface.getLine(y) + x * 4;
    return Bytes(p, p + 4);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(CPsdLoadTest, RawThreeChannelsBecomeAnOpaqueColourSurface) {
    // The data is planar: all four red bytes, then green, then blue, each plane in row order, so
    // pixel (1,1) is index 3 of every plane.
    const Bytes planes = concat({{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}});
    auto surface = std::make_shared<CSurface>();
    ASSERT_FALSE(loadPsd(psdDocument(3, 2, 2, 8, kRgb, {}, 0, planes), surface));
    EXPECT_EQ(surface->getPixelBits(), PB::PIXEL_BITS_24);
    EXPECT_EQ(surface->getWidth(), 2);
    // Red 10, green 50 and blue 90 come out as B, G, R = 90, 50, 10 with alpha 255.
    EXPECT_EQ(pixelAt(*surface, 0, 0), (Bytes{90, 50, 10, 255}));
    EXPECT_EQ(pixelAt(*surface, 1, 0), (Bytes{100, 60, 20, 255}));
    EXPECT_EQ(pixelAt(*surface, 1, 1), (Bytes{120, 80, 40, 255}));
}

TEST(CPsdLoadTest, SemiTransparentPixelsAreUnmatted) {
    // Stored colour and alpha per pixel; the colour is the same in R, G and B.
    const Bytes colour = {255, 191, 7, 9, 0};
    // Colour 191 at alpha 128 comes back as 127 and 255 stays 255. Alpha 0 and alpha 255 leave 7
    // and 9 untouched, and 0 at alpha 1 is clamped to 0.
    const Bytes alpha = {128, 128, 0, 255, 1};
    const Bytes expected = {255, 127, 7, 9, 0};  // 0 at alpha 1 would be -65025: clamped
    std::vector<std::vector<Bytes>> rows;
    // Compression 1 (PackBits): each of the three colour channels, and then alpha, holds one row
    // encoded as a single literal packet.
    for (int c = 0; c < 3; ++c) rows.push_back({packBitsLiteral(colour)});
    rows.push_back({packBitsLiteral(alpha)});
    auto surface = std::make_shared<CSurface>();
    ASSERT_FALSE(loadPsd(psdDocument(4, 5, 1, 8, kRgb, {}, 1, packBitsImage(rows)), surface));
    EXPECT_EQ(surface->getPixelBits(), PB::PIXEL_BITS_32);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(pixelAt(*surface, x, 0), (Bytes{expected[x], expected[x], expected[x], alpha[x]})) << x;
    }
}

TEST(CPsdLoadTest, AllTransparentCompositeIsTakenAsOpaque) {
    // The alpha plane is all zero. Instead of a blank picture the loader gives alpha 255 and
    // leaves the colours unmatted, so red 200, green 150 and blue 128 appear as stored.
    const Bytes planes = concat({{200, 100}, {150, 50}, {128, 64}, {0, 0}});
    auto surface = std::make_shared<CSurface>();
    ASSERT_FALSE(loadPsd(psdDocument(4, 2, 1, 8, kRgb, {}, 0, planes), surface));
    EXPECT_EQ(pixelAt(*surface, 0, 0), (Bytes{128, 150, 200, 255}));
    EXPECT_EQ(pixelAt(*surface, 1, 0), (Bytes{64, 50, 100, 255}));
}

TEST(CPsdLoadTest, PackBitsRunsStayWithinTheirRow) {
    // Header 128 repeats the next byte 129 times.
    {
        // Each channel holds one row of 129 pixels, encoded as a single two-byte run.
        std::vector<std::vector<Bytes>> rows = {{{128, 11}}, {{128, 22}}, {{128, 33}}};
        auto surface = std::make_shared<CSurface>();
        ASSERT_FALSE(loadPsd(psdDocument(3, 129, 1, 8, kRgb, {}, 1, packBitsImage(rows)), surface));
        for (int x = 0; x < 129; ++x) ASSERT_EQ(pixelAt(*surface, x, 0), (Bytes{33, 22, 11, 255})) << x;
    }
    // A run of 4 and a literal of 6 into rows of 3: each row keeps its 3 pixels and no more (the
    // last row ends the surface, so an overrun would leave it).
    {
        // 0xFD read as a signed header is -3, a run of 4 sevens cut to 3. Header 5 is a literal of
        // 6 bytes cut to 1, 2, 3.
        std::vector<Bytes> red = {{0xFD, 7}, {5, 1, 2, 3, 4, 5, 6}};
        std::vector<Bytes> green = {{2, 8, 8, 8}, {2, 9, 9, 9}};
        std::vector<Bytes> blue = {{}, {0xFF, 4}};  // an empty row, and a row of 2 of 3 pixels
        auto surface = std::make_shared<CSurface>();
        ASSERT_FALSE(
            loadPsd(psdDocument(3, 3, 2, 8, kRgb, {}, 1, packBitsImage({red, green, blue})), surface));
        // Bytes that no row wrote read as 0: blue's empty row leaves pixel (2,0) with blue 0, and
        // its 2-pixel run leaves pixel (2,1) with blue 0.
        EXPECT_EQ(pixelAt(*surface, 2, 0), (Bytes{0, 8, 7, 255}));
        EXPECT_EQ(pixelAt(*surface, 0, 1), (Bytes{4, 9, 1, 255}));
        EXPECT_EQ(pixelAt(*surface, 2, 1), (Bytes{0, 9, 3, 255}));
    }
}

TEST(CPsdLoadTest, RefusedDocuments) {
    // Each case spoils one part of an otherwise valid 3-channel 2x2 document, given either 12 raw
    // plane bytes or PackBits rows of three bytes each.
    const Bytes planes(3 * 2 * 2, 50);
    const Bytes packed =
        packBitsImage({{{1, 1, 1}, {1, 1, 1}}, {{1, 2, 2}, {1, 2, 2}}, {{1, 3, 3}, {1, 3, 3}}});
    Bytes badSignature = psdDocument(3, 2, 2, 8, kRgb, {}, 0, planes);
    // Byte 3 is the last character of the four-byte signature that opens the header.
    badSignature[3] = 'X';
    Bytes sectionPastTheEnd = psdDocument(3, 2, 2, 8, kRgb, {}, 0, planes);
    // Setting the most significant byte of the big-endian length makes the section reach far past
    // the end of the file.
    sectionPastTheEnd[34] = 0x7F;  // the layer and mask section's length
    Bytes countsPastTheData = packed;
    // The packed data opens with the big-endian 16-bit row counts; byte 1 is the low byte of the
    // first count, raised from 3 to 40.
    countsPastTheData[1] = 40;

    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The PackBits count table needs 3 channels x 2 rows x 2 bytes = 12 bytes, so 9 cut it short;
    // raw data needs 3 x 2 x 2 = 12 bytes and gets 11.
    const Case cases[] = {
        {"bad signature", badSignature},
        {"greyscale", psdDocument(1, 2, 2, 8, 1, {}, 0, Bytes(4, 0))},
        {"CMYK", psdDocument(4, 2, 2, 8, 4, {}, 0, Bytes(16, 0))},
        {"16 bits per sample", psdDocument(3, 2, 2, 16, kRgb, {}, 0, Bytes(24, 0))},
        {"two channels", psdDocument(2, 2, 2, 8, kRgb, {}, 0, Bytes(8, 0))},
        {"five channels", psdDocument(5, 2, 2, 8, kRgb, {}, 0, Bytes(20, 0))},
        {"unknown compression", psdDocument(3, 2, 2, 8, kRgb, {}, 2, planes)},
        {"raw data one byte short",
         psdDocument(3, 2, 2, 8, kRgb, {}, 0, Bytes(planes.begin(), planes.end() - 1))},
        {"row count table cut short",
         psdDocument(3, 2, 2, 8, kRgb, {}, 1, Bytes(packed.begin(), packed.begin() + 9))},
        {"row counts beyond the data", psdDocument(3, 2, 2, 8, kRgb, {}, 1, countsPastTheData)},
        {"section longer than the file", sectionPastTheEnd},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(loadPsd(c.bytes, std::make_shared<CSurface>()));
    }
    // A header that promises more than the data can hold allocates nothing.
    auto surface = std::make_shared<testing::CountingSurface>();
    // PackBits at 30000 rows per channel needs a 180000-byte count table, and raw 4-channel data
    // needs 3.6 billion bytes. With 600 bytes, both loads must be refused before any surface is
    // made.
    EXPECT_TRUE(loadPsd(psdDocument(3, 30000, 30000, 8, kRgb, {}, 1, Bytes(600, 0)), surface));
    EXPECT_TRUE(loadPsd(psdDocument(4, 30000, 30000, 8, kRgb, {}, 0, Bytes(600, 0)), surface));
    // creates counts the calls to create on the shared surface across both loads.
    EXPECT_EQ(surface->creates, 0);
}

// One layer record and its channel data.
struct LayerRecord {
    // Edges in file order; the layer test expects width = right - left and height = bottom - top.
    int32_t top, left, bottom, right;
    // The four-character blend mode key, written right after the blend signature.
    std::string key;
    uint8_t opacity;
    std::string name;
    // When set, a luni tagged block follows the name, and the loader must step over it to stay
    // aligned.
    bool extraInfo;
    // Channel ids: 0, 1 and 2 are colour, -1 is transparency and -2 is a user mask; channelData
    // pairs with ids by index.
    std::vector<int16_t> ids;
    std::vector<Bytes> channelData;  // compression and data, per channel
};

// Builds the layer info block: a zero length, the layer count, every record, and then each layer's
// channel data joined in record order. The data matches the per-channel lengths written inside the
// records.
Bytes layerSection(const std::vector<LayerRecord>& layers, int16_t count) {
    Bytes records;
    Bytes data;
    for (const LayerRecord& layer : layers) {
        for (int32_t edge : {layer.top, layer.left, layer.bottom, layer.right})
            appendBe32(records, uint32_t(edge));
        appendBe16(records, uint16_t(layer.ids.size()));
        for (size_t c = 0; c < layer.ids.size(); ++c) {
            appendBe16(records, uint16_t(layer.ids[c]));
            appendBe32(records, uint32_t(layer.channelData[c].size()));
            data.insert(data.end(), layer.channelData[c].begin(), layer.channelData[c].end());
        }
        // After the blend signature and key come opacity and three zero bytes for clipping, flags
        // and filler.
        records.insert(records.end(), {'8', 'B', 'I', 'M'});
        records.insert(records.end(), layer.key.begin(), layer.key.end());
        records.insert(records.end(), {layer.opacity, 0, 0, 0});
        appendBe32(records, 0);  // extra data length, not read
        appendBe32(records, 0);  // layer mask data
        // Blending ranges: a length of 8 and then 8 filler bytes, which the loader has to skip by
        // that length.
        appendBe32(records, 8);  // blending ranges
        records.insert(records.end(), 8, 0xEE);
        // The name is a length byte and its characters: an empty name takes 1 byte padded to 4,
        // Back takes 5 padded to 8, and Glow! takes 6 padded to 8.
        records.push_back(uint8_t(layer.name.size()));
        records.insert(records.end(), layer.name.begin(), layer.name.end());
        // The name with its length byte is padded to a multiple of 4.
        const size_t named = layer.name.size() + 1;
        if (named % 4) records.insert(records.end(), 4 - named % 4, 0);
        if (layer.extraInfo) {
            // The tagged block is a signature, the key, a BE32 length of 4, and 4 payload bytes.
            records.insert(records.end(), {'8', 'B', 'I', 'M', 'l', 'u', 'n', 'i'});
            appendBe32(records, 4);
            records.insert(records.end(), {1, 2, 3, 4});
        }
    }
    Bytes section;
    appendBe32(section, 0);  // layer info length, not read
    // A negative count is written as its 16-bit two's complement.
    appendBe16(section, uint16_t(count));
    return concat({section, records, data});
}

// Compression field 0 (raw) followed by the plane bytes, so an empty plane is just the 2-byte
// field.
Bytes raw(const Bytes& plane) { return concat({{0, 0}, plane}); }

// Compression 1, then a BE16 byte count for every row, then each row as one literal packet, so the
// counts and data always agree.
Bytes packedRows(const std::vector<Bytes>& rows) {
    Bytes out = {0, 1};
    for (const Bytes& row : rows) appendBe16(out, uint16_t(packBitsLiteral(row).size()));
    for (const Bytes& row : rows) {
        const Bytes packed = packBitsLiteral(row);
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

std::vector<LayerRecord> sampleLayers() {
    return {
        // 3 x 2 at (2, 1), raw, opaque RGB.
        {1,
         2,
         3,
         5,
         "norm",
         255,
         "Back",
         false,
         {0, 1, 2},
         {raw({1, 2, 3, 4, 5, 6}), raw({10, 20, 30, 40, 50, 60}), raw({7, 7, 7, 7, 7, 7})}},
        // An empty layer still has its channels' compression fields.
        {0, 0, 0, 0, "mul ", 200, "", false, {0, 1, 2}, {raw({}), raw({}), raw({})}},
        // 2 x 1 at (-1, 0), PackBits, with transparency, screen.
        {0,
         -1,
         1,
         1,
         "scrn",
         128,
         "Glow!",
         true,
         {-1, 0, 1, 2},
         {packedRows({{128, 255}}), packedRows({{191, 9}}), packedRows({{191, 9}}), packedRows({{191, 9}})}},
    };
}

TEST(CPsdLoadLayersTest, ReadsEveryLayerWithPlacementModeOpacityAndPixels) {
    // A negative count: the first alpha channel holds the merged transparency.
    const Bytes psd = psdDocument(3, 8, 6, 8, kRgb, layerSection(sampleLayers(), -3), 0, Bytes(3 * 8 * 6, 0));
    // Five entries before and three after: loadLayers replaces the list's contents rather than
    // adding to them.
    std::vector<PsdLayer> layers(5);
    int width = 0;
    int height = 0;
    ASSERT_FALSE(CPsdLoader().loadLayers(layers, width, height, std::make_shared<MemoryFile>(psd),
                                         std::make_shared<CGdiRenderer>()));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 6);
    ASSERT_EQ(layers.size(), 3u);

    const PsdLayer& back = layers[0];
    EXPECT_EQ(back.name, "Back");
    // Back spans left 2 to right 5 and top 1 to bottom 3, which gives x 2, y 1, width 3 and height
    // 2.
    EXPECT_EQ(back.x, 2);
    EXPECT_EQ(back.y, 1);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.alpha, 255);
    EXPECT_EQ(back.layerMode, CPsdLoader::kLayerModeNormal);
    ASSERT_EQ(back.surface->getPixelBits(), PB::PIXEL_BITS_24);
    // Channel 0 gives red 1, channel 1 green 10 and channel 2 blue 7; pixel (2,1) is index 5 of
    // each plane, giving 6, 60 and 7.
    EXPECT_EQ(pixelAt(*back.surface, 0, 0), (Bytes{7, 10, 1, 255}));
    EXPECT_EQ(pixelAt(*back.surface, 2, 1), (Bytes{7, 60, 6, 255}));

    const PsdLayer& empty = layers[1];
    EXPECT_EQ(empty.layerMode, CPsdLoader::kLayerModeMultiply);
    EXPECT_EQ(empty.alpha, 200);
    // A zero-area layer still gets a surface, but one with no pixel rows.
    EXPECT_EQ(empty.surface->getLine(0), nullptr);

    const PsdLayer& glow = layers[2];
    EXPECT_EQ(glow.name, "Glow!");
    EXPECT_EQ(glow.x, -1);
    EXPECT_EQ(glow.width, 2);
    EXPECT_EQ(glow.layerMode, CPsdLoader::kLayerModeScreen);
    EXPECT_EQ(glow.alpha, 128);
    ASSERT_EQ(glow.surface->getPixelBits(), PB::PIXEL_BITS_32);
    // Colour 191 at alpha 128 unmats to 127, as in the composite. The second pixel keeps alpha
    // 255, so the layer opacity of 128 stays in alpha and is never applied to the pixels.
    EXPECT_EQ(pixelAt(*glow.surface, 0, 0), (Bytes{127, 127, 127, 128}));  // un-matted
    EXPECT_EQ(pixelAt(*glow.surface, 1, 0), (Bytes{9, 9, 9, 255}));
}

TEST(CPsdLoadLayersTest, FailuresAndTheListTheyLeave) {
    auto renderer = std::make_shared<CGdiRenderer>();
    int width = 0;
    int height = 0;
    // width, height and the renderer are shared by every run; the list is passed by reference so
    // its state after a failure can be checked.
    auto run = [&](const Bytes& psd, std::vector<PsdLayer>& layers) {
        return CPsdLoader().loadLayers(layers, width, height, std::make_shared<MemoryFile>(psd), renderer);
    };

    // A header that is not 8-bit RGB leaves the list as it was.
    std::vector<PsdLayer> layers(2);
    // 16 bits per sample is refused from the header, before the list is touched.
    EXPECT_TRUE(run(psdDocument(3, 4, 4, 16, kRgb, layerSection(sampleLayers(), 3), 0, {}), layers));
    EXPECT_EQ(layers.size(), 2u);

    // A user mask channel, an unknown compression or channel data cut short empty it.
    std::vector<LayerRecord> masked = sampleLayers();
    // Turns the back layer's blue channel into a user mask.
    masked[0].ids[2] = -2;
    std::vector<LayerRecord> badCompression = sampleLayers();
    // Byte 1 of Glow's red channel data is the low byte of its compression field, now 2.
    badCompression[2].channelData[1][1] = 2;
    const Bytes whole = psdDocument(3, 4, 4, 8, kRgb, layerSection(sampleLayers(), 3), 0, {});
    for (const Bytes& psd : {psdDocument(3, 4, 4, 8, kRgb, layerSection(masked, 3), 0, {}),
                             psdDocument(3, 4, 4, 8, kRgb, layerSection(badCompression, 3), 0, {}),
                             Bytes(whole.begin(), whole.end() - 4)}) {
        // Refilled to two entries each time, so an empty list shows that the failure cleared it.
        layers.resize(2);
        EXPECT_TRUE(run(psd, layers));
        EXPECT_TRUE(layers.empty());
    }

    // A document without a layer section has no layers.
    layers.resize(2);
    // Success (false) with the list emptied.
    EXPECT_FALSE(run(psdDocument(3, 2, 2, 8, kRgb, {}, 0, Bytes(12, 0)), layers));
    EXPECT_TRUE(layers.empty());
}

}  // namespace
}  // namespace velorin
