#pragma once
// The mouse as image layers see it. The input subsystem is built above the display module, so the
// layers reach the engine's input through this interface, which the process-wide input object
// implements and registers.
#include "foundation/point.h"

namespace velorin {

class ILayerInput {
public:
    virtual ~ILayerInput() = default;

    // The mouse in client-area pixels of the main window: what a layer's world matrix maps onto.
    virtual CPoint getRawMousePoint() = 0;
    // The mouse in stage pixels: what layer positions are measured in.
    virtual CPoint getMousePoint() = 0;
    // Key 1 is the left mouse button.
    virtual bool isDown(int key) = 0;
    virtual bool isDownEdge(int key) = 0;
    virtual bool isDecide(int key) = 0;

    // The process-wide input, or null while there is none. The engine's input registers itself when
    // it is made and unregisters (null) when it goes, so layers never keep a dangling one.
    static ILayerInput* getInstance();
    static void setInstance(ILayerInput* input);
};

}  // namespace velorin
