#pragma once
// Small helpers for tests that need recognisable pixels.
#include <cstdint>

#include "graphics/surface.h"

namespace velorin::test {

// Every pixel of a four-byte surface gets blue = x, green = y and the given red and fourth byte.
inline void paintCoordinates(ISurface& s, uint8_t red, uint8_t fourth) {
    for (int y = 0; y < s.getHeight(); ++y) {
        for (int x = 0; x < s.getWidth(); ++x) {
            uint8_t* p = s.getLine(y) + x * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = red;
            p[3] = fourth;
        }
    }
}

}  // namespace velorin::test
