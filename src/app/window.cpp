#include "app/window.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace velorin {

using namespace platform;

namespace {

// Windows created without a parent, in creation order.
std::vector<CWindow*>& topLevelWindows() {
    static std::vector<CWindow*> windows;
    return windows;
}

const char kCoreProperty[] = "core";

}  // namespace

bool framedSize(int width, int height, DWORD style, int& framedWidth, int& framedHeight) {
    // The frame is measured on an empty rectangle and added in 64 bits: a size from system.ini may
    // be anything up to INT_MAX, and its frame must not wrap it round to a small window.
    RECT insets{0, 0, 0, 0};
    adjustWindowRect(insets, style, false);
    const int64_t fullWidth = int64_t{width} + insets.right - insets.left;
    const int64_t fullHeight = int64_t{height} + insets.bottom - insets.top;
    if (fullWidth > std::numeric_limits<int>::max() || fullHeight > std::numeric_limits<int>::max())
        return true;
    framedWidth = static_cast<int>(fullWidth);
    framedHeight = static_cast<int>(fullHeight);
    return false;
}

CWindow::CWindow() = default;

CWindow::~CWindow() {
    CWindow::destroy();
    auto& windows = topLevelWindows();
    auto it = std::find(windows.begin(), windows.end(), this);
    if (it != windows.end()) windows.erase(it);
}

bool CWindow::create(int x, int y, int width, int height, int icon, const std::string& className,
                     const std::string& title, DWORD style, int showCommand, HWND parent) {
    destroy();
    className_.clear();
    style_ = style | WS_CLIPCHILDREN;
    showCommand_ = showCommand;
    parent_ = parent;

    screenWidth_ = getDeviceCaps(HORZRES);
    screenHeight_ = getDeviceCaps(VERTRES);

    if (width < 0 || height < 0) return true;
    const bool desktopSized = width == 0 || height == 0;
    int framedWidth = screenWidth_;
    int framedHeight = screenHeight_;
    if (!desktopSized) {
        // The frame is measured first, on an empty client (which always fits): a game window that
        // retries at a smaller size needs it when this size does not fit the coordinates.
        (void)framedSize(0, 0, style_, frameWidth_, frameHeight_);
        if (framedSize(width, height, style_, framedWidth, framedHeight)) return true;
    } else {
        frameWidth_ = 0;
        frameHeight_ = 0;
    }
    if (framedWidth > screenWidth_ || framedHeight > screenHeight_) return true;

    if (x == CENTERED) x = (screenWidth_ - framedWidth) / 2;
    if (y == CENTERED) y = (screenHeight_ - framedHeight) / 2;
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    aspectRatio_ = static_cast<float>(static_cast<double>(static_cast<unsigned>(width)) /
                                      static_cast<double>(static_cast<unsigned>(height)));

    WindowClass windowClass;
    windowClass.name = className;
    windowClass.proc = &CWindow::windowProc;
    windowClass.icon = icon;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    if (registerClass(windowClass).failed()) return true;
    className_ = className;

    handle_ = createWindow(className, title, style_, x, y, framedWidth, framedHeight, parent, this);
    if (!handle_) return true;

    // Without the property no message would reach this object: a window that cannot hold it (its
    // WM_CREATE destroyed it) is a failed creation.
    if (setProp(handle_, kCoreProperty, this).failed()) {
        destroy();
        return true;
    }
    showWindow(handle_, showCommand);
    if (!parent) topLevelWindows().push_back(this);
    return false;
}

void CWindow::setPlacement(int x, int y, int width, int height, DWORD style) {
    int framedWidth = 0;
    int framedHeight = 0;
    // A size whose frame does not fit the coordinates cannot be placed; the window stays as it is.
    if (framedSize(width, height, style, framedWidth, framedHeight)) return;
    frameWidth_ = framedWidth - width;
    frameHeight_ = framedHeight - height;
    if (x == CENTERED) x = (screenWidth_ - framedWidth) / 2;
    if (y == CENTERED) y = (screenHeight_ - framedHeight) / 2;
    setWindowLong(handle_, GWL_STYLE, static_cast<LONG>(style));
    // Fails only without a window, and then there is nothing to place.
    (void)setWindowPos(handle_, nullptr, x, y, framedWidth, framedHeight,
                       SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOCOPYBITS);
}

void CWindow::destroy() {
    if (handle_) {
        // Without the property the window's own WM_DESTROY reaches the default processing only,
        // so a window destroyed by its owner never calls back into a half-destroyed object.
        removeProp(handle_, kCoreProperty);
        // A window that is gone already (closed by the user, destroyed with its parent) is fine here,
        // and so is a class that another window still uses: it is unregistered with that window.
        (void)destroyWindow(handle_);
        handle_ = nullptr;
    }
    if (!className_.empty()) {
        (void)unregisterClass(className_);
        className_.clear();
    }
}

void CWindow::addMessageHandler(uintptr_t owner, MessageHandler handler) {
    handlers_[owner] = std::move(handler);
}

void CWindow::removeMessageHandler(uintptr_t owner) { handlers_.erase(owner); }

bool CWindow::onMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return true; }

bool CWindow::runHandlers(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Looking the next owner up afresh each time keeps the walk valid when a hook adds or
    // removes hooks (itself included); the hook runs from a copy for the same reason.
    auto it = handlers_.begin();
    while (it != handlers_.end()) {
        const uintptr_t owner = it->first;
        MessageHandler handler = it->second;
        if (handler && !handler(hwnd, message, wParam, lParam, result)) return false;
        it = handlers_.upper_bound(owner);
    }
    return true;
}

CWindow* CWindow::getMainWindow() {
    auto& windows = topLevelWindows();
    return windows.empty() ? nullptr : windows.front();
}

LRESULT CWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return 0;
    CWindow* window = nullptr;
    if (message == WM_CREATE) {
        if (auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam))
            window = static_cast<CWindow*>(cs->createParams);
    } else {
        window = static_cast<CWindow*>(getProp(hwnd, kCoreProperty));
    }
    if (!window) return defWindowProc(hwnd, message, wParam, lParam);

    LRESULT result = 0;
    if (!window->onMessage(hwnd, message, wParam, lParam, &result)) return result;
    if (!window->runHandlers(hwnd, message, wParam, lParam, &result)) return result;
    return defWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace velorin
