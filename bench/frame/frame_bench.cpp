// One frame of the software renderer: ten full-screen layers (1280 x 720) in the layer tree, drawn
// by the stage's draw pass into the back buffer and presented, as the main window does each frame
// (a headless window stands in for the screen). The update pass runs too, as it does before every
// draw. Scenes:
// - Mixed: opaque pictures, pictures faded as a whole, pictures with their own alpha (some of them
//   faded too), one turned and one enlarged picture;
// - AllOpaque: ten opaque pictures;
// - AllTranslucent: ten pictures that each let what is below show through;
// - Rotated: ten turned or scaled pictures, standing still;
// - MixedMoving, RotatedMoving: the same scenes with the turned pictures turning by a degree and the
//   scaled ones changing size in every frame, as under tweens;
// - Group, GroupTurned: eight pictures of 600 x 440 in one container drawn through its own
//   offscreen picture, standing still; the container as placed, or turned by 10 degrees. Nothing
//   below a still container changes, so its picture is drawn once, turned or not.
// A still turned or scaled picture is drawn from a screen-aligned copy made once, so it costs a
// blend per frame; a moving one is resampled straight into the back buffer in every frame.
// Every scene also runs on the hardware renderer (BM_GlFrame*: an offscreen GL context,
// VELORIN_HEADLESS_GL=1; on Mesa's llvmpipe its times are CPU times too), its frame checked against
// the software renderer's within 3 levels per channel.
// Reported: the time per frame in milliseconds ("ms_per_frame", also the Time column) and frames
// per second, on one thread; the Moving scenes also on 4 (the argument: threads drawing bands).
// Before timing, each scene's frame is checked once against the reference: the same frame drawn
// from composed copies, on one thread, with the scalar pixel routines. A frame that differs in any
// byte fails the benchmark.
// Peer (BM_Pixman*): the same ten pictures composed by pixman into a 1280 x 720 x8r8g8b8 buffer that
// is cleared first, with SRC for an opaque untransformed picture, OVER (with a solid mask for the
// layer's opacity) otherwise, and bilinear sampling through the inverse transform for turned and
// scaled ones. pixman keeps no composed copies: it resamples every turned picture in every frame,
// so only the Moving scenes (whose pictures pixman turns and scales anew each frame, as ours do)
// and the scenes without turned pictures compare like with like. pixman works on premultiplied
// alpha; the pictures are handed to it as they are, which changes what it shows but not its work.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "back_buffer.h"
#include "display/layer.h"
#include "display/stage.h"
#include "display/tween_registry.h"
#include "display/velorin_layer.h"
#include "foundation/dynamic_variables.h"
#include "graphics/software/blend_kernels.h"
#include "graphics/software/gdi_renderer.h"
#include "graphics/surface.h"
#include "platform/platform.h"
#include "platform/window/window.h"
#include "setup_check.h"

namespace velorin {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr const char* kWindowClass = "FrameBench";

uint32_t rgb(int r, int g, int b) {
    return 0xFF000000u | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

// A picture of width x height painted by f(x, y) -> 0xAARRGGBB.
std::shared_ptr<CSurface> paint(ISurface::PIXEL_BITS kind, int width, int height,
                                const std::function<uint32_t(int, int)>& f) {
    auto surface = std::make_shared<CSurface>();
    if (surface->create(width, height, kind, 0)) return nullptr;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface->getLine(y));
        for (int x = 0; x < width; ++x) row[x] = f(x, y);
    }
    return surface;
}

// Opaque pictures: gradients with a pattern, seeded so that no two layers are alike.
std::shared_ptr<CSurface> opaquePicture(int seed, int width = kWidth, int height = kHeight) {
    return paint(ISurface::PIXEL_BITS_24, width, height, [seed](int x, int y) {
        return rgb(x * 255 / kWidth + seed * 23, y * 255 / kHeight + seed * 41, ((x ^ y) >> 3) + seed * 67);
    });
}

