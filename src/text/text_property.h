#pragma once
// The block of properties that decides where a message layer's text area lies and how its
// characters look. Scales are 16.16 fixed point; colours 0xRRGGBB.
#include <cstdint>
#include <string>

#include "text/text_layer.h"

namespace velorin {

class CTextLayer::CProperty {
public:
    // Style flags.
    static constexpr uint32_t STYLE_SINGLE = 1;
    static constexpr uint32_t STYLE_SHADOW = 2;
    static constexpr uint32_t STYLE_OUTLINE = 4;
    static constexpr uint32_t STYLE_BOLD = 8;
    static constexpr uint32_t STYLE_ITALIC = 16;
    static constexpr uint32_t STYLE_UNDERLINE = 32;
    static constexpr uint32_t STYLE_STRIKEOUT = 64;

    // Alignments.
    static constexpr int32_t ALIGN_LEFT = 0;
    static constexpr int32_t ALIGN_CENTER = 1;
    static constexpr int32_t ALIGN_RIGHT = 2;
    static constexpr int32_t ALIGN_EQUALIZE = 3;

    // Every field at its default; the faces are the default face in the game's charset.
    CProperty();

    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 640;
    int32_t height = 480;
    int32_t entireanchorx = 0;
    int32_t entireanchory = 0;
    bool anchorcenter = true;
    int32_t entirealpha = 255;
    int32_t entirexscale = 65536;
    int32_t entireyscale = 65536;
    int32_t entirerotate = 0;
    int32_t layermode = 0;
    // Kept, saved and written back; the message layer does not read it.
    bool visible = true;
    int32_t alpha = 255;
    int32_t xscale = 65536;
    int32_t yscale = 65536;
    int32_t rotate = 0;
    std::string face;
    std::string rubyface;
    uint8_t size = 24;
    uint8_t rubysize = 8;
    int32_t spacetop = 0;
    int32_t spacemiddle = 0;
    int32_t spacebottom = 0;
    int32_t kerning = 0;
    int32_t rubykerning = 0;
    uint32_t color = 0xFFFFFF;
    uint32_t shadowcolor = 0;
    uint32_t outlinecolor = 0;
    int32_t align = ALIGN_LEFT;
    uint32_t style = 0;
    bool vertical = false;
    bool hung = true;
};

// The face a style starts with, in the game's charset as it is when asked.
const std::string& defaultFaceName();

}  // namespace velorin
