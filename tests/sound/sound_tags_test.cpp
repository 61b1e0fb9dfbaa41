// The sound tags on the engine core with the engine's own sound sets, tweens and save data: what
// plays, fades and stops on the virtual clock, what the effect names hold, and the save records.
#include "sound/tags/sound_tags.h"

#include <gtest/gtest.h>

#include "display/tween_registry.h"
#include "foundation/pack_file.h"
#include "save/save_data.h"
#include "save/scene_layout.h"
#include "script/core_fixture.h"
#include "sound/sound_data.h"
#include "sound/tags/sound_set.h"
#include "support/scene_stream.h"
#include "support/temp_dir.h"
#include "text/message_state.h"
#include "text/page_tag_recorder.h"

namespace velorin::testing {
namespace {

// Every fade tween drives this channel of a sound. A 2000 ms fade-in reads about 500 after 1000 ms
// and 1000 once it has ended, so the channel runs linearly from 0 to 1000.
constexpr int kFade = CSoundManager::kFadeChannel;

// Takes the page's text records in place of the text tags, under the current message layer.
class PageRecorder : public ITagModule, public IPageTagRecorder {
public:
    // Keeps a reference to the context it was made with, so the context has to outlive the
    // recorder.
    explicit PageRecorder(ITagContext& context) : context_(context) {}
    void registerTags(CTagTable&) override {}
    void recordPageTag(const CScriptBlock& tag) override {
        // Each tag is filed under the message layer current when it arrives. operator[] makes an
        // empty list for a layer on its first tag.
        records[findMessageState(context_)->currentMessageLayer].push_back(tag);
    }
    std::map<std::string, std::vector<CScriptBlock>> records;

private:
    ITagContext& context_;
};

// The fixture boots the core on real sound sets, tweens and save data in a directory of generated
// waves. It adds a recorder that catches the tags handed to the text records.
class SoundTagsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Pack caches are cleared before the waves are written, so no read cached by an earlier
        // test is served in place of these files.
        clearPackCaches();
        auto wave = [](double seconds) {
            // Each wave is 44100 × seconds frames of a stereo 440 Hz sine at 44100 Hz and
            // amplitude 8000. For example, beep's 0.3 s gives 13230 frames.
            return makeWave({}, pcmBytes(sine(size_t(44100 * seconds), 2, 44100, 440, 8000)));
        };
        dir.write("tune.wav", wave(0.5));
        dir.write("other.wav", wave(0.5));
        dir.write("third.wav", wave(0.5));
        dir.write("beep.wav", wave(0.3));
        dir.write("line.wav", wave(2.0));
        // This file has a sound's name but holds text, so the tests can reach the path for a file
        // that exists yet cannot play.
        dir.write("text.wav", "not a sound at all");
        boot({{"main.iet", "[stop]\n"}});
        for (int i = 0; i < 2; ++i) frame();
    }
    void TearDown() override {
        CoreTest::TearDown();
        // The tween registry is a process-wide instance, so its tweens are deleted here or they
        // would keep running into the next test.
        CTweenRegistry::getInstance().deleteAllTweens();
        clearPackCaches();
    }
    // The engine's sets, tweens and save data in place of the fixture's fakes.
    void adjustServices(CCoreServices& services) override {
        // Only the three factories are taken from the default services; every other service stays
        // the fixture's own.
        const CCoreServices real = makeDefaultCoreServices();
        services.makeSoundSet = real.makeSoundSet;
        services.makeTweenRegistry = real.makeTweenRegistry;
        services.makeSaveData = real.makeSaveData;
        // The fixture's own factory is captured by value and called first. The recorder then goes
        // at the front of the list, and `pages` always points at the recorder from the latest
        // module build.
        services.makeModules = [this, makeModules = services.makeModules](ITagContext& context) {
            std::vector<std::unique_ptr<ITagModule>> modules = makeModules(context);
            auto recorder = std::make_unique<PageRecorder>(context);
            pages = recorder.get();
            modules.insert(modules.begin(), std::move(recorder));
            return modules;
        };
    }

