#pragma once
// What a scene save needs from the module that owns the backlog's settings (whether finished pages
// are recorded, and with their fonts). The backlog itself is saved as its own stream; the save data
// finds this module among the tag modules, and without one the settings keep their boot values.
namespace velorin {

struct CSceneState;

class IBacklogScene {
public:
    virtual ~IBacklogScene() = default;

    // Copies the module's settings into state.
    virtual void captureBacklog(CSceneState& state) const = 0;
    // Puts them back after the load's boot.
    virtual void restoreBacklog(const CSceneState& state) = 0;
};

}  // namespace velorin
