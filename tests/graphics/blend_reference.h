#pragma once
// A reference for the blend family, written pixel by pixel and routine by routine, independently of
// the production code (which shares its arithmetic through templates and vector kernels). Tests
// compare the routines against it byte for byte.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/software/blend.h"

namespace velorin::test {

enum class Dst { Rgb, Argb };
enum class Mode { Normal, Add, Multiply, ColorKey, Screen };

struct Routine {
    std::string name;
    Dst dst;
    Mode mode;
    bool argbSource;  // reads the source alpha
    bool opacity;
    // Runs the routine; key and opacity are ignored by routines that do not take them.
    std::function<void(ISurface&, ISurface&, const CBlitRegion&, uint32_t key, int opacity)> run;
    // For Rgb destinations: the new colour byte from d, s, the source alpha and the opacity.
    int (*rgbRule)(int d, int s, int sourceAlpha, int opacity) = nullptr;
};

// All 36, in the order of the family's table.
const std::vector<Routine>& allRoutines();
const Routine& routine(const std::string& name);

using Pixel = std::array<uint8_t, 4>;  // B, G, R, A

// What the routine makes of destination pixel d under source pixel s.
Pixel referencePixel(const Routine& r, const Pixel& d, const Pixel& s, uint32_t key, int opacity);

}  // namespace velorin::test