    void exec(const std::string& name, const CScriptBlock::Attributes& attributes, bool replay = false) {
        CScriptBlock tag(name, 3);
        tag.getAttributes() = attributes;
        core->execScriptTag(tag, replay);
    }
    // Frames until `ms` of the virtual clock have passed.
    void pass(int ms) {
        // The loop steps by whole frames and rounds up. With a frame length f, pass(ms) runs
        // ceil(ms / f) frames, so at least `ms` of virtual time passes.
        for (int t = 0; t < ms; t += int(platform::headless::kFrameMs)) frame();
    }

    // Both accessors dereference the sets' managers without a check, so the sets must already
    // exist, as they do after the boot in SetUp.
    CSoundManager& music() { return *CSoundSet::managerOf(core->getSounds().getSets().bgm.get()); }
    CSoundManager& effects() { return *CSoundSet::managerOf(core->getSounds().getSets().se.get()); }
    int musicId() const { return core->getSounds().getSets().musicId; }
    int effectId(const std::string& name) {
        const int* id = core->getSounds().getSets().findEffect(name);
        // 0 stands for "no effect under this name". The tests treat 0 as never being a live id,
        // and the first id after a boot is 1.
        return id ? *id : 0;
    }
    // This is a reference to the live scene state of the sound tags. Tests assign to it to stand
    // in for what a load commits.
    CSoundSceneState& records() { return tags().getRecords(); }
    // The tags the voice tags gave the text records, per message layer.
    std::map<std::string, std::vector<CScriptBlock>>& pageRecords() { return pages->records; }
    CSoundTags& tags() { return *core->findModule<CSoundTags>(); }
    // The log lines about files that cannot be played.
    std::vector<std::string> fileMessages() {
        std::vector<std::string> found;
        // takeLog empties the log, so each call sees only the lines written since the previous
        // take.
        for (const std::string& line : takeLog())
            if (line.find("指定されたファイル") != std::string::npos) found.push_back(line);
        return found;
    }

    // Files are written here and then named by relative path, so this directory is the current one
    // while a test runs.
    CurrentTempDir dir;
    PageRecorder* pages = nullptr;
};

TEST_F(SoundTagsTest, LoopingFollowsTheLoopAttributeAndDecidesTheRecords) {
    struct Case {
        const char* tag;
        const char* loop;  // null: absent
        // 2 means playing in a loop, 1 means playing once and 0 means stopped.
        int playing;
    };
    const Case cases[] = {
        {"splay", nullptr, 2},  {"splay", "0", 1},  {"splay", "off", 2},  {"sfadein", "1", 2},
        {"seplay", nullptr, 1}, {"seplay", "0", 1}, {"seplay", "off", 2}, {"sefadein", "", 2},
    };
    // The cases run back to back with no reset: each tag replaces the music, or the effect named
    // "fx", left by the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " loop=" + (c.loop ? c.loop : "(absent)"));
        CScriptBlock::Attributes attributes = {{"file", "tune"}, {"id", "fx"}};
        if (c.loop) attributes["loop"] = c.loop;
        exec(c.tag, attributes);
        // The second letter tells "splay"/"sfadein" apart from "seplay"/"sefadein".
        const bool isMusic = std::string(c.tag)[1] != 'e';
        const int id = isMusic ? musicId() : effectId("fx");
        ASSERT_NE(id, 0);
        EXPECT_EQ((isMusic ? music() : effects()).isPlaying(id), c.playing);
        if (isMusic) {
            // Music is recorded only while it loops. A piece played once leaves the flag false.
            EXPECT_EQ(records().bgmRecorded, c.playing == 2);
            if (c.playing == 2) {
                // The record keeps the loop attribute as written, and "" when it was absent.
                EXPECT_EQ(records().bgmRecord.getAttribute("loop"), c.loop ? c.loop : "");
            }
        } else {
            // A looping effect keeps its tag; one played once leaves a blank record.
            EXPECT_EQ(records().soundEffectRecords.at("fx").getName(), c.playing == 2 ? c.tag : "");
        }
    }
}

