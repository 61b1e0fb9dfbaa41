#pragma once
// What a scene save needs from the module that owns the message layers: the state it keeps beside
// the records (the "chgmsg" name stack, the out-tween lists, the default style, which layers live in
// the layer tree), and the steps of a load that only it can take. The save data finds it among the
// tag modules; without one, message layers are simply not rebuilt.
#include <string>

namespace velorin {

struct CSceneState;
struct CSaveRecords;

class IMessageLayerScene {
public:
    virtual ~IMessageLayerScene() = default;

    // Copies the module's part of a scene into state.
    virtual void captureScene(CSceneState& state) const = 0;
    // Puts the module's part back, makes the layers that live in the layer tree and gives every
    // layer with a recorded font stack that stack and its top style.
    virtual void restoreScene(const CSceneState& state, const CSaveRecords& records) = 0;
    // Makes name the current message layer (made apart from the layer tree when it is new) and
    // "s.current_message_layer" its name; nothing is recorded or logged.
    virtual void selectLayer(const std::string& name) = 0;
    // The current layer's window after its page was replayed: shown plays its show tweens, hidden
    // finishes its hide tweens at once.
    virtual void settleWindow(bool shown) = 0;
};

}  // namespace velorin
