// The headless backend: a virtual desktop and clock, scripted and injected input, and frames kept
// in memory. It is how tests and CI run whole games without a display.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/headless/egl_context.h"
#include "platform/system/charset.h"
#include "platform/window/window_system.h"

namespace velorin::platform {
namespace detail {
namespace {

constexpr int kDefaultDesktopWidth = 1920;
constexpr int kDefaultDesktopHeight = 1080;
constexpr uint32_t kSpinReads = 1000;

class HeadlessBackend final : public BackendImpl {
public:
    explicit HeadlessBackend(bool realtime) : realtime_(realtime) {
        readDesktopSize();
        realStart_ = monotonicMs();
        if (const char* path = std::getenv("VELORIN_INPUT"); path && *path) loadScript(path);
        if (const char* path = std::getenv("VELORIN_SCREENSHOT"); path && *path) screenshotPath_ = path;
    }

    Backend kind() const override { return Backend::Headless; }

    // GL only when asked for (VELORIN_HEADLESS_GL=1): an offscreen context, so that the hardware
    // renderer runs headless. Without it the stage stays on the software renderer, whose frames the
    // golden pictures hold exactly, and no GL library is loaded.
    void* createGlContext(Window&) override {
        const char* wanted = std::getenv("VELORIN_HEADLESS_GL");
        if (!wanted || std::string(wanted) != "1") return nullptr;
        return createEglContext();
    }
    void destroyGlContext(void* context) override { destroyEglContext(static_cast<EglContext*>(context)); }
    [[nodiscard]] Outcome makeGlContextCurrent(Window&, void* context) override {
        return makeEglContextCurrent(static_cast<EglContext*>(context));
    }
    void* glProcAddress(const char* name) override { return eglGlProcAddress(name); }
    bool glContextsAreOffscreen() override { return true; }

    void desktopSize(int& width, int& height) override {
        width = desktopWidth_;
        height = desktopHeight_;
    }

    [[nodiscard]] Outcome createNative(Window& w) override {
        titles_[w.handle] = w.title;
        return Outcome::success();
    }
    void destroyNative(Window& w) override { titles_.erase(w.handle); }
    // What a window manager would show: a top-level window's new title is reported on stderr.
    void syncNative(Window& w) override {
        std::string& shown = titles_[w.handle];
        if (w.title == shown) return;
        shown = w.title;
        if (!w.parent) diagnostic("headless: title: " + gameToUtf8(w.title));
    }

    void pump() override {
        while (!script_.empty() && isDue(script_.front())) {
            headless::ScriptEvent event = std::move(script_.front());
            script_.pop_front();
            lastFiredMs_ = current();
            lastFiredTurn_ = turns_;
            deliver(event);
        }
    }

    bool wait() override {
        if (script_.empty()) return false;
        // Nothing else can happen while the program waits: let time pass up to the next event.
        if (realtime_) {
            monotonicSleep(1);
        } else {
            moveTo(virtualNow_ + headless::kFrameMs);
            ++turns_;
        }
        return true;
    }

    void idleTurn() override {
        ++turns_;
        if (!realtime_) {
            if (!movedSinceIdle_) moveTo(virtualNow_ + headless::kFrameMs);
            movedSinceIdle_ = false;
        }
    }

    void present(Window& window, const uint32_t* bgra, int width, int height, int pitchBytes) override {
        int pitch = 0;
        uint32_t* to = frameTarget(window, width, height, pitch);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(bgra) +
                                                                static_cast<size_t>(y) * pitchBytes);
            std::copy(row, row + width, to + static_cast<size_t>(y) * width);
        }
        showFrame(window);
    }

    // The kept frame is written in place: a renderer that draws on several threads copies its rows
    // there from each of them.
    uint32_t* frameTarget(Window& window, int width, int height, int& pitchBytes) override {
        frame_.hwnd = window.handle;
        frame_.width = width;
        frame_.height = height;
        frame_.pixels.resize(static_cast<size_t>(width) * height);
        pitchBytes = width * 4;
        return frame_.pixels.data();
    }

    void showFrame(Window&) override { ++presented_; }

