#pragma once
// What the layer tree needs to know of two kinds of layer content that live in other modules: an
// animation (a display object that changes frames over time and holds the image layers of its
// frames) and a frame movie decoded into an image layer's surface.
#include <cstdint>
#include <map>
#include <memory>

#include "display/display_object.h"

namespace velorin {

class IAnimatedContent {
public:
    // Frames by the time (ms) they show from; an empty pointer marks the end of the cycle.
    using FrameMap = std::map<uint32_t, std::shared_ptr<IDisplayObject>>;

    virtual ~IAnimatedContent() = default;
    // The frames; the layer that holds the animation gives their images back to the surface cache
    // when it goes.
    virtual const FrameMap& getFrames() const = 0;
};

class IMediaSource {
public:
    virtual ~IMediaSource() = default;
    // Decodes the frame due now into the target surface.
    virtual void update() = 0;
    virtual bool isPlaying() const = 0;
};

}  // namespace velorin
