#pragma once
// What the engine core asks of the full-window movie's tag while the script waits in status 7.
namespace velorin {

class IVideoSkip {
public:
    virtual ~IVideoSkip() = default;
    // How the player may end the movie: 1 by the click role or while skipping, 2 by the right-click
    // role, anything else not at all.
    virtual int getSkipMode() const = 0;
};

}  // namespace velorin
