#pragma once
// The tween registry: owns every running tween under an integer id and advances all of them once
// per frame, first thing in the frame update. Ids count up from 1 and are never reused, so 0 is
// never a tween's id. Tweens are advanced in ascending id order, so runs repeat exactly.
//
// The free functions act on the process-wide registry; tests may make their own CTweenRegistry.
#include <cstdint>
#include <map>
#include <memory>

#include "display/tween.h"

namespace velorin {

class CTweenRegistry {
public:
    CTweenRegistry() = default;
    CTweenRegistry(const CTweenRegistry&) = delete;
    CTweenRegistry& operator=(const CTweenRegistry&) = delete;
    ~CTweenRegistry();

    // The process-wide registry. It is never destroyed, so that tweens left at exit are not torn
    // down after the objects their actions reach; shutdown empties it with deleteAllTweens.
    static CTweenRegistry& getInstance();

    // Takes the tween and returns its id; 0 (and nothing stored) for a null tween. A tween
    // registered while the registry updates makes its first step in the next update.
    int registerTween(std::unique_ptr<ITween> tween);
    bool isTweenRegistered(int id) const;
    // Mark the tween of that id; the next update removes it. An unknown id does nothing.
    void stopTween(int id);
    void finishTween(int id);
    // The tween of that id, or null.
    ITween* findTween(int id) const;
    // Advances every tween to `now` (engine clock, ms) in ascending id order and removes those that
    // finished. Actions run inside; they may register, stop and finish tweens.
    void updateTweens(uint32_t now);
    // Deletes every tween. Called from inside an update, it stops them all, and the update deletes
    // them when its walk ends.
    void deleteAllTweens();

    size_t size() const { return active_.size() + pending_.size(); }

private:
    using Table = std::map<int, std::unique_ptr<ITween>>;

    Table active_;
    Table pending_;
    bool updating_ = false;
    bool deleteRequested_ = false;
    int nextId_ = 1;
};

int registerTween(std::unique_ptr<ITween> tween);
bool isTweenRegistered(int id);
void stopTween(int id);
void finishTween(int id);
ITween* findTween(int id);
void updateTweens(uint32_t now);
// The same, at the engine clock's time.
void updateTweens();
void deleteAllTweens();

}  // namespace velorin