TEST_F(SoundTagsTest, MusicStartsFadesCrossFadesAndStops) {
    exec("splay", {{"file", "tune"}});
    const int first = musicId();
    // A fade-in restarts the music: the old piece goes at once, the new one rises over the time.
    exec("sfadein", {{"file", "other"}, {"time", "2000"}});
    const int second = musicId();
    EXPECT_EQ(music().isPlaying(first), 0);
    // -1 is what an erased id reads, as opposed to 0 for a channel that has been faded down.
    EXPECT_EQ(music().getChannelVolume(first, 0), -1) << "erased, not faded";
    pass(1000);
    EXPECT_NEAR(music().getChannelVolume(second, kFade), 500, 30);
    pass(1100);
    EXPECT_EQ(music().getChannelVolume(second, kFade), 1000);

    // A cross-fade while another is still running: the oldest stops at once, the current fades
    // out, the new one fades in.
    exec("sxfade", {{"file", "tune"}, {"time", "3000"}});
    const int third = musicId();
    // The previous music id is the piece now fading out.
    EXPECT_EQ(tags().getPreviousMusicId(), second);
    pass(1000);
    // This cross-fade starts 1000 ms into a 3000 ms one. The piece that was already fading out
    // (second) stops at once, and the current one (third) becomes the piece fading out.
    exec("sxfade", {{"file", "third"}, {"time", "3000"}, {"gain", "800"}, {"pan", "-500"}});
    const int fourth = musicId();
    EXPECT_EQ(music().isPlaying(second), 0);
    EXPECT_EQ(tags().getPreviousMusicId(), third);
    // gain and pan go to the new piece's own volume and pan, not to the fade channel.
    EXPECT_EQ(music().getVolume(fourth), 800);
    EXPECT_EQ(music().getPan(fourth), -500);
    const int fadingFrom = music().getChannelVolume(third, kFade);
    pass(1500);
    EXPECT_LT(music().getChannelVolume(third, kFade), fadingFrom);
    EXPECT_EQ(music().isPlaying(third), 2);
    // 1500 of the 3000 ms fade-in have passed, so the fade channel is about half way.
    EXPECT_NEAR(music().getChannelVolume(fourth, kFade), 500, 30);
    pass(1600);
    // 3100 ms after this cross-fade began, its 3000 ms fade-out is over and the piece is stopped.
    EXPECT_EQ(music().isPlaying(third), 0) << "stopped once faded out";
    EXPECT_EQ(music().getChannelVolume(fourth, kFade), 1000);

    // A timed stop fades the music, which plays until the fade ends; the id stays.
    exec("sfadeout", {{"time", "500"}});
    // The record flag goes as soon as the timed stop is given, even though the music keeps playing
    // for the length of the fade.
    EXPECT_FALSE(records().bgmRecorded);
    pass(250);
    EXPECT_EQ(music().isPlaying(fourth), 2);
    pass(350);
    EXPECT_EQ(music().isPlaying(fourth), 0);
    EXPECT_EQ(musicId(), fourth);
}

TEST_F(SoundTagsTest, FadesAndPansReachTheirValuesAndEditTheRecords) {
    exec("splay", {{"file", "tune"}, {"gain", "900"}});
    exec("sfade", {{"gain", "300"}, {"time", "400"}});
    exec("span", {{"pan", "700"}, {"time", "400"}});
    // 500 ms is longer than both 400 ms tweens, so the volume and pan have landed on their
    // targets.
    pass(500);
    EXPECT_EQ(music().getVolume(musicId()), 300);
    EXPECT_EQ(music().getPan(musicId()), 700);
    // The records hold the target values as strings.
    EXPECT_EQ(records().bgmRecord.getAttribute("gain"), "300");
    EXPECT_EQ(records().bgmRecord.getAttribute("pan"), "700");

    exec("seplay", {{"id", "rain"}, {"file", "tune"}, {"loop", "1"}});
    exec("sepan", {{"id", "rain"}, {"pan", "-1000"}});
    // Without "gain" the effect fades to silence.
    exec("sefade", {{"id", "rain"}, {"time", "300"}});
    pass(400);
    EXPECT_EQ(effects().getVolume(effectId("rain")), 0);
    EXPECT_EQ(effects().getPan(effectId("rain")), -1000);
    const CScriptBlock& rain = records().soundEffectRecords.at("rain");
    EXPECT_EQ(rain.getName(), "seplay");
    EXPECT_EQ(rain.getAttribute("gain"), "");
    EXPECT_TRUE(rain.hasAttribute("gain"));
    EXPECT_EQ(rain.getAttribute("pan"), "-1000");

    // A name not in use: nothing plays, nothing is recorded, nothing is logged.
    exec("sefade", {{"id", "nobody"}, {"gain", "10"}});
    exec("sepan", {{"id", "nobody"}, {"pan", "10"}});
    exec("sestop", {{"id", "nobody"}});
    EXPECT_EQ(records().soundEffectRecords.count("nobody"), 0u);
    EXPECT_TRUE(fileMessages().empty());
}

