#include "app/game_window.h"

#include <cmath>

namespace velorin {

using namespace platform;

bool CGameWindow::create(int x, int y, int width, int height, int icon, const std::string& className,
                         const std::string& title, DWORD style, int showCommand, HWND parent) {
    if (!CWindow::create(x, y, width, height, icon, className, title, style, showCommand, parent))
        return false;

    // The largest client area of the requested aspect ratio that fits the desktop less the frame
    // measured by the first attempt, centred by its client size.
    const float requested = static_cast<float>(static_cast<double>(static_cast<unsigned>(width)) /
                                               static_cast<double>(static_cast<unsigned>(height)));
    const int availableWidth = getScreenWidth() - getFrameWidth();
    const int availableHeight = getScreenHeight() - getFrameHeight();
    if (availableWidth <= 0 || availableHeight <= 0) return true;
    const float available = static_cast<float>(availableWidth) / static_cast<float>(availableHeight);
    int fitWidth;
    int fitHeight;
    if (requested < available) {
        fitWidth = static_cast<int>(
            std::floor(static_cast<double>(requested * static_cast<float>(availableHeight)) + 0.5));
        fitHeight = availableHeight;
        x = (getScreenWidth() - fitWidth) / 2;
        y = 0;
    } else {
        fitWidth = availableWidth;
        fitHeight = static_cast<int>(
            std::floor(static_cast<double>(static_cast<float>(availableWidth) / requested) + 0.5));
        x = 0;
        y = (getScreenHeight() - fitHeight) / 2;
    }
    // An aspect so extreme that one side rounds to nothing has no window to show (and a 0 would ask
    // for the whole desktop).
    if (fitWidth < 1 || fitHeight < 1) return true;
    return CWindow::create(x, y, fitWidth, fitHeight, icon, className, title, style, showCommand, parent);
}

bool CGameWindow::onMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (message == WM_SIZING && fixedAspectRatio_ && lParam)
        keepAspectRatio(wParam, *reinterpret_cast<RECT*>(lParam));
    return true;
}

void CGameWindow::keepAspectRatio(WPARAM edge, RECT& proposed) {
    int framedWidth = 0;
    int framedHeight = 0;
    // Without a frame that fits the coordinates there is nothing to keep: the proposal stands.
    if (framedSize(getWidth(), getHeight(), getStyle(), framedWidth, framedHeight)) return;
    const int fw = framedWidth - getWidth() + 1;
    const int fh = framedHeight - getHeight() + 1;
    RECT current;
    // Without a window there is no frame to compare with: the proposal stands.
    if (getWindowRect(getHandle(), current).failed()) return;

    bool widthDriven;
    if (lastStepHeightDriven_) {
        widthDriven = proposed.top == current.top && proposed.bottom == current.bottom;
    } else {
        widthDriven = proposed.left != current.left || proposed.right != current.right;
    }

    const float aspect = getAspectRatio();
    if (widthDriven) {
        const int client = proposed.right + 1 - proposed.left - fw;
        const int h = static_cast<int>(static_cast<float>(client) / aspect);
        switch (edge) {
            case WMSZ_TOP:
            case WMSZ_BOTTOM:
                break;
            case WMSZ_TOPLEFT:
            case WMSZ_TOPRIGHT:
                proposed.top = proposed.bottom + 1 - h - fh;
                break;
            default:
                proposed.bottom = proposed.top + h + fh - 1;
                break;
        }
        lastStepHeightDriven_ = false;
    } else {
        const int client = proposed.bottom + 1 - proposed.top - fh;
        const int w = static_cast<int>(static_cast<float>(client) * aspect);
        switch (edge) {
            case WMSZ_LEFT:
            case WMSZ_RIGHT:
                break;
            case WMSZ_TOPLEFT:
            case WMSZ_BOTTOMLEFT:
                proposed.left = proposed.right + 1 - w - fw;
                break;
            default:
                proposed.right = proposed.left + w + fw - 1;
                break;
        }
        lastStepHeightDriven_ = true;
    }
}

void CGameWindow::toggleFullscreen() {
    const HWND hwnd = getHandle();
    if (isIconic(hwnd)) showWindow(hwnd, SW_RESTORE);
    const UINT flags = SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOCOPYBITS;
    if (!fullscreen_) {
        fullscreen_ = true;
        // The window manager placed the frame where it chose at the first map, and the player may
        // have moved it since: the window comes back to where it is now, not to where it was asked;
        // a maximised window (the maximise button leads here) to where it was before the maximise.
        RECT frame;
        if (getRestoredWindowRect(hwnd, frame).ok()) windowedPlace_ = POINT{frame.left, frame.top};
        setWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_CLIPCHILDREN));
        // Like the rest of the switch, a no-op without a window.
        (void)setWindowPos(hwnd, HWND_TOPMOST, 0, 0, getScreenWidth(), getScreenHeight(), flags);
    } else {
        fullscreen_ = false;
        showWindow(hwnd, SW_HIDE);
        setWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(getStyle()));
        int framedWidth = 0;
        int framedHeight = 0;
        // The window was created at this size with this style, so its frame fit the desktop then.
        (void)framedSize(getWidth(), getHeight(), getStyle(), framedWidth, framedHeight);
        const POINT place = windowedPlace_.value_or(POINT{CWindow::getX(), CWindow::getY()});
        (void)setWindowPos(hwnd, HWND_NOTOPMOST, place.x, place.y, framedWidth, framedHeight, flags);
    }
}

}  // namespace velorin
