#pragma once
// The dialog and the text field behind the engine core's interfaces for them: the core closes the
// dialog when a window button interrupts it and moves the text field when the window is resized.
#include <string>

#include "input/dialog.h"
#include "input/ime.h"
#include "input/text_entry_port.h"
#include "input/text_field.h"

namespace velorin {

class CEngineDialog : public IDialog {
public:
    void destroy() override { dialog.destroy(); }

    CDialog dialog;
};

class CEngineTextField : public ITextField {
public:
    explicit CEngineTextField(int charset) : field(charset) {}
    void show(int x, int y, int width, int height, const std::string& text) override {
        (void)field.show(x, y, width, height, text);
    }

    CTextField field;
};

class CEngineImeLine : public IImeLine {
public:
    CIme ime;
};

}  // namespace velorin
