#pragma once
// What the software renderer has yet to draw into one target, drawn band-major: each thread takes
// whole horizontal bands of the target and does everything held into its band, in the order it
// was given (a clear, a copy from or to a snapshot, pictures blended as they are or resampled
// through their sampler for those rows). A frame then hands work out once instead of once per
// picture, and a band stays in the cache while every picture over it is drawn. A pixel's bytes
// depend only on what lies over it, in order, so any number of threads gives the same target.
//
// What is held keeps its surfaces alive; samplers and row pointers are made when the work runs,
// so a surface made anew in between is read as it is then, never through stale pointers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/blit_region.h"
#include "foundation/rect.h"
#include "graphics/graphics_renderer.h"
#include "graphics/software/band_pool.h"
#include "graphics/software/picture_sampler.h"
#include "graphics/surface.h"

namespace velorin {

class CBandFrame {
public:
    // How a picture meets the target.
    struct Blend {
        int layerMode = LAYER_MODE_NORMAL;
        int opacity = 255;
        uint32_t colorKey = 0;
        // A plain copy of the picture's pixels in place of the mode.
        bool copies = false;
    };
    // What a picture resampled straight into the target is sampled with (CPictureSampler's
    // arguments besides the picture).
    struct SamplerPlan {
        std::shared_ptr<ISurface> mask;  // the mask or its threshold ramp; null for none
        CRect dest;
        float originX = 0;
        float originY = 0;
        ISurface::PIXEL_BITS outKind = ISurface::PIXEL_BITS_32;
    };

    // Rows a thread takes at a time, and rows of a sampled picture resampled at a time.
    static constexpr int kStripRows = CPictureSampler::kStripRows;
    static constexpr int kBandRows = kStripRows;

    // The whole target cleared as CSurface::clear does.
    void clear();
    // The whole target copied from a snapshot of its size, or into it. The snapshot must outlive
    // the next run.
    void restoreFrom(CSurface& snapshot);
    void saveTo(CSurface& snapshot);
    // image, with its top-left pixel at (x, y), blended onto the target.
    void blend(const CPictureDraw& picture, std::shared_ptr<ISurface> image, int x, int y, const Blend& how);
    // picture resampled through plan and blended onto the target.
    void sample(const CPictureDraw& picture, SamplerPlan plan, const Blend& how);

    bool empty() const { return steps_.empty(); }
    // Where a run also copies the target, four bytes a pixel, rows pitchBytes apart.
    struct Copy {
        uint32_t* pixels = nullptr;
        ptrdiff_t pitchBytes = 0;
    };
    // Draws everything held into target, in bands on pool (the caller alone when null), and forgets
    // it. With copyTo, each band of the target, drawn or not, is then copied there by the thread
    // that drew it, while its rows are still in that thread's cache.
    void run(ISurface& target, CBandPool* pool, const Copy* copyTo = nullptr);
    // Forgets everything held without drawing it.
    void drop() { steps_.clear(); }

private:
    enum class Kind { Clear, Restore, Save, Blend, Sample };
    struct Step {
        Kind kind = Kind::Clear;
        CPictureDraw picture;
        std::shared_ptr<ISurface> image;
        CSurface* snapshot = nullptr;
        int x = 0, y = 0;
        SamplerPlan plan;
        Blend how;
        // Made by run for its length, so that the threads ask the surfaces nothing.
        std::unique_ptr<CPictureSampler> sampler;
        // The image's rows that land on the target, from the region's first.
        std::vector<uint8_t*> rows;
        int imageWidth = 0;
        ISurface::PIXEL_BITS imageKind = ISurface::PIXEL_BITS_32;
        CBlitRegion region;
    };
    // Rows of one thread's strip of a sampled picture.
    struct Strip {
        std::vector<uint8_t> pixels;
        std::vector<uint8_t*> rows;
    };

    Step& add(Kind kind, const CPictureDraw* picture = nullptr);
    void prepare(Step& step, ISurface& target);
    // targetRows_ for rows top to bottom of target.
    void fetchTargetRows(ISurface& target, int top, int bottom);
    void drawBand(Step& step, int top, int bottom, int thread);

    std::vector<Step> steps_;
    std::vector<Strip> strips_;
    uint8_t* targetRow(int y) const { return targetRows_[size_t(y - spanTop_)]; }

    // The rows of the run's target that it draws on, from row spanTop_.
    std::vector<uint8_t*> targetRows_;
    int spanTop_ = 0;
    // First row of each band, and the target's height after the last.
    std::vector<int> bandTops_;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    int targetBytes_ = 4;
    ISurface::PIXEL_BITS targetKind_ = ISurface::PIXEL_BITS_24;
};

}  // namespace velorin
