#include "display/tween.h"

namespace velorin {

void CTweenQueue::push(std::unique_ptr<ITween> tween) {
    if (tween) tweens_.push_back(std::move(tween));
}

bool CTweenQueue::update(uint32_t now) {
    while (!tweens_.empty()) {
        ITween* front = tweens_.front().get();
        ++updating_;
        const bool done = front->update(now);
        --updating_;
        if (ended_) {
            // The front tween's setter or action stopped or finished the whole queue.
            ended_ = false;
            tweens_.clear();
            return true;
        }
        if (!done) return false;
        tweens_.pop_front();
    }
    return true;
}

void CTweenQueue::stop() { endAll(false); }

void CTweenQueue::finish() { endAll(true); }

void CTweenQueue::endAll(bool finishing) {
    if (updating_ > 0) {
        for (size_t i = 0; i < tweens_.size(); ++i) {
            if (finishing) {
                tweens_[i]->finish();
            } else {
                tweens_[i]->stop();
            }
        }
        ended_ = true;
        return;
    }
    // Each tween leaves the queue before its action runs, so an action that reaches the queue finds
    // only the tweens still to come.
    while (!tweens_.empty()) {
        std::unique_ptr<ITween> tween = std::move(tweens_.front());
        tweens_.pop_front();
        if (finishing) {
            tween->finish();
        } else {
            tween->stop();
        }
    }
}

}  // namespace velorin
