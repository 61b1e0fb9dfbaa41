#pragma once
// Touch input that never comes: for machines without touch and for the core's tests.
#include "input/input_port.h"

namespace velorin {

class CMinimalTouch : public ITouch {
public:
    void update() override {}
    void setLongPressEnabled(bool) override {}
    bool isAvailable() const override { return false; }
};

}  // namespace velorin