TEST_F(SoundTagsTest, MusicTagsWithoutMusicStillEditTheRecord) {
    // No music is playing after SetUp, so musicId is 0. The flag is set by hand so that the stop's
    // effect on it can be seen.
    CSoundSceneState& saved = records();
    saved.bgmRecorded = true;
    exec("sfade", {{"gain", "200"}});
    exec("span", {{"pan", "100"}});
    // The stop clears the flag but keeps the gain and pan written by the tags before it.
    exec("sstop", {});
    EXPECT_FALSE(saved.bgmRecorded);
    EXPECT_EQ(saved.bgmRecord.getAttribute("gain"), "200");
    EXPECT_EQ(saved.bgmRecord.getAttribute("pan"), "100");
    EXPECT_EQ(musicId(), 0);
}

// A tag that stopped a sound and could not start its replacement leaves no record that would bring
// the stopped sound back after a load.
TEST_F(SoundTagsTest, FilesThatCannotPlayAreLoggedAndForgetTheRecordsOfWhatStopped) {
    exec("splay", {{"file", "tune"}});
    const int old = musicId();
    ASSERT_TRUE(records().bgmRecorded);
    // The old piece is stopped before the new file is tried. When the new file fails, nothing is
    // left playing and the record is dropped.
    exec("splay", {{"file", "missing"}});
    EXPECT_EQ(music().isPlaying(old), 0);
    EXPECT_EQ(musicId(), 0);
    EXPECT_FALSE(records().bgmRecorded);

    exec("splay", {{"file", "tune"}});
    const int fading = musicId();
    // A cross-fade to a file that holds text still fades the old piece out over the 300 ms, but no
    // record is kept.
    exec("sxfade", {{"file", "text.wav"}, {"time", "300"}});
    EXPECT_EQ(music().isPlaying(fading), 2) << "the old music still fades out";
    EXPECT_FALSE(records().bgmRecorded);
    pass(400);
    EXPECT_EQ(music().isPlaying(fading), 0);

    exec("seplay", {{"id", "wind"}, {"file", "tune"}, {"loop", "1"}});
    const int wind = effectId("wind");
    // An empty file name under a name in use stops that name's sound and removes its record.
    exec("seplay", {{"id", "wind"}, {"file", ""}, {"loop", "1"}});
    EXPECT_EQ(effects().isPlaying(wind), 0);
    EXPECT_EQ(records().soundEffectRecords.count("wind"), 0u);

    // Each line shows only the tag name and its file attribute; the id, loop and time attributes
    // are left out.
    const std::vector<std::string> expected = {
        "main.iet(3): [splay file=\"missing\"] 指定されたファイルは見つからないか、非対応形式です。",
        "main.iet(3): [sxfade file=\"text.wav\"] 指定されたファイルは見つからないか、非対応形式です。",
        "main.iet(3): [seplay file=\"\"] 指定されたファイルは見つからないか、非対応形式です。",
    };
    EXPECT_EQ(fileMessages(), expected);
}

TEST_F(SoundTagsTest, EffectsOfOneNameReplaceEachOtherAndSkippableOnesStaySilentWhileSkipping) {
    exec("seplay", {{"id", "door"}, {"file", "tune"}, {"loop", "1"}});
    const int first = effectId("door");
    exec("seplay", {{"id", "door"}, {"file", "other"}, {"loop", "1"}});
    EXPECT_EQ(effects().isPlaying(first), 0);
    const int second = effectId("door");
    EXPECT_EQ(effects().isPlaying(second), 2);

    // While command skip is on, a skippable effect stops what was under its name. It plays nothing
    // new and removes the name's record, and the name keeps the stopped id.
    editModes([](CModeSceneState& saved) { saved.commandSkip = true; });
    exec("seplay", {{"id", "door"}, {"file", "beep"}, {"skippable", "1"}});
    EXPECT_EQ(effects().isPlaying(second), 0);
    EXPECT_EQ(effectId("door"), second) << "nothing new under the name";
    EXPECT_EQ(records().soundEffectRecords.count("door"), 0u);
    // Not skippable: plays while skipping.
    exec("seplay", {{"id", "bell"}, {"file", "beep"}, {"skippable", "0"}});
    EXPECT_EQ(effects().isPlaying(effectId("bell")), 1);
    editModes([](CModeSceneState& saved) { saved.commandSkip = false; });

    // A debug skip plays nothing but still records.
    core->setDebugSkipTarget(100);
    const int before = effectId("bell");
    exec("seplay", {{"id", "bell"}, {"file", "tune"}, {"loop", "1"}});
    exec("splay", {{"file", "tune"}});
    core->setDebugSkipTarget(0);
    EXPECT_EQ(effectId("bell"), before);
    EXPECT_EQ(effects().isPlaying(before), 1);
    EXPECT_EQ(musicId(), 0);
    EXPECT_EQ(records().soundEffectRecords.at("bell").getName(), "seplay");
    EXPECT_TRUE(records().bgmRecorded);
}