// Pictures with their own alpha, like character sprites and frames: soft-edged shapes on a
// transparent field, with a half-transparent band.
std::shared_ptr<CSurface> alphaPicture(int seed, int width = kWidth, int height = kHeight) {
    return paint(ISurface::PIXEL_BITS_32, width, height, [seed](int x, int y) {
        const float cx = float((x + seed * 97) % 400) - 200.0f;
        const float cy = float((y + seed * 53) % 360) - 180.0f;
        const float r = std::sqrt(cx * cx + cy * cy);
        int alpha = r < 120.0f ? 255 : (r > 160.0f ? 0 : int((160.0f - r) * 255.0f / 40.0f));
        if (y > kHeight * 3 / 4) alpha = std::max(alpha, 160);
        return uint32_t(alpha) << 24 | (rgb(x / 5 + seed * 31, 200 - y / 4, seed * 50) & 0xFFFFFF);
    });
}

// What one layer of a scene is.
struct LayerPlan {
    bool ownAlpha = false;   // a 32-bit picture with per-pixel alpha, else a 24-bit one
    int alpha = 255;         // the layer's opacity
    int rotate = 0;          // degrees, about the screen's centre
    int scalePercent = 100;  // about the screen's centre
    int x = 0, y = 0;        // the picture's place
    int width = kWidth, height = kHeight;
};

// A container drawn through its own offscreen picture, holding every layer of the scene.
struct GroupPlan {
    int rotate = 0;  // degrees, about the screen's centre
};

struct Scene {
    std::vector<LayerPlan> layers;
    std::optional<GroupPlan> group;
};

Scene mixedScene() {
    Scene scene;
    scene.layers = {
        {false, 255, 0, 100},  // background
        {false, 255, 0, 100},  // a second opaque picture over it
        {true, 255, 0, 100},   // sprites
        {false, 160, 0, 100},  // a picture faded as a whole
        {true, 200, 0, 100},   // faded sprites
        {true, 255, 5, 100},   // turned
        {false, 255, 0, 120},  // enlarged
        {true, 255, 0, 100},   // sprites
        {false, 96, 0, 100},   // faded picture
        {true, 255, 0, 100},   // frame with a half-transparent band
    };
    return scene;
}

Scene allOpaqueScene() {
    Scene scene;
    scene.layers.assign(10, LayerPlan{false, 255, 0, 100});
    return scene;
}

Scene allTranslucentScene() {
    Scene scene;
    for (int i = 0; i < 10; ++i) {
        scene.layers.push_back(i % 2 ? LayerPlan{true, 255 - i * 10, 0, 100}
                                     : LayerPlan{false, 128 + i * 8, 0, 100});
    }
    return scene;
}

Scene rotatedScene() {
    Scene scene;
    for (int i = 0; i < 10; ++i) {
        scene.layers.push_back(i % 2 ? LayerPlan{true, 255, 3 + i * 4, 100}
                                     : LayerPlan{false, 255, -(2 + i * 3), 110});
    }
    return scene;
}

// Eight pictures of 600 x 440, stepped across the screen, in one container: opaque ones and ones
// with their own alpha, as a character sheet or a menu panel made of parts.
Scene groupScene(int rotate) {
    Scene scene;
    for (int i = 0; i < 8; ++i) {
        LayerPlan plan{i % 2 == 1, 255, 0, 100};
        // Turned by 10 degrees, the container's picture still lies wholly on the screen.
        plan.x = 100 + i * 60;
        plan.y = 110 + (i % 4) * 20;
        plan.width = 600;
        plan.height = 440;
        scene.layers.push_back(plan);
    }
    scene.group = GroupPlan{rotate};
    return scene;
}

