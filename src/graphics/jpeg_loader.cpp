#include "graphics/jpeg_loader.h"

#include <cstddef>
#include <cstdio>

// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include "graphics/grey_picture.h"
#include "graphics/surface_lock.h"

namespace velorin {
namespace {

// Even the most compact sequential or progressive JPEG spends a bit or so on every 8 x 8 block,
// which is a few hundred pixels per byte; a header that promises far more pixels than its bytes
// can hold is refused before anything is allocated for it.
constexpr uint64_t kMaxPixelsPerByte = 4096;
// A progressive file can repeat scans without end, each pass over the whole image; real encoders
// write a dozen or so.
constexpr int kMaxScans = 500;

// Thrown by the decoder's error exit and caught in decodeMemory; it never leaves this file.
struct JpegFailure {};

[[noreturn]] void jpegErrorExit(j_common_ptr) { throw JpegFailure{}; }

// Loaders never log: warnings and trace messages are dropped. Every scan start passes here, which
// makes it the place to stop a file with too many of them.
void jpegEmitMessage(j_common_ptr info, int) {
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        throw JpegFailure{};
    }
}

void jpegOutputMessage(j_common_ptr) {}

// One libjpeg decompressor reading from memory, destroyed however the decoding ends.
class Decompressor {
public:
    Decompressor() {
        info.err = jpeg_std_error(&errors_);
        errors_.error_exit = jpegErrorExit;
        errors_.emit_message = jpegEmitMessage;
        errors_.output_message = jpegOutputMessage;
        jpeg_create_decompress(&info);
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Reads the header of the bytes and checks the image size against them.
    void readHeader(const uint8_t* data, size_t size) {
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        jpeg_read_header(&info, TRUE);
        if (uint64_t(info.image_width) * info.image_height > kMaxPixelsPerByte * size) throw JpegFailure{};
    }

    // Speed over the last bit of quality: integer fast DCT, no fancy upsampling; output straight
    // into the surface, so no colour quantisation.
    void start(J_COLOR_SPACE outputSpace) {
        info.out_color_space = outputSpace;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.quantize_colors = FALSE;
        info.desired_number_of_colors = 216;
        info.dither_mode = JDITHER_NONE;
        info.two_pass_quantize = FALSE;
        jpeg_start_decompress(&info);
    }

    // Decodes the next row into `row`, which holds output_width x output_components bytes.
    void readRow(uint8_t* row) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) throw JpegFailure{};
    }

    jpeg_decompress_struct info{};

private:
    jpeg_error_mgr errors_{};
};

// The plane's levels, one a pixel in rows of the surface's width, become the alpha of a 32-bit
// surface.
bool takeAlpha(ISurface& surface, const uint8_t* alpha) {
    SurfaceLock lock(surface);
    for (int y = 0; y < surface.getHeight(); ++y) {
        uint8_t* row = surface.getLine(y);
        if (!row) return true;
        for (int x = 0; x < surface.getWidth(); ++x) row[size_t(x) * 4 + 3] = *alpha++;
    }
    return false;
}

}  // namespace

void CJpg::getExtensions(std::vector<std::string>& extensions) {
    extensions.clear();
    for (const char* extension : {"jpg", "jpeg", "JPG", "JPEG"}) extensions.push_back(extension);
}

bool CJpg::load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) {
    if (!surface || !file) return true;
    if (file->seek(0, 0) != 0) return true;
    const long size = file->getSize();
    if (size < 2) return true;
    std::vector<uint8_t> bytes;
    try {
        // Some room past the end, zeroed, for decoders that peek beyond the last marker.
        bytes.resize(size_t(size) + 4096);
    } catch (const std::bad_alloc&) {
        return true;
    }
    if (file->read(bytes.data(), size_t(size)) != size_t(size)) return true;
    return decodeMemory(surface, bytes.data(), size_t(size), nullptr, 0);
}

bool CJpg::decodeMemory(const std::shared_ptr<ISurface>& surface, const uint8_t* data, size_t size,
                        const uint8_t* planeData, size_t planeSize) {
    if (!surface || !data || size < 2 || data[0] != 0xFF || data[1] != 0xD8) return true;
    try {
        JDIMENSION planeWidth = 0;
        JDIMENSION planeHeight = 0;
        if (planeData) {
            Decompressor plane;
            plane.readHeader(planeData, planeSize);
            if (plane.info.num_components != 1) return true;
            plane.start(JCS_GRAYSCALE);
            planeWidth = plane.info.output_width;
            planeHeight = plane.info.output_height;
            const size_t planeBytes = size_t(planeWidth) * planeHeight;
            if (planeScratch_.size() < planeBytes) planeScratch_.resize(planeBytes);
            while (plane.info.output_scanline < planeHeight) {
                plane.readRow(planeScratch_.data() + size_t(plane.info.output_scanline) * planeWidth);
            }
            jpeg_finish_decompress(&plane.info);
        }

        Decompressor image;
        image.readHeader(data, size);
        const bool grey = image.info.num_components == 1;
        if (!grey && image.info.num_components != 3) return true;
        // Colour: four bytes per pixel, B, G, R and a filler the decoder writes as 255.
        const J_COLOR_SPACE outputSpace = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
        const ISurface::PIXEL_BITS kind = grey        ? ISurface::PIXEL_BITS_8
                                          : planeData ? ISurface::PIXEL_BITS_32
                                                      : ISurface::PIXEL_BITS_24;
        image.start(outputSpace);
        const JDIMENSION width = image.info.output_width;
        const JDIMENSION height = image.info.output_height;
        // A plane of another size would be read past its end or leave pixels without alpha.
        if (planeData && (width != planeWidth || height != planeHeight)) return true;
        if (width > JDIMENSION(INT32_MAX) || height > JDIMENSION(INT32_MAX)) return true;
        if (surface->create(int(width), int(height), kind, 0)) return true;
        if (size_t(width) * size_t(image.info.output_components) != size_t(surface->getPitch())) return true;
        {
            SurfaceLock lock(*surface);
            while (image.info.output_scanline < height) {
                uint8_t* row = surface->getLine(int(image.info.output_scanline));
                if (!row) return true;
                image.readRow(row);
            }
        }
        jpeg_finish_decompress(&image.info);
        if (planeData) {
            // A grey picture with a plane is drawn as the same grey picture without one would be.
            if (grey && widenGreyPicture(*surface)) return true;
            if (takeAlpha(*surface, planeScratch_.data())) return true;
        }
        surface->commitPixels();
        return false;
    } catch (...) {
        // The decoder's error exit, or no memory for the plane: the loader's result says it all.
        return true;
    }
}

}  // namespace velorin
