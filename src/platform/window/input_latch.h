#pragma once
// Internal to the platform layer: what a once-per-frame reader of one key sees. A press and its
// release can both arrive between two readings (a tap on a touch pad, a synthetic click); the
// reading after them still sees the key down once. Further presses wait their turn: the reading
// after one that saw the key down sees it up when a newer press is waiting, so each press gets an
// edge of its own and none is lost.
#include <cstdint>

namespace velorin::platform::detail {

class KeyLatch {
public:
    // The key went from up to down.
    void press() {
        if (pending_ < kMaxPending) ++pending_;
    }

    // One reading; `down` is the key as the devices report it now.
    bool sample(bool down) {
        if (pending_ > 0) {
            if (reported_) {
                // The press read last time has been released since: that release is this reading.
                reported_ = false;
                return false;
            }
            --pending_;
            reported_ = true;
            return true;
        }
        reported_ = down;
        return down;
    }

    // Forgets the presses no reading has taken yet; true when there was one.
    bool drop() {
        const bool pressed = pending_ > 0;
        pending_ = 0;
        return pressed;
    }

    void reset() {
        pending_ = 0;
        reported_ = false;
    }

private:
    // A key that is hammered while nobody reads gives at most this many presses later.
    static constexpr uint8_t kMaxPending = 8;
    uint8_t pending_ = 0;
    bool reported_ = false;
};

}  // namespace velorin::platform::detail
