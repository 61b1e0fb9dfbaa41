/*
 * Runs the sound sets. Each load keeps a player in a map under a new id, wrapped in an object that
 * holds its channel volumes and running tweens. The level heard is the master volume scaled by
 * every channel volume, where 1000 leaves it unchanged. Fades and pan glides are tweens keyed by
 * channel; they are stopped when replaced or when their object is destroyed. Every set lists
 * itself process-wide, so a load in any set first drops the stopped sounds of all.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/tween.h"
#include "display/tween_registry.h"

namespace velorin {
namespace {

// Every set of the process: a load in any of them clears the stopped sounds of all.
std::vector<CSoundManager*>& allSets() {
    // Raw pointers, added by each constructor and removed by each destructor, so only living sets
    // are listed.
    static std::vector<CSoundManager*> sets;
    return sets;
}

}  // namespace

// The tweens' setters capture raw pointers to this object or its player, so they stop here with
// it.
CSoundManager::CSoundObject::~CSoundObject() {
    for (const auto& [key, tweenId] : tweens) velorin::stopTween(tweenId);
}

void CSoundManager::CSoundObject::setChannelVolume(int channel, int volume) {
    channelVolumes[channel] = volume;
    applyVolume();
}

void CSoundManager::CSoundObject::applyVolume() {
    // A muted set keeps its sounds silent, those started while it is muted too.
    if (owner->muted_) {
        player->setVolume(0);
        return;
    }
    float v = float(owner->masterVolume_);
    // Each channel multiplies in as thousandths: master 800 with channels 500 and 1000 gives 400,
    // then stays 400.
    for (const auto& [channel, volume] : channelVolumes) v = float(double(volume) * double(v) / 1000.0);
    player->setVolume(int(std::floor(float(v + 0.5f))));
}

int CSoundManager::CSoundObject::channelVolume(int channel) const {
    auto found = channelVolumes.find(channel);
    return found == channelVolumes.end() ? 1000 : found->second;
}

void CSoundManager::CSoundObject::stopTween(int key) {
    auto found = tweens.find(key);
    if (found == tweens.end()) return;
    velorin::stopTween(found->second);
    tweens.erase(found);
}

CSoundManager::CSoundManager(std::shared_ptr<ISoundPlayerFactory> players,
                             std::shared_ptr<CSoundLoaders> loader)
    : players_(std::move(players)), loader_(std::move(loader)) {
    allSets().push_back(this);
}

CSoundManager::~CSoundManager() {
    auto& sets = allSets();
    sets.erase(std::remove(sets.begin(), sets.end(), this), sets.end());
}

CSoundManager::CSoundObject* CSoundManager::find(int id) {
    auto found = sounds_.find(id);
    return found == sounds_.end() ? nullptr : found->second.get();
}

// A sound whose player reports 0 leaves the map, and its id then finds nothing.
void CSoundManager::eraseStopped() {
    for (auto it = sounds_.begin(); it != sounds_.end();) {
        if (it->second->player->isPlaying() == 0) {
            it = sounds_.erase(it);
        } else {
            ++it;
        }
    }
}

int CSoundManager::load(const std::string& name, bool isStatic) {
    // Sounds that ended on their own are dropped too, not only those stopped through stop.
    for (CSoundManager* set : allSets()) set->eraseStopped();
    std::shared_ptr<ISound> sound;
    if (!loader_ || loader_->loadFile(sound, name)) return 0;
    if (!players_) return 0;
    std::shared_ptr<ISoundPlayer> player = players_->create();
    if (!player || player->open(sound, isStatic)) return 0;
    const int id = nextId_++;
    sounds_[id] = std::make_shared<CSoundObject>(this, std::move(player));
    return id;
}

// The tween writes one channel through a raw pointer and is handed the object through setTarget.
// The id that registerTween returns is kept under the channel, so stopTween can end it later.
void CSoundManager::startVolumeTween(const std::shared_ptr<CSoundObject>& object, int channel, int from,
                                     int to, int ms, std::function<void()> onFinished) {
    CSoundObject* target = object.get();
    auto tween = std::make_unique<TTween<int>>(
        [target, channel](int volume) { target->setChannelVolume(channel, volume); }, from, to, ms, 0);
    tween->setTarget(object);
    if (onFinished) tween->setOnFinished(std::move(onFinished));
    // Callers stop any tween on this channel first, since this only overwrites the stored id.
    object->tweens[channel] = registerTween(std::move(tween));
}

bool CSoundManager::play(int id, int fadeMs, bool loop) {
    auto found = sounds_.find(id);
    if (found == sounds_.end()) return true;
    const std::shared_ptr<CSoundObject>& object = found->second;
    object->stopTween(kFadeChannel);
    // A fade-in sets the fade channel to 0 and tweens it to 1000. Without one the channel keeps
    // its value, which an interrupted fade-out may have left part-way, and applyVolume puts the
    // current levels on the player.
    if (fadeMs != 0) {
        object->setChannelVolume(kFadeChannel, 0);
        startVolumeTween(object, kFadeChannel, 0, 1000, fadeMs, nullptr);
    } else {
        object->applyVolume();
    }
    return object->player->play(loop);
}

void CSoundManager::stop(int id, int fadeMs) {
    auto found = sounds_.find(id);
    if (found == sounds_.end()) return;
    std::shared_ptr<CSoundObject> object = found->second;
    object->stopTween(kFadeChannel);
    // Without a fade the sound leaves the map at once. With one, the fade channel glides to 0 and
    // the player then stops, but the sound stays in the map until a later load drops stopped
    // sounds.
    if (fadeMs == 0) {
        sounds_.erase(found);
        return;
    }
    // Weak, so the callback keeps no player alive once its sound is erased.
    std::weak_ptr<ISoundPlayer> player = object->player;
    startVolumeTween(object, kFadeChannel, object->channelVolume(kFadeChannel), 0, fadeMs, [player] {
        if (auto playing = player.lock()) playing->stop();
    });
}

int CSoundManager::isPlaying(int id) {
    CSoundObject* object = find(id);
    return object ? object->player->isPlaying() : 0;
}

uint32_t CSoundManager::getStartTime(int id) {
    CSoundObject* object = find(id);
    return object ? object->player->getStartTime() : 0;
}

int CSoundManager::getChannelVolume(int id, int channel) {
    CSoundObject* object = find(id);
    return object ? object->channelVolume(channel) : -1;
}

int CSoundManager::getPan(int id) {
    CSoundObject* object = find(id);
    return object ? object->player->getPan() : 0;
}

void CSoundManager::setMasterVolume(int volume) {
    masterVolume_ = volume;
    // While muted the new master is only stored; unmuting applies it.
    if (!muted_) setMute(false);
}

// Muting writes 0 to each player directly. applyVolume checks muted_, so sounds played or changed
// while muted stay silent.
void CSoundManager::setMute(bool mute) {
    if (mute) {
        for (auto& [id, object] : sounds_) object->player->setVolume(0);
        muted_ = true;
        return;
    }
    muted_ = false;
    for (auto& [id, object] : sounds_) object->applyVolume();
}

void CSoundManager::setChannelVolume(int id, int channel, int volume, int ms) {
    auto found = sounds_.find(id);
    if (found == sounds_.end()) return;
    const std::shared_ptr<CSoundObject>& object = found->second;
    object->stopTween(channel);
    if (ms == 0) {
        object->setChannelVolume(channel, volume);
    } else {
        startVolumeTween(object, channel, object->channelVolume(channel), volume, ms, nullptr);
    }
}

// The glide starts from the player's current pan and writes through a raw player pointer.
void CSoundManager::setPan(int id, int pan, int ms) {
    auto found = sounds_.find(id);
    if (found == sounds_.end()) return;
    const std::shared_ptr<CSoundObject>& object = found->second;
    object->stopTween(kPanTween);
    if (ms == 0) {
        object->player->setPan(pan);
        return;
    }
    ISoundPlayer* player = object->player.get();
    auto tween = std::make_unique<TTween<int>>([player](int value) { player->setPan(value); },
                                               player->getPan(), pan, ms, 0);
    tween->setTarget(object);
    object->tweens[kPanTween] = registerTween(std::move(tween));
}

void CSoundManager::setEndCallback(int id, std::function<void()> callback) {
    if (CSoundObject* object = find(id)) object->player->setEndCallback(std::move(callback));
}

void CSoundManager::clearEndCallback(int id) {
    if (CSoundObject* object = find(id)) object->player->clearEndCallback();
}

std::function<void()> CSoundManager::getEndCallback(int id) {
    CSoundObject* object = find(id);
    return object ? object->player->getEndCallback() : nullptr;
}

void CSoundManager::update() {
    // An end callback may load or stop sounds, which changes the map: walk a copy of the players.
    std::vector<std::shared_ptr<ISoundPlayer>> players;
    players.reserve(sounds_.size());
    // The copies keep each player alive even if a callback erases its sound during the walk.
    for (auto& [id, object] : sounds_) players.push_back(object->player);
    for (const auto& player : players) player->update();
}

}  // namespace velorin
