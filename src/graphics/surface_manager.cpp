#include "graphics/surface_manager.h"

#include <algorithm>

namespace velorin {

CSurfaceManager::CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer,
                                 std::shared_ptr<CImageLoaders> loaders, int32_t limit)
    : renderer_(std::move(renderer)),
      loaders_(std::move(loaders)),
      limit_(limit),
      active_(11),
      names_(11),
      refCounts_(11),
      counted_(11),
      cached_(11) {}

std::shared_ptr<ISurface> CSurfaceManager::getSurface(const std::string& name) {
    if (auto it = active_.find(name); it != active_.end()) {
        ++refCounts_[it->second.get()];
        return it->second;
    }
    if (auto it = cached_.find(name); it != cached_.end()) {
        // Back in use: its bytes were counted all along.
        std::shared_ptr<ISurface> surface = std::move(it->second);
        cached_.erase(it);
        order_.erase(std::find(order_.begin(), order_.end(), name));
        active_[name] = surface;
        names_[surface.get()] = name;
        refCounts_[surface.get()] = 1;
        return surface;
    }

    // Room is made before the load, so the bytes held may exceed the limit until the next miss.
    evict();
    if (!renderer_ || !loaders_) return nullptr;
    std::shared_ptr<ISurface> surface = renderer_->createSurface();
    if (!surface || loaders_->loadScriptFile(surface, name)) return nullptr;
    active_[name] = surface;
    names_[surface.get()] = name;
    refCounts_[surface.get()] = 1;
    const int64_t bytes = int64_t(surface->getByteSize());
    counted_[surface.get()] = bytes;
    byteCount_ += bytes;
    return surface;
}

void CSurfaceManager::releaseSurface(ISurface* surface) {
    const auto named = names_.find(surface);
    if (named == names_.end()) return;
    const auto counted = refCounts_.find(surface);
    if (--counted->second > 0) return;

    const std::string name = std::move(named->second);
    const auto entry = active_.find(name);
    // The released surface's own bytes still count here: with a limit of 0 nothing is ever cached.
    if (byteCount_ > limit_) {
        uncount(surface);
    } else {
        cached_[name] = std::move(entry->second);
        order_.push_back(name);
    }
    active_.erase(entry);
    names_.erase(named);
    refCounts_.erase(counted);
}

void CSurfaceManager::uncount(ISurface* surface) {
    const auto it = counted_.find(surface);
    byteCount_ -= it->second;
    counted_.erase(it);
}

void CSurfaceManager::dropCached(SurfaceMap::iterator entry) {
    uncount(entry->second.get());
    cached_.erase(entry);
}

void CSurfaceManager::discardCached(const std::string& name) {
    const auto entry = cached_.find(name);
    if (entry == cached_.end()) return;
    dropCached(entry);
    order_.erase(std::find(order_.begin(), order_.end(), name));
}

void CSurfaceManager::clearCache() {
    for (auto& [name, surface] : cached_) uncount(surface.get());
    cached_.clear();
    order_.clear();
}

int32_t CSurfaceManager::getRefCount(ISurface* surface) const {
    const auto it = refCounts_.find(surface);
    return it == refCounts_.end() ? 0 : it->second;
}

void CSurfaceManager::evict() {
    while (byteCount_ > limit_ && !cached_.empty()) {
        dropCached(cached_.find(order_.front()));
        order_.pop_front();
    }
}

}  // namespace velorin
