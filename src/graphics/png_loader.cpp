#include "graphics/png_loader.h"

#include <png.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace velorin {
namespace {

// Deflate never expands more than 1032:1, so image data that would need more than this many
// bytes per input byte cannot be in the file; such a header is refused before anything is
// allocated for it.
constexpr uint64_t kMaxInflateRatio = 1032;

void pngReadFromFile(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<CFile*>(png_get_io_ptr(png));
    if (file->read(data, length) != length) png_error(png, "unexpected end of file");
}

// Loaders never log: libpng's messages are dropped and its errors only end the load.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct ReadState {
    ISurface* surface = nullptr;
    uint64_t fileSize = 0;
    std::vector<png_bytep> rows;
    bool locked = false;
};

// Chooses the transformations that turn the file's pixels into the surface kind's bytes.
// False for a colour type and bit depth combination that is not read.
bool chooseTransforms(png_structp png, png_infop info, ISurface::PIXEL_BITS& kind) {
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool deep = depth == 16;
    const bool eightOrSixteen = depth == 8 || depth == 16;
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
            // A transparency chunk of a grey image is ignored: only the grey expansion is asked.
            if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
            if (deep) png_set_strip_16(png);
            kind = ISurface::PIXEL_BITS_8;
            return true;
        case PNG_COLOR_TYPE_RGB:
            if (!eightOrSixteen) return false;
            if (deep) png_set_strip_16(png);
            png_set_bgr(png);
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            kind = ISurface::PIXEL_BITS_24;
            return true;
        case PNG_COLOR_TYPE_PALETTE: {
            png_set_palette_to_rgb(png);
            png_set_bgr(png);
            png_bytep alpha = nullptr;
            int count = 0;
            png_color_16p colour = nullptr;
            if (png_get_valid(png, info, PNG_INFO_tRNS) && png_get_tRNS(png, info, &alpha, &count, &colour) &&
                count > 0) {
                png_set_tRNS_to_alpha(png);
                kind = ISurface::PIXEL_BITS_32;
            } else {
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
                kind = ISurface::PIXEL_BITS_24;
            }
            return true;
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            if (!eightOrSixteen) return false;
            png_set_gray_to_rgb(png);
            if (deep) png_set_strip_16(png);
            png_set_bgr(png);
            kind = ISurface::PIXEL_BITS_32;
            return true;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            if (!eightOrSixteen) return false;
            if (deep) png_set_strip_16(png);
            png_set_bgr(png);
            kind = ISurface::PIXEL_BITS_32;
            return true;
        default:
            return false;
    }
}

// Every libpng call that can fail runs here. libpng reports errors by jumping back to the setjmp
// below, so this frame holds only trivially destructible locals (the row pointers live in the
// caller's state): the jump skips no destructor.
bool decodePng(png_structp png, png_infop info, ReadState& state) {
    if (setjmp(png_jmpbuf(png))) return true;

    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (uint64_t(height) * png_get_rowbytes(png, info) > state.fileSize * kMaxInflateRatio) return true;

    ISurface::PIXEL_BITS kind = ISurface::PIXEL_BITS_32;
    if (!chooseTransforms(png, info, kind)) return true;
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    ISurface& surface = *state.surface;
    if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) return true;
    if (surface.create(int(width), int(height), kind, 0)) return true;
    // The transformations must produce exactly one surface row per image row; anything else
    // would write past the rows.
    if (png_get_rowbytes(png, info) != size_t(surface.getPitch())) return true;

    state.rows.resize(height);
    surface.lock();
    state.locked = true;
    for (png_uint_32 y = 0; y < height; ++y) {
        state.rows[y] = surface.getLine(int(y));
        if (!state.rows[y]) return true;
    }
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    surface.commitPixels();
    surface.unlock();
    state.locked = false;
    return false;
}

}  // namespace

void CPng::getExtensions(std::vector<std::string>& extensions) {
    extensions.clear();
    extensions.push_back("png");
    extensions.push_back("PNG");
}

bool CPng::load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) {
    if (!surface || !file) return true;
    // A PNG begins with its signature and then the header chunk; anything else is not ours.
    uint8_t head[16];
    if (file->seek(0, 0) != 0 || file->read(head, sizeof head) != sizeof head) return true;
    if (png_sig_cmp(head, 0, 4) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return true;
    const long fileSize = file->getSize();
    if (fileSize < 0 || file->seek(0, 0) != 0) return true;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return true;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return true;
    }
    png_set_read_fn(png, file.get(), pngReadFromFile);

    ReadState state;
    state.surface = surface.get();
    state.fileSize = uint64_t(fileSize);
    bool failed = true;
    try {
        failed = decodePng(png, info, state);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (state.locked) surface->unlock();
    png_destroy_read_struct(&png, &info, nullptr);
    return failed;
}

bool CPng::saveWithText(const std::shared_ptr<ISurface>& surface, PngWriteBuffer& buffer, int level,
                        const std::map<std::string, std::string>& texts) {
    return writePng(surface, buffer, level, texts);
}

bool CPng::save(const std::shared_ptr<ISurface>& surface, PngWriteBuffer& buffer, int level) {
    return writePng(surface, buffer, level, {});
}

}  // namespace velorin