// A headless window of the frame's size and a stage on it, holding a scene.
class CFrameRig {
public:
    explicit CFrameRig(const Scene& scene, int threads = 1, bool hardware = false) {
        unsetenv("VELORIN_SCREENSHOT");
        if (hardware) {
            setenv("VELORIN_HEADLESS_GL", "1", 1);
        } else {
            unsetenv("VELORIN_HEADLESS_GL");
        }
        platform::shutdown();
        if (platform::startup(platform::Backend::Headless).failed()) return;
        platform::WindowClass cls;
        cls.name = kWindowClass;
        cls.proc = [](platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                      platform::LPARAM lParam) {
            return platform::defWindowProc(hwnd, message, wParam, lParam);
        };
        if (platform::registerClass(cls).failed()) return;
        platform::RECT r{0, 0, kWidth, kHeight};
        platform::adjustWindowRect(r, platform::WS_OVERLAPPEDWINDOW, false);
        platform::HWND window = platform::createWindow(
            kWindowClass, "frame", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE, 0, 0,
            r.right - r.left, r.bottom - r.top, nullptr, nullptr);
        if (!window) return;

        CEngineSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        CStageParts parts;
        // Message layers without text draw nothing; a plain display object stands in.
        parts.makeMessageLayer = [](CStage&) { return std::make_shared<CDisplayObject>(); };
        stage = std::make_unique<CStage>(window, settings, CTweenRegistry::getInstance(), parts);
        auto renderer = stage->getRenderer();
        auto* software = dynamic_cast<CGdiRenderer*>(renderer.get());
        if (stage->isSoftwareRenderer() == hardware || renderer->getWidth() != kWidth ||
            renderer->getHeight() != kHeight) {
            stage.reset();
            return;
        }
        if (software) software->setBandThreads(threads);

        std::string prefix;
        if (scene.group) {
            auto group = std::make_shared<CVelorinLayer>(renderer, stage->surfaceManager);
            group->setIntermediateRender(true);
            group->setAnchorX(kWidth / 2);
            group->setAnchorY(kHeight / 2);
            group->setRotate(scene.group->rotate);
            stage->rootLayer->setLayer("group", group);
            prefix = "group.";
        }
        int seed = 0;
        for (const LayerPlan& plan : scene.layers) {
            auto surface = plan.ownAlpha ? alphaPicture(seed, plan.width, plan.height)
                                         : opaquePicture(seed, plan.width, plan.height);
            auto layer = renderer->createLayer();
            if (!surface || !layer) {
                stage.reset();
                return;
            }
            layer->setSurface(surface);
            auto node = std::make_shared<CVelorinLayer>(renderer, stage->surfaceManager, layer);
            node->setX(plan.x);
            node->setY(plan.y);
            node->setAlpha(plan.alpha);
            node->setAnchorX(kWidth / 2 - plan.x);
            node->setAnchorY(kHeight / 2 - plan.y);
            node->setRotate(plan.rotate);
            node->setXScale(plan.scalePercent * 0x10000 / 100);
            node->setYScale(plan.scalePercent * 0x10000 / 100);
            stage->rootLayer->setLayer(prefix + std::to_string(seed), node);
            ++seed;
        }
        stage->flip();
    }

    ~CFrameRig() {
        stage.reset();
        CDynamicVariables::releaseInstance();
        platform::shutdown();
        unsetenv("VELORIN_HEADLESS_GL");
    }

    void frame() {
        stage->update();
        stage->draw();
    }

    // Every turned layer turns one degree further, every scaled one grows or shrinks by a step, as
    // under tweens: their copies are made again in every frame.
    void animate() {
        ++frameNumber;
        for (const auto& [name, node] : stage->rootLayer->getPreviousChildren()) {
            if (node->getRotate() != 0) node->setRotate(node->getRotate() + 1);
            if (node->getXScale() != 0x10000) {
                const int step = frameNumber % 2 ? 0x100 : -0x100;
                node->setXScale(node->getXScale() + step);
                node->setYScale(node->getYScale() + step);
            }
        }
    }

    std::vector<uint8_t> pixels() { return bench::backBufferBytes(*stage->getRenderer()); }

    int frameNumber = 0;
    std::unique_ptr<CStage> stage;
};

// The reference for a scene after moves animation steps: drawn once from composed copies, on one
// thread, with the scalar pixel routines.
std::vector<uint8_t> referenceFrame(const Scene& scene, int moves) {
    const blend_detail::SimdLevel level = blend_detail::simdLevel();
    blend_detail::setSimdLevel(blend_detail::SimdLevel::Scalar);
    std::vector<uint8_t> bytes;
    {
        CFrameRig rig(scene);
        if (rig.stage) {
            for (int i = 0; i < moves; ++i) rig.animate();
            rig.frame();
            bytes = rig.pixels();
        }
    }
    blend_detail::setSimdLevel(level);
    return bytes;
}

// Runs frame once per iteration and reports its mean time in milliseconds and the frame rate.
template <class Frame>
void timeFrames(benchmark::State& state, Frame frame) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double frames = double(state.iterations());
    state.counters["ms_per_frame"] = frames > 0 ? seconds * 1000.0 / frames : 0.0;
    state.counters["fps"] = seconds > 0 ? frames / seconds : 0.0;
}

