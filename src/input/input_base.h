#pragma once
// CInputBase: the per-frame state of 320 numbered keys and the mouse position, and the emulated key
// events through which touch gestures drive them.
//
// Key indices: 0..255 Windows virtual-key codes (1 and 2 the left and right mouse buttons, 136 and
// 137 one wheel notch up and down, which nothing polls), 256..287 joystick buttons, 288..303
// joystick axis directions, 304..319 joystick hat directions. The base holds keys 0..255; the
// joystick keys belong to CInput, which has a joystick.
//
// Each key goes through the states up (0), pressed this frame (1), held (2), held past the repeat
// delay (3, again in every frame it stays down) and released this frame (4).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/point.h"
#include "foundation/rect.h"

namespace velorin {

class CInputBase {
public:
    static constexpr int KEY_COUNT = 320;
    // The keys of the base: virtual keys, mouse buttons and the wheel; also the keys that can be
    // emulated.
    static constexpr int BASE_KEY_COUNT = 256;
    static constexpr int KEY_LBUTTON = 1;
    static constexpr int KEY_RBUTTON = 2;
    static constexpr int KEY_WHEEL_UP = 136;
    static constexpr int KEY_WHEEL_DOWN = 137;
    static constexpr int KEY_JOYSTICK_BUTTON = 256;
    static constexpr int KEY_JOYSTICK_AXIS = 288;
    static constexpr int KEY_JOYSTICK_HAT = 304;
    static constexpr int DEFAULT_REPEAT_DELAY = 500;

    enum KEY_STATE : int {
        KEY_UP = 0,
        KEY_PRESSED = 1,
        KEY_HELD = 2,
        KEY_REPEATING = 3,
        KEY_RELEASED = 4,
    };

    // The first input made becomes the process-wide one.
    CInputBase();
    virtual ~CInputBase();
    CInputBase(const CInputBase&) = delete;
    CInputBase& operator=(const CInputBase&) = delete;

    // The process-wide input (the engine's), or null while none exists.
    static CInputBase* getInstance();

    // Takes the frame's state. The base only plays emulated events.
    virtual void update(uint32_t now);
    // Every key up, every press time 0; queued emulated events stay.
    virtual void reset();
    // Pressed this frame, or repeating.
    virtual bool isPush(int key);
    // Pressed, held or repeating.
    virtual bool isDown(int key);
    // Pressed this frame.
    virtual bool isDownEdge(int key);
    // Released this frame.
    virtual bool isUpEdge(int key);
    // The edge that decides: the release while emulated events play (a touch decides when the finger
    // lifts), else the press.
    virtual bool isDecide(int key) = 0;
    // The logical mouse point lies in the rectangle, its right and bottom edges included.
    virtual bool isMouseInRect(const IRect& rect);
    // The base has no window; CInput answers for its own.
    virtual bool isMouseInClient();
    // The point in the game's coordinates, and in client pixels of the window.
    virtual CPoint getMousePoint();
    virtual CPoint getRawMousePoint();
    virtual int getRepeatDelay();
    virtual float getScale();
    virtual float getOffsetX();
    virtual float getOffsetY();
    virtual void setRepeatDelay(int ms);
    // The window-to-game transform of the mouse: game point = (client point - offset) x scale.
    virtual void setScale(float scale);
    virtual void setOffset(float x, float y);
    // A client point under that transform, each coordinate rounded half up and held inside int; also
    // what touch points are mapped with.
    static CPoint toGamePoint(const IPoint& client, float scale, float offsetX, float offsetY);

    // Emulated key events (keys 0..255; other keys are ignored). beginEmulation resets every key
    // and holds the real devices off until endEmulation's queued frames have played.
    virtual void beginEmulation();
    // Down: pressed, then held. Up: released, then up.
    virtual void queueKey(int key, bool down);
    // Pressed, released, up.
    virtual void queueKeyClick(int key);
    // Drops what the key still had queued and lets it go up.
    virtual void queueKeyRelease(int key);
    // The point in client pixels; the logical point follows from the transform.
    virtual void setMousePoint(const IPoint& point);
    virtual void endEmulation();

