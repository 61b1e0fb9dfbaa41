#pragma once
// A small drawing device over OpenGL 3.3 core, for the hardware renderer: textures, render targets,
// and one textured-quad draw whose program does what texture stages and blend states would (the
// sampling, opacity, mask, colour key and the blend of each layer mode). Every GL
// call of the engine is made here; the renderer speaks only in the terms below.
//
// Pixels cross this interface as the engine keeps them: four bytes B, G, R, A per pixel (or one byte
// for 8-bit textures), rows top to bottom. Texture rows are stored in that order too, so that a
// target's row 0 is the top of the picture drawn into it.
#include <cstdint>
#include <memory>

#include "platform/gl/gl_context.h"
#include "platform/window/window.h"

namespace velorin::platform {

// A texture of the device; 0 is none. Names are only valid for the device generation that made them.
using GlTexture = unsigned;

// The layer modes, computed as the software renderer computes them: on the target's own pixels
// (copied for the program to read) where the result depends on them, straight colour and alpha on
// targets with alpha.
enum class GlBlend { Normal, Add, Multiply, Screen };

// One picture drawn as a quad over the target pixels [left, right) x [top, bottom). Target pixel
// (left + i, top + j) reads the source at start + i col + j row, in 16.16 fixed point texel units
// whose integers are the texels (stepped in whole units, as the software renderer steps), and is left
// alone where that lies outside the bounds.
struct GlQuad {
    int left = 0, top = 0, right = 0, bottom = 0;
    int32_t startX = 0, startY = 0, colX = 65536, colY = 0, rowX = 0, rowY = 65536;
    GlTexture source = 0;
    // Inclusive source rectangle that shows.
    int boundLeft = 0, boundTop = 0, boundRight = -1, boundBottom = -1;
    // Its fourth byte means nothing: read as opaque.
    bool sourceOpaque = false;
    // What is drawn carries alpha: the source's own, or, for a source without, because it is turned,
    // clipped past its edge or masked (the software renderer composes such a picture into a copy
    // with alpha, transparent outside the source).
    bool carriesAlpha = false;
    // The pixels replace what the target holds, all four bytes (the first picture drawn into a
    // cleared offscreen target, in normal mode at full opacity).
    bool copy = false;
    // Bilinear: the texel and its neighbours right and below, weighted by the position's fraction.
    bool filtered = false;
    // An 8-bit level per source texel that scales the alpha; 0 for none. With maskVague >= 0 the level
    // goes through the ramp: up to maskLevel - maskVague full, from maskLevel + maskVague none.
    GlTexture mask = 0;
    bool maskFromAlpha = false;  // a 32-bit mask: its fourth byte is the level
    int maskVague = -1;
    int maskLevel = 0;
    // Pixels whose colour (0xRRGGBB) equals the key are not drawn, and the source alpha is ignored.
    bool colorKey = false;
    uint32_t key = 0;
    int opacity = 255;
    GlBlend blend = GlBlend::Normal;
};

class GlDevice {
public:
    // Makes a GL 3.3 core context on the window and the device's program. Null on failure, with a
    // "velorin:" diagnostic saying why.
    static std::unique_ptr<GlDevice> create(HWND window);
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // Counts the contexts this device had: textures of an older generation are gone.
    unsigned getGeneration() const { return generation; }
    // The context was lost (by the driver, or forced by forceLoss): nothing drawn reaches the screen
    // until reset succeeds.
    bool isLost() const;
    // For tests: behaves from now on as if the driver had lost the context.
    void forceLoss() { forcedLoss = true; }
    // Drops every texture and the context, and makes a new context and program (a new generation).
    // A failure leaves the device lost.
    [[nodiscard]] Outcome reset();

    // An empty texture: four bytes per pixel, or one when single. 0 on failure.
    GlTexture createTexture(int width, int height, bool single);
    void deleteTexture(GlTexture texture);
    // Replaces the texture's pixels with rows of the engine's layout (pitch bytes apart).
    void upload(GlTexture texture, int width, int height, bool single, const uint8_t* pixels, int pitch);
    // Reads a four-byte texture's pixels back into rows of the engine's layout.
    [[nodiscard]] Outcome read(GlTexture texture, int width, int height, uint8_t* pixels, int pitch);

    // Copies the four-byte texture from's pixels [0, width) x [0, height) into the same place of to.
    [[nodiscard]] Outcome copyTexture(GlTexture from, GlTexture to, int width, int height);

    // Draws into the texture from now on (a render target made on first use). Opaque targets keep
    // their fourth byte. Fails when the texture cannot be drawn into.
    [[nodiscard]] Outcome setTarget(GlTexture texture, int width, int height, bool opaque);
    // Every pixel of the target to the colour (B, G, R, A as a little-endian value).
    void clearTarget(uint32_t bgra);
    void draw(const GlQuad& quad);

    // Shows the texture in the window at its top-left corner: swaps the window's buffers, or for an
    // offscreen context hands the pixels to presentFrame.
    void present(GlTexture backBuffer, int width, int height);

private:
    struct Functions;
    struct Objects;
    explicit GlDevice(HWND window);
    [[nodiscard]] Outcome start();
    void stop();
    // Makes the device's context current where another device's was; fails without a context.
    [[nodiscard]] Outcome makeCurrent();
    unsigned framebufferOf(GlTexture texture);
    // Copies the target's pixels under the quad for the program to compose onto. True when none lie
    // under it.
    bool copyDestination(const GlQuad& quad);

    HWND window;
    GlContext* context = nullptr;
    std::unique_ptr<Functions> gl;
    std::unique_ptr<Objects> objects;
    unsigned generation = 0;
    bool forcedLoss = false;
    bool driverLoss = false;
};

}  // namespace velorin::platform
