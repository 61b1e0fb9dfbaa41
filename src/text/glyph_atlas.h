#pragma once
// Atlas pages: 32-bit surfaces of the graphics renderer that hold many character cells, packed on
// shelves (rows of cells as tall as the tallest cell on them) with one pixel between cells. A full
// page stays alive through the cells that point into it; the atlas goes on with a new one.
//
// Pages are ordinary surfaces, drawn by either renderer. Every write into a page is bracketed by
// lock() ... commitPixels() ... unlock(), so a renderer that keeps a copy of the pixels elsewhere
// learns from those calls that the page changed; many cells may be added to one page in a frame.
#include <cstdint>
#include <memory>

#include "text/font_renderer.h"

namespace velorin {

class CFontRenderer::CAtlas {
public:
    // Makes the first page of width x height with renderer (a plain memory surface when it is
    // null). Every page made adds its bytes to byteCounter (the process-wide atlas counter when
    // null), which must outlive the atlas.
    CAtlas(std::shared_ptr<IGraphicsRenderer> renderer, int32_t width, int32_t height,
           int64_t* byteCounter = nullptr);
    CAtlas(const CAtlas&) = delete;
    CAtlas& operator=(const CAtlas&) = delete;
    virtual ~CAtlas();

    // A cell of w x h, both above 0: the next place on the current shelf, else on a new shelf,
    // else on a new page. A cell wider or taller than a page gets a page of its own size and leaves
    // the current page as it was. Empty when a page cannot be made.
    CClippedSurface allocate(int32_t w, int32_t h);

    const std::shared_ptr<ISurface>& getSurface() const { return surface; }
    int32_t getX() const { return x; }
    int32_t getY() const { return y; }
    int32_t getShelfHeight() const { return shelfHeight; }

private:
    // A new transparent page of w x h, counted; null when the renderer cannot make it.
    std::shared_ptr<ISurface> makePage(int32_t w, int32_t h);

    std::shared_ptr<IGraphicsRenderer> renderer;
    int64_t* byteCounter;
    int32_t width;
    int32_t height;
    std::shared_ptr<ISurface> surface;
    int32_t shelfHeight = 0;
    int32_t x = 0;
    int32_t y = 0;
};

}  // namespace velorin
