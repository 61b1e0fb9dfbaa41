#pragma once
// One picture a frame drew onto the back buffer, kept so that the next frame can be compared with
// it: a renderer whose frame draws the same pictures as the last one, in the same order, need not
// draw them again. A picture repeats another when it is the same layer's (its cache object), the
// same surface and mask with the same pixels, with the same matrix (to the bit), clip, threshold,
// mode, opacity, colour key and filter, and arrives with no change to its pixels, mask or surface.
#include <cstdint>
#include <memory>

#include "graphics/graphics_renderer.h"

namespace velorin {

struct CFrameStep {
    CPictureDraw picture;
    std::shared_ptr<IPictureCache> cache;
    uint32_t surfaceVersion = 0;
    uint32_t maskVersion = 0;
    // It may stand for the same picture in the next frame.
    bool repeatable = false;

    // ownCache: cache is of the renderer's own kind, made at an earlier draw. Only such an object
    // tells one layer's picture from another's; a picture without one is new.
    static CFrameStep of(const CPictureDraw& picture, const std::shared_ptr<IPictureCache>& cache,
                         bool ownCache);
    // Both may stand for a picture of another frame, and this one draws the same pixels as other.
    bool repeats(const CFrameStep& other) const;
};

}  // namespace velorin
