#pragma once
// The sound tags: background music ("splay", "sxfade", "sstop", "sfade", "span" and their fade
// names), effects named by the script ("seplay", "sestop", "sefade", "sepan" and theirs) and voices
// ("voice", "/voice"). Music lives in the music set, one current piece plus, during a
// cross-fade, the previous one fading out; effects and voices live in the effect set under the
// names the effect ids map keeps. The module is the engine's sound port: it owns both sets.
//
// Besides playing, the tags keep the records a loaded game restarts its sound from: the looping
// music tag and the looping effect tags by name, which a scene save carries; the voice tags join
// the current message layer's text records. A replayed tag (a restore, a backlog voice) writes no
// record.
#include <map>
#include <string>

#include "save/scene_port.h"
#include "script/language/script_block.h"
#include "script/tag_context.h"
#include "sound/sound_port.h"

namespace velorin {

class CSoundManager;

// The sound tags' part of a scene save; every boot empties it.
struct CSoundSceneState {
    // Per effect id: the tag that plays a looping sound effect; an empty tag for one that played
    // once, which stands for "nothing plays".
    std::map<std::string, CScriptBlock> soundEffectRecords;
    // The tag that plays the background music, while looping music plays.
    bool bgmRecorded = false;
    CScriptBlock bgmRecord;

    void transfer(CSceneFields& fields) {
        fields.field("soundEffectRecords", soundEffectRecords);
        fields.field("bgmRecorded", bgmRecorded);
        fields.field("bgmRecord", bgmRecord);
    }
};

class CSoundTags : public ITagModule, public ISoundPort, public ISceneOwner {
public:
    explicit CSoundTags(ITagContext& context) : context_(context) {}

    void registerTags(CTagTable& table) override;
    void onBoot(bool reset) override;

    // The sets of the current boot and the ids of the sounds the tags started.
    CSoundSets& getSets() override { return sets_; }
    void renewSets(std::shared_ptr<ISoundSet> bgm, std::shared_ptr<ISoundSet> se) override {
        sets_.renew(std::move(bgm), std::move(se));
    }
    void syncVolumes() override;

    // "splay", "sfadein": the music starts (fading in over "time"), every earlier piece stops at once.
    void tagSplay(CScriptBlock& tag, bool replay);
    // "sxfade": the current piece fades out while the new one fades in over the same "time".
    void tagSxfade(CScriptBlock& tag, bool replay);
    // "sstop", "sfadeout".
    void tagSstop(CScriptBlock& tag, bool replay);
    void tagSfade(CScriptBlock& tag, bool replay);
    void tagSpan(CScriptBlock& tag, bool replay);
    // "seplay", "sefadein"; the backlog replays a recorded voice through it, as a replay, which
    // hands the end handler of the sound it cuts to the sound it starts.
    void tagSeplay(CScriptBlock& tag, bool replay);
    // "sestop", "sefadeout".
    void tagSestop(CScriptBlock& tag, bool replay);
    void tagSefade(CScriptBlock& tag, bool replay);
    void tagSepan(CScriptBlock& tag, bool replay);
    void tagVoice(CScriptBlock& tag, bool replay);
    void tagEndVoice(CScriptBlock& tag, bool replay);

    // The piece a cross-fade is fading out; 0 for none.
    int getPreviousMusicId() const { return previousMusicId_; }

    // The records a scene save carries.
    CSoundSceneState& getRecords() { return scene_; }

    std::string_view getSceneOwner() const override { return "sounds"; }
    void transferScene(CSceneFields& fields) override { scene_.transfer(fields); }
    std::unique_ptr<ISceneStage> stageScene() override;
    // Starts the recorded music and looping effects again; a sound that does not start loses its
    // record.
    void rebuildScene() override;

private:
    // The sets of the current boot; null when the core was given sets of another kind.
    CSoundManager* music();
    CSoundManager* effects();
    bool isDebugSkipping() const { return context_.getDebugSkipTarget() != 0; }

    // Loads the tag's "file" into the set; 0 (logged) when it cannot be played.
    int load(CSoundManager* set, const CScriptBlock& tag, bool isStatic);
    // The music tag recorded for a load, or forgotten when it does not loop.
    void recordMusic(const CScriptBlock& tag, bool loop, bool replay);
    // A music tag stopped the music and then failed to start its own: a load must not restart it.
    void forgetMusic(bool replay);
    // The same for an effect name whose replacement does not play.
    void forgetEffect(const std::string& name, bool replay);
    // One attribute of a recorded tag follows a fade or pan move ("sfade", "span", "sefade", "sepan").
    void editMusicRecord(const CScriptBlock& tag, const std::string& key, bool replay);
    void editEffectRecord(const CScriptBlock& tag, const std::string& key, bool replay);
    // The current message layer's text records take a voice tag.
    void recordVoiceTag(const CScriptBlock& tag);

    ITagContext& context_;
    CSoundSets sets_;
    int previousMusicId_ = 0;
    CSoundSceneState scene_;
};

}  // namespace velorin
