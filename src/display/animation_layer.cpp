#include "display/animation_layer.h"

#include "foundation/timer.h"

namespace velorin {

const IDisplayObject* CAnimationLayer::firstFrame() const {
    auto it = frames_.find(0);
    return it == frames_.end() ? nullptr : it->second.get();
}

int CAnimationLayer::getWidth() const {
    const IDisplayObject* frame = firstFrame();
    return frame ? frame->getWidth() : 0;
}

int CAnimationLayer::getHeight() const {
    const IDisplayObject* frame = firstFrame();
    return frame ? frame->getHeight() : 0;
}

int CAnimationLayer::getRight() const {
    const IDisplayObject* frame = firstFrame();
    return frame ? frame->getRight() : getX();
}

int CAnimationLayer::getBottom() const {
    const IDisplayObject* frame = firstFrame();
    return frame ? frame->getBottom() : getY();
}

std::shared_ptr<IDisplayObject> CAnimationLayer::clone(bool deep) const {
    auto copy = std::make_shared<CAnimationLayer>();
    if (deep) {
        copy->copyFrom(*this);
        copy->frames_ = frames_;
        copy->startTime_ = startTime_;
    }
    return copy;
}

void CAnimationLayer::setFirstFrame(const std::shared_ptr<IDisplayObject>& frame) {
    startTime_ = CTimer::getInstance()->getTime();
    frames_.clear();
    frames_[0] = frame;
}

void CAnimationLayer::addFrame(const std::shared_ptr<IDisplayObject>& frame, uint32_t time) {
    frames_[time] = frame;
}

std::shared_ptr<IDisplayObject> CAnimationLayer::frameAt(uint32_t now) {
    bool restarted = true;
    while (restarted) {
        restarted = false;
        const uint32_t elapsed = now - startTime_;
        const std::shared_ptr<IDisplayObject>* shown = nullptr;
        for (const auto& [time, frame] : frames_) {
            if (time > elapsed) return shown ? *shown : nullptr;
            if (!frame) {
                // An end mark at 0 makes a cycle without length: nothing shows.
                if (time == 0) return nullptr;
                // The cycle starts over at the mark; whole cycles that passed unseen are skipped at
                // once (the start moves by whole cycles, as it would one at a time).
                startTime_ += elapsed / time * time;
                restarted = true;
                break;
            }
            shown = &frame;
        }
    }
    // Past the last frame without an end mark nothing shows, the last frame included.
    return nullptr;
}

void CAnimationLayer::onUpdate(const CMatrix2D&, float, int) {}

void CAnimationLayer::onDraw(const CMatrix2D& world, float alpha, int) {
    if (std::shared_ptr<IDisplayObject> frame = frameAt(CTimer::getInstance()->getTime()))
        frame->draw(world, alpha);
}

}  // namespace velorin
