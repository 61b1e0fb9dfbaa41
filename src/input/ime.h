#pragma once
// CIme: the in-engine input line. The player types into the current message layer; the engine draws
// the committed text, the composition (underlined) and, while the input method offers them, its
// candidates on the next line. Each change reports the text; Enter reports it once more, ends the
// input and leaves the object deaf to further messages.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/line_edit.h"
#include "platform/window/input_method.h"
#include "platform/window/window.h"

namespace velorin {

// Where the line is drawn: the message layer, seen through what the line needs of it.
class IImeLayer {
public:
    virtual ~IImeLayer() = default;
    // The game's character set of the layer's text.
    virtual int getCharset() const = 0;
    virtual void clearTextNow() = 0;
    virtual void printText(const std::string& text) = 0;
    // Turns the underline of the layer's current style on, or back to what it was.
    virtual void setUnderline(bool on) = 0;
    virtual void newLine() = 0;
};

class CIme {
public:
    CIme() = default;
    virtual ~CIme();
    CIme(const CIme&) = delete;
    CIme& operator=(const CIme&) = delete;

    // Starts the line on `layer` (null: the line is typed unseen) with `text`, closing a previous one; starts
    // the system's text input with the input method off. False (the line cannot fail).
    virtual bool open(std::shared_ptr<IImeLayer> layer, const std::string& text);
    virtual const std::string& getText() const { return edit_.getText(); }
    virtual void setOnChange(std::function<void(const std::string&)> callback) {
        onChange_ = std::move(callback);
    }
    virtual void setOnEnter(std::function<void()> callback) { onEnter_ = std::move(callback); }
    // A message of the main window; true lets it go on to the next handler.
    virtual bool onMessage(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                           platform::LPARAM lParam, platform::LRESULT* result);
    virtual void redraw();
    virtual void close();
    // Closes the line and takes it off its layer, for a line whose screen the game has left.
    void withdraw();

    // What an input method that reports its state hands over: a committed result (appended), the
    // text being composed, and the candidate list with the selected entry (-1: none selected).
    // onMessage calls them for the platform's composition messages (platform/window/input_method.h).
    void commit(const std::string& text);
    void setComposition(const std::string& text);
    void setCandidates(std::vector<std::string> candidates, int selected);
    void closeCandidates() { candidates_.clear(); }

    // Opened and Enter not yet pressed: the line takes the keys.
    bool isOpen() const { return opened_ && !finished_; }
    bool isFinished() const { return finished_; }
    bool isInputMethodOpen() const { return inputMethodOpen_; }

private:
    std::shared_ptr<IImeLayer> layer_;
    CLineEdit edit_;
    std::string composition_;
    std::vector<std::string> candidates_;
    bool opened_ = false;
    bool finished_ = false;
    bool inputMethodOpen_ = false;
    bool textInput_ = false;
    std::function<void(const std::string&)> onChange_;
    std::function<void()> onEnter_;
};

}  // namespace velorin
