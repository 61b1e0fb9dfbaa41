#pragma once
// CSurfaceManager: the surface cache. Layers that show one image file share one surface; a surface
// no longer in use stays cached while the bytes held are within the limit, and the least recently
// released ones are dropped first when a new image is loaded. Names compare exactly: "a/b.png",
// "a\b.png" and "A/B.png" are three entries. Each use of a file (ImageUse) has entries of its own:
// a grey file read as a mask and as a picture is two surfaces of two kinds, each shared by its users.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/graphics_renderer.h"
#include "graphics/image_loaders.h"

namespace velorin {

class CSurfaceManager {
public:
    using SurfaceMap = std::unordered_map<std::string, std::shared_ptr<ISurface>>;
    using SurfaceList = std::vector<std::pair<std::string, std::shared_ptr<ISurface>>>;

    // limit: the bytes that may be held, in use and cached together ("ini.SurfaceCacheSize").
    CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders,
                    int32_t limit);
    virtual ~CSurfaceManager() = default;
    CSurfaceManager(const CSurfaceManager&) = delete;
    CSurfaceManager& operator=(const CSurfaceManager&) = delete;

    // The named image read for `use`, shared with every other user of the name and use; empty when
    // it cannot be loaded (nothing is remembered of the failure). Each non-empty result counts one
    // reference that the caller gives back with releaseSurface.
    virtual std::shared_ptr<ISurface> getSurface(const std::string& name, ImageUse use = ImageUse::PICTURE);
    // Gives one reference back. At the last one the surface is cached, or let go when the bytes held
    // (its own included) exceed the limit or its file was forgotten. A surface the cache does not
    // hold in use is ignored.
    virtual void releaseSurface(ISurface* surface);
    // Drops the name's cached surface of that use, if any.
    virtual void discardCached(const std::string& name, ImageUse use = ImageUse::PICTURE);
    // Forgets every picture read from the disk file at `enginePath`, whatever name it was asked for
    // by ("slot1" read as "slot1.png", a path through the save folder, another spelling of the same
    // file): a cached one is dropped; one in use stays with its holders but is no longer handed out,
    // so the next request for its name reads the file again. For a file just written over.
    virtual void forgetFile(const std::string& enginePath);
    // Drops every cached surface.
    virtual void clearCache();
    // The references of a surface in use; 0 for any other.
    virtual int32_t getRefCount(ISurface* surface) const;
    // The surfaces in use and the cached ones, by name, of one use.
    virtual const SurfaceMap& getActiveMap(ImageUse use = ImageUse::PICTURE) const {
        return active_[index(use)];
    }
    virtual const SurfaceMap& getCacheMap(ImageUse use = ImageUse::PICTURE) const {
        return cached_[index(use)];
    }
    // The surfaces in use (or, with `cached`, the cached ones) of every use, in ascending order of
    // their names: a name appears once for each use it is held for, its picture first.
    SurfaceList listSurfaces(bool cached) const;
    // Drops cached surfaces, least recently released first, while more than the limit is held.
    virtual void evict();

    // The bytes of every surface held, in use or cached.
    int64_t getByteCount() const { return byteCount_; }
    int32_t getLimit() const { return limit_; }

private:
    // Every use, for walking the maps of each.
    static constexpr std::array<ImageUse, 2> kUses = {ImageUse::PICTURE, ImageUse::LEVELS};

    // A surface's place in the maps.
    struct Key {
        ImageUse use = ImageUse::PICTURE;
        std::string name;
        bool operator==(const Key&) const = default;
    };

    static size_t index(ImageUse use) { return use == ImageUse::PICTURE ? 0 : 1; }
    // Subtracts a dropped cached surface's bytes and forgets it (its key stays in the order).
    void dropCached(ImageUse use, SurfaceMap::iterator entry);
    // Subtracts the bytes counted for a surface when it was loaded and forgets them.
    void uncount(ISurface* surface);

    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::shared_ptr<CImageLoaders> loaders_;
    int32_t limit_;
    // 64 bits: a few large images must not wrap the count past the limit test.
    int64_t byteCount_ = 0;
    std::array<SurfaceMap, 2> active_;
    std::unordered_map<ISurface*, Key> names_;
    std::unordered_map<ISurface*, int32_t> refCounts_;
    // The bytes counted for each surface held, taken at its load, so that a holder that re-creates
    // the surface cannot make the count drift.
    std::unordered_map<ISurface*, int64_t> counted_;
    // The disk file each surface held was read from, as the loader opened it ("" from a pack).
    std::unordered_map<ISurface*, std::string> sources_;
    std::array<SurfaceMap, 2> cached_;
    // The cached keys, least recently released first.
    std::deque<Key> order_;
};

}  // namespace velorin
