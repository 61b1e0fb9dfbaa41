#pragma once
// Pixel surfaces. Every picture the engine handles lives in one; pixels are reached only between
// lock and unlock, rows through getLine.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/point.h"

namespace velorin {

class ISurface : public ISize {
public:
    // Values are stored in save data and compared by callers; keep them. The fixed underlying
    // type lets any int arrive (create refuses unknown kinds).
    enum PIXEL_BITS : int {
        PIXEL_BITS_8 = 0,   // one byte per pixel: masks, rule images, glyph coverage
        PIXEL_BITS_24 = 1,  // B, G, R, X; X is written 0xFF and read as alpha 255
        PIXEL_BITS_32 = 2,  // B, G, R, A with straight alpha
    };
    // Flags bit 0 asks for a surface the renderer can draw into.
    static constexpr int FLAG_RENDER_TARGET = 1;

    // The largest pixel block a surface may hold; larger requests fail.
    static constexpr int64_t kMaxByteSize = int64_t(1) << 30;

    int getWidth() const override = 0;
    int getHeight() const override = 0;
    // Drops the old pixels and makes new ones (not cleared). True on failure: a size of 0 or less,
    // more than kMaxByteSize bytes, an unknown kind, or no memory; the surface then has no pixels.
    [[nodiscard]] virtual bool create(int width, int height, PIXEL_BITS kind, int flags) = 0;
    virtual PIXEL_BITS getPixelBits() const = 0;
    virtual int getBytesPerPixel() const = 0;
    virtual int getPitch() const = 0;
    virtual size_t getByteSize() const = 0;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Row y, top to bottom; null without pixels. No bounds check: the caller keeps 0 <= y < height.
    virtual uint8_t* getLine(int y) = 0;
    // The pixel as a little-endian value, zero-extended for 8-bit pixels; a 24-bit pixel reads with
    // alpha 255. 0xFFFFFFFF without pixels. No bounds check.
    virtual uint32_t getPixel(const IPoint& point) = 0;
    // Every pixel to value (8-bit: its low byte; 24-bit: with the fourth byte 0xFF).
    virtual void fill(uint32_t value) = 0;
    // Every pixel to 0: transparent black, level 0, or opaque black on a 24-bit surface.
    virtual void clear() = 0;
    // Called after a writer filled pixels and before unlock.
    virtual void commitPixels() = 0;
    // A hint that the surface may trade speed for memory; memory surfaces ignore it.
    virtual void economize() = 0;

    // Counts the writes made known (commitPixels, fill, clear) and the pixel blocks made (create).
    // Several layers may show one surface while its writer tells only one of them; each compares
    // the count with the one it last drew, so that none goes on showing what it made of the old
    // pixels.
    uint32_t getPixelVersion() const { return pixelVersion_; }

protected:
    void notePixelsWritten() { ++pixelVersion_; }

private:
    uint32_t pixelVersion_ = 0;
};

// A surface in plain memory with packed rows (pitch = width x bytes per pixel).
class CSurface : public ISurface {
public:
    CSurface() = default;
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;
    ~CSurface() override = default;

    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    [[nodiscard]] bool create(int width, int height, PIXEL_BITS kind, int flags) override;
    PIXEL_BITS getPixelBits() const override { return kind; }
    int getBytesPerPixel() const override { return kind == PIXEL_BITS_8 ? 1 : 4; }
    int getPitch() const override { return width * getBytesPerPixel(); }
    size_t getByteSize() const override {
        return size_t(getBytesPerPixel()) * size_t(width) * size_t(height);
    }
    void lock() override {}
    void unlock() override {}
    uint8_t* getLine(int y) override;
    uint32_t getPixel(const IPoint& point) override;
    void fill(uint32_t value) override;
    void clear() override;
    void commitPixels() override { notePixelsWritten(); }
    void economize() override {}

    int getFlags() const { return flags; }

private:
    std::unique_ptr<uint8_t[]> pixels;
    int width = 0;
    int height = 0;
    PIXEL_BITS kind = PIXEL_BITS_32;
    int flags = 0;
};

}  // namespace velorin
