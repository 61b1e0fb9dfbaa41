// Players on the recording device: streamed and static sounds, once and looped, refills, the end
// of a sound on the virtual clock, and what a player does when asked twice.
#include <gtest/gtest.h>

#include "foundation/file_factory.h"
#include "foundation/pack_file.h"
#include "sound/recorder.h"
#include "sound/sound_data.h"
#include "sound/sound_loader.h"
#include "sound/sound_player.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

using testing::MemorySound;
using testing::Recorder;

// Runs frames of 16 ms, updating the player, until it stops or `limitMs` passed; the recording and
// the clock time (from play) at which the player was found stopped.
struct Frames {
    std::vector<int16_t> recording;
    uint32_t endedAt = 0;
    int callbacks = 0;
};

Frames runFrames(Recorder& recorder, CSoundPlayer& player, uint32_t limitMs) {
    Frames run;
    player.setEndCallback([&run] { ++run.callbacks; });
    uint32_t elapsed = 0;
    while (elapsed < limitMs) {
        auto part = recorder.after(16);
        run.recording.insert(run.recording.end(), part.begin(), part.end());
        elapsed += 16;
        player.update();
        if (player.isPlaying() == 0 && run.endedAt == 0) run.endedAt = elapsed;
    }
    return run;
}

// The recording as 16-bit stereo PCM from a source of the same format at the device's rate.
void expectSoundThenSilence(const std::vector<int16_t>& recording, const std::vector<int16_t>& source) {
    ASSERT_GE(recording.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) ASSERT_EQ(recording[i], source[i]) << "sample " << i;
    for (size_t i = source.size(); i < recording.size(); ++i) ASSERT_EQ(recording[i], 0) << "sample " << i;
}

TEST(PlayerTest, StreamedSoundPlaysEndToEndAndEndsAfterItsLastHalf) {
    // Milliseconds of sound, and when the end is noticed: two refills after the one that found the
    // end, or one half later when the data ends exactly at a half.
    struct Case {
        uint32_t ms;
        uint32_t endMs;
    };
    for (const Case& c : {Case{300, 1000}, Case{1000, 2000}, Case{2300, 3000}}) {
        SCOPED_TRACE(c.ms);
        Recorder recorder(44100);
        const auto source = testing::noise(size_t(c.ms) * 441 / 10 * 2, c.ms);
        CSoundPlayer player(recorder.mixer);
        ASSERT_FALSE(
            player.open(std::make_shared<MemorySound>(testing::pcmBytes(source), 44100, 16, 2), false));
        ASSERT_FALSE(player.play(false));
        EXPECT_EQ(player.isPlaying(), 1);
        const Frames run = runFrames(recorder, player, c.endMs + 500);
        expectSoundThenSilence(run.recording, source);
        EXPECT_GT(run.endedAt, c.endMs);
        EXPECT_LE(run.endedAt, c.endMs + 16);
        EXPECT_EQ(run.callbacks, 1);
        EXPECT_EQ(player.getStartTime(), 0u);
    }
}

TEST(PlayerTest, EightBitSoundsEndInSilenceNotInAClick) {
    Recorder recorder(22050);
    std::string bytes(5000, char(0xC0));
    CSoundPlayer player(recorder.mixer);
    ASSERT_FALSE(player.open(std::make_shared<MemorySound>(bytes, 22050, 8, 1), false));
    ASSERT_FALSE(player.play(false));
    const Frames run = runFrames(recorder, player, 1500);
    EXPECT_EQ(run.recording[0], 0x40 * 256);
    // The rest of the halves is 0x80, which is silence.
    for (size_t i = 5000 * 2; i < run.recording.size(); ++i) ASSERT_EQ(run.recording[i], 0) << i;
}

TEST(PlayerTest, StaticSoundEndsWhenPlayedOutAndLoopsOnItsOwn) {
    Recorder recorder(44100);
    const auto source = testing::noise(4410 * 2 * 3 / 2, 9);  // 150 ms
    CSoundPlayer player(recorder.mixer);
    ASSERT_FALSE(player.open(std::make_shared<MemorySound>(testing::pcmBytes(source), 44100, 16, 2), true));
    ASSERT_FALSE(player.play(false));
    const Frames run = runFrames(recorder, player, 400);
    expectSoundThenSilence(run.recording, source);
    EXPECT_EQ(run.endedAt, 160u);
    EXPECT_EQ(run.callbacks, 1);

    // Looped, it never ends.
    ASSERT_FALSE(player.play(true));
    const Frames looped = runFrames(recorder, player, 400);
    EXPECT_EQ(player.isPlaying(), 2);
    EXPECT_EQ(looped.callbacks, 0);
    for (size_t i = 0; i < looped.recording.size(); ++i)
        ASSERT_EQ(looped.recording[i], source[i % source.size()]) << i;
}

