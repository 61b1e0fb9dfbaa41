#pragma once
// The windows that take text from the player: the message and input dialog, the native text field
// and the in-engine IME line.
#include <memory>
#include <string>

#include "foundation/rect.h"

namespace velorin {

class IDialog {
public:
    virtual ~IDialog() = default;
    // Closes the dialog window (a window button interrupted it).
    virtual void destroy() = 0;
};

class ITextField {
public:
    virtual ~ITextField() = default;
    // Creates or moves the native text field (window pixels).
    virtual void show(int x, int y, int width, int height, const std::string& text) = 0;
};

class IImeLine {
public:
    virtual ~IImeLine() = default;
};

// The open text-taking windows and where their results go.
struct CInputWindows {
    std::shared_ptr<IDialog> dialog;
    std::string dialogResultVariable;
    std::string dialogTextVariable;
    int dialogTextFieldSize = 0;
    std::unique_ptr<IImeLine> imeLine;
    std::unique_ptr<ITextField> textField;
    // The text field's place on the stage, which a resized window maps again.
    CRect textFieldRect;
};

// The module that keeps the text-taking windows (the input-window tags); the core writes the
// dialog's answer and the entered text where they name, and closes and moves the windows.
class IInputWindowsOwner {
public:
    virtual ~IInputWindowsOwner() = default;
    virtual CInputWindows& getInputWindows() = 0;
};

// A dialog without a window.
class CMinimalDialog : public IDialog {
public:
    void destroy() override {}
};

}  // namespace velorin
