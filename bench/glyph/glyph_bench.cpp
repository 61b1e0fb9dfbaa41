// Glyph production: the 2,965 JIS level-1 kanji and the 169 kana at 24 pixels from the IPA Gothic
// font, each drawn once into a cold glyph cache (plain, and with shadow and outline), against SDL2_ttf
// drawing the same characters blended without hinting; and cache hits, the cost of every character
// a message layer shows after the first. Figures: items_per_second = glyphs per second.
// Both draw from one copy of the font in a game folder (bench/support/font_game.h); a glyph not drawn
// ends the benchmark with an error.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "font_game.h"
#include "foundation/text.h"
#include "sdl_ttf_peer.h"
#include "setup_check.h"
#include "text/char_code.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/glyph_cache.h"

namespace {

using namespace velorin;

using bench::CFontGame;
using bench::fontGame;
using bench::setUpFails;

constexpr uint8_t kSize = 24;

// Shift_JIS codes: hiragana (row 4), katakana (row 5), then level-1 kanji (rows 16 to 47).
std::vector<uint16_t> characterCodes() {
    std::vector<uint16_t> codes;
    auto addRow = [&](int row, int first, int count) {
        const int lead = (row + 0x101) >> 1;
        for (int cell = first; cell < first + count; ++cell) {
            int trail = row % 2 ? cell + 0x3F : cell + 0x9E;
            if (row % 2 && trail >= 0x7F) ++trail;
            codes.push_back(uint16_t(lead << 8 | trail));
        }
    };
    addRow(4, 1, 83);
    addRow(5, 1, 86);
    for (int row = 16; row < 47; ++row) addRow(row, 1, 94);
    addRow(47, 1, 51);
    return codes;
}

const std::vector<uint16_t>& codes() {
    static const std::vector<uint16_t> list = characterCodes();
    return list;
}

// The engine's font for the IPA file, opened once: FreeType keeps no glyphs of its own, so every
// glyph a cold cache asks for is loaded and rendered again.
std::shared_ptr<CFreeTypeFont> engineFont() {
    static std::shared_ptr<CFreeTypeFont> font = [] {
        std::shared_ptr<CFreeTypeFont> opened = fontGame().openFace(kSize);
        if (opened) opened->setEncoding(kCharsetShiftJis);
        return opened;
    }();
    return font;
}

void engineCold(benchmark::State& state, uint32_t flags) {
    const std::shared_ptr<CFreeTypeFont> font = engineFont();
    if (setUpFails(state, font != nullptr, fontGame().error())) return;
    int64_t drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto renderer = std::make_unique<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{font}, nullptr,
                                                        std::make_shared<CGlyphCache>());
        renderer->setEncoding(kCharsetShiftJis);
        if (setUpFails(state,
                       !renderer->selectFont(CFontGame::kFace, 128, kSize, false, false, false, false, false),
                       "no font selected"))
            return;
        renderer->setShadow(flags & CFontRenderer::FLAG_SHADOW);
        renderer->setOutline(flags & CFontRenderer::FLAG_OUTLINE);
        state.ResumeTiming();
        for (uint16_t code : codes()) {
            const CFontRenderer::CClippedSurface cell =
                renderer->renderChar(code, 0xFFFFFF, 0x000000, 0x000000);
            drawn += !cell.isEmpty();
        }
        state.PauseTiming();
        renderer.reset();  // frees the cache and its pages
        state.ResumeTiming();
    }
    if (bench::countDiffers(state, "glyphs drawn", drawn,
                            int64_t(state.iterations()) * int64_t(codes().size())))
        return;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes().size()));
}

void BM_EngineColdPlain(benchmark::State& state) { engineCold(state, 0); }
void BM_EngineColdShadowOutline(benchmark::State& state) {
    engineCold(state, CFontRenderer::FLAG_SHADOW | CFontRenderer::FLAG_OUTLINE);
}

void BM_SdlTtfColdBlended(benchmark::State& state) {
    std::vector<char32_t> characters;
    for (uint16_t code : codes()) characters.push_back(codeToUnicode(code, kCharsetShiftJis));
    if (setUpFails(state, engineFont() != nullptr, fontGame().error())) return;
    const std::string path = fontGame().osPath();
    int64_t drawn = 0;
    for (auto _ : state) {
        // A new font each round: SDL2_ttf keeps recent glyphs per font.
        state.PauseTiming();
        std::unique_ptr<TtfPeer> peer = TtfPeer::open(path.c_str(), kSize);
        if (setUpFails(state, peer != nullptr, "SDL2_ttf cannot open " + path)) return;
        state.ResumeTiming();
        for (char32_t character : characters) drawn += peer->render(character) >= 0;
        state.PauseTiming();
        peer.reset();
        state.ResumeTiming();
    }
    if (bench::countDiffers(state, "glyphs drawn", drawn,
                            int64_t(state.iterations()) * int64_t(characters.size())))
        return;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(characters.size()));
}

// Every character again from a warm cache, as a message layer asks for each character it shows.
void BM_EngineCacheHit(benchmark::State& state) {
    const std::shared_ptr<CFreeTypeFont> font = engineFont();
    if (setUpFails(state, font != nullptr, fontGame().error())) return;
    CFontRenderer renderer({font}, nullptr, std::make_shared<CGlyphCache>());
    renderer.setEncoding(kCharsetShiftJis);
    if (setUpFails(state,
                   !renderer.selectFont(CFontGame::kFace, 128, kSize, false, false, false, false, false),
                   "no font selected"))
        return;
    int64_t drawn = 0;
    for (uint16_t code : codes()) drawn += !renderer.renderChar(code, 0xFFFFFF, 0, 0).isEmpty();
    if (bench::countDiffers(state, "glyphs drawn", drawn, int64_t(codes().size()))) return;
    for (auto _ : state) {
        for (uint16_t code : codes()) {
            CFontRenderer::CClippedSurface cell = renderer.renderChar(code, 0xFFFFFF, 0, 0);
            benchmark::DoNotOptimize(cell);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes().size()));
}

BENCHMARK(BM_EngineColdPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineColdShadowOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlTtfColdBlended)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineCacheHit)->Unit(benchmark::kMicrosecond);

}  // namespace
