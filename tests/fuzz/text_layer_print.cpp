// Message-layer printing: arbitrary bytes as text, ruby groups and area settings, printed page by
// page through a font whose glyph widths follow the character codes. Nothing may read out of
// bounds, loop or crash, and a page that fills must hand every refused block on to the next page.
// A page that fills must also show a block, unless a line feed moved the text on: otherwise every
// click of the player would bring the same full page back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/layer.h"
#include "display/tween_registry.h"
#include "graphics/software/gdi_renderer.h"
#include "text/font_renderer.h"
#include "text/text_char.h"
#include "text/text_property.h"
#include "width_font.h"

namespace {

using namespace velorin;

using fuzzing::CWidthFont;

bool showsText(const CTextLayer& layer) {
    for (const CTextLayer::LinePtr& line : layer.getLines()) {
        for (const CTextLayer::BlockPtr& block : line->getBlocks()) {
            if (!block->getText().empty() || !block->getRubyText().empty()) return true;
        }
    }
    return false;
}

// Called when the page is full.
void checkProgress(const CTextLayer& layer, bool lineFed) {
    if (!lineFed && !showsText(layer)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    static auto renderer = [] {
        auto made = std::make_shared<CGdiRenderer>();
        (void)made->create(64, 64, ISurface::PIXEL_BITS_24, 0);
        made->setLayerFactory(&CLayer::create);
        return made;
    }();
    static CTweenRegistry tweens;
    auto fonts = std::make_shared<CFontRenderer>(
        std::vector<std::shared_ptr<CFont>>{std::make_shared<CWidthFont>()}, renderer);
    auto layer = std::make_shared<CTextLayer>(fonts, renderer);
    layer->setTweenRegistry(&tweens);
    layer->setEncoding(data[3] % 3);
    CTextLayer::CProperty& style = layer->getProperty();
    style.width = 8 + data[0] * 2;
    style.height = 8 + data[1];
    style.size = uint8_t(data[2] % 24);
    style.rubysize = uint8_t(data[2] % 3 == 0 ? 0 : 2 + data[2] % 7);
    style.hung = data[3] & 4;
    style.align = (data[3] >> 3) % 4;
    style.vertical = data[3] & 32;
    if (data[3] & 64) layer->setIndent({{"(", ")"}, {"[", "]"}}, data[3] & 128 ? 2 : 0, data[2] & 1);

    CTextLayer::CTweenInfo fade;
    fade.param = 2;
    fade.diff = -255;
    fade.time = 10;
    fade.delay = 1;
    fade.randomdelay = data[2] & 2;
    // Segments are split at 0x01; a segment holding 0x02 is a ruby group (base 0x02 ruby).
    const std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);
    size_t pages = 0;
    bool lineFed = false;
    for (size_t at = 0; at <= input.size() && pages < 64;) {
        size_t end = input.find('\x01', at);
        if (end == std::string::npos) end = input.size();
        const std::string segment = input.substr(at, end - at);
        at = end + 1;
        const size_t bar = segment.find('\x02');
        if (bar != std::string::npos) {
            const std::string base = segment.substr(0, bar);
            const std::string ruby = segment.substr(bar + 1);
            if (layer->putText(base, ruby) == CTextLayer::PUT_PAGE_FULL) {
                checkProgress(*layer, lineFed);
                lineFed = false;
                layer->clearText({fade});
                ++pages;
                (void)layer->putText(base, ruby);
            }
            lineFed = lineFed || (!base.empty() && base[0] == '\n');
            continue;
        }
        const std::string text = segment.c_str();
        const char* rest = text.c_str();
        while (*rest && pages < 64) {
            const char* refused = nullptr;
            const int32_t result = layer->printText(rest, &refused);
            const size_t printed = result >= 0 ? std::string(rest).size() : size_t(refused - rest);
            lineFed = lineFed || std::string(rest, printed).find('\n') != std::string::npos;
            if (result >= 0) break;
            if (result == CTextLayer::PUT_TOO_WIDE) {
                // The tags skip what never fits; so does this.
                rest = refused + 1;
                continue;
            }
            checkProgress(*layer, lineFed);
            lineFed = false;
            layer->startTweens({fade}, true);
            layer->placeWaitGlyph(renderer->createLayer());
            layer->clearText({fade});
            ++pages;
            rest = refused;
        }
    }
    layer->layoutLines();
    tweens.updateTweens(uint32_t(size));
    layer->update(CMatrix2D(), 255.0f);
    layer->draw(CMatrix2D(), 255.0f);
    auto copy = layer->clone(true);
    layer->resetTweens();
    (void)layer->getMaxLineWidth();
    (void)layer->getTextHeight();
    return 0;
}