    // One wheel notch: the wheel key is pressed until a query reads it, at the latest until the
    // update after the next one. A notch thus acts only in the frame it was turned for, as a key's
    // press does: one turned while nothing asks for the wheel (a menu that stops the script, a wait)
    // must not fire whatever role asks next, perhaps long after. Dropped while suspended.
    void setWheel(bool up);

    // A window of the engine (the input dialog) takes the keys and the mouse until the next update,
    // which the owner makes only once that window is gone. Meanwhile no query sees an edge or a
    // repeat (keys keep being down or up as they were), and wheel notches and touch gestures are
    // dropped, a gesture to its end even when that comes later. The next update gives the game
    // nothing of what the window took: CInput holds a key pressed meanwhile up until it is released.
    virtual void suspend();
    bool isSuspended() const { return suspended_; }

    // The state of a key of the base (KEY_STATE), without the rules of the queries.
    int getKeyState(int key) const;
    // 0 no emulation, -1 emulation open without an end, n > 0 frames still to play.
    int getEmulationCounter() const { return emulationCounter_; }

protected:
    // At each update: drops a wheel notch that a whole frame left unread.
    void expireWheelNotches();
    // At each update: ends a suspension; true when one was on.
    bool resume();
    // The state as a suspension leaves it: pressed or repeating is held, released is up.
    static int withoutEdge(int state);
    // The mouse at a client point, wherever the point comes from.
    void placeMousePoint(const IPoint& point);
    // Plays one frame of emulated events; false (nothing done) while no emulation runs.
    bool playEmulation();
    // One frame of a polled key: pressed when it goes down, then held, then repeating once `now` is
    // past the press time plus the repeat delay; released when it comes up, then up.
    void advanceKey(int& state, uint32_t& pressTime, bool down, uint32_t now) const;
    // True when the state is one of the states in the mask (bit n: state n).
    static bool inStates(int state, unsigned mask) {
        return state >= 0 && state < 32 && (mask >> state) & 1u;
    }
    // Answers a query for a key of the base; a wheel key that answers true goes up again, so that
    // each notch is seen once.
    bool askBaseKey(int key, unsigned mask, bool consumesWheel);

    static constexpr unsigned PUSH_STATES = (1u << KEY_PRESSED) | (1u << KEY_REPEATING);
    static constexpr unsigned DOWN_STATES = (1u << KEY_PRESSED) | (1u << KEY_HELD) | (1u << KEY_REPEATING);
    static constexpr unsigned DOWN_EDGE_STATES = 1u << KEY_PRESSED;
    static constexpr unsigned UP_EDGE_STATES = 1u << KEY_RELEASED;

    std::array<int, BASE_KEY_COUNT> keyStates_{};
    std::array<uint32_t, BASE_KEY_COUNT> pressTimes_{};
    CPoint mousePoint_;
    CPoint rawMousePoint_;
    int repeatDelay_ = DEFAULT_REPEAT_DELAY;
    float scale_ = 1.0f;
    float offsetX_ = 0.0f;
    float offsetY_ = 0.0f;
    int emulationCounter_ = 0;
    bool suspended_ = false;
    // The touch gesture under way belongs to the window that suspended the input: its emulated
    // events are dropped until the next gesture begins after the suspension.
    bool emulationTaken_ = false;
    // Per wheel key (up, down): its pending notch has already had a frame.
    std::array<bool, 2> wheelNotchHadFrame_{};
    // The emulated states still to play for one key: a few at most, and none for almost every key,
    // so nothing is allocated until one is queued (256 empty deques took 150 KB at every start).
    struct CStateQueue {
        std::vector<int> states;
        std::size_t next = 0;
        bool empty() const { return next == states.size(); }
        std::size_t size() const { return states.size() - next; }
        int takeFront() {
            const int state = states[next++];
            if (empty()) clear();
            return state;
        }
        void push_back(int state) { states.push_back(state); }
        void clear() {
            states.clear();
            next = 0;
        }
    };
    std::array<CStateQueue, BASE_KEY_COUNT> emulatedStates_;
};

}  // namespace velorin