void runFrames(benchmark::State& state, const Scene& scene, bool moving = false, bool hardware = false) {
    const int threads = moving && !hardware ? int(state.range(0)) : 1;
    // Checked before the rig under test exists: the platform holds one headless stage at a time.
    // Three moves: the pictures are then drawn the way every later frame draws them.
    const int moves = moving ? 3 : 0;
    const std::vector<uint8_t> reference = referenceFrame(scene, moves);
    CFrameRig rig(scene, threads, hardware);
    if (bench::setUpFails(
            state, rig.stage && !reference.empty(),
            hardware ? "no headless stage of 1280 x 720 on GL" : "no headless stage of 1280 x 720"))
        return;
    // The first frames make the copies and the snapshot of the unchanged pictures that later
    // frames reuse (the third frame of a still scene keeps it, the fourth restores it); they are
    // not what a running game pays. The frame checked is one drawn from them.
    for (int i = 0; i < 4; ++i) rig.frame();
    for (int i = 0; i < moves; ++i) {
        rig.animate();
        rig.frame();
    }
    if (bench::setUpFails(state,
                          hardware ? bench::closeTo(rig.pixels(), reference, 3) : rig.pixels() == reference,
                          "the frame differs from the reference"))
        return;
    timeFrames(state, [&rig, moving] {
        if (moving) rig.animate();
        rig.frame();
    });
}

// The peer's frame: the scene's pictures as pixman images over one cleared buffer.
class CPixmanRig {
public:
    explicit CPixmanRig(const Scene& scene) : target(size_t(kWidth) * kHeight) {
        destination = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, target.data(), kWidth * 4);
        complete = destination != nullptr;
        int seed = 0;
        for (const LayerPlan& plan : scene.layers) {
            auto surface = plan.ownAlpha ? alphaPicture(seed) : opaquePicture(seed);
            ++seed;
            if (!surface) {
                complete = false;
                continue;
            }
            Layer layer;
            layer.surface = surface;
            layer.image =
                pixman_image_create_bits(plan.ownAlpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, kWidth, kHeight,
                                         reinterpret_cast<uint32_t*>(surface->getLine(0)), kWidth * 4);
            const bool transformed = plan.rotate != 0 || plan.scalePercent != 100;
            if (transformed) {
                setTransform(layer.image, plan.rotate, plan.scalePercent / 100.0);
                pixman_image_set_filter(layer.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
                layer.rotate = plan.rotate;
                layer.scale = plan.scalePercent * 0x10000 / 100;
            }
            if (plan.alpha < 255) {
                const pixman_color_t level = {0, 0, 0, uint16_t(plan.alpha * 257)};
                layer.mask = pixman_image_create_solid_fill(&level);
            }
            layer.op = plan.ownAlpha || transformed || layer.mask ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
            complete = complete && layer.image && (layer.mask || plan.alpha == 255);
            layers.push_back(layer);
        }
    }
    ~CPixmanRig() {
        for (const Layer& layer : layers) {
            if (layer.image) pixman_image_unref(layer.image);
            if (layer.mask) pixman_image_unref(layer.mask);
        }
        if (destination) pixman_image_unref(destination);
    }

    // Every picture of the scene was painted and made a pixman image.
    bool complete = false;

    // The turned and scaled pictures move as CFrameRig::animate moves ours.
    void animate() {
        ++frameNumber;
        for (Layer& layer : layers) {
            if (layer.rotate == 0 && layer.scale == 0x10000) continue;
            if (layer.rotate != 0) ++layer.rotate;
            if (layer.scale != 0x10000) layer.scale += frameNumber % 2 ? 0x100 : -0x100;
            setTransform(layer.image, layer.rotate, layer.scale / 65536.0);
        }
    }

