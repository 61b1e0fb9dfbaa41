// A page turn and the typing of its text, on the hardware renderer against the software renderer.
//
// The scene is a visual novel's: a 1280 x 720 stage with an opaque background picture, a message
// window frame with its own alpha over its lower part, and the stage's message layer (the engine's
// own, IPA Gothic at 24 pixels, ruby at 11) over the frame, its characters typed by an `in` effect
// that fades each one in over 200 ms, 20 ms after the one before (the manual's example).
//
// BM_PageTurn: the frame in which a new page of 200 characters starts: the page before is cleared,
// the new one printed whole and its effects started, then the stage's update and draw passes (the
// frame presented through the headless platform). Two pages take turns, so every turn prints a page
// other than the one shown. The glyph cache is warm.
// BM_PageTyping: one frame of the typing that follows (16 ms on, the effects stepped, the update
// and draw passes), over every frame until the page's last character is wholly shown; a new page
// is turned (untimed) when one is done. Also reports the worst frame seen.
// Each runs on plain pages and on the same pages with ruby groups (argument 0 and 1).
//
// Peer: BM_Sw* draws the same frames with the software renderer; BM_Gl* with the hardware renderer
// on an offscreen GL 3.3 context (VELORIN_HEADLESS_GL=1; on Mesa's llvmpipe, as the tests use, its
// times include llvmpipe's own threads). Before timing, the hardware renderer's frame of a wholly
// typed page is checked against the software renderer's within 3 levels per channel, and each
// page's character count against what this font lays out; a set-up that fails ends the benchmark
// with an error instead of a figure.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "back_buffer.h"
#include "display/layer.h"
#include "display/stage.h"
#include "display/tween_registry.h"
#include "display/velorin_layer.h"
#include "font_game.h"
#include "foundation/dynamic_variables.h"
#include "graphics/surface.h"
#include "setup_check.h"
#include "support/headless_window.h"
#include "text/tags/message_text_layer.h"
#include "text/text_property.h"

namespace velorin {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr const char* kWindowClass = "PageTurnBench";
constexpr uint32_t kFrameMs = 16;
// The base characters of each page.
constexpr int kPageChars = 200;

// A piece of a page: base text, and its reading when it is a ruby group.
struct Piece {
    const char* base;
    const char* ruby;
};

// Two pages written for this benchmark, 200 base characters each; printed plain, the readings are
// left out.
const std::vector<Piece>& page(int which) {
    static const std::vector<Piece> first = {
        {"雨の音で目を覚ますと、", ""},
        {"事務所", "じむしょ"},
        {"の窓には薄い光が差していた。机の上には昨夜の", ""},
        {"依頼人", "いらいにん"},
        {"が置いていった", ""},
        {"封筒", "ふうとう"},
        {"があり、中には古い", ""},
        {"写真", "しゃしん"},
        {"が一枚だけ入っている。写っているのは", ""},
        {"港", "みなと"},
        {"の", ""},
        {"倉庫", "そうこ"},
        {"と、", ""},
        {"帽子", "ぼうし"},
        {"をかぶった背の高い男だ。裏には", ""},
        {"鉛筆", "えんぴつ"},
        {"で", ""},
        {"日付", "ひづけ"},
        {"が書かれていたが、最後の数字はかすれて読めない。私は", ""},
        {"珈琲", "コーヒー"},
        {"を淹れながら、その男の顔をどこかで見た気がしてならなかった。", ""},
        {"電話", "でんわ"},
        {"が鳴ったのは、二杯目を注いだときだった。受話器の向こうで", ""},
        {"女", "おんな"},
        {"が名乗った。", ""},
    };
    static const std::vector<Piece> second = {
        {"約束の", ""},
        {"喫茶店", "きっさてん"},
        {"は駅の裏にあった。扉を開けると", ""},
        {"鈴", "すず"},
        {"が鳴り、奥の席で白い", ""},
        {"手袋", "てぶくろ"},
        {"の女が小さく頭を下げた。彼女は兄を探してほしいと言い、", ""},
        {"鞄", "かばん"},
        {"から同じ", ""},
        {"倉庫", "そうこ"},
        {"の写真をもう一枚取り出した。こちらには", ""},
        {"看板", "かんばん"},
        {"の文字がはっきり写っている。兄は三年前の冬に", ""},
        {"船", "ふね"},
        {"で出かけたきり戻らず、", ""},
        {"警察", "けいさつ"},
        {"は事故として調べを終えたという。私は写真を並べ、", ""},
        {"影", "かげ"},
        {"の向きが違うことに気づいた。二枚は別の日に撮られている。", ""},
        {"窓のすぐ外を", ""},
        {"路面電車", "ろめんでんしゃ"},
        {"がゆっくりと通り過ぎた。", ""},
    };
    return which == 0 ? first : second;
}

// The characters the page lays out: its base characters, and with ruby its readings too.
int pageChars(int which, bool ruby) {
    int chars = 0;
    // A UTF-8 character is its first byte: every byte but the continuing ones (10xxxxxx).
    const auto count = [&chars](const char* text) {
        for (; *text; ++text) chars += (uint8_t(*text) & 0xC0) != 0x80;
    };
    for (const Piece& piece : page(which)) {
        count(piece.base);
        if (ruby) count(piece.ruby);
    }
    return chars;
}

// A picture of width x height, every pixel from f(x, y) -> 0xAARRGGBB, made by the renderer.
template <class Paint>
std::shared_ptr<CSurface> paint(IGraphicsRenderer& renderer, ISurface::PIXEL_BITS kind, int width, int height,
                                Paint f) {
    std::shared_ptr<CSurface> surface = renderer.createSurface();
    if (!surface || surface->create(width, height, kind, 0)) return nullptr;
    surface->lock();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface->getLine(y));
        for (int x = 0; x < width; ++x) row[x] = f(x, y);
    }
    surface->unlock();
    return surface;
}

