/*
 * Builds and inspects test images in memory: PNG files are written and read through libpng with
 * callbacks on byte vectors, and raw PNG bytes are walked chunk by chunk to list types, inflate
 * the image data or recompute a CRC after a test edits a chunk. JPEGs are compressed by libjpeg
 * into memory, and the offset of their frame size can be found for patching. PSD documents are
 * assembled from a header, a caller-supplied layer section and PackBits rows. Nothing is shared
 * between calls; each helper works only on the buffers it is given or returns.
 */
#include "graphics/image_fixtures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <zlib.h>

namespace velorin::testing {
namespace {

// libpng write callback: the io pointer is the Bytes that encodePng registers, so each chunk
// libpng emits is appended in order.
void appendToVector(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A read cursor over the caller's buffer; position never passes size, so size - position cannot
// wrap.
struct ReadSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void readFromMemory(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    // png_error longjmps back to the setjmp in decodeRows, so a short or truncated file makes
    // decodePng return false.
    if (length > source->size - source->position) png_error(png, "end of data");
    std::memcpy(data, source->data + source->position, length);
    source->position += length;
}

void quietWarning(png_structp, png_const_charp) {}

// Big-endian read, as PNG stores lengths: bytes 00 00 00 0D give 13.
uint32_t readBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// libpng jumps here on errors; the frame holds nothing with a destructor.
bool encodeRows(png_structp png, png_infop info, const PngImage& image, png_bytepp rows) {
    // setjmp returns nonzero when libpng jumps back after an error, so every failure below ends
    // here as false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
    // Only one tRNS is written, and palette alpha wins over a single transparent colour if both
    // are set.
    if (!image.paletteAlpha.empty()) {
        png_set_tRNS(png, info, image.paletteAlpha.data(), int(image.paletteAlpha.size()), nullptr);
    } else if (image.transparentColour) {
        png_set_tRNS(png, info, nullptr, 0, &image.transparent);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

bool decodeRows(png_structp png, png_infop info, DecodedPng& out, std::vector<png_bytep>& pointers) {
    // The row pointers live in the caller's frame, so the longjmp skips no destructor here.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    // Colour type and bit depth are taken from the header before any transformation, so they
    // describe the file itself.
    out.colourType = png_get_color_type(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    png_set_interlace_handling(png);
    // Interlace handling must be set before the update, so that png_read_image returns full
    // deinterlaced rows and the row size read below matches them.
    png_read_update_info(png, info);
    out.rows.assign(size_t(out.height), Bytes(png_get_rowbytes(png, info)));
    pointers.resize(size_t(out.height));
    for (int y = 0; y < out.height; ++y) pointers[size_t(y)] = out.rows[size_t(y)].data();
    png_read_image(png, pointers.data());
    // Reading the end with info also collects text chunks that follow the image data.
    png_read_end(png, info);
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i)
        out.texts.emplace_back(texts[i].key, std::string(texts[i].text, texts[i].text_length));
    return true;
}

}  // namespace

PngImage pngImage(int width, int height, int colourType, int bitDepth, std::vector<Bytes> rows) {
    PngImage png;
    png.width = width;
    png.height = height;
    png.colourType = colourType;
    png.bitDepth = bitDepth;
    png.rows = std::move(rows);
    return png;
}

Bytes encodePng(const PngImage& image) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToVector, nullptr);
    std::vector<png_bytep> rows;
    // libpng takes non-const row pointers; writing only reads them.
    for (const Bytes& row : image.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    const bool ok = encodeRows(png, info, image, rows.data());
    // The structs are destroyed before throwing, so a failed encode leaks nothing.
    png_destroy_write_struct(&png, &info);
    if (!ok) throw std::runtime_error("test PNG could not be encoded");
    return out;
}

bool decodePng(const uint8_t* data, size_t size, DecodedPng& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    png_infop info = png_create_info_struct(png);
    ReadSource source{data, size, 0};
    png_set_read_fn(png, &source, readFromMemory);
    std::vector<png_bytep> pointers;
    // On failure, out may already hold the header fields and some rows.
    const bool ok = decodeRows(png, info, out, pointers);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

std::vector<std::string> pngChunkTypes(const Bytes& png) {
    std::vector<std::string> types;
    // Starts after the 8-byte signature; each chunk is 4 length, 4 type, data and 4 CRC bytes, so
    // an IHDR of length 13 at 8 puts the next chunk at 33. Fewer than 12 remaining bytes end the
    // walk.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = readBe32(&png[at]);
        types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
        at += 12 + size_t(length);
    }
    return types;
}

Bytes pngInflatedData(const Bytes& png) {
    Bytes compressed;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = readBe32(&png[at]);
        // IDAT payloads are concatenated in file order, since together they form a single zlib
        // stream.
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
            compressed.insert(compressed.end(), png.begin() + long(at + 8),
                              png.begin() + long(at + 8 + length));
        }
        at += 12 + size_t(length);
    }
    Bytes out(1 << 20);
    uLongf outSize = out.size();
    // The 1 MiB buffer doubles while zlib reports it too small; outSize is reset each try because
    // uncompress overwrites it.
    while (uncompress(out.data(), &outSize, compressed.data(), compressed.size()) == Z_BUF_ERROR) {
        out.resize(out.size() * 2);
        outSize = out.size();
    }
    out.resize(outSize);
    return out;
}

void fixChunkCrc(Bytes& png, size_t offset) {
    const uint32_t length = readBe32(&png[offset]);
    // offset is the chunk's length field; the CRC covers type and data (length + 4 bytes) and is
    // stored big-endian right after the data.
    const uint32_t crc = uint32_t(crc32(0, &png[offset + 4], uInt(length + 4)));
    uint8_t* p = &png[offset + 8 + length];
    p[0] = uint8_t(crc >> 24);
    p[1] = uint8_t(crc >> 16);
    p[2] = uint8_t(crc >> 8);
    p[3] = uint8_t(crc);
}

Bytes encodeJpeg(int width, int height, int components, int space, const Bytes& pixels, bool progressive,
                 bool subsampled) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = J_COLOR_SPACE(space);
    // Defaults depend on in_color_space, so they are set only after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // Setting every sampling factor to 1 turns off chroma subsampling.
    if (!subsampled) {
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * size_t(components);
    while (info.next_scanline < info.image_height) {
        // Pixels are row-major with stride width x components.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    // jpeg_mem_dest allocated the buffer; it is freed once copied.
    std::free(buffer);
    return out;
}

size_t jpegFrameSizeOffset(const Bytes& jpeg) {
    // Starts after SOI; each segment is a two-byte marker plus a length that counts itself. SOF0
    // to SOF2 return the offset past marker, length and precision, where the height sits and then
    // the width: a frame header at 20 gives 25.
    for (size_t at = 2; at + 4 <= jpeg.size();) {
        const uint8_t marker = jpeg[at + 1];
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (marker >= 0xC0 && marker <= 0xC2) return at + 5;
        at += 2 + length;
    }
    throw std::runtime_error("no frame header");
}

void appendBe16(Bytes& out, uint16_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void appendBe32(Bytes& out, uint32_t value) {
    appendBe16(out, uint16_t(value >> 16));
    appendBe16(out, uint16_t(value));
}

Bytes psdDocument(int channels, uint32_t width, uint32_t height, int depth, int mode,
                  const Bytes& layerSection, int compression, const Bytes& imageData) {
    // Signature, version 1 and six reserved zero bytes.
    Bytes out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    appendBe16(out, uint16_t(channels));
    // Height comes before width in the header.
    appendBe32(out, height);
    appendBe32(out, width);
    appendBe16(out, uint16_t(depth));
    appendBe16(out, uint16_t(mode));
    // Both sections are written empty, each as a zero length.
    appendBe32(out, 0);  // colour mode data
    appendBe32(out, 0);  // image resources
    appendBe32(out, uint32_t(layerSection.size()));
    out.insert(out.end(), layerSection.begin(), layerSection.end());
    appendBe16(out, uint16_t(compression));
    out.insert(out.end(), imageData.begin(), imageData.end());
    return out;
}

// Emits literal runs of at most 128 bytes with header n - 1: 300 bytes give runs of 128, 128 and
// 44 headed 127, 127 and 43. An empty row gives no bytes.
Bytes packBitsLiteral(const Bytes& row) {
    Bytes out;
    for (size_t at = 0; at < row.size(); at += 128) {
        const size_t n = std::min<size_t>(128, row.size() - at);
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), row.begin() + long(at), row.begin() + long(at + n));
    }
    return out;
}

Bytes packBitsImage(const std::vector<std::vector<Bytes>>& packedRowsPerChannel) {
    Bytes out;
    for (const auto& channel : packedRowsPerChannel) {
        // All row byte counts, channel by channel, precede all packed data in the same order.
        for (const Bytes& row : channel) appendBe16(out, uint16_t(row.size()));
    }
    for (const auto& channel : packedRowsPerChannel) {
        for (const Bytes& row : channel) out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // Overwrites any existing file; failures are not reported.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace velorin::testing
