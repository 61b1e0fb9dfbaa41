#pragma once
// What the frame benchmarks check a frame by: the bytes of a renderer's back buffer, and whether two
// frames agree within a tolerance (the hardware renderer against the software one).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/graphics_renderer.h"

namespace velorin::bench {

// The back buffer's bytes, four a pixel, rows top to bottom. The hardware renderer's reads back
// when locked.
inline std::vector<uint8_t> backBufferBytes(IGraphicsRenderer& renderer) {
    ISurface& buffer = *renderer.getRenderTarget();
    buffer.lock();
    std::vector<uint8_t> bytes;
    for (int y = 0; y < buffer.getHeight(); ++y) {
        const uint8_t* row = buffer.getLine(y);
        bytes.insert(bytes.end(), row, row + size_t(buffer.getWidth()) * 4);
    }
    buffer.unlock();
    return bytes;
}

// The frames are of one size, not empty, and agree within tolerance levels in every colour byte.
inline bool closeTo(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
    if (a.size() != b.size() || a.empty()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (i % 4 != 3 && std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
    }
    return true;
}

}  // namespace velorin::bench
