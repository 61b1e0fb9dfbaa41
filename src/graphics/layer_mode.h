#pragma once
// How a picture combines with what is under it. The display tree stores one per object; every
// renderer implements all five.
namespace velorin {

enum : int {
    LAYER_MODE_NORMAL = 0,
    LAYER_MODE_ADD = 1,
    LAYER_MODE_MULTIPLY = 2,
    // Normal, but source pixels of the layer's colour key are left out.
    LAYER_MODE_COLOR_KEY = 3,
    LAYER_MODE_SCREEN = 4,
};

}  // namespace velorin
