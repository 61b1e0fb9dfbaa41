// Window classes, window records, geometry and show state.
#include "platform/window/window.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/system/charset.h"
#include "platform/window/window_system.h"

namespace velorin::platform {
namespace detail {
namespace {

// Frame metrics of adjustWindowRect, fixed so that layouts are the same on every desktop.
constexpr int kCaptionHeight = 23;
constexpr int kSizingBorder = 8;
constexpr int kFixedFrame = 3;
constexpr int kThinBorder = 1;
// adjustWindowRect subtracts this only when asked for a menu. frameInsets never asks, so window
// frames and client sizes never include a menu.
constexpr int kMenuHeight = 20;

// Classes are stored and compared by this lowercased key, so "Main" and "MAIN" are one class. The
// record keeps the name as registered.
std::string classKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

int rectWidth(const RECT& r) { return r.right - r.left; }
int rectHeight(const RECT& r) { return r.bottom - r.top; }

// The frame at (x, y) of width x height (a negative size counts as 0), computed in 64 bits. Fails when
// an edge falls outside the coordinate range: such a window cannot be placed.
Outcome frameAt(int64_t x, int64_t y, int64_t width, int64_t height, RECT& frame) {
    // A negative size becomes 0, so right and bottom never lie before left and top.
    const int64_t right = x + std::max<int64_t>(0, width);
    const int64_t bottom = y + std::max<int64_t>(0, height);
    // Only the far edges need checking: x and y came from ints, so they fit. x = LONG max - 10
    // with width 20 fails here.
    if (right > std::numeric_limits<LONG>::max() || bottom > std::numeric_limits<LONG>::max())
        return Outcome::failure();
    frame =
        RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(right), static_cast<LONG>(bottom)};
    return Outcome::success();
}

WPARAM sizeKind(const Window& w) {
    // The minimised state is tested first, so a window with both bits reports SIZE_MINIMIZED.
    if (w.style & WS_MINIMIZE) return SIZE_MINIMIZED;
    if (w.style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

// The frame a maximised window takes: the client area fills the width and the height below the
// caption; the side and bottom borders lie outside the desktop, as on Win32.
RECT maximizedFrame(const Window& w) {
    int areaWidth = 0;
    int areaHeight = 0;
    // A child maximises within its parent's client area. Without a live parent the area stays 0 x
    // 0.
    if (w.parent) {
        if (Window* parent = findWindow(w.parent)) clientSize(*parent, areaWidth, areaHeight);
    } else {
        backend().desktopSize(areaWidth, areaHeight);
    }
    RECT insets = frameInsets(w.style);
    // The top also goes up by the side border, so the caption starts at the area's top. On a 1920
    // x 1080 desktop with insets {8, 31, 8, 8} the frame is {-8, -8, 1928, 1088}, giving a client
    // of 1920 x 1057.
    int border = insets.left;
    return RECT{-border, -border, areaWidth + insets.right, areaHeight + insets.bottom};
}

void sendSize(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w) return;
    int width = 0;
    int height = 0;
    clientSize(*w, width, height);
    // WM_SIZE carries the client size, which is 0 x 0 for a minimised window, and the kind taken
    // from the style.
    sendMessage(hwnd, WM_SIZE, sizeKind(*w), makeLParam(width, height));
}

bool isAncestor(HWND ancestor, HWND hwnd) {
    // The walk starts at hwnd itself, so a window counts as its own ancestor.
    for (Window* w = findWindow(hwnd); w; w = findWindow(w->parent)) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

}  // namespace

WindowSystem& windowSystem() {
    static WindowSystem* state = new WindowSystem;  // outlives static destruction (exit hook)
    return *state;
}

Window* findWindow(HWND hwnd) {
    // A null handle never finds a record. Handles of destroyed or reset windows are never handed
    // out again, so they keep failing.
    if (!hwnd) return nullptr;
    auto& windows = windowSystem().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == windows.end() ? nullptr : it->second.get();
}

void forEachWindow(const std::function<void(Window&)>& fn) {
    // Windows are visited in ascending handle order, which is creation order. fn runs during the
    // map's iteration.
    for (auto& [id, w] : windowSystem().windows) fn(*w);
}

RECT frameInsets(DWORD style) {
    RECT r{0, 0, 0, 0};
    // Growing an empty rectangle moves left and top below zero, and they are negated into widths.
    // A sizing frame with a caption gives {8, 31, 8, 8}.
    adjustWindowRect(r, style, false);
    return RECT{-r.left, -r.top, r.right, r.bottom};
}

void clientSize(const Window& w, int& width, int& height) {
    // A minimised window reports an empty client area while its frame keeps the size it had.
    if (w.style & WS_MINIMIZE) {
        width = height = 0;
        return;
    }
    RECT insets = frameInsets(w.style);
    width = std::max(0, rectWidth(w.frame) - insets.left - insets.right);
    height = std::max(0, rectHeight(w.frame) - insets.top - insets.bottom);
}

POINT clientOrigin(const Window& w) {
    RECT insets = frameInsets(w.style);
    POINT p{w.frame.left + insets.left, w.frame.top + insets.top};
    if (Window* parent = findWindow(w.parent)) {
        // A child's frame is in its parent's client coordinates, so the parents' origins are added
        // up the chain.
        POINT base = clientOrigin(*parent);
        p.x += base.x;
        p.y += base.y;
    }
    return p;
}

void chooseForeground() {
    WindowSystem& ws = windowSystem();
    // A live foreground stays. A new one is picked only when the current one is gone or was
    // cleared.
    if (findWindow(ws.foreground)) return;
    ws.foreground = nullptr;
    // Newest first: the most recently created visible, unminimised top-level window not being
    // destroyed wins. If there is none, the foreground stays null.
    for (auto it = ws.windows.rbegin(); it != ws.windows.rend(); ++it) {
        Window& w = *it->second;
        if (!w.parent && !w.destroying && (w.style & WS_VISIBLE) && !(w.style & WS_MINIMIZE)) {
            ws.foreground = w.handle;
            return;
        }
    }
}

HWND currentForeground() {
    WindowSystem& ws = windowSystem();
    return findWindow(ws.foreground) ? ws.foreground : nullptr;
}

void resetWindowSystem() {
    WindowSystem& ws = windowSystem();
    // Records are dropped without WM_DESTROY and without asking the backend to destroy native
    // windows.
    ws.classes.clear();
    ws.windows.clear();
    ws.queue.clear();
    ws.quitPending = false;
    ws.quitCode = 0;
    ws.foreground = nullptr;
    // nextHandle keeps counting, so handles from before stay invalid.
}

bool matchesFilter(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // With a window filter, messages of that window and its descendants match. Messages with a
    // null hwnd never do.
    if (hwnd && !isAncestor(hwnd, msg.hwnd)) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

void closeWithoutAsking() {
    std::vector<HWND> topLevel;
    for (const auto& [id, window] : windowSystem().windows) {
        // Handles are collected first, because destroyWindow erases from the map being walked.
        if (!window->parent && !window->destroying) topLevel.push_back(window->handle);
    }
    // A window that an earlier one's WM_DESTROY took with it is gone already.
    for (HWND hwnd : topLevel) (void)destroyWindow(hwnd);
    // No WM_CLOSE is sent, so no window procedure can refuse. The quit then reaches the loop with
    // code 0.
    postQuitMessage(0);
}

}  // namespace detail

using namespace detail;

Outcome registerClass(const WindowClass& windowClass) {
    backend();
    if (windowClass.name.empty() || !windowClass.proc) return Outcome::failure();
    auto& classes = windowSystem().classes;
    // emplace leaves an existing class untouched, so registering a name again fails, in any letter
    // case.
    return Outcome::successIf(classes.emplace(classKey(windowClass.name), windowClass).second);
}

Outcome unregisterClass(const std::string& name) {
    auto& classes = windowSystem().classes;
    auto it = classes.find(classKey(name));
    if (it == classes.end()) return Outcome::failure();
    for (auto& [id, w] : windowSystem().windows) {
        // A class cannot go while any window, including one being destroyed, still uses it.
        if (classKey(w->className) == it->first) return Outcome::failure();
    }
    classes.erase(it);
    return Outcome::success();
}

HWND createWindow(const std::string& className, const std::string& title, DWORD style, int x, int y,
                  int width, int height, HWND parent, void* param) {
    BackendImpl& b = backend();
    WindowSystem& ws = windowSystem();
    auto cls = ws.classes.find(classKey(className));
    if (cls == ws.classes.end()) return nullptr;
    if (parent && !findWindow(parent)) return nullptr;
    if ((style & WS_CHILD) && !parent) return nullptr;
    RECT frame;
    if (frameAt(x, y, width, height, frame).failed()) return nullptr;

    auto record = std::make_unique<Window>();
    Window& w = *record;
    uintptr_t id = ws.nextHandle;
    // Handles step by 4 and are never reused.
    ws.nextHandle += 4;
    w.handle = reinterpret_cast<HWND>(id);
    w.className = cls->second.name;
    w.proc = cls->second.proc;
    w.title = title;
    // The show state comes with showWindow below, as Win32 applies WS_VISIBLE after WM_CREATE.
    w.style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w.parent = parent;
    w.frame = frame;
    w.restoreFrame = w.frame;
    // The record is in the map before createNative, so the backend can find it by handle. On
    // failure it is removed without WM_CREATE or WM_DESTROY.
    ws.windows.emplace(id, std::move(record));
    if (b.createNative(w).failed()) {
        ws.windows.erase(id);
        return nullptr;
    }

    HWND hwnd = w.handle;
    CREATESTRUCT cs;
    cs.createParams = param;
    cs.parent = parent;
    cs.x = x;
    cs.y = y;
    cs.width = width;
    cs.height = height;
    cs.style = style;
    cs.name = title.c_str();
    cs.className = className.c_str();
    // WM_CREATE's handler sees a window that is not yet visible. A return of -1 makes
    // destroyWindow send WM_DESTROY before the caller gets null.
    if (sendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // The creation failed either way; a window its WM_CREATE destroyed already needs no more.
        (void)destroyWindow(hwnd);
        return nullptr;
    }
    // A handler may destroy the window during WM_CREATE and still return 0. That also ends in
    // null.
    if (!findWindow(hwnd)) return nullptr;
    if (style & WS_VISIBLE) {
        // Maximised wins when both show bits were asked for.
        showWindow(hwnd, (style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                         : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                 : SW_SHOW);
    }
    return hwnd;
}

Outcome destroyWindow(HWND hwnd) {
    Window* w = findWindow(hwnd);
    // The destroying flag makes a second call, such as one from a WM_DESTROY handler, fail instead
    // of recursing.
    if (!w || w->destroying) return Outcome::failure();
    WindowSystem& ws = windowSystem();
    w->destroying = true;
    if (ws.foreground == hwnd) ws.foreground = nullptr;
    // The parent gets WM_DESTROY before its children, which still exist while it runs.
    sendMessage(hwnd, WM_DESTROY, 0, 0);

    std::vector<HWND> children;
    for (auto& [id, other] : ws.windows) {
        if (other->parent == hwnd) children.push_back(other->handle);
    }
    // A child that an earlier sibling's WM_DESTROY took with it is gone already.
    for (HWND child : children) (void)destroyWindow(child);

    // The record is looked up again, because the handlers that ran above could have removed it.
    if ((w = findWindow(hwnd))) {
        if (BackendImpl* b = runningBackend()) b->destroyNative(*w);
        ws.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    }
    // Messages still queued for the window are dropped.
    std::erase_if(ws.queue, [&](const MSG& m) { return m.hwnd == hwnd; });
    // Runs after the record is gone, so a new foreground cannot be this window.
    chooseForeground();
    return Outcome::success();
}

bool isWindow(HWND hwnd) { return findWindow(hwnd) != nullptr; }

HWND getParent(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w ? w->parent : nullptr;
}

Outcome setProp(HWND hwnd, const std::string& name, void* data) {
    Window* w = findWindow(hwnd);
    if (!w) return Outcome::failure();
    // Setting an existing name overwrites its pointer.
    w->props[name] = data;
    return Outcome::success();
}

void* getProp(HWND hwnd, const std::string& name) {
    Window* w = findWindow(hwnd);
    if (!w) return nullptr;
    auto it = w->props.find(name);
    return it == w->props.end() ? nullptr : it->second;
}

void* removeProp(HWND hwnd, const std::string& name) {
    Window* w = findWindow(hwnd);
    if (!w) return nullptr;
    auto it = w->props.find(name);
    if (it == w->props.end()) return nullptr;
    void* data = it->second;
    w->props.erase(it);
    return data;
}

// The return value is whether the window was visible before the call, not whether the call
// succeeded.
bool showWindow(HWND hwnd, int command) {
    Window* w = findWindow(hwnd);
    if (!w) return false;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    WPARAM before = sizeKind(*w);
    bool activate = false;

    auto restore = [&] {
        if (w->style & WS_MINIMIZE) {
            w->style &= ~WS_MINIMIZE;
            // A window minimised from maximised returns to maximised, with a frame recomputed for
            // the current area.
            if (w->maximizedBeforeMinimize) {
                w->style |= WS_MAXIMIZE;
                w->frame = maximizedFrame(*w);
            } else {
                w->frame = w->restoreFrame;
            }
        } else if (w->style & WS_MAXIMIZE) {
            w->style &= ~WS_MAXIMIZE;
            w->frame = w->restoreFrame;
        }
    };
    switch (command) {
        case SW_HIDE:
            w->style &= ~WS_VISIBLE;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
            w->style |= WS_VISIBLE;
            restore();
            activate = true;
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            w->style |= WS_VISIBLE;
            // Minimising an already minimised window keeps what the first minimise saved.
            if (!(w->style & WS_MINIMIZE)) {
                w->maximizedBeforeMinimize = (w->style & WS_MAXIMIZE) != 0;
                // A maximised window's restoreFrame already holds its normal frame, so only a
                // normal frame is saved here.
                if (!w->maximizedBeforeMinimize) w->restoreFrame = w->frame;
                w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
            }
            break;
        case SW_SHOWMAXIMIZED:
            w->style |= WS_VISIBLE;
            if (!(w->style & WS_MAXIMIZE)) {
                // Going straight from minimised to maximised keeps the restoreFrame saved when the
                // window was minimised.
                if (!(w->style & WS_MINIMIZE)) w->restoreFrame = w->frame;
                w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
                w->frame = maximizedFrame(*w);
            }
            activate = true;
            break;
        case SW_SHOW:
            w->style |= WS_VISIBLE;
            activate = true;
            break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            w->style |= WS_VISIBLE;
            break;
        default:
            // An unknown command changes nothing: no backend sync and no WM_SIZE.
            return wasVisible;
    }
    WindowSystem& ws = windowSystem();
    // Only top-level windows become foreground.
    if (activate && !w->parent) ws.foreground = hwnd;
    // A window hidden or minimised stops being foreground, and chooseForeground picks another.
    if (ws.foreground == hwnd && (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE))) {
        ws.foreground = nullptr;
    }
    chooseForeground();
    // The native window is synced before WM_SIZE, so its handlers see the new native state.
    backend().syncNative(*w);
    // Only this change follows the native window; what WM_SIZE's handlers change is the program's.
    w->followsNative = false;
    // WM_SIZE follows only a change of size kind. Restoring a maximised window sends
    // SIZE_RESTORED; SW_SHOW on a normal window sends none.
    if (sizeKind(*w) != before) sendSize(hwnd);
    return wasVisible;
}

bool isWindowVisible(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w && (w->style & WS_VISIBLE);
}

bool isIconic(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

bool isZoomed(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

namespace {

// A frame of w, kept in its parent's client coordinates, on the screen.
RECT onScreen(const Window& w, RECT frame) {
    if (Window* parent = findWindow(w.parent)) {
        POINT base = clientOrigin(*parent);
        frame.left += base.x;
        frame.right += base.x;
        frame.top += base.y;
        frame.bottom += base.y;
    }
    return frame;
}

}  // namespace

Outcome getWindowRect(HWND hwnd, RECT& rect) {
    Window* w = findWindow(hwnd);
    if (!w) return Outcome::failure();
    rect = onScreen(*w, w->frame);
    return Outcome::success();
}

Outcome getRestoredWindowRect(HWND hwnd, RECT& rect) {
    Window* w = findWindow(hwnd);
    if (!w) return Outcome::failure();
    // A minimised or maximised window reports the frame it would return to.
    rect = onScreen(*w, (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->restoreFrame : w->frame);
    return Outcome::success();
}

Outcome getClientRect(HWND hwnd, RECT& rect) {
    Window* w = findWindow(hwnd);
    if (!w) return Outcome::failure();
    int width = 0;
    int height = 0;
    clientSize(*w, width, height);
    // The client rectangle always starts at 0, 0.
    rect = RECT{0, 0, width, height};
    return Outcome::success();
}

Outcome getClientInputRect(HWND hwnd, RECT& rect) {
    if (getClientRect(hwnd, rect).failed()) return Outcome::failure();
    // The backend adjusts the rectangle in place.
    if (Window* w = findWindow(hwnd)) backend().clientInputRect(*w, rect);
    return Outcome::success();
}

Outcome clientToScreen(HWND hwnd, POINT& point) {
    Window* w = findWindow(hwnd);
    if (!w) return Outcome::failure();
    // The origin adds up every parent's client origin, so child points convert straight to the
    // screen.
    POINT origin = clientOrigin(*w);
    point.x += origin.x;
    point.y += origin.y;
    return Outcome::success();
}

Outcome screenToClient(HWND hwnd, POINT& point) {
    Window* w = findWindow(hwnd);
    if (!w) return Outcome::failure();
    POINT origin = clientOrigin(*w);
    point.x -= origin.x;
    point.y -= origin.y;
    return Outcome::success();
}

LONG getWindowLong(HWND hwnd, int index) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    if (index == GWL_STYLE) return static_cast<LONG>(w->style);
    if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
    // Any other index reads 0.
    return 0;
}

LONG setWindowLong(HWND hwnd, int index, LONG value) {
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    DWORD* field = index == GWL_STYLE ? &w->style : index == GWL_EXSTYLE ? &w->exStyle : nullptr;
    if (!field) return 0;
    LONG previous = static_cast<LONG>(*field);
    *field = static_cast<DWORD>(value);
    return previous;
}

Outcome setWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Window* w = findWindow(hwnd);
    if (!w) return Outcome::failure();
    RECT frame;
    // SWP_NOMOVE and SWP_NOSIZE keep the current edges and size. A child's frame stays in its
    // parent's client coordinates.
    if (frameAt((flags & SWP_NOMOVE) ? w->frame.left : x, (flags & SWP_NOMOVE) ? w->frame.top : y,
                (flags & SWP_NOSIZE) ? rectWidth(w->frame) : width,
                (flags & SWP_NOSIZE) ? rectHeight(w->frame) : height, frame)
            .failed())
        return Outcome::failure();
    int oldWidth = 0;
    int oldHeight = 0;
    clientSize(*w, oldWidth, oldHeight);
    // Only the topmost flag follows insertAfter. Any other value leaves the stacking alone.
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    }
    w->frame = frame;
    // Moving a minimised or maximised window changes its current frame but keeps the frame it
    // returns to.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->restoreFrame = w->frame;
    WindowSystem& ws = windowSystem();
    if (flags & SWP_HIDEWINDOW) {
        w->style &= ~WS_VISIBLE;
        if (ws.foreground == hwnd) ws.foreground = nullptr;
    }
    if (flags & SWP_SHOWWINDOW) {
        w->style |= WS_VISIBLE;
        if (!(flags & SWP_NOACTIVATE) && !w->parent) ws.foreground = hwnd;
    }
    chooseForeground();
    backend().syncNative(*w);
    int newWidth = 0;
    int newHeight = 0;
    clientSize(*w, newWidth, newHeight);
    // WM_SIZE is sent only when the client size changes, so a pure move sends none.
    if (newWidth != oldWidth || newHeight != oldHeight) sendSize(hwnd);
    return Outcome::success();
}

Outcome setWindowText(HWND hwnd, const std::string& text) {
    Window* w = findWindow(hwnd);
    if (!w) return Outcome::failure();
    w->title = text;
    backend().syncNative(*w);
    return Outcome::success();
}

std::string getWindowText(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w ? w->title : std::string();
}

void adjustWindowRect(RECT& rect, DWORD style, bool menu) {
    int border = 0;
    // Only one border is used, the sizing border first. A window with no frame style gets none.
    if (style & WS_THICKFRAME) {
        border = kSizingBorder;
    } else if (style & WS_DLGFRAME) {
        border = kFixedFrame;
    } else if (style & WS_BORDER) {
        border = kThinBorder;
    }
    rect.left -= border;
    rect.top -= border;
    rect.right += border;
    rect.bottom += border;
    // All of WS_CAPTION's bits must be set. A sizing frame with a caption turns {0, 0, 0, 0} into
    // {-8, -31, 8, 8}.
    if ((style & WS_CAPTION) == WS_CAPTION) rect.top -= kCaptionHeight;
    if (menu) rect.top -= kMenuHeight;
}

int getDeviceCaps(int index) {
    int width = 0;
    int height = 0;
    switch (index) {
        case HORZRES:
            backend().desktopSize(width, height);
            return width;
        case VERTRES:
            backend().desktopSize(width, height);
            return height;
        case BITSPIXEL:
            // The colour depth and the 96 dots per inch are fixed whatever the display.
            return 32;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        default:
            return 0;
    }
}

int getSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return getDeviceCaps(HORZRES);
        case SM_CYSCREEN:
            return getDeviceCaps(VERTRES);
        case SM_CYCAPTION:
            return kCaptionHeight;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return kThinBorder;
        case SM_CXFIXEDFRAME:
        case SM_CYFIXEDFRAME:
            return kFixedFrame;
        case SM_CXSIZEFRAME:
        case SM_CYSIZEFRAME:
            return kSizingBorder;
        case SM_CYMENU:
            return kMenuHeight;
        case SM_DIGITIZER:
            return backend().hasTouchScreen() ? 0x80 | 0x40 : 0;
        default:
            return 0;  // SM_SWAPBUTTON: the buttons are never swapped
    }
}

int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    // The text and caption go from the game's charset to UTF-8. An unknown owner passes null.
    return backend().messageBox(findWindow(owner), gameToUtf8(text), gameToUtf8(caption), flags);
}

