#include "graphics/software/blend.h"

#include <algorithm>
#include <cstring>

#include "graphics/layer_mode.h"
#include "graphics/software/blend_kernels.h"
#include "platform/system/processor.h"

namespace velorin {

namespace {

using blend_detail::SimdLevel;

// The region lies inside both surfaces, which both have four-byte pixels. Callers are meant to
// pass only such regions; checking keeps a bad one from writing outside the pixels.
bool regionFits(ISurface& dst, ISurface& src, const CBlitRegion& r) {
    if (!r.valid || r.width <= 0 || r.height <= 0) return false;
    if (dst.getBytesPerPixel() != 4 || src.getBytesPerPixel() != 4) return false;
    if (r.offsetAX < 0 || r.offsetAY < 0 || r.offsetBX < 0 || r.offsetBY < 0) return false;
    return int64_t(r.offsetAX) + r.width <= src.getWidth() &&
           int64_t(r.offsetAY) + r.height <= src.getHeight() &&
           int64_t(r.offsetBX) + r.width <= dst.getWidth() &&
           int64_t(r.offsetBY) + r.height <= dst.getHeight();
}

// The frame every routine shares: lock destination then source, hand each row span to rowFn,
// unlock in the same order.
template <class RowFn>
void forEachRow(ISurface& dst, ISurface& src, const CBlitRegion& r, RowFn rowFn) {
    if (!regionFits(dst, src, r)) return;
    dst.lock();
    src.lock();
    for (int y = 0; y < r.height; ++y) {
        uint8_t* d = dst.getLine(r.offsetBY + y);
        uint8_t* s = src.getLine(r.offsetAY + y);
        if (!d || !s) break;
        rowFn(d + size_t(r.offsetBX) * 4, s + size_t(r.offsetAX) * 4, r.width);
    }
    dst.unlock();
    src.unlock();
}

inline int sat(int x) { return x < 256 ? x : 255; }
inline int clampOpacity(int o) { return std::clamp(o, 0, 255); }
inline bool isKey(const uint8_t* s, uint32_t key) {
    return (uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16) == key;
}

using blend_detail::BlendMode;
using blend_detail::RowKernel;
using blend_detail::RowKind;
using blend_detail::RowShape;
using Mode = BlendMode;

// ---- Rgb destinations: the fourth byte is left alone. ----

// One colour byte onto an Rgb destination. Each mode first shapes the source term, then scales it
// by the opacity and the source alpha (in that order), then combines it with d.
template <Mode M, bool kOpacity, bool kAlpha>
inline int byteToRgb(int d, int s, int sigma, int o) {
    if constexpr (M == Mode::ColorKey && !kOpacity) {
        return s;
    } else {
        int t;
        if constexpr (M == Mode::Normal || M == Mode::ColorKey) {
            t = s - d;
        } else if constexpr (M == Mode::Multiply) {
            t = 255 - s;
        } else {
            t = s;
        }
        if constexpr (kOpacity) t = (o * t) >> 8;
        if constexpr (kAlpha) t = (t * sigma) >> 8;
        if constexpr (M == Mode::Normal || M == Mode::ColorKey) {
            return d + t;
        } else if constexpr (M == Mode::Add) {
            return sat(d + t);
        } else if constexpr (M == Mode::Multiply) {
            return (d * (255 - t)) >> 8;
        } else {
            return sat(d + t - ((t * d) >> 8));
        }
    }
}

template <Mode M, bool kOpacity, bool kAlpha>
void rowToRgb(uint8_t* d, const uint8_t* s, int count, int o, uint32_t key) {
    for (int i = 0; i < count; ++i, d += 4, s += 4) {
        const int sigma = s[3];
        if constexpr (M == Mode::ColorKey) {
            if (isKey(s, key)) continue;
        } else if constexpr (kAlpha) {
            if (sigma == 0) continue;
        }
        for (int c = 0; c < 3; ++c) d[c] = uint8_t(byteToRgb<M, kOpacity, kAlpha>(d[c], s[c], sigma, o));
    }
}

// ---- Argb destinations, opaque forms from a source without alpha: alpha becomes 255. ----

template <Mode M>
void rowOpaqueToArgb(uint8_t* d, const uint8_t* s, int count, int, uint32_t key) {
    for (int i = 0; i < count; ++i, d += 4, s += 4) {
        if constexpr (M == Mode::ColorKey) {
            if (isKey(s, key)) continue;
        }
        const int delta = d[3];
        for (int c = 0; c < 3; ++c) {
            const int dc = d[c];
            const int sc = s[c];
            int v;
            if constexpr (M == Mode::Normal || M == Mode::ColorKey) {
                v = sc;
            } else if constexpr (M == Mode::Add) {
                v = ((sat(dc + sc) * delta) >> 8) + ((sc * (255 - delta)) >> 8);
            } else if constexpr (M == Mode::Multiply) {
                v = ((((dc * delta) >> 8) * sc) >> 8) + ((sc * (255 - delta)) >> 8);
            } else {
                const int p = (dc * delta) >> 8;
                v = sat(p + ((sc * (255 - p)) >> 8));
            }
            d[c] = uint8_t(v);
        }
        d[3] = 255;
    }
}

// ---- Argb destinations, compositing with straight alpha. ----

using blend_detail::Alpha;

// The colour byte is the numerator divided by the new alpha as a float (A / 255), truncated.
// quotientMagic turns that division into a multiplication proven equal for every numerator that
// occurs; without the table (never expected) the division is done as written.
template <Mode M, Alpha K, bool kMagic>
void rowComposeArgbWith(uint8_t* d, const uint8_t* s, int count, int o, uint32_t key, const uint32_t* magic) {
    for (int i = 0; i < count; ++i, d += 4, s += 4) {
        // Whole pixels in and out, so that the compiler need not order byte loads and stores that
        // might alias.
        uint32_t dst, src;
        std::memcpy(&dst, d, 4);
        std::memcpy(&src, s, 4);
        int alpha;
        if constexpr (K == Alpha::Opacity) {
            alpha = o;
        } else if constexpr (K == Alpha::Sigma) {
            alpha = int(src >> 24);
        } else {
            alpha = (o * int(src >> 24)) >> 8;
        }
        if constexpr (M == Mode::ColorKey) {
            if ((src & 0xFFFFFF) == key) continue;
        }
        const int delta = int(dst >> 24);
        const int newAlpha = ((delta * (255 - alpha)) >> 8) + alpha;
        if (newAlpha == 0) continue;
        uint32_t m = 0;
        float f = 0;
        if constexpr (kMagic) {
            m = magic[newAlpha];
        } else {
            f = float(newAlpha / 255.0);
        }
        uint32_t out = uint32_t(newAlpha) << 24;
        for (int c = 0; c < 3; ++c) {
            const int dc = int(dst >> (8 * c)) & 255;
            const int sc = int(src >> (8 * c)) & 255;
            const int dp = (dc * delta) >> 8;
            const int sp = (alpha * sc) >> 8;
            int n;
            if constexpr (M == Mode::Normal || M == Mode::ColorKey) {
                n = ((dp * (255 - alpha)) >> 8) + sp;
            } else if constexpr (M == Mode::Add) {
                n = ((alpha * ((sat(dc + sc) * delta) >> 8)) >> 8) + (((255 - alpha) * dp) >> 8) +
                    ((sp * (255 - delta)) >> 8);
            } else if constexpr (M == Mode::Multiply) {
                n = ((dp * sp) >> 8) + ((dp * (255 - alpha)) >> 8) + ((sp * (255 - delta)) >> 8);
            } else {
                n = dp + ((sp * (255 - dp)) >> 8);
            }
            uint32_t q;
            if constexpr (kMagic) {
                q = ((uint32_t(n) * m) >> blend_detail::kQuotientShift) & 255;
            } else {
                q = uint32_t(int(double(n) / double(f))) & 255;
            }
            out |= q << (8 * c);
        }
        std::memcpy(d, &out, 4);
    }
}

template <Mode M, Alpha K>
void rowComposeArgb(uint8_t* d, const uint8_t* s, int count, int o, uint32_t key) {
    if (const uint32_t* magic = blend_detail::quotientMagic()) {
        rowComposeArgbWith<M, K, true>(d, s, count, o, key, magic);
    } else {
        rowComposeArgbWith<M, K, false>(d, s, count, o, key, nullptr);
    }
}

// ---- Vector kernel selection. ----

SimdLevel detectSimdLevel() {
    const platform::ProcessorFeatures& has = platform::processorFeatures();
    if (!blend_detail::quotientMagic() || !has.avx2) return SimdLevel::Scalar;
    if (has.avx512f && has.avx512bw) return SimdLevel::Avx512;
    return SimdLevel::Avx2;
}

SimdLevel& currentLevel() {
    static SimdLevel level = detectSimdLevel();
    return level;
}

// Builds the scalar table: each kind's row template above.
struct ScalarMaker {
    template <RowShape S, BlendMode M, bool kOpacity, bool kAlpha>
    static RowKernel get() {
        if constexpr (S == RowShape::ToRgb) {
            return &rowToRgb<M, kOpacity, kAlpha>;
        } else if constexpr (S == RowShape::OpaqueToArgb) {
            return &rowOpaqueToArgb<M>;
        } else {
            return &rowComposeArgb<M, blend_detail::alphaOf(kOpacity, kAlpha)>;
        }
    }
};

// One routine of the family: its row kernel, chosen once per call, over every row of the region.
void blendRows(ISurface& dst, ISurface& src, const CBlitRegion& r, RowKind kind, int o = 0,
               uint32_t key = 0) {
    o = clampOpacity(o);
    const RowKernel kernel = blend_detail::rowKernel(kind);
    forEachRow(dst, src, r, [kernel, o, key](uint8_t* d, uint8_t* s, int n) { kernel(d, s, n, o, key); });
}

constexpr RowKind toRgb(BlendMode mode, bool opacity, bool sourceAlpha) {
    return {RowShape::ToRgb, mode, opacity, sourceAlpha};
}
constexpr RowKind opaqueToArgb(BlendMode mode) { return {RowShape::OpaqueToArgb, mode, false, false}; }
constexpr RowKind composeArgb(BlendMode mode, bool opacity, bool sourceAlpha) {
    return {RowShape::ComposeArgb, mode, opacity, sourceAlpha};
}

}  // namespace

namespace blend_detail {

SimdLevel supportedSimdLevel() { return detectSimdLevel(); }
SimdLevel simdLevel() { return currentLevel(); }
void setSimdLevel(SimdLevel level) { currentLevel() = std::min(level, supportedSimdLevel()); }

RowKernel scalarRowKernel(RowKind kind) { return selectRowKernel<ScalarMaker>(kind); }

RowKernel rowKernel(RowKind kind) {
    RowKernel kernel = nullptr;
    if (currentLevel() >= SimdLevel::Avx512) kernel = avx512RowKernel(kind);
    if (!kernel && currentLevel() >= SimdLevel::Avx2) kernel = avx2RowKernel(kind);
    return kernel ? kernel : scalarRowKernel(kind);
}

namespace {

// Calls visit(N, q) with q = trunc(N / F(A)), the quotient the compose rows divide out, for every N
// from 0 on while q is at most 255; false as soon as a call returns false.
template <class Visit>
bool eachQuotient(int a, Visit visit) {
    const double f = float(a / 255.0);
    for (int64_t n = 0; n < 1024; ++n) {
        const int64_t q = int64_t(double(n) / f);
        if (q > 255) break;
        if (!visit(n, q)) return false;
    }
    return true;
}

// The multiplier M that must put N x M / one in [q, q + 1) for every N of A: the tightest lower
// bound over all N, the only candidate, which the caller proves by trying every N.
int64_t quotientMultiplier(int a, int64_t one) {
    int64_t m = 0;
    eachQuotient(a, [&](int64_t n, int64_t q) {
        if (n > 0) m = std::max(m, (q * one + n - 1) / n);
        return true;
    });
    return m;
}

}  // namespace

const uint32_t* quotientMagic() {
    static const uint32_t* table = [] {
        static uint32_t magic[256];
        for (int a = 1; a < 256; ++a) {
            const int64_t m = quotientMultiplier(a, int64_t(1) << kQuotientShift);
            const bool proven = eachQuotient(a, [m](int64_t n, int64_t q) {
                return ((n * m) >> kQuotientShift) == q && n * m <= int64_t(UINT32_MAX);
            });
            if (!proven) return (const uint32_t*)nullptr;
            magic[a] = uint32_t(m);
        }
        return (const uint32_t*)magic;
    }();
    return table;
}

const uint16_t* shortQuotientMagic() {
    // As quotientMagic, with the shift chosen per A so that the multiplier needs 16 bits.
    static const uint16_t* table = [] {
        static uint16_t magic[256];
        for (int a = 1; a < 256; ++a) {
            const int shift = shortQuotientShift(a);
            const int64_t m = quotientMultiplier(a, int64_t(1) << (16 - shift));
            const bool proven = m <= 0xFFFF && eachQuotient(a, [m, shift](int64_t n, int64_t q) {
                                    const int64_t shifted = n << shift;
                                    return shifted <= 0xFFFF && ((shifted * m) >> 16) == q;
                                });
            if (!proven) return (const uint16_t*)nullptr;
            magic[a] = uint16_t(m);
        }
        return (const uint16_t*)magic;
    }();
    return table;
}

}  // namespace blend_detail

// ---- Rgb destinations ----

void blendNormalRgbToRgb(ISurface& dst, ISurface& src, const CBlitRegion& r) {
    const bool opaque =
        dst.getPixelBits() == ISurface::PIXEL_BITS_24 || src.getPixelBits() == ISurface::PIXEL_BITS_24;
    forEachRow(dst, src, r, [opaque](uint8_t* d, uint8_t* s, int n) {
        const size_t bytes = size_t(n) * 4;
        // Copying and marking the fourth byte in one pass reads each row once; spans that overlap
        // (a surface copied onto itself) go through memmove, which copies them as if apart.
        if (!opaque || (d < s + bytes && s < d + bytes)) {
            std::memmove(d, s, bytes);
            if (opaque) {
                for (int i = 0; i < n; ++i) d[i * 4 + 3] = 0xFF;
            }
            return;
        }
        for (int i = 0; i < n; ++i) {
            uint32_t pixel;
            std::memcpy(&pixel, s + i * 4, 4);
            pixel |= 0xFF000000u;
            std::memcpy(d + i * 4, &pixel, 4);
        }
    });
}
void blendSurface(const BlendRoutine& routine, ISurface& dst, ISurface& src, const CBlitRegion& r, int o,
                  uint32_t key) {
    static constexpr BlendMode kModes[] = {Mode::Normal, Mode::Add, Mode::Multiply, Mode::ColorKey,
                                           Mode::Screen};
    if (routine.layerMode < LAYER_MODE_NORMAL || routine.layerMode > LAYER_MODE_SCREEN) return;
    const BlendMode mode = kModes[routine.layerMode];
    const bool keyed = mode == Mode::ColorKey;
    const bool alpha = routine.sourceAlpha && !keyed;
    const bool opacity = routine.withOpacity;
    RowKind kind{};
    if (!routine.argbTarget) {
        if (mode == Mode::Normal && !alpha && !opacity) {
            blendNormalRgbToRgb(dst, src, r);
            return;
        }
        kind = toRgb(mode, opacity, alpha);
    } else if (!alpha && !opacity) {
        kind = opaqueToArgb(mode);
    } else {
        kind = composeArgb(mode, opacity, alpha);
    }
    blendRows(dst, src, r, kind, opacity ? o : 0, keyed ? key : 0);
}

}  // namespace velorin
