/*
 * Hands out cells for character bitmaps from atlas pages, each page made by the renderer or as a
 * memory surface, cleared and counted in the shared byte counter. allocate walks a cursor (x, y,
 * shelfHeight) kept between calls: along the current shelf, down to a new shelf, then onto a fresh
 * page.
 */
#include "text/glyph_atlas.h"

#include <algorithm>

#include "graphics/graphics_renderer.h"
#include "graphics/surface_lock.h"
#include "text/glyph_cache.h"

namespace velorin {

CFontRenderer::CAtlas::CAtlas(std::shared_ptr<IGraphicsRenderer> renderer, int32_t width, int32_t height,
                              int64_t* byteCounter)
    : renderer(std::move(renderer)),
      byteCounter(byteCounter ? byteCounter : &CGlyphCache::process()->byteCounter()),
      width(width),
      height(height) {
    surface = makePage(width, height);
}

CFontRenderer::CAtlas::~CAtlas() = default;

std::shared_ptr<ISurface> CFontRenderer::CAtlas::makePage(int32_t w, int32_t h) {
    std::shared_ptr<ISurface> page =
        renderer ? std::shared_ptr<ISurface>(renderer->createSurface()) : std::make_shared<CSurface>();
    // create answering true is a failure: the page is dropped and nothing is counted.
    if (!page || page->create(w, h, ISurface::PIXEL_BITS_32, 0)) return nullptr;
    {
        // The clear is bracketed by lock and commitPixels so a renderer keeping its own copy
        // learns the page is blank.
        SurfaceLock lock(*page);
        page->clear();
        page->commitPixels();
    }
    *byteCounter += int64_t(w) * int64_t(h) * 4;
    return page;
}

CFontRenderer::CClippedSurface CFontRenderer::CAtlas::allocate(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return {};
    if (w > width || h > height) {
        // Too big for any page: it gets one of its own, and the shelves go on where they were.
        std::shared_ptr<ISurface> own = makePage(w, h);
        if (!own) return {};
        return {std::move(own), CRect(0, 0, w, h)};
    }
    // Example: on a 512-wide page with x at 500, a 20-wide cell wraps to x 0, and y drops below
    // the tallest cell plus the one-pixel gap.
    if (x + w > width) {
        x = 0;
        y = y + shelfHeight + 1;
        shelfHeight = 0;
    }
    // A null surface, left by an earlier page that could not be made, is tried again here.
    if (y + h > height || !surface) {
        if (surface) surface->economize();
        surface = makePage(width, height);
        x = 0;
        y = 0;
        if (!surface) return {};
    }
    shelfHeight = std::max(shelfHeight, h);
    CClippedSurface cell(surface, CRect(x, y, w, h));
    x = x + w + 1;
    return cell;
}

}  // namespace velorin
