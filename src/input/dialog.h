#pragma once
// CDialog: a small window drawn by the engine over the game: a message with OK, a question with OK
// and Cancel, or a prompt with a one-line text field. It takes the main window's keys and clicks
// while open; OK or Enter answer 1, Cancel or Escape 0, each only from 500 ms after the opening. A
// button answers only a press that began on it, so the press that opened the dialog does not.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "input/line_edit.h"
#include "platform/window/window.h"

namespace velorin {

class CDialog {
public:
    using Callback = std::function<void(int result, const std::string& text)>;

    static constexpr uint32_t kCloseGuardMs = 500;
    static constexpr int kEditId = 100;
    static constexpr int kOkId = 101;
    static constexpr int kCancelId = 102;

    // Where everything lies, in client pixels of the main window.
    struct CLayout {
        // The dialog's client area (its caption bar is drawn above it).
        CRect client;
        // The message or the text field, OK and Cancel (empty without Cancel).
        CRect edit;
        CRect ok;
        CRect cancel;
        // The message's lines; the text field's text comes from getText.
        std::vector<std::string> lines;
        // The message does not fit the main window: it scrolls.
        bool hScroll = false;
        bool vScroll = false;
        // The height of the main window's client area the dialog lies in.
        int parentHeight = 0;
    };

    explicit CDialog(int charset = 0) : edit_(charset) {}
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Opens over `parent` (its client area; null: a desktop-sized one). True on failure: a dialog
    // is open already, or the parent has no client area even after it was restored.
    [[nodiscard]] virtual bool open(platform::HWND parent, const std::string& title,
                                    const std::string& message, bool withCancel, bool withTextField,
                                    Callback callback);
    // The caption drawn above the client area takes `height` pixels: the dialog moves down just
    // enough to show them, but never so far that its bottom leaves the main window.
    void makeRoomAbove(int height);
    // Closes without an answer.
    virtual void destroy();
    virtual bool isOpen() const { return open_; }
    // A message of the main window: keys, characters and clicks are the dialog's while it is open
    // (consumed); everything else goes on.
    virtual bool onMessage(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                           platform::LPARAM lParam, platform::LRESULT* result);
    // The answer: 1 OK, 0 Cancel. Ignored within kCloseGuardMs of the opening.
    void close(int result);

    const CLayout& getLayout() const { return layout_; }
    const std::string& getTitle() const { return title_; }
    bool hasTextField() const { return withTextField_; }
    bool hasCancel() const { return withCancel_; }
    // The control with the keyboard focus: kEditId, kOkId or kCancelId.
    int getFocus() const { return focus_; }
    // The text field's text (the message without one).
    const std::string& getText() const { return edit_.getText(); }
    // Bumped by every change the picture shows.
    uint32_t getRevision() const { return revision_; }
    void setCharset(int charset) { edit_.setCharset(charset); }

private:
    void moveFocus();
    // The control under a point of the main window (kEditId, kOkId, kCancelId), or 0.
    int controlAt(platform::LPARAM lParam) const;

    bool open_ = false;
    bool withTextField_ = false;
    bool withCancel_ = false;
    Callback callback_;
    uint32_t openedAt_ = 0;
    std::string title_;
    CLineEdit edit_;
    CLayout layout_;
    int focus_ = kOkId;
    // The control the left button went down on while the dialog was open, or 0.
    int pressed_ = 0;
    uint32_t revision_ = 0;
};

}  // namespace velorin
