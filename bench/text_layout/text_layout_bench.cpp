// Message-layer text layout against Pango.
//
// Text: 100,000 characters of Japanese prose in UTF-8, made from the sentences of prose.txt (written
// for this benchmark) in a fixed pseudo-random order, with paragraph breaks every few sentences and
// the ruby groups the file marks ([base|reading]); ruby characters count towards the 100,000.
//
// BM_PrintPages: the prose printed into a message layer of 640 x 480 (IPA Gothic at 22 pixels, ruby
// at 10) token by token as the print tag does, ruby groups as one block each; a full page is
// cleared and printing goes on from the refused token. The glyph cache is warm: one untimed pass
// makes every glyph image first. Characters per second count base and ruby characters.
//
// BM_PangoExtents (peer): Pango (FreeType font map, the same font file at the same pixel size) lays
// out the same text paragraph by paragraph at a width of 640 pixels with word-and-character
// wrapping and asks for its pixel extents. Pango knows no ruby: it lays out the base text only, and
// its characters per second count those.
//
// BM_FadeInPageFrame: one full page (about 600 characters) with a fade-in tween on every character
// (300 ms, staggered 5 ms, going back and forth for ever so that every frame has tweens running):
// per frame the tween registry's step, the layer's update pass and its draw into a 640 x 480
// software back buffer, and the end of the frame (where pictures held for a pass of bands on
// several threads are drawn; the renderer has no window to show it in). Reported in ms per frame.
//
// The engine's font is a copy of IPA Gothic in a game folder (bench/support/font_game.h). Each
// benchmark checks its set-up before it reports: the face opens, the prose is all there, and the
// printing fills the pages this font fills (238, and 610 characters on the fading page); a face that
// draws nothing would lay the whole prose out on one page in a fraction of the time.
#include <benchmark/benchmark.h>
#include <pango/pangoft2.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/layer.h"
#include "display/tween_registry.h"
#include "font_game.h"
#include "foundation/file_factory.h"
#include "foundation/text.h"
#include "graphics/image_loaders.h"
#include "graphics/software/gdi_renderer.h"
#include "setup_check.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/text_layer.h"
#include "text/text_property.h"

