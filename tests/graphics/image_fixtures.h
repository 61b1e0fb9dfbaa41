#pragma once
// Test images made by our own code: PNG and JPEG encoders over libpng and libjpeg, a PNG reader
// for checking what the writer produced, and small file helpers.
#include <png.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/surface.h"

namespace velorin::testing {

using Bytes = std::vector<uint8_t>;

// Counts create calls, to show that a refused header allocates nothing.
class CountingSurface : public CSurface {
public:
    bool create(int width, int height, PIXEL_BITS kind, int flags) override {
        ++creates;
        return CSurface::create(width, height, kind, flags);
    }
    int creates = 0;
};

// A PNG as the file stores it: rows of packed samples (16-bit samples big-endian).
struct PngImage {
    int width = 0;
    int height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    // A tRNS chunk: alpha per palette entry, or one transparent grey or RGB colour.
    std::vector<uint8_t> paletteAlpha;
    bool transparentColour = false;
    png_color_16 transparent{};
    std::vector<Bytes> rows;
};

// A PNG of the given rows, without interlace or transparency.
PngImage pngImage(int width, int height, int colourType, int bitDepth, std::vector<Bytes> rows);
Bytes encodePng(const PngImage& image);

// What a PNG file holds, read back without transformations.
struct DecodedPng {
    int width = 0;
    int height = 0;
    int colourType = -1;
    int bitDepth = 0;
    std::vector<Bytes> rows;
    std::vector<std::pair<std::string, std::string>> texts;
};
// False when libpng rejects the bytes.
bool decodePng(const uint8_t* data, size_t size, DecodedPng& out);

// The chunk types of a PNG file in order, and its image data inflated (filter bytes included).
std::vector<std::string> pngChunkTypes(const Bytes& png);
Bytes pngInflatedData(const Bytes& png);
// Rewrites a chunk's CRC after its bytes were patched; `offset` is the chunk's length field.
void fixChunkCrc(Bytes& png, size_t offset);

// A JPEG of `components` samples per pixel in `space` (JCS_GRAYSCALE, JCS_RGB or JCS_CMYK), quality
// 100; full-resolution chroma unless subsampled.
Bytes encodeJpeg(int width, int height, int components, int space, const Bytes& pixels,
                 bool progressive = false, bool subsampled = false);
// Offset of the first byte of the frame header's height field (after an SOFn marker and its length).
size_t jpegFrameSizeOffset(const Bytes& jpeg);

// Photoshop documents, big-endian throughout.
void appendBe16(Bytes& out, uint16_t value);
void appendBe32(Bytes& out, uint32_t value);
// Header, empty colour mode data and image resources, the given layer and mask section (without
// its length, which is prepended; empty for none), the compression and the composite data.
Bytes psdDocument(int channels, uint32_t width, uint32_t height, int depth, int mode,
                  const Bytes& layerSection, int compression, const Bytes& imageData);
// PackBits of one row as literal runs only.
Bytes packBitsLiteral(const Bytes& row);
// Composite PackBits data: the row byte counts of every channel, then the rows.
Bytes packBitsImage(const std::vector<std::vector<Bytes>>& packedRowsPerChannel);

void writeFile(const std::string& path, const Bytes& bytes);

}  // namespace velorin::testing
