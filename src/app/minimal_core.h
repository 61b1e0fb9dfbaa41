#pragma once
// The engine core used until the script engine installs its own: it checks that the boot script
// can be opened, then idles with status 0 and draws nothing.
#include "app/engine_core.h"

namespace velorin {

class CMainWindow;

class CMinimalCore : public IEngineCore {
public:
    explicit CMinimalCore(CMainWindow& window);

    // Opens the boot script of the window's settings through the pack file class, as given and then with
    // ".iet" appended. True when neither opens.
    [[nodiscard]] bool start() override;
    void update(uint32_t) override {}
    void draw() override {}
    int getStatus() const override { return 0; }
    bool isSkipping() const override { return false; }
    bool onWindowButton(int) override { return false; }
    void onScreenResized() override {}
    // Switches the window between windowed and full screen unless the software renderer runs.
    void onDisplayModeChanged() override;
    void showCursorOnMove() override {}
    void saveAutosave() override {}
    void setWheel(bool) override {}
    // As the stage decides: whether the settings ask for the software renderer.
    bool isSoftwareRenderer() const override { return softwareRenderer_; }

private:
    CMainWindow& window_;
    bool softwareRenderer_;
};

}  // namespace velorin
