#pragma once
// What the software renderer keeps of one picture: a screen-aligned copy of a picture that is
// turned, scaled, mirrored, clipped or masked (sampled bilinearly through the inverse world matrix,
// alpha folded with the mask), or the picture itself when it needs no copy; and the mask's
// threshold ramp. The copy covers only the part of the target it reaches, and is made again when
// the picture's shape on screen changes or a part of it that was off the target comes into view.
#include <memory>

#include "foundation/rect.h"
#include "graphics/graphics_renderer.h"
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
    // target.
    void update(const CPictureDraw& picture, const ISurface& target);

    // The image that is blended: the picture itself or its copy; empty when there is nothing to
    // draw.
    const std::shared_ptr<ISurface>& getImage() const { return image_; }
    // Target area the image covers (right and bottom inclusive).
    const CRect& getDestinationRect() const { return destRect_; }
    // The threshold ramp of the mask, when one is in use.
    const std::shared_ptr<ISurface>& getMaskRamp() const { return ramp_; }

private:
    void updateMaskRamp(const CPictureDraw& picture);
    void compose(const CPictureDraw& picture, const ISurface& target);

    std::shared_ptr<ISurface> image_;
    CRect destRect_;
    std::shared_ptr<ISurface> ramp_;
    bool rampStale_ = true;
    // The world matrix changed since the last composition.
    bool matrixChanged_ = false;
    // Part of the picture fell outside the target at the last composition.
    bool partial_ = false;
};

}  // namespace velorin
