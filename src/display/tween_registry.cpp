#include "display/tween_registry.h"

#include <limits>

#include "foundation/timer.h"

namespace velorin {

CTweenRegistry::~CTweenRegistry() { deleteAllTweens(); }

CTweenRegistry& CTweenRegistry::getInstance() {
    static CTweenRegistry* instance = new CTweenRegistry;
    return *instance;
}

int CTweenRegistry::registerTween(std::unique_ptr<ITween> tween) {
    if (!tween) return 0;
    const int id = nextId_;
    // Ids run out only after two thousand million tweens; then they start again at 1, past the
    // ones still running, rather than overflow.
    do {
        nextId_ = nextId_ == std::numeric_limits<int>::max() ? 1 : nextId_ + 1;
    } while (isTweenRegistered(nextId_));
    (updating_ ? pending_ : active_)[id] = std::move(tween);
    return id;
}

bool CTweenRegistry::isTweenRegistered(int id) const { return active_.count(id) || pending_.count(id); }

ITween* CTweenRegistry::findTween(int id) const {
    if (auto it = active_.find(id); it != active_.end()) return it->second.get();
    if (auto it = pending_.find(id); it != pending_.end()) return it->second.get();
    return nullptr;
}

void CTweenRegistry::stopTween(int id) {
    if (ITween* tween = findTween(id)) tween->stop();
}

void CTweenRegistry::finishTween(int id) {
    if (ITween* tween = findTween(id)) tween->finish();
}

void CTweenRegistry::updateTweens(uint32_t now) {
    // An action that asks for another update inside this one gets none: each tween steps once.
    if (updating_) return;
    updating_ = true;
    for (auto it = active_.begin(); it != active_.end();) {
        if (!it->second->update(now)) {
            ++it;
            continue;
        }
        // Unlinked before it is destroyed: what its captures do on destruction finds the table whole.
        auto node = active_.extract(it++);
    }
    updating_ = false;
    if (deleteRequested_) {
        deleteRequested_ = false;
        deleteAllTweens();
        return;
    }
    for (auto& [id, tween] : pending_) active_[id] = std::move(tween);
    pending_.clear();
}

void CTweenRegistry::deleteAllTweens() {
    if (updating_) {
        for (auto& [id, tween] : active_) tween->stop();
        for (auto& [id, tween] : pending_) tween->stop();
        deleteRequested_ = true;
        return;
    }
    // Emptied before the tweens are destroyed, so a capture whose destructor stops a tween finds
    // nothing left to touch.
    Table active = std::move(active_);
    Table pending = std::move(pending_);
    active_.clear();
    pending_.clear();
}

int registerTween(std::unique_ptr<ITween> tween) {
    return CTweenRegistry::getInstance().registerTween(std::move(tween));
}

bool isTweenRegistered(int id) { return CTweenRegistry::getInstance().isTweenRegistered(id); }

void stopTween(int id) { CTweenRegistry::getInstance().stopTween(id); }

void finishTween(int id) { CTweenRegistry::getInstance().finishTween(id); }

ITween* findTween(int id) { return CTweenRegistry::getInstance().findTween(id); }

void updateTweens(uint32_t now) { CTweenRegistry::getInstance().updateTweens(now); }

void updateTweens() { updateTweens(CTimer::getInstance()->getTime()); }

void deleteAllTweens() { CTweenRegistry::getInstance().deleteAllTweens(); }

}  // namespace velorin
