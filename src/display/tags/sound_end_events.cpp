// CEventTags: the handlers that run when a sound ends: set on the sound, held while the story is
// covered, and kept by a scene save.
#include <algorithm>
#include <utility>

#include "display/layer.h"
#include "display/tags/event_tags.h"
#include "script/services/mode_services.h"
#include "sound/sound_port.h"

namespace velorin {

namespace {

// The set and id of the sound a "soundfinish" tag names: the current music without "id" (an id that
// may name no sound), else the effect of that id; null when the effect table does not hold it.
ISoundSet* findFinishingSound(CSoundSets* found, const CScriptBlock& tag, int& soundId) {
    if (!found) return nullptr;
    CSoundSets& sounds = *found;
    if (!tag.hasAttribute("id")) {
        soundId = sounds.musicId;
        return sounds.bgm.get();
    }
    const int* effect = sounds.findEffect(tag.getAttribute("id"));
    if (!effect) return nullptr;
    soundId = *effect;
    return sounds.se.get();
}

}  // namespace

void CEventTags::onBoot(bool) {
    // The sounds are new: what waited for the old ones is gone, unless a load brings it back.
    heldSoundEnds_.clear();
    scene_ = CEventSceneState();
}

void CEventTags::setSoundEndHandler(const CScriptBlock& tag) {
    int soundId = 0;
    ISoundSet* sounds = findFinishingSound(findSoundSets(context_), tag, soundId);
    // One set inside the right-click routine belongs to the routine and runs there.
    const bool story = !context_.getModes().isInRightClickMode();
    if (sounds) sounds->setEndCallback(soundId, CSoundEnd{this, tag, story});
    // The handler goes with the sound that plays now, for that play only: set before its sound
    // starts, or under a misspelt id, it never runs. A sound skipped is no mistake.
    const bool playing = sounds && sounds->isPlaying(soundId) != 0;
    if (tag.hasAttribute("id") && !playing && !context_.isSkipping())
        context_.logAttribute(LOG_LEVEL_WARNING, tag, "id", tag.getAttribute("id"),
                              "names no sound that plays now; the handler belongs to the sound "
                              "playing when it is set, so set it after each sound it waits for");
}

void CEventTags::clearSoundEndHandler(const CScriptBlock& tag) {
    int soundId = 0;
    if (ISoundSet* sounds = findFinishingSound(findSoundSets(context_), tag, soundId))
        sounds->clearEndCallback(soundId);
}

bool CEventTags::isStoryCovered() {
    const IModes& modes = context_.getModes();
    return modes.isInRightClickMode() || modes.isAvoidScreenShown();
}

void CEventTags::onSoundEnd(const CScriptBlock& handler, bool story) {
    // Run inside the menu, the story's handler would print its next page into the menu and leave
    // the story's wait behind it, with nothing left to end it.
    if (story && isStoryCovered()) {
        heldSoundEnds_.push_back({nextHeldId_++, handler, false});
        return;
    }
    // Hidden windows, the backlog, a transition or a dialog hold the handler until the status comes
    // back, in the core's queue, which no save keeps. A save made meanwhile (the automatic one as
    // the window closes) keeps it from here, or the page it turns would wait for ever after a load.
    if (story && !CScriptStatus::runsHandlers(context_.getCaret().getStatus())) {
        const uint64_t id = nextHeldId_++;
        heldSoundEnds_.push_back({id, handler, true});
        onLayerEvent(ILayer::EVENT_CLICK, true, handler, [this, id] { return takeHeldSoundEnd(id); });
        return;
    }
    onLayerEvent(ILayer::EVENT_CLICK, true, handler, {});
}

bool CEventTags::takeHeldSoundEnd(uint64_t id) {
    const auto held = std::find_if(heldSoundEnds_.begin(), heldSoundEnds_.end(),
                                   [id](const CHeldSoundEnd& entry) { return entry.id == id; });
    if (held == heldSoundEnds_.end()) return false;
    heldSoundEnds_.erase(held);
    return true;
}

void CEventTags::releaseHeldSoundEnds() {
    if (heldSoundEnds_.empty() || isStoryCovered()) return;
    // Those in the status's queue run from there as it comes back, in turn with the clicks it holds.
    std::vector<CScriptBlock> released;
    std::erase_if(heldSoundEnds_, [&released](const CHeldSoundEnd& entry) {
        if (entry.inStatusQueue) return false;
        released.push_back(entry.handler);
        return true;
    });
    for (const CScriptBlock& handler : released) onLayerEvent(ILayer::EVENT_CLICK, true, handler, {});
}

void CEventTags::collectSoundEnd(ISoundSet* set, int id, std::vector<CScriptBlock>& handlers) {
    if (!set || set->isPlaying(id) == 0) return;
    const std::function<void()> end = set->getEndCallback(id);
    const CSoundEnd* own = end.target<CSoundEnd>();
    if (own && own->story) handlers.push_back(own->handler);
}

void CEventTags::transferScene(CSceneFields& fields) {
    // The ended ones first: they ended before the others can.
    scene_.soundEndHandlers.clear();
    for (const CHeldSoundEnd& held : heldSoundEnds_) scene_.soundEndHandlers.push_back(held.handler);
    if (CSoundSets* sounds = findSoundSets(context_)) {
        collectSoundEnd(sounds->bgm.get(), sounds->musicId, scene_.soundEndHandlers);
        for (const auto& [name, id] : sounds->effectIds)
            collectSoundEnd(sounds->se.get(), id, scene_.soundEndHandlers);
    }
    scene_.hasSoundEndHandlers = !scene_.soundEndHandlers.empty();
    scene_.transfer(fields);
}

std::unique_ptr<ISceneStage> CEventTags::stageScene() {
    return std::make_unique<CStagedScene<CEventSceneState>>(scene_);
}

void CEventTags::rebuildScene() {
    std::vector<CScriptBlock> saved;
    saved.swap(scene_.soundEndHandlers);
    scene_.hasSoundEndHandlers = false;
    CSoundSets* sounds = findSoundSets(context_);
    for (const CScriptBlock& handler : saved) {
        int soundId = 0;
        ISoundSet* set = findFinishingSound(sounds, handler, soundId);
        // A looping sound the records started again keeps its handler for its own end. A page that
        // waited for a voice goes on, as if the player had heard it out: in the next frame, as a
        // sound's end comes, once what the script does after its load tag is done.
        if (set && set->isPlaying(soundId) != 0) {
            set->setEndCallback(soundId, CSoundEnd{this, handler, true});
        } else {
            heldSoundEnds_.push_back({nextHeldId_++, handler, false});
        }
    }
}

}  // namespace velorin