// A headless window of 1280 x 720 with a stage on it: the background, the message window's frame and
// the message layer with its typing effect.
class CPageRig {
public:
    explicit CPageRig(bool hardware) {
        if (hardware) {
            setenv("VELORIN_HEADLESS_GL", "1", 1);
        } else {
            unsetenv("VELORIN_HEADLESS_GL");
        }
        if (test::startHeadlessWithClass(kWindowClass).failed()) return;
        platform::HWND window = test::makeClientWindow(kWindowClass, kWidth, kHeight, 0, 0);
        if (!window) return;
        CEngineSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        CStageParts parts;
        parts.makeMessageLayer = [](CStage& stage) { return makeMessageTextLayer(stage); };
        stage = std::make_unique<CStage>(window, settings, CTweenRegistry::getInstance(), parts);
        auto renderer = stage->getRenderer();
        if (stage->isSoftwareRenderer() == hardware || renderer->getWidth() != kWidth ||
            renderer->getHeight() != kHeight || !addPicture("background", background(*renderer), 0, 0) ||
            !addPicture("frame", frame(*renderer), 40, 470)) {
            stage.reset();
            return;
        }
        stage->flip();
        text = dynamic_cast<CMessageTextLayer*>(stage->getCurrentMessageLayer());
        if (!text) {
            stage.reset();
            return;
        }
        text->setEncoding(CTextLayer::ENCODING_UTF8);
        text->setX(70);
        text->setY(490);
        CTextLayer::CProperty& style = text->getProperty();
        style.face = style.rubyface = bench::CFontGame::kFace;
        style.size = 24;
        style.rubysize = 11;
        style.width = 1140;
        style.height = 210;
        CTweenInfo fadeIn;
        fadeIn.param = 2;
        fadeIn.diff = -255;
        fadeIn.time = 200;
        fadeIn.delay = 20;
        typing = {fadeIn};
    }

    ~CPageRig() {
        text = nullptr;
        stage.reset();
        CDynamicVariables::releaseInstance();
        platform::shutdown();
        unsetenv("VELORIN_HEADLESS_GL");
    }

    // The frame in which the next page starts; returns how many characters it holds beyond what
    // the page says (0 when they agree).
    int turnPage(bool ruby) {
        const int expected = pageChars(next, ruby);
        text->clearTextNow();
        for (const Piece& piece : page(next)) {
            if (ruby && *piece.ruby) {
                text->putText(piece.base, piece.ruby);
            } else {
                text->printText(piece.base, nullptr);
            }
        }
        next = 1 - next;
        text->startTweens(typing, true);
        frame();
        return text->getNextCharIndex() - expected;
    }

    // One frame of typing; false once the page stands wholly typed.
    bool typeFrame() {
        if (text->areTweensDone()) return false;
        frame();
        return true;
    }

    // The page's effects run to their end at once: one frame, as late as the last one ends.
    void finishTyping() {
        now += 60000;
        frame();
    }

    std::vector<uint8_t> pixels() { return bench::backBufferBytes(*stage->getRenderer()); }

    std::unique_ptr<CStage> stage;
    CMessageTextLayer* text = nullptr;

private:
    void frame() {
        now += kFrameMs;
        CTweenRegistry::getInstance().updateTweens(now);
        stage->update();
        stage->draw();
    }

    bool addPicture(const std::string& name, const std::shared_ptr<CSurface>& surface, int x, int y) {
        auto layer = stage->getRenderer()->createLayer();
        if (!surface || !layer) return false;
        layer->setSurface(surface);
        auto node = std::make_shared<CVelorinLayer>(stage->getRenderer(), stage->surfaceManager, layer);
        node->setX(x);
        node->setY(y);
        stage->rootLayer->setLayer(name, node);
        return true;
    }

    static std::shared_ptr<CSurface> background(IGraphicsRenderer& renderer) {
        return paint(renderer, ISurface::PIXEL_BITS_24, kWidth, kHeight, [](int x, int y) {
            return 0xFF000000u | uint32_t(x * 255 / kWidth) << 16 | uint32_t(y * 255 / kHeight) << 8 |
                   uint32_t(((x ^ y) >> 3) & 255);
        });
    }

