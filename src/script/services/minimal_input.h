#pragma once
// The touch object used until touch gestures land: no touches, no gestures.
#include "script/services/input_services.h"

namespace velorin {

class CMinimalTouch : public ITouch {
public:
    void update() override {}
    void setLongPressEnabled(bool) override {}
    bool isAvailable() const override { return false; }
};

}  // namespace velorin
