/*
 * Computes, one pixel at a time, what each of the 36 blend routines should leave in a destination
 * pixel, so tests can compare the real routines against it. allRoutines builds the table once.
 * Each entry pairs a routine's label, destination kind, mode and flags with a lambda that runs it
 * through blendSurface. For Rgb destinations it also holds a per-channel rule that rgbRule looks
 * up by name. referencePixel then chooses one of four paths: the colour-key skip, the Rgb rules,
 * the opaque Argb forms of argbOpaqueChannel, or the general composition that divides by the new
 * alpha.
 */
#include "graphics/blend_reference.h"

#include <cassert>
#include <stdexcept>

namespace velorin::test {

namespace {

// Clamps only from above; the rules that call it never pass a negative sum, since t - shr8(t * d)
// stays at least 0 for bytes.
int sat(int x) { return x < 256 ? x : 255; }
int shr8(int x) { return x >> 8; }  // floor division by 256, also for negative x

// Each routine run through the family's one entry, by what it is; the name is the test's label.
#define ROUTINE(fn, dst, mode, argb, opacity)                                                  \
    Routine {                                                                                  \
#fn, Dst::dst, Mode::mode, argb, opacity,                                                    \
            [](ISurface& d, ISurface& s, const CBlitRegion& r, uint32_t key, int o) {                \
                blendSurface({Dst::dst == Dst::Argb, int(Mode::mode), argb, opacity}, d, s, r, o, key); \
            } \
    }

// One colour byte on an Rgb destination, routine by routine as the family's table lists them.
using RgbRule = int (*)(int d, int s, int sg, int o);
// Maps a routine's label to its per-channel rule; every Rgb-destination label in the table has
// one, and Argb labels fall through to nullptr, which referencePixel never calls.
RgbRule rgbRule(const std::string& n) {
    if (n == "blendNormalRgbToRgb") return [](int, int s, int, int) { return s; };
    if (n == "blendNormalRgbToRgbOpacity")
        return [](int d, int s, int, int o) { return d + shr8(o * (s - d)); };
    // Example from the tests: d = 10, s = 200, source alpha 128 gives 10 + shr8(190 * 128) = 10 +
    // 95 = 105.
    if (n == "blendNormalArgbToRgb") return [](int d, int s, int sg, int) { return d + shr8((s - d) * sg); };
    if (n == "blendNormalArgbToRgbOpacity")
        return [](int d, int s, int sg, int o) { return d + shr8(shr8(o * (s - d)) * sg); };
    if (n == "blendAddRgbToRgb") return [](int d, int s, int, int) { return sat(d + s); };
    if (n == "blendAddRgbToRgbOpacity") return [](int d, int s, int, int o) { return sat(d + shr8(o * s)); };
    if (n == "blendAddArgbToRgb") return [](int d, int s, int sg, int) { return sat(d + shr8(s * sg)); };
    if (n == "blendAddArgbToRgbOpacity")
        return [](int d, int s, int sg, int o) { return sat(d + shr8(shr8(o * s) * sg)); };
    // Multiplying by white still loses a step: d = 100, s = 255 gives shr8(25500) = 99.
    if (n == "blendMultiplyRgbToRgb") return [](int d, int s, int, int) { return shr8(d * s); };
    // With opacity 0 the factor is 255, so d = 100 becomes 99 and d = 255 becomes 254.
    if (n == "blendMultiplyRgbToRgbOpacity")
        return [](int d, int s, int, int o) { return shr8(d * (255 - shr8(o * (255 - s)))); };
    if (n == "blendMultiplyArgbToRgb")
        return [](int d, int s, int sg, int) { return shr8(d * (255 - shr8((255 - s) * sg))); };
    if (n == "blendMultiplyArgbToRgbOpacity")
        return [](int d, int s, int sg, int o) { return shr8(d * (255 - shr8(shr8(o * (255 - s)) * sg))); };
    if (n == "blendScreenRgbToRgb") return [](int d, int s, int, int) { return sat(d + s - shr8(s * d)); };
    if (n == "blendScreenRgbToRgbOpacity") {
        return [](int d, int s, int, int o) {
            // The source byte is scaled by opacity before the screen formula, which then uses t in
            // place of s.
            const int t = shr8(o * s);
            return sat(d + t - shr8(t * d));
        };
    }
    if (n == "blendScreenArgbToRgb") {
        return [](int d, int s, int sg, int) {
            const int t = shr8(s * sg);
            return sat(d + t - shr8(t * d));
        };
    }
    if (n == "blendScreenArgbToRgbOpacity") {
        return [](int d, int s, int sg, int o) {
            const int t = shr8(shr8(o * s) * sg);
            return sat(d + t - shr8(t * d));
        };
    }
    // The key comparison happens in referencePixel before this rule is reached, so here the colour
    // key acts as a plain copy.
    if (n == "blendColorKeyToRgb") return [](int, int s, int, int) { return s; };
    if (n == "blendColorKeyToRgbOpacity")
        return [](int d, int s, int, int o) { return d + shr8(o * (s - d)); };
    return nullptr;
}

// One colour byte of the opaque forms from a source without alpha onto an Argb destination.
int argbOpaqueChannel(Mode m, int d, int dl, int s) {
    switch (m) {
        case Mode::Normal:
        case Mode::ColorKey:
            return s;
        case Mode::Add:
            // Example: d = 200, s = 100, dl = 0 gives 0 + shr8(100 * 255) = 99, as the tests
            // expect.
            return shr8(sat(d + s) * dl) + shr8(s * (255 - dl));
        case Mode::Multiply:
            return shr8(shr8(d * dl) * s) + shr8(s * (255 - dl));
        case Mode::Screen: {
            // p is the destination byte premultiplied by its alpha.
            const int p = shr8(d * dl);
            return sat(p + shr8(s * (255 - p)));
        }
    }
    // Reached only for a value outside the five modes.
    return 0;
}

}  // namespace

const std::vector<Routine>& allRoutines() {
    // The function-local static builds the list once, in the family's table order, on the first
    // call.
    static const std::vector<Routine> all = [] {
        std::vector<Routine> list = {
            ROUTINE(blendNormalRgbToRgb, Rgb, Normal, false, false),
            ROUTINE(blendNormalRgbToRgbOpacity, Rgb, Normal, false, true),
            ROUTINE(blendNormalArgbToRgb, Rgb, Normal, true, false),
            ROUTINE(blendNormalArgbToRgbOpacity, Rgb, Normal, true, true),
            ROUTINE(blendAddRgbToRgb, Rgb, Add, false, false),
            ROUTINE(blendAddRgbToRgbOpacity, Rgb, Add, false, true),
            ROUTINE(blendAddArgbToRgb, Rgb, Add, true, false),
            ROUTINE(blendAddArgbToRgbOpacity, Rgb, Add, true, true),
            ROUTINE(blendMultiplyRgbToRgb, Rgb, Multiply, false, false),
            ROUTINE(blendMultiplyRgbToRgbOpacity, Rgb, Multiply, false, true),
            ROUTINE(blendMultiplyArgbToRgb, Rgb, Multiply, true, false),
            ROUTINE(blendMultiplyArgbToRgbOpacity, Rgb, Multiply, true, true),
            ROUTINE(blendColorKeyToRgb, Rgb, ColorKey, false, false),
            ROUTINE(blendColorKeyToRgbOpacity, Rgb, ColorKey, false, true),
            ROUTINE(blendScreenRgbToRgb, Rgb, Screen, false, false),
            ROUTINE(blendScreenRgbToRgbOpacity, Rgb, Screen, false, true),
            ROUTINE(blendScreenArgbToRgb, Rgb, Screen, true, false),
            ROUTINE(blendScreenArgbToRgbOpacity, Rgb, Screen, true, true),
            ROUTINE(blendNormalRgbToArgb, Argb, Normal, false, false),
            ROUTINE(blendNormalRgbToArgbOpacity, Argb, Normal, false, true),
            ROUTINE(blendNormalArgbToArgb, Argb, Normal, true, false),
            ROUTINE(blendNormalArgbToArgbOpacity, Argb, Normal, true, true),
            ROUTINE(blendAddRgbToArgb, Argb, Add, false, false),
            ROUTINE(blendAddRgbToArgbOpacity, Argb, Add, false, true),
            ROUTINE(blendAddArgbToArgb, Argb, Add, true, false),
            ROUTINE(blendAddArgbToArgbOpacity, Argb, Add, true, true),
            ROUTINE(blendMultiplyRgbToArgb, Argb, Multiply, false, false),
            ROUTINE(blendMultiplyRgbToArgbOpacity, Argb, Multiply, false, true),
            ROUTINE(blendMultiplyArgbToArgb, Argb, Multiply, true, false),
            ROUTINE(blendMultiplyArgbToArgbOpacity, Argb, Multiply, true, true),
            ROUTINE(blendColorKeyToArgb, Argb, ColorKey, false, false),
            ROUTINE(blendColorKeyToArgbOpacity, Argb, ColorKey, false, true),
            ROUTINE(blendScreenRgbToArgb, Argb, Screen, false, false),
            ROUTINE(blendScreenRgbToArgbOpacity, Argb, Screen, false, true),
            ROUTINE(blendScreenArgbToArgb, Argb, Screen, true, false),
            ROUTINE(blendScreenArgbToArgbOpacity, Argb, Screen, true, true),
        };
        // Rgb-destination entries get their rule here by label; Argb entries get nullptr.
        for (Routine& r : list) r.rgbRule = rgbRule(r.name);
        return list;
    }();
    return all;
}

// A linear search by label; an unknown name throws logic_error instead of returning a default.
const Routine& routine(const std::string& name) {
    for (const Routine& r : allRoutines()) {
        if (r.name == name) return r;
    }
    throw std::logic_error("no routine " + name);
}

Pixel referencePixel(const Routine& r, const Pixel& d, const Pixel& s, uint32_t key, int o) {
    // Only the B, G and R bytes form the compared colour, so the alpha byte never affects a match;
    // a key with bit 24 set, such as 0x1000000, never matches.
    const bool keyPixel = (uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16) == key;
    const int sg = s[3];
    const int dl = d[3];
    Pixel out = d;
    // A keyed pixel leaves the whole destination, alpha included, unchanged.
    if (r.mode == Mode::ColorKey && keyPixel) return out;

    if (r.dst == Dst::Rgb) {
        // Returns the source pixel whole, alpha byte included.
        if (!r.opacity && !r.argbSource && r.mode == Mode::Normal) return s;  // the straight copy
        // On Rgb destinations, source alpha 0 leaves the pixel untouched; on Argb destinations it
        // does not.
        if (r.argbSource && sg == 0) return out;
        // out[3] keeps the destination's fourth byte, since Rgb rules touch colour only.
        for (int c = 0; c < 3; ++c) out[c] = uint8_t(r.rgbRule(d[c], s[c], sg, o));
        return out;
    }

    // Opaque forms always end with alpha 255.
    if (!r.argbSource && !r.opacity) {
        for (int c = 0; c < 3; ++c) out[c] = uint8_t(argbOpaqueChannel(r.mode, d[c], dl, s[c]));
        out[3] = 255;
        return out;
    }

    // For example, opacity 128 with source alpha 255 gives shr8(32640) = 127.
    int a;  // effective source alpha
    if (!r.argbSource) {
        a = o;
    } else if (!r.opacity) {
        a = sg;
    } else {
        a = shr8(o * sg);
    }
    // Example: an opaque white destination under a fully transparent source gives shr8(255 * 255)
    // + 0 = 254.
    const int newAlpha = shr8(dl * (255 - a)) + a;
    // newAlpha is 0 only when a is 0 and dl is at most 1, and returning here also avoids dividing
    // by zero.
    if (newAlpha == 0) return out;
    // The divisor is held as a float, so the quotient matches a division by A / 255 computed in
    // float.
    const float f = static_cast<float>(static_cast<double>(newAlpha) / 255.0);
    for (int c = 0; c < 3; ++c) {
        // dp and sp are the destination and source bytes premultiplied by their alphas.
        const int dp = shr8(d[c] * dl);
        const int sp = shr8(a * s[c]);
        int n = 0;
        switch (r.mode) {
            case Mode::Normal:
            case Mode::ColorKey:
                n = shr8(dp * (255 - a)) + sp;
                break;
            case Mode::Add:
                n = shr8(a * shr8(sat(d[c] + s[c]) * dl)) + shr8((255 - a) * dp) + shr8(sp * (255 - dl));
                break;
            case Mode::Multiply:
                n = shr8(dp * sp) + shr8(dp * (255 - a)) + shr8(sp * (255 - dl));
                break;
            case Mode::Screen:
                n = dp + shr8(sp * (255 - dp));
                break;
        }
        // Truncates n / f. Continuing the example: dp = 254 and sp = 0 give n = shr8(254 * 255) =
        // 253, and 253 / (254 / 255) is about 253.996, which truncates to 253.
        const int q = static_cast<int>(static_cast<double>(n) / static_cast<double>(f));
        assert(q >= 0 && q <= 255);
        out[c] = static_cast<uint8_t>(q);
    }
    // The new alpha is written after the colour loop, which divided by it.
    out[3] = static_cast<uint8_t>(newAlpha);
    return out;
}

}  // namespace velorin::test