    // Dark blue at three quarters, with a lighter border of four pixels.
    static std::shared_ptr<CSurface> frame(IGraphicsRenderer& renderer) {
        return paint(renderer, ISurface::PIXEL_BITS_32, 1200, 240, [](int x, int y) {
            const bool border = x < 4 || y < 4 || x >= 1196 || y >= 236;
            return border ? 0xF0A0B0D0u : 0xC0102040u;
        });
    }

    CTweenList typing;
    uint32_t now = 0;
    int next = 0;
};

// A page turned and wholly typed by a fresh rig: its frame, empty when the rig failed.
std::vector<uint8_t> typedPage(bool hardware, bool ruby) {
    CPageRig rig(hardware);
    if (!rig.stage) return {};
    rig.turnPage(ruby);
    while (rig.typeFrame()) {
    }
    return rig.pixels();
}

// Checks the set-up; the rig is made only after the reference, as the platform holds one headless
// stage at a time. Each page is turned and typed once so that the glyph cache is warm.
std::unique_ptr<CPageRig> readyRig(benchmark::State& state, bool hardware, bool ruby) {
    if (bench::setUpFails(state, bench::fontGame().openFace(24) != nullptr, bench::fontGame().error()))
        return nullptr;
    if (hardware) {
        const std::vector<uint8_t> reference = typedPage(false, ruby);
        if (bench::setUpFails(state, !reference.empty(), "no headless stage of 1280 x 720")) return nullptr;
        if (bench::setUpFails(state, bench::closeTo(typedPage(true, ruby), reference, 3),
                              "the typed page differs from the software renderer's"))
            return nullptr;
    }
    auto rig = std::make_unique<CPageRig>(hardware);
    if (bench::setUpFails(
            state, rig->stage != nullptr,
            hardware ? "no headless stage of 1280 x 720 on GL" : "no headless stage of 1280 x 720"))
        return nullptr;
    for (int which = 0; which < 2; ++which) {
        if (bench::countDiffers(state, "base characters of the page", pageChars(which, false), kPageChars) ||
            bench::countDiffers(state, "characters laid out beyond the page's", rig->turnPage(ruby), 0))
            return nullptr;
        while (rig->typeFrame()) {
        }
    }
    return rig;
}

// Kept apart so that an instruction count can be taken of each kind of frame alone
// (valgrind --tool=callgrind --toggle-collect='*turnFrame*').
[[gnu::noinline]] int turnFrame(CPageRig& rig, bool ruby) { return rig.turnPage(ruby); }
[[gnu::noinline]] bool typingFrame(CPageRig& rig) { return rig.typeFrame(); }

using Clock = std::chrono::steady_clock;

void reportFrames(benchmark::State& state, double seconds, double worst, int64_t frames) {
    state.counters["ms_per_frame"] = frames > 0 ? seconds * 1000.0 / double(frames) : 0.0;
    state.counters["frames"] = double(frames);
    state.counters["worst_ms"] = worst * 1000.0;
}

void runPageTurn(benchmark::State& state, bool hardware) {
    const bool ruby = state.range(0) == 1;
    std::unique_ptr<CPageRig> rig = readyRig(state, hardware, ruby);
    if (!rig) return;
    double seconds = 0, worst = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(turnFrame(*rig, ruby));
        const double spent = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += spent;
        worst = std::max(worst, spent);
        state.PauseTiming();
        rig->finishTyping();
        state.ResumeTiming();
    }
    reportFrames(state, seconds, worst, state.iterations());
}

void runPageTyping(benchmark::State& state, bool hardware) {
    const bool ruby = state.range(0) == 1;
    std::unique_ptr<CPageRig> rig = readyRig(state, hardware, ruby);
    if (!rig) return;
    // The page the ready rig leaves stands typed.
    rig->turnPage(ruby);
    double seconds = 0, worst = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool typed = typingFrame(*rig);
        const double spent = std::chrono::duration<double>(Clock::now() - start).count();
        if (typed) {
            seconds += spent;
            worst = std::max(worst, spent);
            ++frames;
        } else {
            // The page stood typed and nothing was drawn: a new page is turned.
            state.PauseTiming();
            rig->turnPage(ruby);
            state.ResumeTiming();
        }
    }
    reportFrames(state, seconds, worst, frames);
}

void BM_SwPageTurn(benchmark::State& state) { runPageTurn(state, false); }
void BM_GlPageTurn(benchmark::State& state) { runPageTurn(state, true); }
void BM_SwPageTyping(benchmark::State& state) { runPageTyping(state, false); }
void BM_GlPageTyping(benchmark::State& state) { runPageTyping(state, true); }

// 0: plain pages; 1: the same pages with ruby groups.
BENCHMARK(BM_SwPageTurn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlPageTurn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwPageTyping)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlPageTyping)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velorin