    int messageBox(Window*, const std::string& text, const std::string& caption, UINT flags) override {
        if (caption.empty()) {
            std::fprintf(stderr, "%s\n", text.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        }
        std::fflush(stderr);
        // Nobody can answer: take the affirmative button.
        switch (flags & MB_TYPEMASK) {
            case MB_YESNO:
            case MB_YESNOCANCEL:
                return IDYES;
            case MB_RETRYCANCEL:
                return IDRETRY;
            case MB_ABORTRETRYIGNORE:
                return IDIGNORE;
            default:
                return IDOK;
        }
    }

    bool hasTouchScreen() override { return true; }

    void warpCursor(int x, int y) override {
        // Moving the cursor reaches the window under it as a mouse move, as on Win32.
        HWND target = currentForeground();
        POINT p{x, y};
        if (target && screenToClient(target, p).ok()) userMouseMove(target, p.x, p.y);
    }

    uint32_t now() override {
        // A loop that waits for time to pass by reading the clock alone would never end on a
        // clock that only sleeping moves: every kSpinReads reads in a row let a millisecond pass.
        if (!realtime_ && ++readsSinceMove_ >= kSpinReads) {
            ++virtualNow_;
            readsSinceMove_ = 0;
        }
        return current();
    }

    void sleep(uint32_t ms) override {
        if (realtime_) {
            monotonicSleep(ms);
        } else {
            moveTo(virtualNow_ + ms);
        }
    }

    void stop() override {
        if (!screenshotPath_.empty()) writeScreenshot(screenshotPath_);
    }

    // Control API.
    void advance(uint32_t ms) {
        if (!realtime_) moveTo(virtualNow_ + ms);
    }
    void set(uint32_t ms) {
        if (!realtime_) moveTo(ms);
    }
    bool realtime() const { return realtime_; }
    uint64_t turns() const { return turns_; }
    void setScript(std::vector<headless::ScriptEvent> events) {
        script_.assign(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
        lastFiredMs_ = current();
        lastFiredTurn_ = turns_;
    }
    size_t pending() const { return script_.size(); }
    const headless::Frame* frame() const { return presented_ ? &frame_ : nullptr; }
    uint64_t presented() const { return presented_; }

private:
    uint32_t current() const {
        return realtime_ ? monotonicMs() - realStart_ + headless::kClockStart : virtualNow_;
    }

    // Sleeping and the control API move the clock; the spin guard in now() does not count as a
    // move, so a turn that only read the clock still advances by a frame.
    void moveTo(uint32_t ms) {
        virtualNow_ = ms;
        readsSinceMove_ = 0;
        movedSinceIdle_ = true;
    }

    // The last presented frame as a PNG; a run without a frame or a file that cannot be written
    // says so and goes on.
    void writeScreenshot(const std::string& path) {
        if (presented_ == 0) {
            diagnostic("no frame was presented; no screenshot written to " + path);
        } else if (headless::writePng(frame_, path).failed()) {
            diagnostic("cannot write the screenshot " + path);
        }
    }

    void readDesktopSize() {
        desktopWidth_ = kDefaultDesktopWidth;
        desktopHeight_ = kDefaultDesktopHeight;
        const char* value = std::getenv("VELORIN_DESKTOP");
        if (!value || !*value) return;
        int width = 0;
        int height = 0;
        char tail = 0;
        if (std::sscanf(value, "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0 &&
            width <= 65535 && height <= 65535) {
            desktopWidth_ = width;
            desktopHeight_ = height;
        } else {
            diagnostic(std::string("VELORIN_DESKTOP=") + value + " is not WIDTHxHEIGHT; using 1920x1080");
        }
    }

    void loadScript(const std::string& path) {
        // Read with stdio: the first stream of a process sets up its locale, a cost at every start.
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (!in) {
            diagnostic("cannot read the input script " + path);
            return;
        }
        std::string text;
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, got);
        const bool failed = std::ferror(in) != 0;
        std::fclose(in);
        if (failed) {
            diagnostic("cannot read the input script " + path);
            return;
        }
        std::vector<headless::ScriptEvent> events;
        std::string error;
        if (headless::parseInputScript(text, events, error).failed()) {
            diagnostic("input script " + path + ": " + error + "; no scripted input");
            return;
        }
        setScript(std::move(events));
    }

    bool isDue(const headless::ScriptEvent& e) {
        using When = headless::ScriptEvent::When;
        if (e.when == When::Frame) return turns_ >= (e.relative ? lastFiredTurn_ : 0) + e.at;
        uint32_t base = e.relative ? lastFiredMs_ : headless::kClockStart;
        return static_cast<uint32_t>(current() - base) >= e.at;
    }

    void deliver(const headless::ScriptEvent& e) {
        using Kind = headless::ScriptEvent::Kind;
        switch (e.kind) {
            case Kind::KeyDown:
            case Kind::KeyUp:
                headless::injectKey(e.a, e.kind == Kind::KeyDown);
                break;
            case Kind::MouseMove:
                headless::injectMouseMove(e.a, e.b);
                break;
            case Kind::MouseDown:
            case Kind::MouseUp:
                headless::injectMouseButton(e.a, e.kind == Kind::MouseDown);
                break;
            case Kind::Wheel:
                headless::injectWheel(e.a);
                break;
            case Kind::Text:
                headless::injectText(e.text);
                break;
            case Kind::SysCommand:
                headless::injectSysCommand(static_cast<WPARAM>(e.a));
                break;
            case Kind::Resize: {
                HWND target = currentForeground();
                RECT frame;
                Window* w = findWindow(target);
                if (!w || getWindowRect(target, frame).failed()) break;
                RECT insets = frameInsets(w->style);
                frame.right = frame.left + e.a + insets.left + insets.right;
                frame.bottom = frame.top + e.b + insets.top + insets.bottom;
                headless::injectSizing(target, WMSZ_BOTTOMRIGHT, frame);
                break;
            }
            case Kind::Screenshot:
                writeScreenshot(e.text);
                break;
            case Kind::Compose:
                headless::injectComposition(e.text, e.a, e.b);
                break;
            case Kind::Candidates:
                headless::injectCandidates(e.candidates, e.a);
                break;
            case Kind::TouchDown:
            case Kind::TouchMove:
            case Kind::TouchUp: {
                // Client coordinates of the foreground window, as WM_TOUCH's hundredths of a
                // screen pixel.
                HWND target = currentForeground();
                POINT p{e.a, e.b};
                if (!target || clientToScreen(target, p).failed()) break;
                TOUCHINPUT contact;
                contact.x = p.x * 100;
                contact.y = p.y * 100;
                contact.id = static_cast<DWORD>(e.c);
                contact.flags = e.kind == Kind::TouchDown   ? TOUCHEVENTF_DOWN
                                : e.kind == Kind::TouchMove ? TOUCHEVENTF_MOVE
                                                            : TOUCHEVENTF_UP;
                headless::injectTouch({contact});
                break;
            }
        }
    }

    bool realtime_;
    int desktopWidth_ = kDefaultDesktopWidth;
    int desktopHeight_ = kDefaultDesktopHeight;
    uint32_t realStart_ = 0;
    uint32_t virtualNow_ = headless::kClockStart;
    uint32_t readsSinceMove_ = 0;
    bool movedSinceIdle_ = true;  // the first turn starts the count without a step
    uint64_t turns_ = 0;
    std::deque<headless::ScriptEvent> script_;
    uint32_t lastFiredMs_ = 0;
    uint64_t lastFiredTurn_ = 0;
    headless::Frame frame_;
    uint64_t presented_ = 0;
    std::string screenshotPath_;
    std::map<HWND, std::string> titles_;
};

// The headless backend, starting the default backend first; nullptr when another one runs.
HeadlessBackend* headlessBackend() {
    backend();
    return dynamic_cast<HeadlessBackend*>(runningBackend());
}

}  // namespace

std::unique_ptr<BackendImpl> makeHeadlessBackend(bool realtime) {
    return std::make_unique<HeadlessBackend>(realtime);
}

}  // namespace detail

namespace headless {

using detail::headlessBackend;

void advanceTime(uint32_t ms) {
    if (auto* b = headlessBackend()) b->advance(ms);
}

void setTime(uint32_t ms) {
    if (auto* b = headlessBackend()) b->set(ms);
}

bool isRealtime() {
    auto* b = headlessBackend();
    return !b || b->realtime();
}

uint64_t turnCount() {
    auto* b = headlessBackend();
    return b ? b->turns() : 0;
}

void injectKey(int vk, bool down) { detail::userKey(vk, down, false); }

void injectText(const std::string& utf8) { detail::userText(utf8); }

void injectComposition(const std::string& utf8, int caret, int selectionLength) {
    detail::userComposition(utf8, caret, selectionLength);
}

void injectCandidates(const std::vector<std::string>& candidates, int selected) {
    detail::userCandidates(candidates, selected);
}

void injectMouseMove(int x, int y) { detail::userMouseMove(nullptr, x, y); }

void injectMouseButton(int button, bool down) { detail::userMouseButton(nullptr, button, down); }

void injectWheel(int notches) { detail::userWheelNotches(nullptr, notches); }

void injectSysCommand(WPARAM command) { detail::userSysCommand(nullptr, command); }

void injectSizing(HWND hwnd, WPARAM edge, const RECT& frame) { detail::userSizing(hwnd, edge, frame); }

void injectTouch(const std::vector<TOUCHINPUT>& contacts) {
    detail::userTouch(nullptr, contacts.data(), contacts.size());
}

void setInputScript(std::vector<ScriptEvent> events) {
    if (auto* b = headlessBackend()) b->setScript(std::move(events));
}

size_t pendingScriptEvents() {
    auto* b = headlessBackend();
    return b ? b->pending() : 0;
}

Outcome lastFrame(Frame& frame) {
    auto* b = headlessBackend();
    const Frame* last = b ? b->frame() : nullptr;
    if (!last) return Outcome::failure();
    frame = *last;
    return Outcome::success();
}

uint64_t presentedFrameCount() {
    auto* b = headlessBackend();
    return b ? b->presented() : 0;
}

}  // namespace headless
}  // namespace velorin::platform