namespace velorin {
namespace {

constexpr const char* kPangoFamily = "IPAGothic";
constexpr int kFontSize = 22;
constexpr int kRubySize = 10;
constexpr int kPageWidth = 640;
constexpr int kPageHeight = 480;
constexpr size_t kProseChars = 100000;
// What IPA Gothic 003.03 (Debian 12's) lays out: the prose's pages, and the characters of the first
// page when it is printed without ruby.
constexpr int kPages = 238;
constexpr int kFirstPageChars = 610;

struct Segment {
    std::string base;
    // Empty for plain text.
    std::string ruby;
};

size_t countChars(const std::string& utf8) {
    size_t count = 0;
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

std::vector<std::string> readSentences() {
    std::ifstream in(VELORIN_PROSE);
    std::vector<std::string> sentences;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') sentences.push_back(line);
    }
    return sentences;
}

// One sentence as segments: plain runs and ruby groups.
void splitSentence(const std::string& sentence, std::vector<Segment>& out) {
    size_t at = 0;
    while (at < sentence.size()) {
        const size_t open = sentence.find('[', at);
        if (open == std::string::npos) {
            out.push_back({sentence.substr(at), ""});
            return;
        }
        if (open > at) out.push_back({sentence.substr(at, open - at), ""});
        const size_t bar = sentence.find('|', open);
        const size_t close = sentence.find(']', bar);
        out.push_back({sentence.substr(open + 1, bar - open - 1), sentence.substr(bar + 1, close - bar - 1)});
        at = close + 1;
    }
}

struct Prose {
    std::vector<Segment> segments;
    // Base text by paragraph, for Pango.
    std::vector<std::string> paragraphs;
    size_t chars = 0;
    size_t baseChars = 0;
};

const Prose& prose() {
    static const Prose made = [] {
        Prose p;
        const std::vector<std::string> sentences = readSentences();
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        std::string paragraph;
        int inParagraph = 0;
        while (p.chars < kProseChars && !sentences.empty()) {
            std::vector<Segment> parts;
            splitSentence(sentences[next() % sentences.size()], parts);
            for (const Segment& s : parts) {
                p.chars += countChars(s.base) + countChars(s.ruby);
                p.baseChars += countChars(s.base);
                paragraph += s.base;
                p.segments.push_back(s);
            }
            if (++inParagraph >= 3 + int(next() % 4)) {
                p.segments.push_back({"\n", ""});
                p.paragraphs.push_back(paragraph);
                paragraph.clear();
                inParagraph = 0;
            }
        }
        if (!paragraph.empty()) p.paragraphs.push_back(paragraph);
        return p;
    }();
    return made;
}

std::shared_ptr<CTextLayer> makeLayer(const std::shared_ptr<IGraphicsRenderer>& renderer) {
    auto files = std::make_shared<CFileFactory>();
    auto fonts = std::make_shared<CFontRenderer>(
        std::vector<std::shared_ptr<CFont>>{std::make_shared<CFreeTypeFont>(files)}, renderer);
    auto layer = std::make_shared<CTextLayer>(fonts, renderer);
    layer->setEncoding(CTextLayer::ENCODING_UTF8);
    CTextLayer::CProperty& style = layer->getProperty();
    style.face = bench::CFontGame::kFace;
    style.rubyface = bench::CFontGame::kFace;
    style.size = kFontSize;
    style.rubysize = kRubySize;
    style.width = kPageWidth;
    style.height = kPageHeight;
    return layer;
}

std::shared_ptr<CGdiRenderer> makeRenderer() {
    auto renderer = std::make_shared<CGdiRenderer>();
    if (renderer->create(kPageWidth, kPageHeight, ISurface::PIXEL_BITS_24, 0)) return nullptr;
    renderer->setLayerFactory(&CLayer::create);
    return renderer;
}

// The font and the prose are there; else the benchmark ends with an error.
bool fontOrProseMissing(benchmark::State& state) {
    if (bench::setUpFails(state, bench::fontGame().openFace(kFontSize) != nullptr, bench::fontGame().error()))
        return true;
    return bench::setUpFails(state, prose().chars >= kProseChars,
                             std::string("the prose of ") + VELORIN_PROSE + " is missing or short");
}

// Prints every segment, clearing each full page; returns the pages filled.
int printProse(CTextLayer& layer) {
    int pages = 0;
    for (const Segment& s : prose().segments) {
        if (s.ruby.empty()) {
            const char* text = s.base.c_str();
            while (true) {
                const char* rest = nullptr;
                const int32_t result = layer.printText(text, &rest);
                if (result != CTextLayer::PUT_PAGE_FULL) break;
                layer.clearTextNow();
                ++pages;
                text = rest;
            }
        } else if (layer.putText(s.base, s.ruby) == CTextLayer::PUT_PAGE_FULL) {
            layer.clearTextNow();
            ++pages;
            layer.putText(s.base, s.ruby);
        }
    }
    layer.clearTextNow();
    return pages + 1;
}

void BM_PrintPages(benchmark::State& state) {
    if (fontOrProseMissing(state)) return;
    auto renderer = makeRenderer();
    if (bench::setUpFails(state, renderer != nullptr, "no 640 x 480 software renderer")) return;
    auto layer = makeLayer(renderer);
    if (bench::countDiffers(state, "pages laid out", printProse(*layer), kPages)) return;
    int pages = 0;
    for (auto _ : state) pages = printProse(*layer);
    state.counters["chars_per_s"] =
        benchmark::Counter(double(prose().chars), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages"] = pages;
    state.counters["chars"] = double(prose().chars);
}
BENCHMARK(BM_PrintPages)->Unit(benchmark::kMillisecond);

void BM_PangoExtents(benchmark::State& state) {
    if (fontOrProseMissing(state)) return;
    PangoFontMap* map = pango_ft2_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kPangoFamily);
    pango_font_description_set_absolute_size(font, kFontSize * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, kPageWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    auto run = [&] {
        int64_t height = 0;
        for (const std::string& paragraph : prose().paragraphs) {
            pango_layout_set_text(layout, paragraph.data(), int(paragraph.size()));
            PangoRectangle ink, logical;
            pango_layout_get_pixel_extents(layout, &ink, &logical);
            height += logical.height;
        }
        return height;
    };
    // Pango takes the family fontconfig gives for the name: it must be the same font.
    PangoFont* loaded = pango_font_map_load_font(map, context, font);
    PangoFontDescription* described = loaded ? pango_font_describe(loaded) : nullptr;
    const std::string family = described ? pango_font_description_get_family(described) : "";
    if (described) pango_font_description_free(described);
    if (loaded) g_object_unref(loaded);
    if (!bench::setUpFails(
            state, family == kPangoFamily,
            std::string("Pango has no ") + kPangoFamily + " font (it gave \"" + family + "\")") &&
        !bench::setUpFails(state, run() > 0, "Pango laid out nothing")) {
        for (auto _ : state) benchmark::DoNotOptimize(run());
    }
    state.counters["chars_per_s"] =
        benchmark::Counter(double(prose().baseChars), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["chars"] = double(prose().baseChars);
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
    g_object_unref(map);
}
BENCHMARK(BM_PangoExtents)->Unit(benchmark::kMillisecond);

void BM_FadeInPageFrame(benchmark::State& state) {
    if (fontOrProseMissing(state)) return;
    auto renderer = makeRenderer();
    if (bench::setUpFails(state, renderer != nullptr, "no 640 x 480 software renderer")) return;
    auto layer = makeLayer(renderer);
    CTweenRegistry tweens;
    layer->setTweenRegistry(&tweens);
    layer->getProperty().rubysize = 0;
    // The first page of the prose, as full as it gets.
    std::string text;
    for (const Segment& s : prose().segments) text += s.base == "\n" ? "" : s.base;
    const char* rest = nullptr;
    layer->printText(text.c_str(), &rest);
    if (bench::countDiffers(state, "characters on the page", layer->getNextCharIndex(), kFirstPageChars))
        return;
    CTextLayer::CTweenInfo fade;
    fade.param = 2;
    fade.diff = -255;
    fade.time = 300;
    fade.delay = 5;
    fade.yoyo = -1;
    layer->startTweens({fade}, false);
    uint32_t now = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        now += 16;
        tweens.updateTweens(now);
        renderer->beginScene();
        layer->update(CMatrix2D(), 255.0f);
        layer->draw(CMatrix2D(), 255.0f);
        renderer->endScene();
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    state.counters["chars"] = double(layer->getNextCharIndex());
    // A plain number: a rate counter would print with a unit of seconds.
    state.counters["ms_per_frame"] = spent.count() / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_FadeInPageFrame)->Unit(benchmark::kMillisecond);

// One page of 30 ruby groups and 10 size changes, each group followed by a few plain characters,
// against the same characters printed plain at one size: what switching between a page's sizes
// costs beside drawing its characters. Warm glyph cache; the page is printed anew each round.
constexpr int kRubyGroups = 30;
constexpr int kPlainAfterGroup = 6;
constexpr int kChangedSize = 26;
constexpr int kRubyPageWidth = 800;
constexpr int kRubyPageHeight = 600;

// A part of the ruby page: a ruby group (base and reading), the plain characters after it, and the
// base size it is printed at.
struct RubyPart {
    std::string base;
    std::string ruby;
    std::string plain;
    uint8_t size = kFontSize;
};

const std::vector<RubyPart>& rubyPage() {
    static const std::vector<RubyPart> page = [] {
        std::vector<RubyPart> parts;
        const std::vector<Segment>& segments = prose().segments;
        uint8_t size = kFontSize;
        for (size_t i = 0; i < segments.size() && int(parts.size()) < kRubyGroups; ++i) {
            if (segments[i].ruby.empty()) continue;
            RubyPart part{segments[i].base, segments[i].ruby, "", size};
            if (i + 1 < segments.size() && segments[i + 1].ruby.empty() && segments[i + 1].base != "\n")
                part.plain = substringByChars(segments[i + 1].base, 0, kPlainAfterGroup, kCharsetUtf8);
            // A size change before every third group: ten in all, half of them back.
            if (parts.size() % 3 == 0) size = size == kFontSize ? kChangedSize : kFontSize;
            part.size = size;
            parts.push_back(part);
        }
        return parts;
    }();
    return page;
}

// The layer of the ruby page: the face a font file of the game (0) or an installed font (1), with the
// message layer's whole list of font kinds, tried as a game's are.
std::shared_ptr<CTextLayer> makeRubyPageLayer(const std::shared_ptr<IGraphicsRenderer>& renderer,
                                              bool system) {
    auto files = std::make_shared<CVelorinPackFileFactory>();
    auto fonts = std::make_shared<CFontRenderer>(
        makeMessageLayerFonts(files, std::make_shared<CImageLoaders>(files)), renderer);
    auto layer = std::make_shared<CTextLayer>(fonts, renderer);
    layer->setEncoding(CTextLayer::ENCODING_UTF8);
    CTextLayer::CProperty& style = layer->getProperty();
    style.face = style.rubyface = system ? kPangoFamily : bench::CFontGame::kFace;
    style.rubysize = kRubySize;
    style.width = kRubyPageWidth;
    style.height = kRubyPageHeight;
    return layer;
}

// Prints the page with its ruby and sizes, or (plain) every character of it at the base size; false
// when the page overflowed.
bool printRubyPage(CTextLayer& layer, bool plain) {
    layer.clearTextNow();
    bool fits = true;
    for (const RubyPart& part : rubyPage()) {
        layer.getProperty().size = plain ? kFontSize : part.size;
        if (plain) {
            fits = layer.printText((part.base + part.ruby + part.plain).c_str(), nullptr) >= 0 && fits;
        } else {
            fits = layer.putText(part.base, part.ruby) >= 0 && fits;
            fits = layer.printText(part.plain.c_str(), nullptr) >= 0 && fits;
        }
    }
    return fits;
}

void rubyPageBenchmark(benchmark::State& state, bool plain) {
    if (fontOrProseMissing(state)) return;
    auto renderer = makeRenderer();
    if (bench::setUpFails(state, renderer != nullptr, "no 640 x 480 software renderer")) return;
    auto layer = makeRubyPageLayer(renderer, state.range(0) == 1);
    if (bench::countDiffers(state, "ruby groups", int64_t(rubyPage().size()), kRubyGroups)) return;
    size_t chars = 0;
    for (const RubyPart& part : rubyPage()) chars += countChars(part.base + part.ruby + part.plain);
    if (bench::setUpFails(state, printRubyPage(*layer, plain), "the page overflowed")) return;
    // Every character drew with a width: the face opened.
    if (bench::setUpFails(state, layer->getNextCharIndex() > 0, "nothing was printed")) return;
    for (auto _ : state) benchmark::DoNotOptimize(printRubyPage(*layer, plain));
    state.counters["chars"] = double(chars);
}

void BM_RubyPage(benchmark::State& state) { rubyPageBenchmark(state, false); }
void BM_RubyPagePlain(benchmark::State& state) { rubyPageBenchmark(state, true); }
// 0: the face is a font file of the game; 1: an installed font.
BENCHMARK(BM_RubyPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RubyPagePlain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velorin
