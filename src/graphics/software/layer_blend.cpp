#include "graphics/software/layer_blend.h"

#include "graphics/layer_mode.h"
#include "graphics/software/blend.h"

namespace velorin {

namespace {

using OpaqueRoutine = void (*)(ISurface&, ISurface&, const CBlitRegion&);
using OpacityRoutine = void (*)(ISurface&, ISurface&, const CBlitRegion&, int);

struct RoutinePair {
    OpaqueRoutine opaque;
    OpacityRoutine withOpacity;
};

// [target is Argb][mode][source is Argb]; the colour-key row is handled apart (it takes the key).
constexpr RoutinePair kRoutines[2][5][2] = {
    {
        {{blendNormalRgbToRgb, blendNormalRgbToRgbOpacity},
         {blendNormalArgbToRgb, blendNormalArgbToRgbOpacity}},
        {{blendAddRgbToRgb, blendAddRgbToRgbOpacity}, {blendAddArgbToRgb, blendAddArgbToRgbOpacity}},
        {{blendMultiplyRgbToRgb, blendMultiplyRgbToRgbOpacity},
         {blendMultiplyArgbToRgb, blendMultiplyArgbToRgbOpacity}},
        {{nullptr, nullptr}, {nullptr, nullptr}},
        {{blendScreenRgbToRgb, blendScreenRgbToRgbOpacity},
         {blendScreenArgbToRgb, blendScreenArgbToRgbOpacity}},
    },
    {
        {{blendNormalRgbToArgb, blendNormalRgbToArgbOpacity},
         {blendNormalArgbToArgb, blendNormalArgbToArgbOpacity}},
        {{blendAddRgbToArgb, blendAddRgbToArgbOpacity}, {blendAddArgbToArgb, blendAddArgbToArgbOpacity}},
        {{blendMultiplyRgbToArgb, blendMultiplyRgbToArgbOpacity},
         {blendMultiplyArgbToArgb, blendMultiplyArgbToArgbOpacity}},
        {{nullptr, nullptr}, {nullptr, nullptr}},
        {{blendScreenRgbToArgb, blendScreenRgbToArgbOpacity},
         {blendScreenArgbToArgb, blendScreenArgbToArgbOpacity}},
    },
};

}  // namespace

void blendLayerImage(ISurface& target, ISurface& source, const CBlitRegion& region, int layerMode,
                     int opacity, uint32_t colorKey) {
    const ISurface::PIXEL_BITS targetKind = target.getPixelBits();
    const ISurface::PIXEL_BITS sourceKind = source.getPixelBits();
    if (targetKind == ISurface::PIXEL_BITS_8 || sourceKind == ISurface::PIXEL_BITS_8) return;
    if (layerMode < LAYER_MODE_NORMAL || layerMode > LAYER_MODE_SCREEN) return;
    const bool argbTarget = targetKind == ISurface::PIXEL_BITS_32;
    const bool opaque = opacity == 255;
    if (layerMode == LAYER_MODE_COLOR_KEY) {
        if (argbTarget) {
            opaque ? blendColorKeyToArgb(target, source, region, colorKey)
                   : blendColorKeyToArgbOpacity(target, source, region, colorKey, opacity);
        } else {
            opaque ? blendColorKeyToRgb(target, source, region, colorKey)
                   : blendColorKeyToRgbOpacity(target, source, region, colorKey, opacity);
        }
        return;
    }
    const RoutinePair& pair = kRoutines[argbTarget][layerMode][sourceKind == ISurface::PIXEL_BITS_32];
    opaque ? pair.opaque(target, source, region) : pair.withOpacity(target, source, region, opacity);
}

}  // namespace velorin
