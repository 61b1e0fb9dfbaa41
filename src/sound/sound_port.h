#pragma once
// What the engine core asks of a sound set (background music; effects and voice).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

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
    // The end function the sound of that id keeps; empty for none or an id the set does not hold.
    virtual std::function<void()> getEndCallback(int) { return {}; }
    // Forgets the end function of that sound; an id the set does not hold is ignored.
    virtual void clearEndCallback(int) {}
    // The volume every sound of the set is scaled by, in permille ("s.bgmvol", "s.sevol").
    virtual int getMasterVolume() const { return 1000; }
    virtual void setMasterVolume(int) {}
    // A volume channel of one sound, in permille: 1000 when never set, -1 for an id not in use.
    // Setting one over `ms` fades to it; an id not in use is ignored.
    virtual int getChannelVolume(int, int) { return -1; }
    virtual void setChannelVolume(int, int, int, int) {}
};

// The engine's two sound sets and the ids its sounds were given, which the waits, the sound-end
// events and the var tag's sound queries read. A boot makes new sets.
struct CSoundSets {
    // Every sound of both sets advances; once per frame.
    void update() {
        bgm->update();
        se->update();
    }
    void setMute(bool mute) {
        bgm->setMute(mute);
        se->setMute(mute);
    }
    // A boot's new sets: the current music and the effect names are forgotten.
    void renew(std::shared_ptr<ISoundSet> music, std::shared_ptr<ISoundSet> effects) {
        *this = CSoundSets{};
        bgm = std::move(music);
        se = std::move(effects);
    }
    // The variable that holds an effect's own volume, and the volume channel it drives.
    static std::string effectGainVariable(const std::string& name) { return "s.segain." + name; }
    static constexpr int EFFECT_GAIN_CHANNEL = 1;

    // The id of the effect the sound tags called `name`; null when there is none.
    const int* findEffect(const std::string& name) const {
        auto found = effectIds.find(name);
        return found == effectIds.end() ? nullptr : &found->second;
    }

    std::shared_ptr<ISoundSet> bgm;  // background music
    std::shared_ptr<ISoundSet> se;   // effects and voice
    int musicId = 0;
    std::map<std::string, int> effectIds;
};

// The engine's sounds as the core drives them. The sound tags keep the two sets and the ids of the
// sounds they started; the core gives them new sets at every boot, advances and mutes them through
// getSets, and has their volumes brought up to date once per frame.
class ISoundPort {
public:
    virtual ~ISoundPort() = default;
    virtual CSoundSets& getSets() = 0;
    // A boot's new sets: the current music and the effect names are forgotten.
    virtual void renewSets(std::shared_ptr<ISoundSet> bgm, std::shared_ptr<ISoundSet> se) = 0;
    // The master volumes and each effect's own gain from the variables ("s.bgmvol", "s.sevol",
    // "s.segain.NAME"); effects found silent lose their names.
    virtual void syncVolumes() = 0;
};

// The sound sets of a tag context's modules, or null when no module keeps them (a core built
// without the sound tags).
template <class Context>
CSoundSets* findSoundSets(const Context& context) {
    ISoundPort* port = context.template findModule<ISoundPort>();
    return port ? &port->getSets() : nullptr;
}

// A set that plays nothing: the core runs without sound devices.
class CMinimalSoundSet : public ISoundSet {
public:
    void update() override {}
    int isPlaying(int) override { return 0; }
    uint32_t getStartTime(int) override { return 0; }
    void setMute(bool) override {}
};

// Sounds without the sound tags: the sets are kept and advanced, and no variable drives them.
class CMinimalSounds : public ISoundPort {
public:
    CSoundSets& getSets() override { return sets_; }
    void renewSets(std::shared_ptr<ISoundSet> bgm, std::shared_ptr<ISoundSet> se) override {
        sets_.renew(std::move(bgm), std::move(se));
    }
    void syncVolumes() override {}

private:
    CSoundSets sets_;
};

}  // namespace velorin