TEST(PlayerTest, LoopedStreamPlaysTheIntroOnceThenRepeatsTheLoopPart) {
    testing::CurrentTempDir dir;
    clearPackCaches();
    // Short parts: the first half already holds the intro and several copies of the loop part.
    const auto intro = testing::noise(size_t(44100 * 0.3) * 2, 21);
    const auto loop = testing::noise(size_t(44100 * 0.2) * 2, 22);
    dir.write("bgm_a.wav", testing::makeWave({}, testing::pcmBytes(intro)));
    dir.write("bgm_b.wav", testing::makeWave({}, testing::pcmBytes(loop)));
    std::shared_ptr<ISound> sound;
    ASSERT_FALSE(CSoundLoaders::makeDefault()->loadFile(sound, "bgm_a"));

    Recorder recorder(44100);
    CSoundPlayer player(recorder.mixer);
    ASSERT_FALSE(player.open(sound, false));
    ASSERT_FALSE(player.play(true));
    EXPECT_EQ(player.isPlaying(), 2);
    const Frames run = runFrames(recorder, player, 4500);
    EXPECT_EQ(run.callbacks, 0);
    ASSERT_GE(run.recording.size(), size_t(44100 * 4.4) * 2);
    for (size_t i = 0; i < run.recording.size(); ++i) {
        const int16_t expected = i < intro.size() ? intro[i] : loop[(i - intro.size()) % loop.size()];
        ASSERT_EQ(run.recording[i], expected) << "sample " << i;
    }
    clearPackCaches();
}

TEST(PlayerTest, ALoopThatReadsNothingMoreGoesSilentInsteadOfReplayingOldHalves) {
    for (int tail : {0, -1}) {
        SCOPED_TRACE(tail);
        Recorder recorder(44100);
        const auto source = testing::noise(size_t(44100 * 1.5) * 2, 31);
        auto sound = std::make_shared<MemorySound>(testing::pcmBytes(source), 44100, 16, 2);
        sound->tail = tail;
        sound->rewindEmpty = true;
        CSoundPlayer player(recorder.mixer);
        ASSERT_FALSE(player.open(sound, false));
        ASSERT_FALSE(player.play(true));
        const Frames run = runFrames(recorder, player, 5000);
        expectSoundThenSilence(run.recording, source);
    }
}

TEST(PlayerTest, PlayStopAndRestartFollowTheState) {
    Recorder recorder(44100);
    const auto source = testing::noise(44100 * 2 * 3, 41);
    CSoundPlayer player(recorder.mixer);
    int callbacks = 0;
    player.setEndCallback([&callbacks] { ++callbacks; });
    EXPECT_TRUE(player.play(false));  // nothing opened
    ASSERT_FALSE(player.open(std::make_shared<MemorySound>(testing::pcmBytes(source), 44100, 16, 2), false));
    ASSERT_FALSE(player.play(false));
    const uint32_t started = player.getStartTime();
    EXPECT_NE(started, 0u);
    recorder.after(100);
    // Playing already: no restart.
    EXPECT_FALSE(player.play(true));
    EXPECT_EQ(player.isPlaying(), 1);
    EXPECT_EQ(player.getStartTime(), started);
    player.stop();
    player.stop();
    EXPECT_EQ(player.isPlaying(), 0);
    EXPECT_EQ(player.getStartTime(), 0u);
    EXPECT_EQ(callbacks, 0);
    // A stopped player plays again from the start of its source.
    recorder.after(50);
    ASSERT_FALSE(player.play(false));
    const auto out = recorder.after(100);
    ASSERT_GE(out.size(), 1000u);
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(out[i], source[i]) << i;
    // An empty sound cannot play and closes the player.
    CSoundPlayer empty(recorder.mixer);
    ASSERT_FALSE(empty.open(std::make_shared<MemorySound>("", 44100, 16, 2), false));
    EXPECT_TRUE(empty.play(false));
    EXPECT_FALSE(empty.getVoice());
    EXPECT_TRUE(empty.play(false));
    // The process-wide silent player was started by the first player and loops.
    ASSERT_TRUE(CSoundPlayer::getSilentPlayer());
    EXPECT_EQ(CSoundPlayer::getSilentPlayer()->isPlaying(), 2);
}

TEST(PlayerTest, VolumeAndPanBecomeHundredthsOfADecibel) {
    const std::pair<int, int> volumes[] = {{1000, 0},  {1500, 0},   {500, -602}, {100, -2000},
                                           {1, -6000}, {0, -10000}, {-5, -10000}};
    for (auto [permille, db] : volumes) EXPECT_EQ(CSoundPlayer::volumeToDb(permille), db) << permille;
    const std::pair<int, int> pans[] = {{0, 0},          {500, 602},    {-500, -602}, {1000, 10000},
                                        {-1000, -10000}, {2000, 10000}, {999, 6000},  {-999, -6000}};
    for (auto [pan, db] : pans) EXPECT_EQ(CSoundPlayer::panToDb(pan), db) << pan;

    // Kept before the voice exists and applied to it once it is heard.
    Recorder recorder(44100);
    CSoundPlayer player(recorder.mixer);
    player.setVolume(500);
    player.setPan(-1000);
    EXPECT_EQ(player.getVolume(), 500);
    EXPECT_EQ(player.getPan(), -1000);
    ASSERT_FALSE(player.open(
        std::make_shared<MemorySound>(testing::pcmBytes(std::vector<int16_t>(800, 10000)), 44100, 16, 2),
        true));
    player.setVolume(500);
    player.setPan(-1000);
    ASSERT_FALSE(player.play(false));
    const auto out = recorder.after(5);
    EXPECT_EQ(out[0], 5000);
    EXPECT_EQ(out[1], 0);
}

}  // namespace
}  // namespace velorin
