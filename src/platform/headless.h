#pragma once
// Control of the headless backend, for tests and black-box runs: its virtual clock, injected user
// input, the input script (VELORIN_INPUT, format in README.md) and the last presented frame.
//
// The input functions act as if the user did it on the foreground window and work with every
// backend (the sdl backend feeds its own events through the same path). The clock functions act
// only on the headless virtual clock.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace velorin::platform::headless {

// ---- virtual clock ----------------------------------------------------------------------------
// The clock starts at kClockStart when the backend starts and never sleeps: sleepMs advances it.
// When a main-loop turn passes without the clock moving (nothing slept, as while skipping), the
// turn's idle peekMessage advances it by one frame, kFrameMs (a little under 1/60 s, so that a
// frame pacer at 60 frames per second is never late because of it). A thousand timeGetTime calls
// in a row with nothing else moving the clock let one millisecond pass, so that a loop waiting for
// time by reading the clock ends. With VELORIN_REALTIME=1 it is the real monotonic clock and
// sleepMs sleeps.
constexpr uint32_t kClockStart = 10000;
constexpr uint32_t kFrameMs = 16;
void advanceTime(uint32_t ms);
void setTime(uint32_t ms);
bool isRealtime();
// Main-loop turns so far (idle peeks, i.e. frames updated); the input script's frame numbers.
uint64_t turnCount();

// ---- injected input ---------------------------------------------------------------------------
// A key goes down or up (VK code; VK_LSHIFT and friends keep their side, messages carry the generic
// code). With Alt held (or for Alt and F10 themselves) it is WM_SYSKEYDOWN/WM_SYSKEYUP.
void injectKey(int vk, bool down);
// Characters (UTF-8) typed through text input: one WM_CHAR per byte in the game's charset.
void injectText(const std::string& utf8);
// The input method composes `utf8` with its caret after `caret` characters (below 0: at the end) and
// `selectionLength` characters from there selected; an empty text ends the composition without a
// result. Heard only while text input is on (platform/window/input_method.h).
void injectComposition(const std::string& utf8, int caret, int selectionLength);
// The input method offers `candidates` (UTF-8) with entry `selected` chosen (-1: none); an empty
// list closes the list.
void injectCandidates(const std::vector<std::string>& candidates, int selected);
// The mouse moves to (x, y) in client coordinates of the foreground window.
void injectMouseMove(int x, int y);
// A mouse button (0 left, 1 right, 2 middle) goes down or up at the current position.
void injectMouseButton(int button, bool down);
// The wheel turns by `notches` (positive: away from the user); one WM_MOUSEWHEEL of +-120 each.
void injectWheel(int notches);
// A window button of the foreground window (else of the newest top-level window, which may be
// minimised): SC_CLOSE (the close box), SC_MAXIMIZE, SC_MINIMIZE, SC_RESTORE, posted as
// WM_SYSCOMMAND.
void injectSysCommand(WPARAM command);
// The user drags an edge (WMSZ_*) of `hwnd`'s frame to `frame` (screen coordinates): WM_SIZING is
// sent with an editable copy, the edited rectangle is applied, and WM_SIZE follows.
void injectSizing(HWND hwnd, WPARAM edge, const RECT& frame);
// Touch contacts (screen pixels) as one WM_TOUCH to the foreground window, when it registered.
void injectTouch(const std::vector<TOUCHINPUT>& contacts);

// ---- input script -----------------------------------------------------------------------------
struct ScriptEvent {
    enum class When { Ms, Frame };
    enum class Kind {
        KeyDown,
        KeyUp,
        MouseMove,
        MouseDown,
        MouseUp,
        Wheel,
        Text,
        SysCommand,
        Resize,
        Screenshot,
        TouchDown,
        TouchMove,
        TouchUp,
        Compose,
        Candidates
    };
    When when = When::Ms;
    // ms after the clock's start or a turn count; with `relative`, after the previous event fired.
    uint64_t at = 0;
    bool relative = false;
    Kind kind = Kind::KeyDown;
    int a = 0;         // VK code, button, notches, SC_* command, x / width, a caret or a selected entry
    int b = 0;         // y / height, or a selection's length
    int c = 0;         // a touch's finger id
    std::string text;  // typed or composed text, or the screenshot's file
    std::vector<std::string> candidates;
    int line = 0;
};
// Parses a script; a failure sets `error` to "line N: what".
[[nodiscard]] Outcome parseInputScript(const std::string& text, std::vector<ScriptEvent>& events,
                                       std::string& error);
// Replaces the pending scripted input; events fire in order, each once its time or frame has come.
void setInputScript(std::vector<ScriptEvent> events);
// Scripted events not yet delivered.
size_t pendingScriptEvents();
// The VK code for a key name of the script ("RETURN", "VK_RETURN", "A", "F4", "ALT"...); -1 if none.
int keyCodeFromName(const std::string& name);

// ---- frames -----------------------------------------------------------------------------------
struct Frame {
    HWND hwnd = nullptr;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // tightly packed, B, G, R, A bytes in memory, top row first
};
// A copy of the last frame presented to any window; fails when none was presented.
[[nodiscard]] Outcome lastFrame(Frame& frame);
uint64_t presentedFrameCount();
// Writes a frame as an 8-bit RGB PNG (the fourth byte is dropped).
[[nodiscard]] Outcome writePng(const Frame& frame, const std::string& path);

}  // namespace velorin::platform::headless
