// The sdl backend: real windows, their events as messages, software frames through a streaming
// texture, and message boxes. Child windows exist only in the window system (SDL has no child
// windows); their owners draw into the top-level window.
//
// Native windows are made for GL from the start unless the program draws in software
// (windowsMadeForGl), so the hardware renderer's context never needs a second window; frames drawn
// in software are copied to the window by SDL's software renderer, which needs no GL at all. A
// window is mapped only when its first frame is shown, so the player never sees it empty, nor
// behind a start-up message box.
#include <SDL.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/gl/gl_context.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_display_loss.h"
#include "platform/sdl/sdl_joystick.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_lost_window.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_probe.h"
#include "platform/sdl/sdl_start.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/sdl/window_sync.h"
#include "platform/system/charset.h"
#include "platform/window/picture_fit.h"
#include "platform/window/window_system.h"

namespace velorin::platform::detail {
namespace {

struct NativeWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    std::string title;  // UTF-8, as last set
    bool frameShown = false;
    bool lost = false;          // destroyed by another program
    uint32_t lastMapTryMs = 0;  // when a map the window manager did not let through was last asked again
    WindowSync sync;
};

NativeWindow* nativeOf(const Window& w) { return static_cast<NativeWindow*>(w.native); }

// How long a map may take before the sync leaves the window to a later one: SDL would wait for ever.
constexpr int kMapWaitMs = 500;

// The sync's calls on one SDL window. None of them waits for the window manager without a limit:
// SDL 2.26 waits for the map that its show and restore ask for, and loops until the window is
// viewable when its frame changes, and a window manager may never map a window it has withdrawn.
class SdlWindowCalls final : public NativeWindowCalls {
public:
    SdlWindowCalls(SDL_Window* window, int desktopWidth, int desktopHeight)
        : window_(window), desktopWidth_(desktopWidth), desktopHeight_(desktopHeight) {}

    NativeState state() override {
        const Uint32 flags = SDL_GetWindowFlags(window_);
        NativeState s;
        s.shown = (flags & SDL_WINDOW_SHOWN) != 0;
        s.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
        s.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        s.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
        // SDL keeps its flag when the window manager takes the window out of full screen.
        if (s.fullscreen) s.fullscreen = wmFullscreen(window_).value_or(true);
        SDL_GetWindowSize(window_, &s.width, &s.height);
        SDL_GetWindowPosition(window_, &s.origin.x, &s.origin.y);
        return s;
    }
    void setFullscreen(bool on) override {
        // Without a window manager nobody grants full screen: the window covers the screen itself, and
        // the sync puts it back where its record has it afterwards.
        if (!windowManagerRuns(window_).value_or(true)) {
            if (!on) return;
            // SDL reports a place only when it differs from the last it was told by the X server,
            // which is 0,0 until a first move: a window that opened elsewhere and is moved to 0,0
            // behind its back keeps its first place in SDL's eyes, and the way back would never
            // move it. So the move is SDL's.
            SDL_SetWindowPosition(window_, 0, 0);
            coverScreen(window_, desktopWidth_, desktopHeight_);
            return;
        }
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    void setFrame(bool bordered, bool resizable) override {
        const Uint32 flags = SDL_GetWindowFlags(window_);
        const bool borderedNow = !(flags & SDL_WINDOW_BORDERLESS);
        // A window SDL takes for shown that is not viewable would keep SDL looping: the frame changes
        // at a later sync.
        if (bordered != borderedNow &&
            (!(flags & SDL_WINDOW_HIDDEN) &&
             x11MapState(window_).value_or(X11MapState::VIEWABLE) != X11MapState::VIEWABLE))
            return;
        SDL_SetWindowBordered(window_, bordered ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE);
    }
    void minimize() override { SDL_MinimizeWindow(window_); }
    void maximize() override { SDL_MaximizeWindow(window_); }
    void restore() override {
        // SDL maps an iconified window and waits for it: the map is ours, with a limit.
        if (x11MapState(window_).value_or(X11MapState::VIEWABLE) == X11MapState::UNMAPPED &&
            !mapWithin(window_, kMapWaitMs).value_or(true))
            return;
        SDL_RestoreWindow(window_);
    }
    bool show() override {
        if (!mapWithin(window_, kMapWaitMs).value_or(true)) return false;
        // Mapped already: SDL only takes note.
        SDL_ShowWindow(window_);
        return true;
    }
    void hide() override { SDL_HideWindow(window_); }
    void setClientSize(int width, int height) override { SDL_SetWindowSize(window_, width, height); }
    void setClientOrigin(int x, int y) override { SDL_SetWindowPosition(window_, x, y); }
    void setTopmost(bool on) override { SDL_SetWindowAlwaysOnTop(window_, on ? SDL_TRUE : SDL_FALSE); }

private:
    SDL_Window* window_;
    int desktopWidth_;
    int desktopHeight_;
};

class SdlBackend final : public BackendImpl {
public:
    SdlBackend() {
        // Keys type through the US layout until a text box asks for the system's text input.
        SDL_StopTextInput();
        SDL_ShowCursor(SDL_ENABLE);
    }

