#pragma once
// What the tags of other subsystems set of the modes: the mouse cursor's idle hiding ("mouse"), the
// avoid screen's image ("avoid"), and whether the player may open the backlog view and which layers
// fade out while it shows ("backlog"). The mode tags implement it; a tag finds it among the tag
// modules (null when they are not installed).
#include <set>
#include <string>

namespace velorin {

class IModeSettings {
public:
    virtual ~IModeSettings() = default;

    // The idle time in ms after which the mouse cursor hides; 0 never hides it.
    virtual void setMouseAutoHideDelay(int ms) = 0;
    // The image the avoid screen shows; without one its key does nothing.
    virtual void setAvoidImage(const std::string& file) = 0;
    // Whether the backlog key opens the page view.
    virtual void setBacklogAllowed(bool allow) = 0;
    // The layers that fade out while the page view shows, and back in when it closes.
    virtual void setBacklogModeLayers(std::set<std::string> layers) = 0;
};

}  // namespace velorin
