#pragma once
// What the engine core asks of a sound set (background music; effects and voice).
#include <cstdint>
#include <functional>

namespace velorin {

class ISoundSet {
public:
    virtual ~ISoundSet() = default;
    // Advances every sound of the set; once per frame.
    virtual void update() = 0;
    // 0 not playing (or an id the set does not hold), 1 playing once, 2 playing in a loop.
    virtual int isPlaying(int id) = 0;
    // The engine-clock time the sound last started playing; 0 when it does not play.
    virtual uint32_t getStartTime(int id) = 0;
    // Silences every player of the set, or restores their volumes.
    virtual void setMute(bool mute) = 0;
    // The permille volume of the sound's channel 0 (1000 when never set); -1 for an id not in use.
    virtual int getVolume(int) { return -1; }
    // The sound's pan, -1000 to 1000; 0 for an id not in use.
    virtual int getPan(int) { return 0; }
    // The sound of that id keeps the function (replacing an earlier one) and calls it once when it
    // finishes playing; an id the set does not hold is ignored. A set that plays nothing never calls
    // it.
    virtual void setEndCallback(int, std::function<void()>) {}
    // Forgets the end function of that sound; an id the set does not hold is ignored.
    virtual void clearEndCallback(int) {}
};

}  // namespace velorin
