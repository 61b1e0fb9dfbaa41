#pragma once
// A sound set as the engine core sees it: the core's waits, sound-end events, mute and variable
// queries reach the set's sounds through this, and the sound tags reach the set itself.
#include <memory>

#include "sound/sound_manager.h"
#include "sound/sound_port.h"

namespace velorin {

class CSoundSet : public ISoundSet {
public:
    explicit CSoundSet(std::shared_ptr<CSoundManager> manager) : manager_(std::move(manager)) {}

    CSoundManager& getManager() { return *manager_; }

    void update() override { manager_->update(); }
    int isPlaying(int id) override { return manager_->isPlaying(id); }
    uint32_t getStartTime(int id) override { return manager_->getStartTime(id); }
    void setMute(bool mute) override { manager_->setMute(mute); }
    int getVolume(int id) override { return manager_->getVolume(id); }
    int getPan(int id) override { return manager_->getPan(id); }
    void setEndCallback(int id, std::function<void()> callback) override {
        manager_->setEndCallback(id, std::move(callback));
    }
    std::function<void()> getEndCallback(int id) override { return manager_->getEndCallback(id); }
    void clearEndCallback(int id) override { manager_->clearEndCallback(id); }
    int getMasterVolume() const override { return manager_->getMasterVolume(); }
    void setMasterVolume(int volume) override { manager_->setMasterVolume(volume); }
    int getChannelVolume(int id, int channel) override { return manager_->getChannelVolume(id, channel); }
    void setChannelVolume(int id, int channel, int volume, int ms) override {
        manager_->setChannelVolume(id, channel, volume, ms);
    }

    // The engine's set: players on the process-wide mixer, sounds read through `loader`.
    static std::shared_ptr<CSoundSet> makeEngineSet(const std::shared_ptr<CSoundLoaders>& loader);

    // The manager behind a set of the core; null when the set is not one of these.
    static CSoundManager* managerOf(ISoundSet* set) {
        auto* own = dynamic_cast<CSoundSet*>(set);
        return own ? &own->getManager() : nullptr;
    }

private:
    std::shared_ptr<CSoundManager> manager_;
};

}  // namespace velorin
