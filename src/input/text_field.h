#pragma once
// CTextField: a single-line text box over the game screen, drawn by the engine, that takes the
// characters typed into the main window while it is shown. Each typed character first reports the
// text as it was (so a variable fed by it lags one character behind while typing); Enter reports the
// complete text and then ends the input, unless it comes within a second of the field appearing, so
// that the key that opened the field cannot also close it.
#include <cstdint>
#include <functional>
#include <string>

#include "input/line_edit.h"
#include "platform/window/window.h"

namespace velorin {

class CTextField {
public:
    static constexpr uint32_t kEnterGuardMs = 1000;
    // What getText gives at most, in bytes.
    static constexpr size_t kTextLimit = 1023;

    explicit CTextField(int charset = 0) : edit_(charset) {}
    virtual ~CTextField();
    CTextField(const CTextField&) = delete;
    CTextField& operator=(const CTextField&) = delete;

    // Places the field at a rectangle of the window's client area; the first show makes it appear
    // (and starts the system's text input). A non-empty text replaces the field's text. True on
    // failure (never: the field needs no window of its own).
    [[nodiscard]] virtual bool show(int x, int y, int width, int height, const std::string& text);
    virtual int getX() const { return x_; }
    virtual int getY() const { return y_; }
    virtual int getWidth() const { return width_; }
    virtual int getHeight() const { return height_; }
    // The text, its first kTextLimit bytes at most (whole characters).
    virtual std::string getText() const;
    virtual void setOnChange(std::function<void(const std::string&)> callback) {
        onChange_ = std::move(callback);
    }
    virtual void setOnEnter(std::function<void()> callback) { onEnter_ = std::move(callback); }
    // A message of the main window: characters are taken (consumed); everything else goes on.
    virtual bool onMessage(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                           platform::LPARAM lParam, platform::LRESULT* result);

    bool isShown() const { return shown_; }
    // Bumped by every change the picture shows (text, place).
    uint32_t getRevision() const { return revision_; }

private:
    CLineEdit edit_;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool shown_ = false;
    uint32_t createdAt_ = 0;
    uint32_t revision_ = 0;
    std::function<void(const std::string&)> onChange_;
    std::function<void()> onEnter_;
};

}  // namespace velorin