    // shutdown() destroyed the native windows before.
    ~SdlBackend() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // With nothing else of SDL running, release what SDL started on the side (its D-Bus link).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    Backend kind() const override { return Backend::Sdl; }

    void desktopSize(int& width, int& height) override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            width = mode.w;
            height = mode.h;
        } else {
            width = 1920;
            height = 1080;
        }
    }

    [[nodiscard]] Outcome createNative(Window& w) override {
        if (w.parent) return Outcome::success();  // lives inside its top-level window
        auto* native = new NativeWindow;
        native->title = gameToUtf8(w.title);
        if (windowsMadeForGl()) native->window = openWindow(w, native->title, SDL_WINDOW_OPENGL);
        // Without GL the window still shows software frames.
        if (!native->window) native->window = openWindow(w, native->title, 0);
        if (!native->window) {
            diagnostic(std::string("cannot create a window: ") + SDL_GetError());
            delete native;
            return Outcome::failure();
        }
        w.native = native;
        windowsById_[SDL_GetWindowID(native->window)] = w.handle;
        watchWindow(native->window);
        return Outcome::success();
    }

    void destroyNative(Window& w) override {
        NativeWindow* native = nativeOf(w);
        if (!native) return;
        windowsById_.erase(SDL_GetWindowID(native->window));
        // The program ends right after; SDL's objects go with the process.
        if (displayLost()) {
            delete native;
            w.native = nullptr;
            return;
        }
        unwatchWindow(native->window);
        if (native->texture) SDL_DestroyTexture(native->texture);
        if (native->renderer) SDL_DestroyRenderer(native->renderer);
        if (native->lost) {
            destroyLostWindow(native->window);
        } else {
            SDL_DestroyWindow(native->window);
        }
        delete native;
        w.native = nullptr;
    }

    void syncNative(Window& w) override {
        NativeWindow* native = nativeOf(w);
        if (!native || displayLost()) return;
        SDL_Window* sw = native->window;
        std::string title = gameToUtf8(w.title);
        if (title != native->title) {
            native->title = title;
            SDL_SetWindowTitle(sw, title.c_str());
            writeLegacyWindowName(sw);
        }
        int desktopWidth = 0;
        int desktopHeight = 0;
        desktopSize(desktopWidth, desktopHeight);
        SdlWindowCalls calls(sw, desktopWidth, desktopHeight);
        const bool wasFullscreen = native->sync.fullscreenPushed();
        native->sync.sync(w, calls, native->frameShown, desktopWidth, desktopHeight);
        if (wasFullscreen && !native->sync.fullscreenPushed()) leavingFullscreen(*native);
    }

