#include "graphics/surface_manager.h"

#include <algorithm>
#include <vector>

#include "platform/files/resolved_path.h"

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
    std::string source;
    if (!surface || loaders_->loadScriptFile(surface, name, &source)) return nullptr;
    sources_[surface.get()] = std::move(source);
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
    // A surface whose file was forgotten no longer stands under its name (another may).
    const bool forgotten = entry == active_.end() || entry->second.get() != surface;
    // The released surface's own bytes still count here: with a limit of 0 nothing is ever cached.
    if (forgotten || byteCount_ > limit_) {
        uncount(surface);
    } else {
        cached_[name] = std::move(entry->second);
        order_.push_back(name);
    }
    if (!forgotten) active_.erase(entry);
    names_.erase(named);
    refCounts_.erase(counted);
}

void CSurfaceManager::uncount(ISurface* surface) {
    const auto it = counted_.find(surface);
    byteCount_ -= it->second;
    counted_.erase(it);
    sources_.erase(surface);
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

void CSurfaceManager::forgetFile(const std::string& enginePath) {
    const std::string written = platform::resolvePath(enginePath);
    if (written.empty()) return;
    // Compared as the OS reaches them: any spelling of the file, relative or through a link.
    auto readFromIt = [&](const std::shared_ptr<ISurface>& surface) {
        const auto source = sources_.find(surface.get());
        return source != sources_.end() && !source->second.empty() &&
               platform::resolvePath(source->second) == written;
    };
    std::vector<std::string> names;
    for (const auto& [name, surface] : cached_)
        if (readFromIt(surface)) names.push_back(name);
    for (const std::string& name : names) discardCached(name);
    // Its holders keep it and give it back as before; releaseSurface lets it go then.
    std::erase_if(active_, [&](const auto& entry) { return readFromIt(entry.second); });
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
