#pragma once
// A surface over rows that belong to someone else (a band of a target, a strip of scratch memory),
// so that the blend routines, which take surfaces, can work on part of a picture. It cannot be
// created, and locking it does nothing: the owner of the rows locks them.
#include <cstring>

#include "graphics/surface.h"

namespace velorin {

class CRowView final : public ISurface {
public:
    // rows[0] to rows[height - 1], each width pixels of four bytes.
    CRowView(uint8_t* const* rows, int width, int height, PIXEL_BITS kind)
        : rows_(rows), width_(width), height_(height), kind_(kind) {}

    int getWidth() const override { return width_; }
    int getHeight() const override { return height_; }
    [[nodiscard]] bool create(int, int, PIXEL_BITS, int) override { return true; }
    PIXEL_BITS getPixelBits() const override { return kind_; }
    int getBytesPerPixel() const override { return 4; }
    int getPitch() const override { return width_ * 4; }
    size_t getByteSize() const override { return size_t(width_) * size_t(height_) * 4; }
    void lock() override {}
    void unlock() override {}
    uint8_t* getLine(int y) override { return rows_[y]; }
    uint32_t getPixel(const IPoint& point) override {
        uint32_t value;
        std::memcpy(&value, rows_[point.getY()] + size_t(point.getX()) * 4, 4);
        return kind_ == PIXEL_BITS_24 ? value | 0xFF000000u : value;
    }
    void fill(uint32_t value) override {
        if (kind_ == PIXEL_BITS_24) value |= 0xFF000000u;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) std::memcpy(rows_[y] + size_t(x) * 4, &value, 4);
        }
    }
    void clear() override { fill(0); }
    void commitPixels() override {}
    void economize() override {}

private:
    uint8_t* const* rows_;
    int width_;
    int height_;
    PIXEL_BITS kind_;
};

}  // namespace velorin
