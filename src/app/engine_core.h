#pragma once
// The seam between the main window and the engine core. The main window talks to the core only
// through IEngineCore, so the shell runs before the script engine exists and the real core
// replaces the minimal one by installing its factory.
#include <cstdint>
#include <functional>
#include <memory>

namespace velorin {

class CMainWindow;

class IEngineCore {
public:
    // The script status that ends the program.
    static constexpr int STATUS_END = 14;

    virtual ~IEngineCore() = default;

    // Boots the core (charset, macro files, first-boot data, the boot script). True on failure.
    [[nodiscard]] virtual bool start() = 0;
    // One frame's update, with the pacer's last clock sample in milliseconds.
    virtual void update(uint32_t ms) = 0;
    // Draws and presents one frame.
    virtual void draw() = 0;
    // The script status; STATUS_END makes the main window close.
    virtual int getStatus() const = 0;
    // True while the engine skips; the frame pacer then does not wait.
    virtual bool isSkipping() const = 0;
    // Window button 0 close, 1 maximise, 2 minimise. True when a script handles it, so that
    // the window does not act on its own.
    virtual bool onWindowButton(int button) = 0;
    // The client area was resized (restored size).
    virtual void onScreenResized() = 0;
    // Switch between windowed and full-screen display.
    virtual void onDisplayModeChanged() = 0;
    // The mouse moved: show the cursor again if it was hidden while idle.
    virtual void showCursorOnMove() = 0;
    // Writes the automatic save (the window is being destroyed).
    virtual void saveAutosave() = 0;
    // One wheel notch up (true) or down (false), taken by the next input update.
    virtual void setWheel(bool up) = 0;
    // True when the stage runs the software renderer (the window must then keep its size).
    virtual bool isSoftwareRenderer() const = 0;
};

// Makes the engine core of a main window. The window calls it once from CMainWindow::create,
// after its native window exists.
using EngineCoreFactory = std::function<std::shared_ptr<IEngineCore>(CMainWindow& window)>;

// Installs the factory that CMainWindow uses; an empty function restores the minimal core.
void setEngineCoreFactory(EngineCoreFactory factory);
// Makes a core with the installed factory (the minimal core when none is installed).
std::shared_ptr<IEngineCore> makeEngineCore(CMainWindow& window);

}  // namespace velorin
