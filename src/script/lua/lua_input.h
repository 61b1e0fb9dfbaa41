#pragma once
// What Lua's input methods ask of the engine's input and touch objects beyond the queries the engine
// core makes itself. The input and touch classes implement these next to the core's interfaces; CLua
// finds them on the core's objects, and answers false, zero or nothing while they are absent.
#include <map>

#include "foundation/point.h"

namespace velorin {

class ILuaInputQueries {
public:
    virtual ~ILuaInputQueries() = default;
    virtual bool isDownEdge(int key) = 0;
    virtual bool isUpEdge(int key) = 0;
    // The logical mouse point: the window point mapped onto the game's screen.
    virtual CPoint getMousePoint() = 0;
    // The window-to-logical transform: logical = (window point - offset) x scale.
    virtual float getScale() = 0;
    virtual float getOffsetX() = 0;
    virtual float getOffsetY() = 0;
    // Sets what the key answers until the next input update: -1 removes the override; any other
    // value is six bits, bit 0 "override present" and bits 1 to 5 the answers of isPush, isDown,
    // isDownEdge, isUpEdge and isDecide.
    virtual void overrideKey(int key, int bits) = 0;
    // overrideKey for every key 0 to 319.
    virtual void overrideAllKeys(int bits) = 0;
};

class ILuaTouchQueries {
public:
    virtual ~ILuaTouchQueries() = default;
    virtual int getTouchCount() = 0;
    // The current window point of every touch, by touch id.
    virtual std::map<int, CPoint> getTouchPoints() = 0;
};

}  // namespace velorin
