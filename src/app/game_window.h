#pragma once
// CGameWindow: a window that fits itself onto small desktops, keeps its aspect ratio while the
// user drags the frame, and switches between windowed and full-screen display.
#include <optional>

#include "app/window.h"

namespace velorin {

class CGameWindow : public CWindow {
public:
    CGameWindow() = default;
    ~CGameWindow() override = default;

    // As CWindow::create; when the window does not fit, tries once more with the largest client
    // area of the same aspect ratio that fits the desktop.
    [[nodiscard]] bool create(int x, int y, int width, int height, int icon, const std::string& className,
                              const std::string& title, platform::DWORD style, int showCommand,
                              platform::HWND parent) override;
    int getX() const override { return fullscreen_ ? 0 : CWindow::getX(); }
    int getY() const override { return fullscreen_ ? 0 : CWindow::getY(); }
    // Keeps the proposed frame of WM_SIZING at the window's aspect ratio while that is fixed.
    bool onMessage(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                   platform::LPARAM lParam, platform::LRESULT* result) override;

    virtual void toggleFullscreen();
    virtual bool isFullscreen() const { return fullscreen_; }
    virtual bool isFixedAspectRatio() const { return fixedAspectRatio_; }
    virtual void setFixedAspectRatio(bool fixed) { fixedAspectRatio_ = fixed; }

private:
    void keepAspectRatio(platform::WPARAM edge, platform::RECT& proposed);

    bool fullscreen_ = false;
    // Where the frame stood when the window went full screen: it returns there.
    std::optional<platform::POINT> windowedPlace_;
    bool fixedAspectRatio_ = false;
    bool lastStepHeightDriven_ = false;
};

}  // namespace velorin
