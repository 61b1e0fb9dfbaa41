#pragma once
// The engine core's touch object: the input subsystem's gestures on the main window's touch
// messages, behind the core's and Lua's touch interfaces.
#include <map>

#include "input/input_port.h"
#include "input/velorin_touch.h"
#include "script/lua/lua_input.h"

namespace velorin {

class CMainWindow;

class CEngineTouch : public ITouch, public ILuaTouchQueries {
public:
    // Hooks the window's messages while it lives (null: no window, no touches).
    explicit CEngineTouch(CMainWindow* window);
    ~CEngineTouch() override;
    CEngineTouch(const CEngineTouch&) = delete;
    CEngineTouch& operator=(const CEngineTouch&) = delete;

    void update() override { touch_.update(); }
    void setLongPressEnabled(bool enabled) override { touch_.setLongPressEnabled(enabled); }
    bool isAvailable() const override { return touch_.isAvailable(); }
    int getTouchCount() override { return touch_.getTouchCount(); }
    std::map<int, CPoint> getTouchPoints() override;

private:
    CMainWindow* window_;
    CVelorinTouch touch_;
};

}  // namespace velorin
