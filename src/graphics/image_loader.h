#pragma once
// The interface of one image format: the extensions it claims and a reader that fills a surface
// from an open file. Loaders report failure only by their result and never log; their callers do.
#include <memory>
#include <string>
#include <vector>

#include "foundation/file.h"
#include "graphics/surface.h"

namespace velorin {

class IImageLoader {
public:
    virtual ~IImageLoader() = default;
    // Clears the list and appends the extensions this loader accepts, without the '.'.
    virtual void getExtensions(std::vector<std::string>& extensions) = 0;
    // Makes the surface the image's size and kind and fills its pixels. The loader positions the
    // file itself, so one file object can be tried by several loaders. True on failure; the
    // surface's size, kind and pixels are then undefined.
    [[nodiscard]] virtual bool load(const std::shared_ptr<ISurface>& surface,
                                    const std::shared_ptr<CFile>& file) = 0;
};

}  // namespace velorin
