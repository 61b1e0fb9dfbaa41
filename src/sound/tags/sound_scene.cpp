// CSoundTags: the sound records in a scene save, and the sounds started again from them after a load.
#include "script/guard/saved_tags.h"
#include "sound/tags/sound_tags.h"

namespace velorin {

std::unique_ptr<ISceneStage> CSoundTags::stageScene() {
    return std::make_unique<CStagedScene<CSoundSceneState>>(scene_);
}

void CSoundTags::rebuildScene() {
    // The load stopped every sound; one whose record does not start it again (its file is gone)
    // loses its record, so that a later save and load do not bring back a sound the player heard
    // stop here. The boot made new sets at full volume, and the frame's own volume update has run
    // before the script that loads: without this the sounds would play too loud until the next
    // frame.
    syncVolumes();
    if (scene_.bgmRecorded) {
        const CScriptBlock music = scene_.bgmRecord;
        replaySavedTag(context_, music, isMusicRecordTag(music.getName()), "music");
        if (sets_.musicId == 0) scene_.bgmRecorded = false;
    }
    // Replaying may not change the records it walks: copies.
    const std::map<std::string, CScriptBlock> effects = scene_.soundEffectRecords;
    for (const auto& [id, tag] : effects) {
        // An empty record (an effect that played once) stands for "nothing plays" and stays.
        if (tag.getName().empty()) continue;
        replaySavedTag(context_, tag, isEffectRecordTag(tag.getName()), "sound effect");
        if (!sets_.findEffect(id)) scene_.soundEffectRecords.erase(id);
    }
}

}  // namespace velorin