TEST_F(SoundTagsTest, EffectNamesLastUntilTheFrameThatFindsTheEffectSilent) {
    exec("seplay", {{"id", "beep"}, {"file", "beep"}});
    const int beep = effectId("beep");
    const uint32_t started = effects().getStartTime(beep);
    EXPECT_NE(started, 0u);
    while (effects().isPlaying(beep) != 0) frame();
    const uint32_t length = CTimer::getInstance()->getTime() - started;
    EXPECT_GE(length, 300u);
    EXPECT_LE(length, 300u + 2 * platform::headless::kFrameMs);
    // The name is still there in the frame that first finds the effect silent. It is gone after
    // the next frame.
    frame();
    EXPECT_EQ(core->getSounds().getSets().findEffect("beep"), nullptr);

    // A timed stop of a looping effect: the record goes at once, the name once the fade has ended.
    exec("seplay", {{"id", "rain"}, {"file", "tune"}, {"loop", "1"}});
    // The record is removed at once. The name survives 800 ms into the 1000 ms fade and is gone by
    // 1200 ms.
    exec("sefadeout", {{"id", "rain"}, {"time", "1000"}});
    EXPECT_EQ(records().soundEffectRecords.count("rain"), 0u);
    pass(800);
    EXPECT_NE(core->getSounds().getSets().findEffect("rain"), nullptr);
    pass(400);
    EXPECT_EQ(core->getSounds().getSets().findEffect("rain"), nullptr);
}

TEST_F(SoundTagsTest, VolumeVariablesFollowEachFrame) {
    exec("splay", {{"file", "tune"}});
    exec("seplay", {{"id", "rain"}, {"file", "tune"}, {"loop", "1"}});
    // s.bgmvol and s.sevol set the master volume of music and of effects, and s.segain.<name> sets
    // channel 1 of that name's effect. All three take effect on the next frame.
    core->getVariables().setInt("s.bgmvol", 0);
    core->getVariables().setInt("s.sevol", 400);
    core->getVariables().setInt("s.segain.rain", 500);
    frame();
    EXPECT_EQ(music().getMasterVolume(), 0);
    // A master volume of 0 silences the music without stopping it.
    EXPECT_EQ(music().isPlaying(musicId()), 2) << "silent, still playing";
    EXPECT_EQ(effects().getMasterVolume(), 400);
    EXPECT_EQ(effects().getChannelVolume(effectId("rain"), 1), 500);

    // A later effect of the name starts at its gain before any frame.
    exec("seplay", {{"id", "rain"}, {"file", "other"}, {"loop", "1"}});
    // A new effect under a name that has a gain variable takes that gain when it starts, with no
    // frame in between. A name with no such variable starts at 1000.
    EXPECT_EQ(effects().getChannelVolume(effectId("rain"), 1), 500);
    exec("seplay", {{"id", "wind"}, {"file", "other"}, {"loop", "1"}});
    EXPECT_EQ(effects().getChannelVolume(effectId("wind"), 1), 1000);

    core->getVariables().setInt("s.bgmvol", 1000);
    frame();
    EXPECT_EQ(music().getMasterVolume(), 1000);
}