    void frame() {
        std::memset(target.data(), 0, target.size() * 4);
        for (const Layer& layer : layers) {
            pixman_image_composite32(layer.op, layer.image, layer.mask, destination, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        }
    }

private:
    struct Layer {
        std::shared_ptr<CSurface> surface;
        pixman_image_t* image = nullptr;
        pixman_image_t* mask = nullptr;
        pixman_op_t op = PIXMAN_OP_OVER;
        int rotate = 0;
        int scale = 0x10000;  // 16.16
    };

    // Destination to source: turned by the angle and scaled about the screen's centre.
    static void setTransform(pixman_image_t* image, int degrees, double scale) {
        const double angle = degrees * 3.14159265358979 / 180.0;
        const double c = std::cos(angle) / scale, s = std::sin(angle) / scale;
        const double cx = kWidth / 2.0, cy = kHeight / 2.0;
        pixman_transform_t t;
        t.matrix[0][0] = pixman_double_to_fixed(c);
        t.matrix[0][1] = pixman_double_to_fixed(s);
        t.matrix[0][2] = pixman_double_to_fixed(cx - c * cx - s * cy);
        t.matrix[1][0] = pixman_double_to_fixed(-s);
        t.matrix[1][1] = pixman_double_to_fixed(c);
        t.matrix[1][2] = pixman_double_to_fixed(cy + s * cx - c * cy);
        t.matrix[2][0] = 0;
        t.matrix[2][1] = 0;
        t.matrix[2][2] = pixman_fixed_1;
        pixman_image_set_transform(image, &t);
    }

    int frameNumber = 0;
    std::vector<uint32_t> target;
    pixman_image_t* destination = nullptr;
    std::vector<Layer> layers;
};

void runPixman(benchmark::State& state, const Scene& scene, bool moving = false) {
    CPixmanRig rig(scene);
    if (bench::setUpFails(state, rig.complete, "the scene's pictures were not all made")) return;
    timeFrames(state, [&rig, moving] {
        if (moving) rig.animate();
        rig.frame();
    });
}

void BM_FrameMixed(benchmark::State& state) { runFrames(state, mixedScene()); }
void BM_FrameAllOpaque(benchmark::State& state) { runFrames(state, allOpaqueScene()); }
void BM_FrameAllTranslucent(benchmark::State& state) { runFrames(state, allTranslucentScene()); }
void BM_FrameRotated(benchmark::State& state) { runFrames(state, rotatedScene()); }
void BM_FrameMixedMoving(benchmark::State& state) { runFrames(state, mixedScene(), true); }
void BM_FrameRotatedMoving(benchmark::State& state) { runFrames(state, rotatedScene(), true); }
void BM_FrameGroup(benchmark::State& state) { runFrames(state, groupScene(0)); }
void BM_FrameGroupTurned(benchmark::State& state) { runFrames(state, groupScene(10)); }

void BM_GlFrameMixed(benchmark::State& state) { runFrames(state, mixedScene(), false, true); }
void BM_GlFrameAllOpaque(benchmark::State& state) { runFrames(state, allOpaqueScene(), false, true); }
void BM_GlFrameAllTranslucent(benchmark::State& state) {
    runFrames(state, allTranslucentScene(), false, true);
}
void BM_GlFrameRotated(benchmark::State& state) { runFrames(state, rotatedScene(), false, true); }
void BM_GlFrameMixedMoving(benchmark::State& state) { runFrames(state, mixedScene(), true, true); }
void BM_GlFrameRotatedMoving(benchmark::State& state) { runFrames(state, rotatedScene(), true, true); }
void BM_GlFrameGroup(benchmark::State& state) { runFrames(state, groupScene(0), false, true); }
void BM_GlFrameGroupTurned(benchmark::State& state) { runFrames(state, groupScene(10), false, true); }

void BM_PixmanAllOpaque(benchmark::State& state) { runPixman(state, allOpaqueScene()); }
void BM_PixmanAllTranslucent(benchmark::State& state) { runPixman(state, allTranslucentScene()); }
void BM_PixmanMixedMoving(benchmark::State& state) { runPixman(state, mixedScene(), true); }
void BM_PixmanRotatedMoving(benchmark::State& state) { runPixman(state, rotatedScene(), true); }

BENCHMARK(BM_FrameMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAllOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAllTranslucent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMixedMoving)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRotatedMoving)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameGroupTurned)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_GlFrameMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlFrameAllOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlFrameAllTranslucent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlFrameRotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlFrameMixedMoving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlFrameRotatedMoving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlFrameGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlFrameGroupTurned)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PixmanAllOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanAllTranslucent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanMixedMoving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanRotatedMoving)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velorin
