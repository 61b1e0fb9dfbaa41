/*
 * Handles the music, effect and voice tags over the engine's two sound sets. Each handler acts
 * through the set's manager, which is null when the core's set is not a CSoundSet. Unless `replay`
 * is set, it then edits the scene records that a save keeps; a replayed tag changes no record.
 * Music and effects are reached by the ids kept in the sets. `syncVolumes`, run each frame,
 * applies the volume variables and drops the names of effects found silent.
 */
#include "sound/tags/sound_tags.h"

#include <functional>

#include "script/values/attribute_values.h"
#include "script/values/velorin_variables.h"
#include "sound/sound_manager.h"
#include "sound/sound_port.h"
#include "sound/tags/sound_set.h"
#include "text/page_tag_recorder.h"

namespace velorin {

namespace {

// The volume channel a tag's "gain" sets.
constexpr int kTagChannel = 0;

int intAttribute(const CScriptBlock& tag, const std::string& key) {
    return attributeToInt(tag.getAttribute(key));
}

// "gain" and "pan" apply only when the tag carries them.
void applyGainAndPan(CSoundManager& set, int id, const CScriptBlock& tag) {
    // The gain goes to channel 0 at once, and the pan moves at once.
    if (tag.hasAttribute("gain")) set.setVolume(id, intAttribute(tag, "gain"));
    if (tag.hasAttribute("pan")) set.setPan(id, intAttribute(tag, "pan"), 0);
}

}  // namespace

// Each fade variant shares its plain tag's handler; they differ only in the "time" the handler
// reads, where 0 plays or stops at once.
void CSoundTags::registerTags(CTagTable& table) {
    table.add("splay", this, &CSoundTags::tagSplay, kDataTag);
    table.add("sfadein", this, &CSoundTags::tagSplay, kDataTag);
    table.add("sxfade", this, &CSoundTags::tagSxfade, kDataTag);
    table.add("sstop", this, &CSoundTags::tagSstop, kDataTag);
    table.add("sfadeout", this, &CSoundTags::tagSstop, kDataTag);
    table.add("sfade", this, &CSoundTags::tagSfade, kDataTag);
    table.add("span", this, &CSoundTags::tagSpan, kDataTag);
    table.add("seplay", this, &CSoundTags::tagSeplay, kDataTag);
    table.add("sefadein", this, &CSoundTags::tagSeplay, kDataTag);
    table.add("sestop", this, &CSoundTags::tagSestop, kDataTag);
    table.add("sefadeout", this, &CSoundTags::tagSestop, kDataTag);
    table.add("sefade", this, &CSoundTags::tagSefade, kDataTag);
    table.add("sepan", this, &CSoundTags::tagSepan, kDataTag);
    table.add("voice", this, &CSoundTags::tagVoice, kDataTag);
    table.add("/voice", this, &CSoundTags::tagEndVoice, kDataTag);
}

// The core gives the boot's new sets through renewSets. A new game starts without records; a load
// commits its own after the boot.
void CSoundTags::onBoot(bool) {
    previousMusicId_ = 0;
    scene_ = CSoundSceneState();
}

void CSoundTags::syncVolumes() {
    CVelorinVariables& variables = context_.getVariables();
    const int musicVolume = variables.getInt("s.bgmvol");
    const int effectVolume = variables.getInt("s.sevol");
    // A master is set only when its variable has changed, not anew every frame.
    if (sets_.bgm->getMasterVolume() != musicVolume) sets_.bgm->setMasterVolume(musicVolume);
    if (sets_.se->getMasterVolume() != effectVolume) sets_.se->setMasterVolume(effectVolume);
    // A name stays until the frame that finds its effect silent; a fading-out effect still plays.
    for (auto entry = sets_.effectIds.begin(); entry != sets_.effectIds.end();) {
        const auto& [name, id] = *entry;
        // A name whose effect has stopped, or never started, is dropped here and is no longer
        // found by the effect tags.
        if (sets_.se->isPlaying(id) == 0) {
            entry = sets_.effectIds.erase(entry);
            continue;
        }
        if (CVariant* gain = variables.find(CSoundSets::effectGainVariable(name))) {
            const int value = gain->getInt();
            // Applied at once, and only when the variable differs from the channel; an effect
            // without a gain variable keeps its channel as it is.
            if (value != sets_.se->getChannelVolume(id, CSoundSets::EFFECT_GAIN_CHANNEL))
                sets_.se->setChannelVolume(id, CSoundSets::EFFECT_GAIN_CHANNEL, value, 0);
        }
        ++entry;
    }
}

// Null when the set is not a CSoundSet, as with the minimal set; the tags then play nothing.
CSoundManager* CSoundTags::music() { return CSoundSet::managerOf(sets_.bgm.get()); }

CSoundManager* CSoundTags::effects() { return CSoundSet::managerOf(sets_.se.get()); }

int CSoundTags::load(CSoundManager* set, const CScriptBlock& tag, bool isStatic) {
    // Without a manager the id is 0 as well, and the file is logged as not found.
    const int id = set ? set->load(tag.getAttribute("file"), isStatic) : 0;
    if (id == 0) context_.logFileNotFound(tag, "file");
    return id;
}

void CSoundTags::recordMusic(const CScriptBlock& tag, bool loop, bool replay) {
    if (replay) return;
    // Only looping music is recorded to be started again; music played once clears the flag, and
    // the old block is no longer used.
    scene_.bgmRecorded = loop;
    if (loop) scene_.bgmRecord = tag;
}

void CSoundTags::forgetMusic(bool replay) { recordMusic(CScriptBlock(), false, replay); }

void CSoundTags::forgetEffect(const std::string& name, bool replay) {
    if (!replay) scene_.soundEffectRecords.erase(name);
}

void CSoundTags::editMusicRecord(const CScriptBlock& tag, const std::string& key, bool replay) {
    // Edits the block even when no music is recorded; a restore reads it only when the flag is
    // set.
    if (!replay) scene_.bgmRecord.setAttribute(key, tag.getAttribute(key));
}

void CSoundTags::editEffectRecord(const CScriptBlock& tag, const std::string& key, bool replay) {
    // Indexing creates the record when the name has none.
    if (!replay) scene_.soundEffectRecords[tag.getAttribute("id")].setAttribute(key, tag.getAttribute(key));
}

void CSoundTags::recordVoiceTag(const CScriptBlock& tag) {
    // Only when the core has a page tag recorder module.
    if (IPageTagRecorder* pages = context_.findModule<IPageTagRecorder>()) pages->recordPageTag(tag);
}

void CSoundTags::tagSplay(CScriptBlock& tag, bool replay) {
    const bool loop = attributeToFlag(tag.getAttribute("loop"));
    if (!isDebugSkipping()) {
        CSoundSets& sounds = sets_;
        CSoundManager* set = music();
        if (set) {
            // Both the current music and any music still fading out from a crossfade stop at once.
            set->stop(sounds.musicId, 0);
            set->stop(previousMusicId_, 0);
        }
        previousMusicId_ = 0;
        // Music always streams.
        sounds.musicId = load(set, tag, false);
        if (sounds.musicId == 0) {
            // A failed play also clears the record, so a restore does not bring back earlier
            // music.
            forgetMusic(replay);
            return;
        }
        // A non-zero id means the manager exists, since `load` gives 0 without one.
        applyGainAndPan(*set, sounds.musicId, tag);
        set->play(sounds.musicId, intAttribute(tag, "time"), loop);
    }
    recordMusic(tag, loop, replay);
}

void CSoundTags::tagSxfade(CScriptBlock& tag, bool replay) {
    const bool loop = attributeToFlag(tag.getAttribute("loop"));
    if (!isDebugSkipping()) {
        CSoundSets& sounds = sets_;
        CSoundManager* set = music();
        const int time = intAttribute(tag, "time");
        // Music still fading out from an earlier crossfade is cut at once. The current music then
        // fades out over the same "time" the new one fades in over, 2000 ms for both when time is
        // 2000.
        if (set) set->stop(previousMusicId_, 0);
        previousMusicId_ = sounds.musicId;
        sounds.musicId = load(set, tag, false);
        // The old music fades out even when the new file fails to load.
        if (set) set->stop(previousMusicId_, time);
        if (sounds.musicId == 0) {
            forgetMusic(replay);
            return;
        }
        applyGainAndPan(*set, sounds.musicId, tag);
        set->play(sounds.musicId, time, loop);
    }
    recordMusic(tag, loop, replay);
}

void CSoundTags::tagSstop(CScriptBlock& tag, bool replay) {
    // Unlike the tags that start music, this one acts during a debug skip as well.
    if (CSoundManager* set = music()) set->stop(sets_.musicId, intAttribute(tag, "time"));
    if (!replay) scene_.bgmRecorded = false;
}

void CSoundTags::tagSfade(CScriptBlock& tag, bool replay) {
    // A fade of channel 0. The record keeps the final gain, which a restore's play applies at
    // once.
    if (CSoundManager* set = music())
        set->setChannelVolume(sets_.musicId, kTagChannel, intAttribute(tag, "gain"),
                              intAttribute(tag, "time"));
    editMusicRecord(tag, "gain", replay);
}

void CSoundTags::tagSpan(CScriptBlock& tag, bool replay) {
    if (CSoundManager* set = music())
        set->setPan(sets_.musicId, intAttribute(tag, "pan"), intAttribute(tag, "time"));
    editMusicRecord(tag, "pan", replay);
}

void CSoundTags::tagSeplay(CScriptBlock& tag, bool replay) {
    const bool loop = isSwitchOn(tag, "loop");
    const std::string& name = tag.getAttribute("id");
    if (!isDebugSkipping()) {
        CSoundSets& sounds = sets_;
        CSoundManager* set = effects();
        // A sound the engine plays again (the backlog's voice link) takes the place of the one it
        // cuts, end handler and all: a page waiting for its voice to end goes on when the replay
        // ends, and at once when the replay does not play. A script's own play drops the handler.
        std::function<void()> cutEnd;
        if (const int* earlier = sounds.findEffect(name); earlier && set) {
            if (replay && set->isPlaying(*earlier) != 0) cutEnd = set->getEndCallback(*earlier);
            set->stop(*earlier, 0);
        }
        auto endCut = [&cutEnd] {
            if (cutEnd) cutEnd();
        };
        // A skippable effect while skipping plays nothing and leaves no record; a carried end
        // handler runs at once.
        if (intAttribute(tag, "skippable") != 0 && context_.isSkipping()) {
            forgetEffect(name, replay);
            endCut();
            return;
        }
        // An effect played once sits whole in memory; a looping one streams.
        const int id = load(set, tag, !loop);
        if (id == 0) {
            forgetEffect(name, replay);
            endCut();
            return;
        }
        // The name maps to the new id before play, so a sound that fails to start is found silent
        // and dropped by the next `syncVolumes`.
        sounds.effectIds[name] = id;
        applyGainAndPan(*set, id, tag);
        // The effect's own gain goes to channel 1 at once, before the sound starts.
        if (CVariant* gain = context_.getVariables().find(CSoundSets::effectGainVariable(name)))
            set->setChannelVolume(id, CSoundSets::EFFECT_GAIN_CHANNEL, gain->getInt(), 0);
        // `play` returns true on failure; a carried end handler then runs now, since this sound
        // does not play.
        if (set->play(id, intAttribute(tag, "time"), loop)) {
            endCut();
        } else if (cutEnd) {
            set->setEndCallback(id, std::move(cutEnd));
        }
    }
    // A blank record is skipped by a restore.
    if (!replay) scene_.soundEffectRecords[name] = loop ? tag : CScriptBlock();
}

void CSoundTags::tagSestop(CScriptBlock& tag, bool replay) {
    const std::string& name = tag.getAttribute("id");
    // Acts during a debug skip as well, unlike the play tags.
    const int* id = sets_.findEffect(name);
    CSoundManager* set = effects();
    // The name stays until the volume synchronisation sees the effect silent.
    if (id && set) set->stop(*id, intAttribute(tag, "time"));
    forgetEffect(name, replay);
}

void CSoundTags::tagSefade(CScriptBlock& tag, bool replay) {
    const int* id = sets_.findEffect(tag.getAttribute("id"));
    // An unknown name changes neither the sound nor its record.
    if (!id) return;
    if (CSoundManager* set = effects())
        set->setChannelVolume(*id, kTagChannel, intAttribute(tag, "gain"), intAttribute(tag, "time"));
    editEffectRecord(tag, "gain", replay);
}

void CSoundTags::tagSepan(CScriptBlock& tag, bool replay) {
    const int* id = sets_.findEffect(tag.getAttribute("id"));
    if (!id) return;
    if (CSoundManager* set = effects()) set->setPan(*id, intAttribute(tag, "pan"), intAttribute(tag, "time"));
    editEffectRecord(tag, "pan", replay);
}

void CSoundTags::tagVoice(CScriptBlock& tag, bool replay) {
    // A replayed voice tag does nothing. Otherwise it plays as an effect with its scene record,
    // and is then kept as a page tag.
    if (replay) return;
    tagSeplay(tag, false);
    recordVoiceTag(tag);
}

void CSoundTags::tagEndVoice(CScriptBlock& tag, bool replay) {
    // The closing tag plays nothing; it is only kept as a page tag.
    if (!replay) recordVoiceTag(tag);
}

}  // namespace velorin