TEST_F(SoundTagsTest, VoicesPlayAsEffectsAndJoinTheMessageLayersTextRecords) {
    // Voice tags are filed under the layer current at that moment, so the layer is set before the
    // first voice.
    core->getMessages().currentMessageLayer = "msg";
    exec("voice", {{"id", "v"}, {"file", "line"}});
    const int first = effectId("v");
    EXPECT_EQ(effects().isPlaying(first), 1);
    // This closing tag plays nothing, but it is still handed on to the text records.
    exec("/voice", {});
    // The next line's voice cuts the first one off.
    exec("voice", {{"id", "v"}, {"file", "beep"}});
    EXPECT_EQ(effects().isPlaying(first), 0);
    EXPECT_EQ(effects().isPlaying(effectId("v")), 1);

    // Replayed: nothing plays and nothing is recorded.
    exec("voice", {{"id", "w"}, {"file", "beep"}}, true);
    exec("/voice", {}, true);
    EXPECT_EQ(core->getSounds().getSets().findEffect("w"), nullptr);

    const std::vector<CScriptBlock>& texts = pageRecords().at("msg");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].getName(), "voice");
    EXPECT_EQ(texts[0].getAttribute("file"), "line");
    EXPECT_EQ(texts[1].getName(), "/voice");
    EXPECT_EQ(texts[2].getAttribute("file"), "beep");
}

TEST_F(SoundTagsTest, ReplayedTagsPlayButRecordNothing) {
    exec("splay", {{"file", "tune"}, {"loop", "0"}});
    exec("seplay", {{"id", "a"}, {"file", "beep"}});
    // Since the music here was played once, the saved flag is false. The replayed tags below must
    // leave this snapshot as it is.
    const CSoundSceneState saved = records();
    exec("splay", {{"file", "other"}}, true);
    exec("seplay", {{"id", "rain"}, {"file", "tune"}, {"loop", "1"}}, true);
    exec("sfade", {{"gain", "1"}}, true);
    exec("sefade", {{"id", "rain"}, {"gain", "1"}}, true);
    exec("sestop", {{"id", "a"}}, true);
    exec("splay", {{"file", "missing"}}, true);
    EXPECT_EQ(records().bgmRecorded, saved.bgmRecorded);
    EXPECT_TRUE(records().bgmRecord == saved.bgmRecord);
    EXPECT_EQ(records().soundEffectRecords.size(), saved.soundEffectRecords.size());
    // Replayed tags still play: the replayed "rain" loops.
    EXPECT_EQ(effects().isPlaying(effectId("rain")), 2);
}

TEST_F(SoundTagsTest, ABootStopsEverythingAndStartsIdsAgain) {
    exec("splay", {{"file", "tune"}});
    exec("sxfade", {{"file", "other"}, {"time", "1000"}});
    exec("seplay", {{"id", "rain"}, {"file", "tune"}, {"loop", "1"}});
    // After the boot every id and name has been cleared, so the next music id starts again from 1.
    ASSERT_FALSE(core->boot(true));
    EXPECT_EQ(musicId(), 0);
    EXPECT_EQ(tags().getPreviousMusicId(), 0);
    EXPECT_TRUE(core->getSounds().getSets().effectIds.empty());
    exec("splay", {{"file", "tune"}});
    EXPECT_EQ(musicId(), 1);
}

// The sound records through a scene save and a load, in both stream forms: the music tag is in the
// stream only while it is recorded, and the boot of the load empties what ran before.
TEST_F(SoundTagsTest, ASceneSaveCarriesTheRecordsThroughTheLoadsBoot) {
    // The check runs with and without stream tags, and with the music playing and stopped. A boot
    // at the end of each pass leaves the next pass a fresh core.
    for (const bool raw : {false, true}) {
        for (const bool musicStopped : {false, true}) {
            SCOPED_TRACE(std::string(raw ? "untagged" : "tagged") + (musicStopped ? ", music stopped" : ""));
            exec("splay", {{"file", "tune"}, {"loop", "1"}, {"gain", "500"}});
            exec("seplay", {{"id", "rain"}, {"file", "other"}, {"loop", "1"}});
            exec("seplay", {{"id", "once"}, {"file", "beep"}});
            if (musicStopped) exec("sstop", {});
            const CSoundSceneState saved = records();
            ASSERT_EQ(saved.bgmRecord.getName(), "splay") << "a stop keeps the tag, only the flag goes";

            // The stream is written before the boot, so the boot's clearing of the records cannot
            // reach it.
            const std::shared_ptr<CMemory> stream = writeOwnerScene(tags(), raw);

            ASSERT_FALSE(core->boot(true));
            EXPECT_TRUE(records().soundEffectRecords.empty());
            EXPECT_FALSE(records().bgmRecorded);
            EXPECT_TRUE(records().bgmRecord.getName().empty());

            readOwnerScene(tags(), stream, raw);

            EXPECT_TRUE(records().soundEffectRecords == saved.soundEffectRecords);
            // The effect that played once comes back as the blank record it was saved as.
            EXPECT_EQ(records().soundEffectRecords.at("once").getName(), "");
            EXPECT_EQ(records().bgmRecorded, !musicStopped);
            // A stopped piece keeps its tag in memory, but its tag is not written to the stream.
            // After the load its record is an empty block.
            EXPECT_TRUE(records().bgmRecord == (musicStopped ? CScriptBlock() : saved.bgmRecord));
            ASSERT_FALSE(core->boot(true));
        }
    }
}

