#pragma once
// CWindow: one native window of the platform's window system, with its geometry, its own message
// handler and message hooks that other parts register by owner.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/window/window.h"

namespace velorin {

class CWindow {
public:
    // Centres the window on the desktop along an axis when given as x or y.
    static constexpr int CENTERED = 0x7FFFFFFF;

    // A message hook: (window, message, wParam, lParam, result) -> true lets the message go on to
    // the next hook and the default processing, false consumes it (the procedure returns *result).
    using MessageHandler = std::function<bool(platform::HWND, platform::UINT, platform::WPARAM,
                                              platform::LPARAM, platform::LRESULT*)>;

    CWindow();
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Creates the window with a client area of width x height (both 0: the whole desktop) with
    // its framed rectangle at (x, y). Destroys an existing window first. True on failure: the
    // framed window does not fit the desktop, the class cannot be registered, or the native
    // window cannot be created.
    [[nodiscard]] virtual bool create(int x, int y, int width, int height, int icon,
                                      const std::string& className, const std::string& title,
                                      platform::DWORD style, int showCommand, platform::HWND parent);
    // Re-styles and moves the window; the stored position, size and style stay as created.
    virtual void setPlacement(int x, int y, int width, int height, platform::DWORD style);
    // Destroys the window and unregisters its class; safe when nothing exists.
    virtual void destroy();

    virtual int getX() const { return x_; }
    virtual int getY() const { return y_; }
    virtual int getWidth() const { return width_; }
    virtual int getHeight() const { return height_; }
    virtual float getAspectRatio() const { return aspectRatio_; }
    virtual const std::string& getClassName() const { return className_; }
    virtual platform::DWORD getStyle() const { return style_; }
    virtual int getShowCommand() const { return showCommand_; }
    virtual platform::HWND getParent() const { return parent_; }
    virtual int getScreenWidth() const { return screenWidth_; }
    virtual int getScreenHeight() const { return screenHeight_; }
    virtual platform::HWND getHandle() const { return handle_; }
    // How much wider and higher the framed window is than its client area (0 at desktop size).
    int getFrameWidth() const { return frameWidth_; }
    int getFrameHeight() const { return frameHeight_; }

    // Stores the hook under the owner (in practice the registering object's address), replacing
    // an earlier hook of that owner. Hooks may add or remove hooks while a message is walked.
    virtual void addMessageHandler(uintptr_t owner, MessageHandler handler);
    virtual void removeMessageHandler(uintptr_t owner);

    // Sees every message before the hooks; false consumes it (the procedure returns *result).
    virtual bool onMessage(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                           platform::LPARAM lParam, platform::LRESULT* result);

    // The first top-level window created, or null.
    static CWindow* getMainWindow();
    // The procedure of every class that CWindow registers.
    static platform::LRESULT windowProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                                        platform::LPARAM lParam);

protected:
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    float aspectRatio_ = 1.0f;
    std::string className_;
    platform::DWORD style_ = 0;
    int showCommand_ = 0;
    platform::HWND parent_ = nullptr;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    platform::HWND handle_ = nullptr;

private:
    // Runs the hooks in ascending owner order; false when one consumed the message.
    bool runHandlers(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                     platform::LPARAM lParam, platform::LRESULT* result);

    std::map<uintptr_t, MessageHandler> handlers_;
};

// The framed size of a client area of width x height for `style` (no menu), computed in 64 bits.
// True when it does not fit an int (the outputs are then unchanged).
[[nodiscard]] bool framedSize(int width, int height, platform::DWORD style, int& framedWidth,
                              int& framedHeight);

}  // namespace velorin
