#pragma once
// CMainWindow: the game's window and main loop. It owns the engine core, forwards the frame's
// update and draw to it, and turns window messages into engine events.
#include <memory>

#include "app/engine_core.h"
#include "app/game_application.h"
#include "app/game_window.h"
#include "foundation/engine_settings.h"
#include "foundation/point.h"

namespace velorin {

class CMainWindow : public CGameApplication, public CGameWindow {
public:
    static constexpr uint32_t FRAME_RATE = 60;
    // Window buttons as the engine core numbers them.
    static constexpr int BUTTON_CLOSE = 0;
    static constexpr int BUTTON_MAXIMIZE = 1;
    static constexpr int BUTTON_MINIMIZE = 2;

    // The settings as the settings store holds them now.
    CMainWindow();
    explicit CMainWindow(CEngineSettings settings);
    ~CMainWindow() override;

    // Creates the window, then the engine core (through the installed factory), then boots it.
    // True on failure; getHandle() tells whether the window exists (a failed size check of the
    // software renderer or a failed boot) or not.
    [[nodiscard]] bool create(int x, int y, int width, int height, int icon, const std::string& className,
                              const std::string& title, platform::DWORD style, int showCommand,
                              platform::HWND parent) override;
    void update() override;
    void draw() override;
    bool onMessage(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                   platform::LPARAM lParam, platform::LRESULT* result) override;

    const std::shared_ptr<IEngineCore>& getCore() const { return core_; }
    // What the window, its core and the core's stage are made with.
    const CEngineSettings& getSettings() const { return settings_; }
    bool isScreenSaver() const { return screenSaver_; }

private:
    void postDestroy();
    bool askWindowButton(int button) { return core_ && core_->onWindowButton(button); }

    CEngineSettings settings_;

    // Declared before the point so that it is released after it, before the window itself.
    std::shared_ptr<IEngineCore> core_;
    bool screenSaver_ = false;
    // The first mouse position seen in screen-saver mode; (0, 0) until one is seen.
    CPoint firstMousePoint_;
};

}  // namespace velorin
