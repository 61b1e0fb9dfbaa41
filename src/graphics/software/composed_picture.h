#pragma once
// What the software renderer keeps of one picture: a screen-aligned copy of a picture that is
// turned, scaled, mirrored, clipped or masked (sampled bilinearly through the inverse world matrix,
// alpha folded with the mask), or the picture itself when it needs no copy; and the mask's
// threshold ramp. The copy covers only the part of the target it reaches, and is made again when
// the picture's shape on screen changes or a part of it that was off the target comes into view.
// A picture whose shape changes draw after draw (a moving one) keeps no copy: the renderer
// resamples it straight into the target, and makes a copy again once it stands still.
#include <memory>

#include "foundation/rect.h"
#include "graphics/graphics_renderer.h"
#include "graphics/software/band_frame.h"
#include "graphics/software/band_pool.h"
#include "graphics/software/picture_sampler.h"
#include "graphics/surface.h"

namespace velorin {

class CComposedPicture : public IPictureCache {
public:
    // The copy is shared; the ramp is not (a copy of a layer may get another threshold).
    std::shared_ptr<IPictureCache> clone() const override;

    // The picture cache of the software renderer in cache, made when cache is empty or another
    // renderer's.
    static CComposedPicture& of(std::shared_ptr<IPictureCache>& cache);

    // Brings the ramp, the destination rectangle and the image up to date for drawing picture into
    // target. A copy is made in bands on pool when one is given.
    void update(const CPictureDraw& picture, const ISurface& target, CBandPool* pool = nullptr);

    // The image that is blended: the picture itself or its copy; empty when there is nothing to
    // draw or when the picture is drawn straight.
    const std::shared_ptr<ISurface>& getImage() const { return image_; }
    // The last update chose to resample the picture straight into the target: the renderer draws
    // it through makeSampler, over the destination rectangle.
    bool drawsStraight() const { return direct_; }
    // Samples picture as the copy would hold it; valid after an update with the same picture.
    CPictureSampler makeSampler(const CPictureDraw& picture) const;
    // What makeSampler would sample with, to make the sampler later: it holds on to the mask or
    // ramp in use, which a later update leaves alone.
    CBandFrame::SamplerPlan samplerPlan(const CPictureDraw& picture) const;
    // Target area the image covers (right and bottom inclusive).
    const CRect& getDestinationRect() const { return destRect_; }
    // The threshold ramp of the mask, when one is in use.
    const std::shared_ptr<ISurface>& getMaskRamp() const { return ramp_; }

private:
    void updateMaskRamp(const CPictureDraw& picture);
    void compose(const CPictureDraw& picture, const ISurface& target, CBandPool* pool);

    std::shared_ptr<ISurface> image_;
    CRect destRect_;
    std::shared_ptr<ISurface> ramp_;
    bool rampStale_ = true;
    // The world matrix changed since the last composition.
    bool matrixChanged_ = false;
    // Part of the picture fell outside the target at the last composition.
    bool partial_ = false;
    // A new matrix made the copy of a turned or scaled picture stale at the last draw.
    bool moving_ = false;
    // The last draw was straight, so no copy exists even if the picture stands still now.
    bool copyMissing_ = false;
    bool direct_ = false;
    // The target point the copy's top-left pixel is sampled from, and the copy's pixel kind.
    float originX_ = 0;
    float originY_ = 0;
    ISurface::PIXEL_BITS kind_ = ISurface::PIXEL_BITS_32;
    // What the copy holds where it reads nothing of the picture (CPictureSampler::blankOf).
    uint32_t blank_ = 0;
};

}  // namespace velorin
