#include "app/main_window.h"

#include "app/fps.h"
#include "app/startup_message.h"
#include "foundation/dynamic_variables.h"
#include "platform/gl/gl_context.h"
#include "platform/system/charset.h"

namespace velorin {

using namespace platform;

CMainWindow::CMainWindow() : CMainWindow(CEngineSettings::fromStore(CDynamicVariables::getInstance())) {}

CMainWindow::CMainWindow(CEngineSettings settings)
    : CGameApplication(FRAME_RATE), settings_(std::move(settings)) {}

CMainWindow::~CMainWindow() = default;

bool CMainWindow::create(int x, int y, int width, int height, int icon, const std::string& className,
                         const std::string& title, DWORD style, int showCommand, HWND parent) {
    // The window is made once, as the renderer the settings ask for needs it.
    setWindowsMadeForGl(!settings_.isSoftwareRequested());
    if (CGameWindow::create(x, y, width, height, icon, className, title, style, showCommand, parent))
        return true;

    setFixedAspectRatio(settings_.fixedAspectRatio);
    screenSaver_ = settings_.screenSaver;

    core_ = makeEngineCore(*this);
    if (!core_) return true;

    if (core_->isSoftwareRenderer()) {
        // The software renderer draws at the window's size, so a window that had to shrink to
        // fit the desktop cannot show the game.
        if (getWidth() != width || getHeight() != height) {
            showStartupMessage(getHandle(),
                               utf8ToGame("デスクトップ解像度が不足しているため起動できません。"), "", MB_OK);
            return true;
        }
        setPlacement(x, y, width, height, getStyle() & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
    }
    return core_->start();
}

void CMainWindow::update() {
    if (!core_) return;
    core_->update(fps_->getLastTime());
    if (core_->getStatus() == IEngineCore::STATUS_END) postDestroy();
    fps_->setSkipMode(core_->isSkipping());
}

void CMainWindow::draw() {
    if (core_) core_->draw();
}

// A window that is gone already needs no WM_DESTROY.
void CMainWindow::postDestroy() { (void)postMessage(getHandle(), WM_DESTROY, 0, 0); }

bool CMainWindow::onMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    CGameWindow::onMessage(hwnd, message, wParam, lParam, result);
    switch (message) {
        case WM_DESTROY:
            if (core_ && core_->getStatus() != IEngineCore::STATUS_END) core_->saveAutosave();
            postQuitMessage(0);
            return true;

        case WM_SIZE:
            if (core_) {
                if (wParam == SIZE_RESTORED) {
                    core_->onScreenResized();
                } else if (wParam == SIZE_MAXIMIZED) {
                    core_->onDisplayModeChanged();
                }
            }
            return true;

        case WM_CLOSE:
            if (askWindowButton(BUTTON_CLOSE)) return false;
            // The default processing destroys the window at once; the posted WM_DESTROY is then
            // dropped with the window's queue.
            postDestroy();
            return true;

        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (screenSaver_) postDestroy();
            return true;

        case WM_SYSKEYDOWN:
            if (screenSaver_) postDestroy();
            switch (static_cast<int>(wParam)) {
                case VK_RETURN:
                    if (askWindowButton(BUTTON_MAXIMIZE)) return false;
                    if (core_) core_->onDisplayModeChanged();
                    return true;
                case VK_F4:
                    if (askWindowButton(BUTTON_CLOSE)) return false;
                    postDestroy();
                    return true;
                case VK_MENU:
                case VK_F10:
                    // Keeps Alt and F10 from entering the system menu.
                    return false;
                default:
                    return true;
            }

        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    return !askWindowButton(BUTTON_MINIMIZE);
                case SC_MAXIMIZE:
                    return !askWindowButton(BUTTON_MAXIMIZE);
                case SC_RESTORE:
                    // Not from minimised: the window manager took the window out of full screen,
                    // and the game follows as it would leave full screen itself (back to its first
                    // size and place).
                    if (!isFullscreen() || isIconic(hwnd)) return true;
                    if (core_) core_->onDisplayModeChanged();
                    return false;
                default:
                    return true;
            }

        case WM_MOUSEMOVE:
            if (screenSaver_) {
                const CPoint point(getXLParam(lParam), getYLParam(lParam));
                if (firstMousePoint_ == CPoint(0, 0)) {
                    firstMousePoint_ = point;
                } else if (!(point == firstMousePoint_)) {
                    postDestroy();
                }
            }
            if (core_) core_->showCursorOnMove();
            return true;

        case WM_MOUSEWHEEL: {
            if (screenSaver_) postDestroy();
            // Only single notches count; a message that carries several is ignored.
            const int delta = getWheelDeltaWParam(wParam);
            if (core_ && (delta == WHEEL_DELTA || delta == -WHEEL_DELTA)) core_->setWheel(delta > 0);
            return true;
        }

        default:
            return true;
    }
}

}  // namespace velorin
