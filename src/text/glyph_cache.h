#pragma once
// Where finished character cells live: a map from what was asked (face, colours, style, size,
// code) to the cell, the atlases by size band, and the count of page bytes. The process has one
// (process()), shared by every message layer, so a character is drawn once per process; nothing is
// ever removed. Tests and benchmarks make their own to start from nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "text/font_renderer.h"

namespace velorin {

class CGlyphCache {
public:
    CGlyphCache();
    ~CGlyphCache();
    CGlyphCache(const CGlyphCache&) = delete;
    CGlyphCache& operator=(const CGlyphCache&) = delete;

    static const std::shared_ptr<CGlyphCache>& process();

    // A number per distinct face name, the same for the whole process, so that keys compare and
    // hash without the text.
    static uint32_t internFace(const std::string& face);

    // The stored cell, or null.
    const CFontRenderer::CClippedSurface* find(const CFontRenderer::CGlyphKey& key) const {
        auto found = cells.find(key);
        return found == cells.end() ? nullptr : &found->second;
    }
    void insert(const CFontRenderer::CGlyphKey& key, const CFontRenderer::CClippedSurface& cell) {
        cells.emplace(key, cell);
    }
    size_t size() const { return cells.size(); }

    // The atlas of a size band (size >> 3); the first request makes it, 512 x 512, with renderer.
    CFontRenderer::CAtlas& getAtlas(uint8_t size, const std::shared_ptr<IGraphicsRenderer>& renderer);

    // Bytes of every page made for this cache's atlases.
    int64_t getByteCount() const { return bytes; }
    int64_t& byteCounter() { return bytes; }

private:
    struct KeyHash {
        size_t operator()(const CFontRenderer::CGlyphKey& key) const {
            // Multiply-and-fold over the five words: cheap, and it spreads codes that differ in
            // their low bits (neighbouring characters) over the whole table.
            uint64_t h = key.styleSizeCode;
            h = (h ^ (uint64_t(key.face) << 32 | key.colour)) * 0x9E3779B97F4A7C15ull;
            h = (h ^ (uint64_t(key.shadowColour) << 32 | key.outlineColour)) * 0xC2B2AE3D27D4EB4Full;
            return size_t(h ^ (h >> 29));
        }
    };

    std::unordered_map<CFontRenderer::CGlyphKey, CFontRenderer::CClippedSurface, KeyHash> cells;
    std::unique_ptr<CFontRenderer::CAtlas> atlases[32];
    int64_t bytes = 0;
};

}  // namespace velorin
