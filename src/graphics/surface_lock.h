#pragma once
// Locks a surface for the life of a scope, so that every way out of a pixel writer unlocks it.
#include "graphics/surface.h"

namespace velorin {

class SurfaceLock {
public:
    explicit SurfaceLock(ISurface& surface) : surface_(surface) { surface_.lock(); }
    ~SurfaceLock() { surface_.unlock(); }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

private:
    ISurface& surface_;
};

}  // namespace velorin