void presentFrame(HWND hwnd, const uint32_t* bgra, int width, int height, int pitchBytes) {
    Window* w = findWindow(hwnd);
    // A pitch under four bytes a pixel, or an empty frame, is ignored without error.
    if (!w || !bgra || width <= 0 || height <= 0 || pitchBytes < width * 4) return;
    backend().present(*w, bgra, width, height, pitchBytes);
}

uint32_t* lockFramePixels(HWND hwnd, int width, int height, int& pitchBytes) {
    Window* w = findWindow(hwnd);
    if (!w || width <= 0 || height <= 0) return nullptr;
    // The backend supplies the buffer and its pitch, and showFramePixels then shows what was
    // written.
    return backend().frameTarget(*w, width, height, pitchBytes);
}

void showFramePixels(HWND hwnd) {
    if (Window* w = findWindow(hwnd)) backend().showFrame(*w);
}

bool isWindowSeen(HWND hwnd) {
    Window* w = findWindow(hwnd);
    while (w && w->parent) w = findWindow(w->parent);
    return !w || backend().seen(*w);
}

bool takeFrameLost(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w || !w->frameLost) return false;
    // The flag is reported once and then cleared, so each lost frame is seen by one caller.
    w->frameLost = false;
    return true;
}

}  // namespace velorin::platform
