#pragma once
// Resampling of one picture into target-aligned rows: every pixel of a target rectangle read back
// through the inverse world matrix (bilinearly when filtered), clipped to the picture's shown
// part, with the mask folded into alpha. Rows can be asked for in any order and on any thread: a
// pixel's bytes depend on its position alone, so a copy made whole, in strips or in bands is the
// same copy.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/rect.h"
#include "graphics/graphics_renderer.h"
#include "graphics/surface.h"

namespace velorin {

class CPictureSampler {
public:
    // Samples picture.surface for the target area dest (right and bottom inclusive, inside the
    // target), whose top-left pixel is reached from the target point (originX, originY). mask, when
    // not null, is the picture's mask or its threshold ramp. Rows are written as outKind (24-bit
    // rows get 0xFF as their fourth byte). The surface and the mask stay locked for the sampler's
    // life.
    CPictureSampler(const CPictureDraw& picture, ISurface* mask, const CRect& dest, float originX,
                    float originY, ISurface::PIXEL_BITS outKind);
    ~CPictureSampler();
    CPictureSampler(const CPictureSampler&) = delete;
    CPictureSampler& operator=(const CPictureSampler&) = delete;

    // Rows sampled at a time, the unit handed to a thread: few enough that a strip of a full-width
    // picture stays in the cache until it is blended, enough that handing it over pays.
    static constexpr int kStripRows = 32;

    // The bytes of a sample that reads nothing of the picture (outside its bounds or its clip).
    // Such pixels must draw nothing: transparent zeros do that in every mode but colour keying,
    // which ignores alpha and skips only the key colour, so there they hold the key.
    static uint32_t blankOf(const CPictureDraw& picture);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    ISurface::PIXEL_BITS getOutKind() const { return outKind_; }

    // Writes rows first to first + count - 1 of the area, each width x 4 bytes, pitch bytes apart.
    void sampleRows(uint8_t* out, ptrdiff_t pitch, int first, int count) const;

    // What one row needs; public for the row functions only.
    struct Source {
        std::vector<const uint8_t*> rows;
        std::vector<const uint8_t*> maskRows;  // empty without a mask
        int64_t left = 0, top = 0, right = -1, bottom = -1;
        uint32_t blank = 0;
        // 16.16 steps from one target pixel to the next in a row, and from one row to the next.
        int64_t columnStepX = 0, columnStepY = 0;
        int64_t rowStepX = 0, rowStepY = 0;
        // Set when the rows lie evenly in one block and the vector sampler runs here.
        bool vector = false;
        int pitch = 0;
    };
    using RowFn = void (*)(uint8_t*, int, int64_t, int64_t, const Source&);

private:
    ISurface* surface_;
    ISurface* mask_;
    Source source_;
    RowFn rowFn_ = nullptr;
    int width_;
    int height_;
    ISurface::PIXEL_BITS outKind_;
    int64_t rowX_ = 0, rowY_ = 0;
};

}  // namespace velorin
