#pragma once
// The windows that take text from the player: the message and input dialog, the native text field
// and the in-engine IME line.
#include <string>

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

}  // namespace velorin
