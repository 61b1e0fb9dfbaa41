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
      names_(11),
      refCounts_(11),
      counted_(11) {}

std::shared_ptr<ISurface> CSurfaceManager::getSurface(const std::string& name, ImageUse use) {
    SurfaceMap& active = active_[index(use)];
    SurfaceMap& cached = cached_[index(use)];
    if (auto it = active.find(name); it != active.end()) {
        ++refCounts_[it->second.get()];
        return it->second;
    }
    if (auto it = cached.find(name); it != cached.end()) {
        // Back in use: its bytes were counted all along.
        std::shared_ptr<ISurface> surface = std::move(it->second);
        cached.erase(it);
        order_.erase(std::find(order_.begin(), order_.end(), Key{use, name}));
        active[name] = surface;
        names_[surface.get()] = Key{use, name};
        refCounts_[surface.get()] = 1;
        return surface;
    }

    // Room is made before the load, so the bytes held may exceed the limit until the next miss.
    evict();
    if (!renderer_ || !loaders_) return nullptr;
    std::shared_ptr<ISurface> surface = renderer_->createSurface();
    std::string source;
    if (!surface || loaders_->loadScriptFile(surface, name, use, &source)) return nullptr;
    sources_[surface.get()] = std::move(source);
    active[name] = surface;
    names_[surface.get()] = Key{use, name};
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

    const Key key = std::move(named->second);
    SurfaceMap& active = active_[index(key.use)];
    const auto entry = active.find(key.name);
    // A surface whose file was forgotten no longer stands under its name (another may).
    const bool forgotten = entry == active.end() || entry->second.get() != surface;
    // The released surface's own bytes still count here: with a limit of 0 nothing is ever cached.
    if (forgotten || byteCount_ > limit_) {
        uncount(surface);
    } else {
        cached_[index(key.use)][key.name] = std::move(entry->second);
        order_.push_back(key);
    }
    if (!forgotten) active.erase(entry);
    names_.erase(named);
    refCounts_.erase(counted);
}

void CSurfaceManager::uncount(ISurface* surface) {
    const auto it = counted_.find(surface);
    byteCount_ -= it->second;
    counted_.erase(it);
    sources_.erase(surface);
}

void CSurfaceManager::dropCached(ImageUse use, SurfaceMap::iterator entry) {
    uncount(entry->second.get());
    cached_[index(use)].erase(entry);
}

void CSurfaceManager::discardCached(const std::string& name, ImageUse use) {
    SurfaceMap& cached = cached_[index(use)];
    const auto entry = cached.find(name);
    if (entry == cached.end()) return;
    dropCached(use, entry);
    order_.erase(std::find(order_.begin(), order_.end(), Key{use, name}));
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
    for (const ImageUse use : kUses) {
        std::vector<std::string> names;
        for (const auto& [name, surface] : cached_[index(use)])
            if (readFromIt(surface)) names.push_back(name);
        for (const std::string& name : names) discardCached(name, use);
        // Its holders keep it and give it back as before; releaseSurface lets it go then.
        std::erase_if(active_[index(use)], [&](const auto& entry) { return readFromIt(entry.second); });
    }
}

void CSurfaceManager::clearCache() {
    for (SurfaceMap& cached : cached_) {
        for (auto& [name, surface] : cached) uncount(surface.get());
        cached.clear();
    }
    order_.clear();
}

CSurfaceManager::SurfaceList CSurfaceManager::listSurfaces(bool cached) const {
    SurfaceList list;
    for (const ImageUse use : kUses) {
        for (const auto& entry : cached ? getCacheMap(use) : getActiveMap(use)) list.push_back(entry);
    }
    // By name, so that what a listing shows does not hang on the hash tables' order.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return list;
}

int32_t CSurfaceManager::getRefCount(ISurface* surface) const {
    const auto it = refCounts_.find(surface);
    return it == refCounts_.end() ? 0 : it->second;
}

void CSurfaceManager::evict() {
    while (byteCount_ > limit_ && !order_.empty()) {
        const Key& oldest = order_.front();
        dropCached(oldest.use, cached_[index(oldest.use)].find(oldest.name));
        order_.pop_front();
    }
}

}  // namespace velorin
