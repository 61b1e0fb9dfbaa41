#pragma once
// A sound set: the sounds of one kind (background music, or effects and voices) that are loaded or
// playing, each under an id. A sound's volume is the set's master volume times each of its channel
// volumes / 1000 (permille); fades of volume and pan are tweens of the engine's tween registry.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "sound/sound_loader.h"
#include "sound/sound_player.h"

namespace velorin {

class CSoundManager {
public:
    // One sound of the set. Lives at one address while it is in the set, so that the tweens that
    // drive it reach it directly; its destruction stops them.
    class CSoundObject {
    public:
        CSoundObject(CSoundManager* owner, std::shared_ptr<ISoundPlayer> player)
            : owner(owner), player(std::move(player)) {}
        virtual ~CSoundObject();
        CSoundObject(const CSoundObject&) = delete;
        CSoundObject& operator=(const CSoundObject&) = delete;

        // Keeps the channel's volume and applies the product to the player (the setter volume
        // tweens drive).
        void setChannelVolume(int channel, int volume);
        void applyVolume();
        // The channel's volume; 1000 when it was never set.
        int channelVolume(int channel) const;
        // Stops the tween kept under `key` (a channel, or kPanTween) and forgets it.
        void stopTween(int key);

        CSoundManager* owner;
        std::shared_ptr<ISoundPlayer> player;
        std::map<int, int> channelVolumes;
        std::map<int, int> tweens;
    };

    // The fade channel; channel 0 is the tags' volume, 1 the per-effect volume.
    static constexpr int kFadeChannel = -1;
    // The tween key of a pan move.
    static constexpr int kPanTween = -2;

    CSoundManager(std::shared_ptr<ISoundPlayerFactory> players, std::shared_ptr<CSoundLoaders> loader);
    virtual ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // A new id for the sound of that file (static: held whole; else streamed), first clearing the
    // stopped sounds of every set; 0 when the file cannot be loaded or played.
    int load(const std::string& name, bool isStatic);
    // Starts the sound, fading in over `fadeMs` when not 0. True on failure.
    bool play(int id, int fadeMs, bool loop);
    // Stops at once (the id is gone) or fades out over `fadeMs` and then stops.
    void stop(int id, int fadeMs);
    int isPlaying(int id);
    uint32_t getStartTime(int id);
    int getVolume(int id) { return getChannelVolume(id, 0); }
    // Permille; 1000 for a channel never set; -1 for an id not in the set.
    int getChannelVolume(int id, int channel);
    int getPan(int id);
    int getMasterVolume() const { return masterVolume_; }
    void setMasterVolume(int volume);
    void setMute(bool mute);
    bool isMuted() const { return muted_; }
    void setVolume(int id, int volume) { setChannelVolume(id, 0, volume, 0); }
    void setChannelVolume(int id, int channel, int volume, int ms);
    void setPan(int id, int pan, int ms);
    void setEndCallback(int id, std::function<void()> callback);
    void clearEndCallback(int id);
    // The function the sound calls at its end; empty for none or an id not in the set.
    std::function<void()> getEndCallback(int id);
    void update();

    // The object of an id, or null.
    CSoundObject* find(int id);

private:
    // Registers a linear tween of a channel's volume and keeps it under the channel number.
    void startVolumeTween(const std::shared_ptr<CSoundObject>& object, int channel, int from, int to, int ms,
                          std::function<void()> onFinished);
    void eraseStopped();

    std::shared_ptr<ISoundPlayerFactory> players_;
    std::shared_ptr<CSoundLoaders> loader_;
    std::unordered_map<int, std::shared_ptr<CSoundObject>> sounds_;
    int nextId_ = 1;
    int masterVolume_ = 1000;
    bool muted_ = false;
};

}  // namespace velorin
