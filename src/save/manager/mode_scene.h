#pragma once
// What a scene save needs from the module that owns the modes: their permissions, options, handlers
// and the right-click routine's state, copied out and put back, and the modes that a load ends. The
// save data finds it among the tag modules; without one the modes keep their boot values.
namespace velorin {

struct CSceneState;

class IModeScene {
public:
    virtual ~IModeScene() = default;

    // Copies the modes' part of a scene into state.
    virtual void captureModes(CSceneState& state) const = 0;
    // Puts it back after the load's boot, before the recorded tags are replayed.
    virtual void restoreModes(const CSceneState& state) = 0;
    // The load is over: auto mode, command skip and control skip end (their out handlers run), so
    // that a loaded game never goes on by itself.
    virtual void finishRestore() = 0;
};

}  // namespace velorin
