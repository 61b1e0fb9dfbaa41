/*
 * Holds the process-wide glyph cache, a numbering of face names, and one atlas per size band, each
 * made on first request.
 */
#include "text/glyph_cache.h"

#include "text/glyph_atlas.h"

namespace velorin {

CGlyphCache::CGlyphCache() = default;
CGlyphCache::~CGlyphCache() = default;

const std::shared_ptr<CGlyphCache>& CGlyphCache::process() {
    // Never destroyed: cells may still be shown while static objects go away at exit.
    static const auto* cache = new std::shared_ptr<CGlyphCache>(std::make_shared<CGlyphCache>());
    return *cache;
}

uint32_t CGlyphCache::internFace(const std::string& face) {
    static auto* faces = new std::unordered_map<std::string, uint32_t>();
    auto found = faces->find(face);
    if (found != faces->end()) return found->second;
    // Ids run from 0 in order of first use; taking the size before the insert makes each new id
    // the count of names seen.
    const auto id = uint32_t(faces->size());
    faces->emplace(face, id);
    return id;
}

CFontRenderer::CAtlas& CGlyphCache::getAtlas(uint8_t size,
                                             const std::shared_ptr<IGraphicsRenderer>& renderer) {
    // Bands of eight sizes: 16 to 23 share slot 2, and 255 >> 3 is 31, the last of the 32 slots.
    std::unique_ptr<CFontRenderer::CAtlas>& atlas = atlases[size >> 3];
    if (!atlas) atlas = std::make_unique<CFontRenderer::CAtlas>(renderer, 512, 512, &bytes);
    return *atlas;
}

int64_t getAtlasMemorySize() { return CGlyphCache::process()->getByteCount(); }

}  // namespace velorin
