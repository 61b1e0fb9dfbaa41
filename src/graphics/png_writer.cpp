/*
 * Encodes a surface to PNG in memory. writePng sets up libpng with pngWriteToMemory as its output,
 * which appends to a PngWriteBuffer. It builds the row and text lists before calling encodePng,
 * where every libpng call that can fail runs under setjmp. A failure jumps back there, and the
 * locked flag in WriteState tells writePng whether it must still unlock the surface. A failed
 * write leaves the buffer empty.
 */
#include "graphics/png_writer.h"

#include <png.h>

#include <cstring>
#include <new>
#include <vector>

namespace velorin {

bool PngWriteBuffer::append(const uint8_t* bytes, size_t length) {
    // Example: with capacity 102400 and size 100000, appending 5000 more bytes doubles the block
    // once to 204800. The old bytes are copied over, and the old block is freed when data is
    // replaced.
    if (length > capacity - size) {
        // Doubling keeps the number of copies logarithmic in the file's size; an empty block
        // starts at the initial size, since doubling 0 would never make room.
        size_t grown = capacity ? capacity : kInitialCapacity;
        while (length > grown - size) {
            // Stops before a doubling could overflow size_t, reporting no memory.
            if (grown > SIZE_MAX / 2) return true;
            grown *= 2;
        }
        std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[grown]);
        if (!block) return true;
        if (size) std::memcpy(block.get(), data.get(), size);
        data = std::move(block);
        capacity = grown;
    }
    if (length) std::memcpy(data.get() + size, bytes, length);
    size += length;
    return false;
}

namespace {

void pngWriteToMemory(png_structp png, png_bytep bytes, size_t length) {
    auto* buffer = static_cast<PngWriteBuffer*>(png_get_io_ptr(png));
    // png_error jumps back to encodePng's setjmp, so a full buffer ends the encode.
    if (buffer->append(bytes, length)) png_error(png, "out of memory");
}

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct WriteState {
    ISurface* surface = nullptr;
    int level = -1;
    std::vector<png_text> texts;
    std::vector<png_bytep> rows;
    bool locked = false;
};

// libpng reports errors by jumping back to the setjmp below, so this frame holds only trivially
// destructible locals: the jump skips no destructor.
bool encodePng(png_structp png, png_infop info, WriteState& state) {
    // After a jump, setjmp returns nonzero and the encode reports failure.
    if (setjmp(png_jmpbuf(png))) return true;

    ISurface& surface = *state.surface;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    switch (surface.getPixelBits()) {
        case ISurface::PIXEL_BITS_8:
            colourType = PNG_COLOR_TYPE_GRAY;
            break;
        case ISurface::PIXEL_BITS_24:
            colourType = PNG_COLOR_TYPE_RGB;
            break;
        case ISurface::PIXEL_BITS_32:
            colourType = PNG_COLOR_TYPE_RGB_ALPHA;
            break;
        default:
            return true;
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, state.level);
    // Tells libpng the rows it is given are in B, G, R order.
    png_set_bgr(png);
    png_set_IHDR(png, info, png_uint_32(surface.getWidth()), png_uint_32(surface.getHeight()), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!state.texts.empty()) png_set_text(png, info, state.texts.data(), int(state.texts.size()));
    png_write_info(png, info);
    // The fourth byte of a colour-only pixel carries nothing: it is dropped on the way out.
    if (colourType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0, PNG_FILLER_AFTER);

    surface.lock();
    // Set right after locking, so that a jump or a missing row from here on still gets the surface
    // unlocked by writePng.
    state.locked = true;
    for (int y = 0; y < surface.getHeight(); ++y) {
        // rows was sized to the height in writePng, so nothing is allocated in this frame.
        state.rows[size_t(y)] = surface.getLine(y);
        if (!state.rows[size_t(y)]) return true;
    }
    png_write_image(png, state.rows.data());
    png_write_end(png, nullptr);
    surface.unlock();
    state.locked = false;
    return false;
}

}  // namespace

bool writePng(const std::shared_ptr<ISurface>& surface, PngWriteBuffer& buffer, int level,
              const std::map<std::string, std::string>& texts) {
    // Emptied but its block is kept, so a reused buffer is not reallocated.
    buffer.size = 0;
    if (!surface || surface->getWidth() <= 0 || surface->getHeight() <= 0) return true;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return true;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return true;
    }
    png_set_write_fn(png, &buffer, pngWriteToMemory, nullptr);

    WriteState state;
    state.surface = surface.get();
    state.level = level;
    bool failed = true;
    try {
        // Allocation happens here, inside the try, so running out of memory is caught as bad_alloc
        // rather than inside the setjmp frame.
        state.rows.resize(size_t(surface->getHeight()));
        for (const auto& [key, value] : texts) {
            png_text text{};
            text.compression = PNG_TEXT_COMPRESSION_NONE;
            // libpng copies the texts into its own structures and never writes through these.
            text.key = const_cast<char*>(key.c_str());
            text.text = const_cast<char*>(value.c_str());
            text.text_length = value.size();
            state.texts.push_back(text);
        }
        failed = encodePng(png, info, state);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    // Covers the early returns and jumps that leave encodePng with the surface still locked.
    if (state.locked) surface->unlock();
    png_destroy_write_struct(&png, &info);
    // Partial output of a failed encode is not kept.
    if (failed) buffer.size = 0;
    return failed;
}

}  // namespace velorin
