#pragma once
// CAnimationLayer: a display object that shows one of its frames at a time, chosen by the time passed
// since its cycle began, and that starts over at an end mark. Frames are display objects (image
// layers) drawn with the animation as their parent. The clock advances it in the draw pass alone.
#include <cstdint>
#include <memory>

#include "display/display_object.h"
#include "display/layer_content.h"

namespace velorin {

class CAnimationLayer : public CDisplayObject, public IAnimatedContent {
public:
    CAnimationLayer() = default;
    ~CAnimationLayer() override = default;

    // The size and extent of the frame at time 0; without one, no size, and the right and bottom
    // edges are the animation's own position.
    int getWidth() const override;
    int getHeight() const override;
    int getRight() const override;
    int getBottom() const override;
    // A deep copy shares the frames and keeps the start time, so the copy runs in step with this one.
    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override;
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override;

    // A new cycle from now, with the frame as its only frame, at time 0.
    virtual void setFirstFrame(const std::shared_ptr<IDisplayObject>& frame);
    // Stores the frame at the time (ms into the cycle), replacing one there; an empty frame is the
    // end mark.
    virtual void addFrame(const std::shared_ptr<IDisplayObject>& frame, uint32_t time);
    const FrameMap& getFrames() const override { return frames_; }

    uint32_t getStartTime() const { return startTime_; }
    // The frame due at the clock time now (moving the cycle on past end marks); null when none shows.
    std::shared_ptr<IDisplayObject> frameAt(uint32_t now);

private:
    const IDisplayObject* firstFrame() const;

    FrameMap frames_;
    uint32_t startTime_ = 0;
};

}  // namespace velorin