TEST_F(SoundTagsTest, ARebuildStartsTheRecordedSoundsAndForgetsThoseThatDoNotStart) {
    exec("seplay", {{"id", "rain"}, {"file", "other"}, {"loop", "1"}});
    exec("seplay", {{"id", "once"}, {"file", "beep"}});
    exec("seplay", {{"id", "gone"}, {"file", "third"}, {"loop", "1"}});
    exec("splay", {{"file", "tune"}, {"loop", "1"}, {"gain", "500"}});
    const CSoundSceneState saved = records();
    ASSERT_FALSE(core->boot(true));
    // What a load commits, after the boot; "third" has gone from the game since the save.
    records() = saved;
    std::filesystem::remove("third.wav");
    core->getVariables().setInt("s.sevol", 300);
    takeLog();
    // The rebuild applies the volume variables before anything starts. It restarts the looping
    // records, keeps the blank record without playing it, and drops "gone" with one log line.
    tags().rebuildScene();

    EXPECT_EQ(effects().getMasterVolume(), 300) << "the volumes are in place before anything plays";
    ASSERT_NE(musicId(), 0);
    EXPECT_EQ(music().isPlaying(musicId()), 2);
    EXPECT_EQ(music().getVolume(musicId()), 500);
    EXPECT_EQ(effects().isPlaying(effectId("rain")), 2);
    EXPECT_EQ(effectId("once"), 0);
    EXPECT_TRUE(records().bgmRecorded);
    EXPECT_EQ(records().soundEffectRecords.count("once"), 1u) << "a blank record stays";
    EXPECT_EQ(records().soundEffectRecords.count("rain"), 1u);
    EXPECT_EQ(records().soundEffectRecords.count("gone"), 0u);
    EXPECT_EQ(fileMessages().size(), 1u);
}

// A save is outside bytes: a record holding a tag its kind never holds is skipped, said so, and
// dropped as a sound that did not start.
TEST_F(SoundTagsTest, ARebuildSkipsTagsTheRecordsNeverHold) {
    ASSERT_FALSE(core->boot(true));
    // Each kind of record is given the other kind's tag. The rebuild skips both and logs one line
    // for each.
    records().bgmRecorded = true;
    records().bgmRecord = CScriptBlock("seplay", 1);
    records().bgmRecord.setAttribute("file", "tune");
    records().soundEffectRecords["fx"] = CScriptBlock("splay", 1);
    records().soundEffectRecords["fx"].setAttribute("file", "tune");
    takeLog();
    tags().rebuildScene();
    EXPECT_EQ(musicId(), 0);
    EXPECT_EQ(effectId("fx"), 0);
    EXPECT_FALSE(records().bgmRecorded);
    // A skipped record is dropped like one whose sound did not start: the flag clears and the
    // effect map ends up empty.
    EXPECT_TRUE(records().soundEffectRecords.empty());
    const std::vector<std::string> log = takeLog();
    const auto logged = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    EXPECT_TRUE(
        logged("save data: the music records hold the tag [seplay], which is never recorded there; skipped"));
    EXPECT_TRUE(logged(
        "save data: the sound effect records hold the tag [splay], which is never recorded there; skipped"));
}

}  // namespace
}  // namespace velorin::testing
