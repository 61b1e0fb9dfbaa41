#pragma once
// Internal to the platform layer: the window records that the window system keeps, the interface
// a backend implements, and the entry points through which backends report what the user did.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/audio.h"
#include "platform/window/joystick.h"
#include "platform/window/window.h"

namespace velorin::platform::detail {

struct Window {
    HWND handle = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    std::string title;  // game charset
    DWORD style = 0;    // WS_VISIBLE, WS_MINIMIZE and WS_MAXIMIZE carry the show state
    DWORD exStyle = 0;  // WS_EX_TOPMOST
    HWND parent = nullptr;
    RECT frame;         // top-level: screen coordinates; child: relative to the parent's client
    RECT restoreFrame;  // the frame to return to from minimised or maximised
    bool maximizedBeforeMinimize = false;
    std::map<std::string, void*> props;
    bool destroying = false;
    bool touch = false;
    // The native window lost the frame it showed (uncovered); see takeFrameLost.
    bool frameLost = false;
    // The show state is being brought to what the native window did already (a system command that
    // the backend reported, see nativeSysCommand): the backend pushes nothing back.
    bool followsNative = false;
    void* native = nullptr;  // the backend's own record
};

// What a backend does: native windows, metrics, events, frames, message boxes, its clock.
class BackendImpl {
public:
    virtual ~BackendImpl() = default;
    virtual Backend kind() const = 0;
    virtual void desktopSize(int& width, int& height) = 0;
    [[nodiscard]] virtual Outcome createNative(Window& window) = 0;
    virtual void destroyNative(Window& window) = 0;
    // Makes the native window match the record (style, frame, show state, topmost, title).
    virtual void syncNative(Window& window) = 0;
    // Turns pending native events (and due scripted input) into messages.
    virtual void pump() = 0;
    // Blocks until input may have arrived; false when none ever will.
    virtual bool wait() = 0;
    // The main loop found the queue empty (one turn of the loop).
    virtual void idleTurn() {}
    virtual void present(Window& window, const uint32_t* bgra, int width, int height, int pitchBytes) = 0;
    // A frame written in place: the backend's own pixels for the window's next frame of width x
    // height, which the caller fills (from any thread) before showFrame shows them. A backend that
    // keeps no such pixels keeps this default, and frames come through present.
    virtual uint32_t* frameTarget(Window&, int /*width*/, int /*height*/, int& /*pitchBytes*/) {
        return nullptr;
    }
    virtual void showFrame(Window&) {}
    // Whether anything of a top-level window can be seen now (isWindowSeen). Without native windows
    // the record tells.
    virtual bool seen(const Window& window) { return !(window.style & WS_MINIMIZE); }
    // GL contexts (gl_context.h): a backend without GL keeps these defaults, which make none. The
    // context is the backend's own handle.
    virtual void* createGlContext(Window&) { return nullptr; }
    virtual void destroyGlContext(void*) {}
    [[nodiscard]] virtual Outcome makeGlContextCurrent(Window&, void*) { return Outcome::failure(); }
    virtual void swapGlBuffers(Window&) {}
    virtual void* glProcAddress(const char*) { return nullptr; }
    // Contexts without a window framebuffer: frames go through present instead of a swap.
    virtual bool glContextsAreOffscreen() { return false; }
    // Texts in UTF-8.
    virtual int messageBox(Window* owner, const std::string& text, const std::string& caption,
                           UINT flags) = 0;
    virtual void cursorVisible(bool) {}
    // The live cursor position (screen); false when the tracked position is the truth.
    virtual bool queryCursor(POINT&) { return false; }
    virtual void warpCursor(int, int) {}
    // The client area as the points that its mouse messages carry (see getClientInputRect); left as
    // the client rectangle where they are the client's own.
    virtual void clientInputRect(const Window&, RECT&) {}
    // A touch screen reports fingers (the headless one always: tests inject them).
    virtual bool hasTouchScreen() { return false; }
    // Text input (the OS's input method and SDL_TEXTINPUT) runs only while a text box has the keys.
    virtual void textInput(bool) {}
    // The backend's own joystick device, or null.
    virtual std::unique_ptr<Joystick> openJoystick() { return nullptr; }
    // The backend's sound card playing what `render` gives, or null with `error` saying why.
    virtual std::unique_ptr<AudioDevice> openAudio(const AudioRender&, std::string& error) {
        error = "the backend has no sound card";
        return nullptr;
    }
    virtual uint32_t now() = 0;
    virtual void sleep(uint32_t ms) = 0;
    // Called by shutdown() before the windows are dropped.
    virtual void stop() {}
};

// The running backend, starting the default one when none runs.
BackendImpl& backend();
// The running backend or nullptr, without starting one.
BackendImpl* runningBackend();

// Window records.
Window* findWindow(HWND hwnd);
// Screen position of the client area's top-left corner.
POINT clientOrigin(const Window& window);
// Client size from the frame and style (0 x 0 while minimised).
void clientSize(const Window& window, int& width, int& height);
// Insets of the frame around the client area for a style (left, top, right, bottom).
RECT frameInsets(DWORD style);
// Calls `fn` for every window (in creation order).
void forEachWindow(const std::function<void(Window&)>& fn);

// What the user did, as the backends and the headless injection report it. Each updates the key
// and cursor state and queues the messages a Win32 window would receive.
void userKey(int vk, bool down, bool textSeparate);
// Committed text; it ends a composition that was going on (input_method.h).
void userText(const std::string& utf8);
// The input method's composition (UTF-8; empty: it ended without a result), its caret (in
// characters; below 0: at the end) and the length of its selected part from the caret. Heard only
// while text input is on.
void userComposition(const std::string& utf8, int caret, int selectionLength);
// The input method's candidate list (UTF-8) and its selected entry (-1: none); an empty list closes
// it. Heard only while text input is on.
void userCandidates(const std::vector<std::string>& utf8, int selected);
// Ends a composition that is going on, telling `target`.
void endComposition(HWND target);
void userMouseMove(HWND target, int clientX, int clientY);
void userMouseButton(HWND target, int button, bool down);
void userWheel(HWND target, int delta);
// `notches` turns of the wheel, one WM_MOUSEWHEEL of +-WHEEL_DELTA each.
void userWheelNotches(HWND target, int notches);
void userSysCommand(HWND target, WPARAM command);
// The window manager minimised or restored the native window, or took it out of full screen: asks the
// program as the button would (WM_SYSCOMMAND, lParam kNativeCommand), and the default processing
// then brings the record to that state without the backend pushing it back.
void nativeSysCommand(HWND target, WPARAM command);
constexpr LPARAM kNativeCommand = 0x4E415456;
void userSizing(HWND target, WPARAM edge, RECT frame);
// The native window moved or was resized by the system (not by the user dragging an edge).
void nativeMoved(HWND target, int clientScreenX, int clientScreenY);
void nativeResized(HWND target, int clientWidth, int clientHeight);
void userFocus(HWND target, bool gained);
void userTouch(HWND target, const TOUCHINPUT* contacts, size_t count);
// Forgets all key, button and toggle state (and the input method's, below).
void resetInputState();
// Forgets the composition and candidate list without telling anyone.
void resetInputMethod();

// Window-system state reset by shutdown.
void resetWindowSystem();

// SIGINT and SIGTERM (stop_signals.h): installs the handlers and starts the watchdog, once; SDL must
// be started with SDL_HINT_NO_SIGNAL_HANDLERS.
void installStopSignals();
// Turns a pending stop signal into a close request (SC_CLOSE to the foreground window) and tells the
// watchdog it was answered; a second one, or kForceStopMs since the first, closes the top-level
// windows without asking. Called wherever the program reads its messages.
void pollStopSignals();
// For a wait on the user outside the message loop (a modal message box): true when a stop signal
// waits to be taken, or a stop has gone on long enough to close without asking. The wait ends
// then, so that the message loop takes it (pollStopSignals) before the watchdog's grace runs out.
bool stopEndsWaiting();

// Diagnostics that are not the engine log: "velorin: " + text + "\n" on stderr.
void diagnostic(const std::string& text);

// The backends.
std::unique_ptr<BackendImpl> makeHeadlessBackend(bool realtime);
// nullptr when the sdl backend library cannot load or SDL video cannot start (sdl_library.cpp).
std::unique_ptr<BackendImpl> makeSdlBackend();

// The clock that timeGetTime and sleepMs use.
uint32_t clockNow();
void clockSleep(uint32_t ms);
uint32_t monotonicMs();
void monotonicSleep(uint32_t ms);

}  // namespace velorin::platform::detail