    void pump() override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
        for (SDL_Window* lost : takeLostWindows()) closeLost(lost);
        settleDrags();
        settleReturns();
        showPendingWindows();
        for (const auto& [id, hwnd] : windowsById_) {
            if (Window* w = findWindow(hwnd); w && nativeOf(*w)) noteMaximizeUndone(*nativeOf(*w));
        }
    }

    bool wait() override {
        SDL_WaitEventTimeout(nullptr, 50);
        return true;
    }

    void present(Window& w, const uint32_t* bgra, int width, int height, int pitchBytes) override {
        Window* top = topLevel(w);
        NativeWindow* native = top ? nativeOf(*top) : nullptr;
        if (!native) return;
        if (!native->renderer) {
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
            // Frames drawn in software are copied to the window in software too: a GL presenter
            // would start the GL driver (on Mesa's llvmpipe, a compiler) before the first frame.
            // SDL would put its software renderer's window surface on a GL texture otherwise.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            native->renderer = SDL_CreateRenderer(native->window, -1, SDL_RENDERER_SOFTWARE);
            if (!native->renderer) native->renderer = SDL_CreateRenderer(native->window, -1, 0);
            if (!native->renderer) {
                diagnostic(std::string("cannot present frames: ") + SDL_GetError());
                return;
            }
        }
        if (!native->texture || native->textureWidth != width || native->textureHeight != height) {
            if (native->texture) SDL_DestroyTexture(native->texture);
            // ARGB8888 is stored as the bytes B, G, R, A on little-endian machines.
            native->texture = SDL_CreateTexture(native->renderer, SDL_PIXELFORMAT_ARGB8888,
                                                SDL_TEXTUREACCESS_STREAMING, width, height);
            if (!native->texture) return;
            SDL_SetTextureBlendMode(native->texture, SDL_BLENDMODE_NONE);
            native->textureWidth = width;
            native->textureHeight = height;
        }
        SDL_UpdateTexture(native->texture, nullptr, bgra, pitchBytes);
        reveal(*top, *native);
        redraw(*native);
    }

    // The native window tells, since the player minimises it before its record hears of it; a window
    // the program minimised shows on until the window manager has done it. A window covered by others
    // is drawn on: a window manager may cover its client with a window of its own until the client
    // draws, so a client that waited for being uncovered could wait for ever.
    bool seen(const Window& w) override {
        const NativeWindow* native = nativeOf(w);
        if (!native || displayLost()) return true;
        return !(SDL_GetWindowFlags(native->window) & SDL_WINDOW_MINIMIZED);
    }

    void* createGlContext(Window& w) override {
        Window* top = topLevel(w);
        NativeWindow* native = top ? nativeOf(*top) : nullptr;
        if (!native) return nullptr;
        if (native->renderer) {
            diagnostic("no GL context on a window that shows software frames");
            return nullptr;
        }
        // A window made without GL is made again for it; before its first frame nobody sees that.
        if (!(SDL_GetWindowFlags(native->window) & SDL_WINDOW_OPENGL)) {
            SDL_Window* gl = openWindow(*top, native->title, SDL_WINDOW_OPENGL);
            if (!gl) {
                diagnostic(std::string("cannot create a GL window: ") + SDL_GetError());
                return nullptr;
            }
            windowsById_.erase(SDL_GetWindowID(native->window));
            unwatchWindow(native->window);
            SDL_DestroyWindow(native->window);
            native->window = gl;
            native->frameShown = false;
            native->sync = WindowSync();
            windowsById_[SDL_GetWindowID(gl)] = top->handle;
            watchWindow(gl);
            syncNative(*top);
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GLContext context = SDL_GL_CreateContext(native->window);
        if (!context) diagnostic(std::string("cannot create a GL 3.3 context: ") + SDL_GetError());
        // SDL's renderer remakes a window whose GL settings differ from its own, so a software
        // presenter that follows a failed context must find the defaults again.
        SDL_GL_ResetAttributes();
        return context;
    }

    void destroyGlContext(void* context) override { SDL_GL_DeleteContext(context); }

    [[nodiscard]] Outcome makeGlContextCurrent(Window& w, void* context) override {
        Window* top = topLevel(w);
        NativeWindow* native = top ? nativeOf(*top) : nullptr;
        return Outcome::successIf(native && SDL_GL_MakeCurrent(native->window, context) == 0);
    }

    void swapGlBuffers(Window& w) override {
        Window* top = topLevel(w);
        NativeWindow* native = top ? nativeOf(*top) : nullptr;
        if (!native) return;
        reveal(*top, *native);
        SDL_GL_SwapWindow(native->window);
    }

    void* glProcAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }

    int messageBox(Window* owner, const std::string& text, const std::string& caption, UINT flags) override {
        // A window that has shown nothing yet stays unmapped; the box stands on its own then.
        Window* top = owner ? topLevel(*owner) : nullptr;
        NativeWindow* parent = top ? nativeOf(*top) : nullptr;
        return showSdlMessageBox(parent && parent->frameShown ? parent->window : nullptr, text, caption,
                                 flags, [this](const SDL_Event& e) { handle(e); });
    }

    void cursorVisible(bool shown) override { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

    bool queryCursor(POINT& point) override {
        // Over one of our windows, its motion events place the cursor. SDL's global position is
        // only refreshed by raw device motion, which synthetic input (XTEST, a remote desktop)
        // need not send, so there it can stay where the pointer first was.
        if (findWindow(pointerWindow_)) return false;
        // Elsewhere: live, as the system cursor is, and in the window system's coordinates even
        // when the window manager placed the window elsewhere than asked.
        Window* w = referenceWindow();
        NativeWindow* native = w ? nativeOf(*w) : nullptr;
        if (!native) return false;
        int gx = 0;
        int gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        int wx = 0;
        int wy = 0;
        SDL_GetWindowPosition(native->window, &wx, &wy);
        POINT origin = clientOrigin(*w);
        const POINT inFrame = toFrame(*native, gx - wx, gy - wy);
        point = POINT{origin.x + inFrame.x, origin.y + inFrame.y};
        return true;
    }

    void warpCursor(int x, int y) override {
        Window* w = referenceWindow();
        NativeWindow* native = w ? nativeOf(*w) : nullptr;
        if (!native) return;
        POINT origin = clientOrigin(*w);
        const PictureFit fit = frameFit(*native);
        SDL_WarpMouseInWindow(native->window,
                              static_cast<int>(std::lround(fit.toAreaX(static_cast<float>(x - origin.x)))),
                              static_cast<int>(std::lround(fit.toAreaY(static_cast<float>(y - origin.y)))));
    }

    // A software frame shown at another size: the frame's points under the window's corners.
    void clientInputRect(const Window& w, RECT& rect) override {
        const NativeWindow* native = nativeOf(w);
        if (!native || !native->renderer || !native->texture) return;
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(native->window, &width, &height);
        const POINT topLeft = toFrame(*native, 0, 0);
        const POINT bottomRight = toFrame(*native, width, height);
        rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }

    bool hasTouchScreen() override {
        for (int i = 0; i < SDL_GetNumTouchDevices(); ++i) {
            if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
        }
        return false;
    }

    void textInput(bool on) override {
        if (on) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }

    std::unique_ptr<Joystick> openJoystick() override { return openSdlJoystick(); }
    std::unique_ptr<AudioDevice> openAudio(const AudioRender& render, std::string& error) override {
        return openSdlAudio(render, error);
    }
    uint32_t now() override { return monotonicMs(); }
    void sleep(uint32_t ms) override { monotonicSleep(ms); }

private:
    // The window whose native position ties SDL's desktop coordinates to ours: the foreground
    // window, else any native one (the cursor still has a place while another program has focus).
    Window* referenceWindow() const {
        if (Window* w = findWindow(currentForeground()); w && nativeOf(*w)) return w;
        for (const auto& [id, hwnd] : windowsById_) {
            if (Window* w = findWindow(hwnd)) return w;
        }
        return nullptr;
    }

    HWND hwndOf(Uint32 windowId) const {
        auto it = windowsById_.find(windowId);
        return it == windowsById_.end() ? nullptr : it->second;
    }

    // A hidden SDL window for the record w, titled title (UTF-8), with extra SDL flags; null on
    // failure.
    static SDL_Window* openWindow(const Window& w, const std::string& title, Uint32 extra) {
        int width = 0;
        int height = 0;
        clientSize(w, width, height);
        POINT origin = clientOrigin(w);
        Uint32 flags = SDL_WINDOW_HIDDEN | extra;
        if (w.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        if ((w.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
        SDL_Window* window = SDL_CreateWindow(title.c_str(), origin.x, origin.y, std::max(1, width),
                                              std::max(1, height), flags);
        if (window) writeLegacyWindowName(window);
        return window;
    }

    // Child windows draw into their top-level window; null when the chain is broken.
    static Window* topLevel(Window& w) {
        Window* top = &w;
        while (top && top->parent) top = findWindow(top->parent);
        return top;
    }

    // The first frame maps a window that its record says is visible; the frame is then drawn
    // into the mapped window (SDL waits for the map).
    void reveal(Window& w, NativeWindow& native) {
        if (native.frameShown) return;
        native.frameShown = true;
        syncNative(w);
    }

    // A native window that another program destroyed is closed for good: the program cannot ask the
    // player anything in it any more, and its data are saved as at any close.
    void closeLost(SDL_Window* lost) {
        HWND hwnd = hwndOf(SDL_GetWindowID(lost));
        Window* w = findWindow(hwnd);
        if (!w) return;
        if (NativeWindow* native = nativeOf(*w)) native->lost = true;
        diagnostic("the window was destroyed by another program; the game closes");
        (void)destroyWindow(hwnd);
    }

    // A frame drag that has ended gets the size the program made of it.
    void settleDrags() {
        bool dragging = false;
        for (const auto& [id, hwnd] : windowsById_) {
            Window* w = findWindow(hwnd);
            dragging = dragging || (w && nativeOf(*w) && nativeOf(*w)->sync.dragging());
        }
        if (!dragging) return;
        const bool buttonHeld = SDL_GetGlobalMouseState(nullptr, nullptr) != 0;
        const uint32_t time = now();
        std::vector<HWND> settled;
        for (const auto& [id, hwnd] : windowsById_) {
            Window* w = findWindow(hwnd);
            if (w && nativeOf(*w) && nativeOf(*w)->sync.dragSettled(time, buttonHeld))
                settled.push_back(hwnd);
        }
        for (HWND hwnd : settled) {
            if (Window* w = findWindow(hwnd)) syncNative(*w);
        }
    }

    // A maximise the window manager kept under full screen is reported as the window leaves; it is
    // none of the player's.
    void leavingFullscreen(NativeWindow& native) {
        native.sync.returningFromFullscreen(now());
        native.sync.leavingFullscreen(wmMaximized(native.window).value_or(false));
    }

    // A maximise being undone has ended once the window manager no longer has the window maximised;
    // a later one is the player's.
    static void noteMaximizeUndone(NativeWindow& native) {
        if (native.sync.maximizeBeingUndone())
            native.sync.nativeMaximizedNow(wmMaximized(native.window).value_or(false));
    }

    // A window back from full screen goes where its record has it once the window manager has put
    // the frame back: a place the window manager or SDL restored from before is not the program's.
    void settleReturns() {
        const uint32_t time = now();
        std::vector<HWND> settled;
        for (const auto& [id, hwnd] : windowsById_) {
            Window* w = findWindow(hwnd);
            if (w && nativeOf(*w) && nativeOf(*w)->sync.returnSettled(time)) settled.push_back(hwnd);
        }
        for (HWND hwnd : settled) {
            if (Window* w = findWindow(hwnd)) syncNative(*w);
        }
    }

    // A window whose map the window manager did not let through is asked again now and then, until
    // it is back on the screen.
    void showPendingWindows() {
        const uint32_t time = now();
        std::vector<HWND> pending;
        for (const auto& [id, hwnd] : windowsById_) {
            Window* w = findWindow(hwnd);
            NativeWindow* native = w ? nativeOf(*w) : nullptr;
            if (!native || !native->frameShown || !native->sync.showPending(*w)) continue;
            if (time - native->lastMapTryMs < kMapWaitMs) continue;
            native->lastMapTryMs = time;
            pending.push_back(hwnd);
        }
        for (HWND hwnd : pending) {
            if (Window* w = findWindow(hwnd)) syncNative(*w);
        }
    }

    // A frame drawn at another size than its window's shows at one scale both ways, centred, with
    // black bars beside it, as the stage lays out the hardware renderer's picture.
    static PictureFit frameFit(const NativeWindow& native) {
        if (!native.renderer || !native.texture) return PictureFit();
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(native.window, &width, &height);
        return fitPicture(native.textureWidth, native.textureHeight, width, height, false);
    }

    // A point of the window's client area as the point of the frame shown under it; clicks and moves
    // reach the program where its frame has them.
    static POINT toFrame(const NativeWindow& native, int x, int y) {
        const PictureFit fit = frameFit(native);
        return POINT{static_cast<LONG>(std::floor(fit.toPictureX(static_cast<float>(x)))),
                     static_cast<LONG>(std::floor(fit.toPictureY(static_cast<float>(y))))};
    }
    POINT toFrame(Uint32 windowId, int x, int y) const {
        Window* w = findWindow(hwndOf(windowId));
        NativeWindow* native = w ? nativeOf(*w) : nullptr;
        return native ? toFrame(*native, x, y) : POINT{x, y};
    }

    static void redraw(NativeWindow& native) {
        if (!native.renderer || !native.texture) return;
        const PictureFit fit = frameFit(native);
        const int left = static_cast<int>(std::lround(fit.toAreaX(0.0f)));
        const int top = static_cast<int>(std::lround(fit.toAreaY(0.0f)));
        const SDL_Rect target{
            left, top,
            static_cast<int>(std::lround(fit.toAreaX(static_cast<float>(native.textureWidth)))) - left,
            static_cast<int>(std::lround(fit.toAreaY(static_cast<float>(native.textureHeight)))) - top};
        SDL_SetRenderDrawColor(native.renderer, 0, 0, 0, 255);
        SDL_RenderClear(native.renderer);
        SDL_RenderCopy(native.renderer, native.texture, nullptr, &target);
        SDL_RenderPresent(native.renderer);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (int vk = virtualKeyFromSdl(e.key.keysym)) {
                    userKey(vk, e.type == SDL_KEYDOWN, SDL_IsTextInputActive() == SDL_TRUE);
                }
                break;
            case SDL_TEXTINPUT: {
                // Alt combinations are commands, not text.
                SDL_Keymod mod = SDL_GetModState();
                if ((mod & KMOD_ALT) && !(mod & KMOD_CTRL)) break;
                userText(e.text.text);
                break;
            }
            // The composition; SDL gives no candidate list, so the input method shows its own.
            case SDL_TEXTEDITING:
                userComposition(e.edit.text, e.edit.start, e.edit.length);
                break;
#if SDL_VERSION_ATLEAST(2, 0, 22)
            case SDL_TEXTEDITING_EXT:
                // A composition too long for SDL_TEXTEDITING's buffer; the text is ours to free.
                userComposition(e.editExt.text ? e.editExt.text : "", e.editExt.start, e.editExt.length);
                SDL_free(e.editExt.text);
                break;
#endif
            case SDL_MOUSEMOTION: {
                const POINT p = toFrame(e.motion.windowID, e.motion.x, e.motion.y);
                userMouseMove(hwndOf(e.motion.windowID), p.x, p.y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                             : e.button.button == SDL_BUTTON_RIGHT  ? 1
                             : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                    : -1;
                HWND target = hwndOf(e.button.windowID);
                const POINT at = toFrame(e.button.windowID, e.button.x, e.button.y);
                POINT p = trackedCursor();
                if (target && screenToClient(target, p).ok() && (p.x != at.x || p.y != at.y)) {
                    userMouseMove(target, at.x, at.y);
                }
                userMouseButton(target, button, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL: {
                int notches = e.wheel.y;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                userWheelNotches(hwndOf(e.wheel.windowID), notches);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // A touch screen's fingers are normalised over the window they touch; a touch pad's
                // (no window) are not screen positions and move the mouse through SDL instead.
                HWND target = hwndOf(e.tfinger.windowID);
                Window* w = findWindow(target);
                if (!w) break;
                int width = 0;
                int height = 0;
                clientSize(*w, width, height);
                POINT origin = clientOrigin(*w);
                float x = e.tfinger.x * static_cast<float>(width);
                float y = e.tfinger.y * static_cast<float>(height);
                if (NativeWindow* native = nativeOf(*w)) {
                    const PictureFit fit = frameFit(*native);
                    x = fit.toPictureX(x);
                    y = fit.toPictureY(y);
                }
                TOUCHINPUT contact;
                contact.x = static_cast<LONG>((static_cast<float>(origin.x) + x) * 100.0f);
                contact.y = static_cast<LONG>((static_cast<float>(origin.y) + y) * 100.0f);
                contact.id = static_cast<DWORD>(e.tfinger.fingerId);
                contact.flags = e.type == SDL_FINGERDOWN ? TOUCHEVENTF_DOWN
                                : e.type == SDL_FINGERUP ? TOUCHEVENTF_UP
                                                         : TOUCHEVENTF_MOVE;
                contact.time = e.tfinger.timestamp;
                userTouch(target, &contact, 1);
                break;
            }
            case SDL_WINDOWEVENT:
                handleWindowEvent(e.window);
                break;
            case SDL_SYSWMEVENT:
                noteSystemEvent(e.syswm.msg);
                break;
            case SDL_QUIT:
                // Signals come through stop_signals.cpp; another quit request (the session ending)
                // closes as the user would, so the program ends through its own path.
                userSysCommand(nullptr, SC_CLOSE);
                break;
            default:
                break;
        }
    }

    void handleWindowEvent(const SDL_WindowEvent& e) {
        HWND hwnd = hwndOf(e.windowID);
        Window* w = findWindow(hwnd);
        if (!w) return;
        NativeWindow* native = nativeOf(*w);
        noteMaximizeUndone(*native);
        if (native->sync.fullscreenReported()) {
            // The window manager may have taken the window out of full screen by itself; the
            // program then leaves full screen as it would at the player's request.
            int desktopWidth = 0;
            int desktopHeight = 0;
            desktopSize(desktopWidth, desktopHeight);
            SdlWindowCalls calls(native->window, desktopWidth, desktopHeight);
            if (native->sync.nativeLeftFullscreen(calls.state())) {
                // SDL keeps its own flag, and would take the next full screen for one it has.
                SDL_SetWindowFullscreen(native->window, 0);
                leavingFullscreen(*native);
                nativeSysCommand(hwnd, SC_RESTORE);
            }
        }
        switch (e.event) {
            case SDL_WINDOWEVENT_CLOSE:
                userSysCommand(hwnd, SC_CLOSE);
                break;
            case SDL_WINDOWEVENT_ENTER:
                pointerWindow_ = hwnd;
                break;
            case SDL_WINDOWEVENT_LEAVE:
                if (pointerWindow_ == hwnd) pointerWindow_ = nullptr;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                userFocus(hwnd, true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                userFocus(hwnd, false);
                break;
            case SDL_WINDOWEVENT_MOVED:
                // Where the window manager puts a maximised frame is its own place, not the player's:
                // the window returns from the maximise, or the full screen it leads to, to where it
                // was before (the state is asked of the X server, as SDL hears of a maximise only
                // after its moves).
                if (!(SDL_GetWindowFlags(native->window) & SDL_WINDOW_FULLSCREEN) &&
                    !wmMaximized(native->window).value_or(false) && native->sync.nativeMoved(now()))
                    nativeMoved(hwnd, e.data1, e.data2);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                int width = 0;
                int height = 0;
                clientSize(*w, width, height);
                if (width == e.data1 && height == e.data2 && !native->sync.dragging()) break;
                Uint32 flags = SDL_GetWindowFlags(native->window);
                // SDL may hear of a maximise only after its size: the X server tells it first.
                if ((flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) ||
                    (!(flags & SDL_WINDOW_FULLSCREEN) && wmMaximized(native->window).value_or(false))) {
                    // The MAXIMIZED event turns this into the window button; a window the program
                    // maximised or made full screen just takes the size it got.
                    if (w->style & WS_MAXIMIZE) nativeResized(hwnd, e.data1, e.data2);
                    break;
                }
                if ((flags & SDL_WINDOW_FULLSCREEN) || !(w->style & WS_THICKFRAME)) {
                    nativeResized(hwnd, e.data1, e.data2);
                    break;
                }
                // The user dragged the frame: SDL tells only the result, so offer it as a drag of
                // the edges that changed, and let the program edit it before it applies. What the
                // program made of it reaches the native window once the drag has ended.
                RECT frame;
                if (getWindowRect(hwnd, frame).failed()) break;
                const WPARAM edge = native->sync.nativeSized(*w, e.data1, e.data2, now());
                frame.right += e.data1 - width;
                frame.bottom += e.data2 - height;
                userSizing(hwnd, edge, frame);
                break;
            }
            case SDL_WINDOWEVENT_MAXIMIZED: {
                if (w->style & WS_MAXIMIZE) break;
                // SDL reads the window's state when it handles each change of it, and reports a
                // maximise whenever its own flag is clear: after the undo below, one maximise comes
                // again while the window manager has not done the undo yet, or even after it has.
                bool undo = false;
                const WPARAM command =
                    native->sync.nativeMaximized(wmMaximized(native->window).value_or(true), undo);
                // The maximise button asks the program first (a script may take it over), so the
                // system's maximising is undone; the default processing maximises again.
                if (undo) SdlWindowCalls(native->window, 0, 0).restore();
                if (command) userSysCommand(hwnd, command);
                break;
            }
            // Reported once each, even before the program has followed an earlier report.
            case SDL_WINDOWEVENT_MINIMIZED:
                if (WPARAM command = native->sync.nativeMinimized()) nativeSysCommand(hwnd, command);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (WPARAM command = native->sync.nativeRestored()) nativeSysCommand(hwnd, command);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                // A software window shows its last frame again from the texture; a GL window only
                // when the engine presents.
                redraw(*native);
                if (!native->renderer) w->frameLost = true;
                break;
            default:
                break;
        }
    }

    std::map<Uint32, HWND> windowsById_;
    // The window the pointer is over, as SDL's enter and leave events tell.
    HWND pointerWindow_ = nullptr;
};

}  // namespace

}  // namespace velorin::platform::detail

// The library's one entry point (sdl_library.cpp): a new backend the caller owns, or null when SDL video
// cannot start.
extern "C" __attribute__((visibility("default"))) velorin::platform::detail::BackendImpl*
velorinMakeSdlBackend() {
    using namespace velorin::platform::detail;
    // Close requests of the last window are ours to handle, not a reason to quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
#if SDL_VERSION_ATLEAST(2, 0, 22)
    // Whole compositions and commits instead of pieces of 31 bytes, which would cut the composition.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
#endif
    if (startSdlSubsystem(SDL_INIT_VIDEO).failed()) {
        diagnostic(std::string("SDL video cannot start: ") + SDL_GetError());
        return nullptr;
    }
    endOnDisplayLoss();
    watchForLostWindows();
    return new SdlBackend();
}

namespace velorin::platform::detail {

Outcome sdlClientSize(HWND hwnd, int& width, int& height) {
    Window* w = findWindow(hwnd);
    auto* b = dynamic_cast<SdlBackend*>(runningBackend());
    if (!w || !b || !nativeOf(*w)) return Outcome::failure();
    SDL_GetWindowSize(nativeOf(*w)->window, &width, &height);
    return Outcome::success();
}

uint32_t sdlWindowId(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w || !dynamic_cast<SdlBackend*>(runningBackend()) || !nativeOf(*w)) return 0;
    return SDL_GetWindowID(nativeOf(*w)->window);
}

}  // namespace velorin::platform::detail
