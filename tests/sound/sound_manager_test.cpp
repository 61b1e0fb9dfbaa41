// Sound sets on recording players: ids, the volume product, fades and pans through the tween
// registry, mute, and end callbacks that change the set they run in.
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "display/tween_registry.h"
#include "sound/recorder.h"

namespace velorin {
namespace {

// Follows the players' convention that true means failure: open fails only for a null sound. State
// 0 is stopped, 1 is playing once and 2 is looped; update ends playback only when endNow is set on
// a playing player.
class FakePlayer : public ISoundPlayer {
public:
    bool open(std::shared_ptr<ISound> sound, bool) override { return !sound; }
    void close() override {}
    void update() override {
        if (endNow && state) {
            endNow = false;
            state = 0;
            // The callback is copied and the state cleared before the call, so the callback sees a
            // stopped player and may replace or clear endCallback while it runs.
            if (auto callback = endCallback) callback();
        }
    }
    bool play(bool loop) override {
        // A playing player is not restarted, and play always reports success.
        if (state == 0) state = loop ? 2 : 1;
        return false;
    }
    void stop() override { state = 0; }
    int isPlaying() override { return state; }
    uint32_t getStartTime() override { return state ? 1234 : 0; }
    int getVolume() override { return volume; }
    int getPan() override { return pan; }
    std::function<void()> getEndCallback() override { return endCallback; }
    void setVolume(int v) override { volume = v; }
    void setPan(int p) override { pan = p; }
    void setEndCallback(std::function<void()> callback) override { endCallback = std::move(callback); }
    void clearEndCallback() override { endCallback = nullptr; }

    int state = 0;
    int volume = 1000;
    int pan = 0;
    bool endNow = false;
    std::function<void()> endCallback;
};

// Keeps every player it makes, so a test reaches each one by the order of the loads.
class FakePlayers : public ISoundPlayerFactory {
public:
    std::shared_ptr<ISoundPlayer> create() override {
        auto player = std::make_shared<FakePlayer>();
        made.push_back(player);
        return player;
    }
    std::vector<std::shared_ptr<FakePlayer>> made;
};

// Every name opens except those starting with "missing".
class FakeLoaders : public CSoundLoaders {
public:
    FakeLoaders() : CSoundLoaders(nullptr) {}
    bool loadFile(std::shared_ptr<ISound>& sound, const std::string& name) override {
        // rfind at position 0 is a prefix test, and returning true reports a failed load.
        if (name.rfind("missing", 0) == 0) return true;
        // A steady level of 10000 on both sides, 100 frames.
        std::string bytes;
        for (int i = 0; i < 200; ++i) bytes += "\x10\x27";
        sound = std::make_shared<testing::MemorySound>(bytes, 44100, 16, 2);
        return false;
    }
};

class SoundSetTest : public ::testing::Test {
protected:
    // The tween registry is shared across tests, so it is emptied on both sides to keep one test's
    // fades from running in another.
    void SetUp() override { deleteAllTweens(); }
    void TearDown() override { deleteAllTweens(); }
    // The fake player behind the n-th load (from 0).
    FakePlayer& player(size_t n) { return *players->made.at(n); }

    std::shared_ptr<FakePlayers> players = std::make_shared<FakePlayers>();
    // Declared after players, so the set is built with a factory that already exists.
    CSoundManager set{players, std::make_shared<FakeLoaders>()};
};

TEST_F(SoundSetTest, IdsCountUpAndAreNeverReused) {
    EXPECT_EQ(set.load("a", false), 1);
    // A failed load answers 0 and uses up no id, since the next load gets 2.
    EXPECT_EQ(set.load("missing", false), 0);
    EXPECT_EQ(set.load("b", true), 2);
    set.stop(2, 0);
    // An id the set no longer knows reads -1 here.
    EXPECT_EQ(set.getChannelVolume(2, 0), -1);
    // Stopping id 2 erased it, yet the next id is 3, not 2.
    EXPECT_EQ(set.load("c", false), 3);
    // Unknown ids answer the neutral values and change nothing.
    EXPECT_TRUE(set.play(0, 0, false));
    EXPECT_TRUE(set.play(99, 0, false));
    EXPECT_EQ(set.isPlaying(99), 0);
    EXPECT_EQ(set.getStartTime(99), 0u);
    EXPECT_EQ(set.getPan(99), 0);
    set.setChannelVolume(99, 0, 10, 0);
    set.setEndCallback(99, [] {});
}

// The player's level is the master, set volume and channels multiplied in permille: 500*800/1000 =
// 400, and later 800*333/1000 = 266.4, truncated to 266.
TEST_F(SoundSetTest, VolumeIsTheMasterTimesEveryChannel) {
    const int id = set.load("a", false);
    EXPECT_EQ(set.getChannelVolume(id, 0), 1000);
    set.setVolume(id, 500);
    set.setChannelVolume(id, 1, 800, 0);
    EXPECT_EQ(player(0).volume, 400);
    set.setMasterVolume(800);
    set.setChannelVolume(id, 1, 1000, 0);
    set.setVolume(id, 333);
    EXPECT_EQ(player(0).volume, 266);
    EXPECT_EQ(set.getVolume(id), 333);
    EXPECT_EQ(set.getChannelVolume(id, 1), 1000);
}

TEST_F(SoundSetTest, FadeInThenAFadeOutFromWhereItStood) {
    const int id = set.load("a", false);
    ASSERT_FALSE(set.play(id, 2000, true));
    EXPECT_EQ(player(0).volume, 0);
    // A fade over 2000 ms from 10000 is halfway at 11000, so 1000*0.5 = 500.
    updateTweens(10000);  // the first frame sets the start value
    updateTweens(11000);
    EXPECT_EQ(player(0).volume, 500);
    // Stopping with a fade stops the fade-in and fades out from 500.
    set.stop(id, 500);
    updateTweens(11000);
    EXPECT_EQ(player(0).volume, 500);
    updateTweens(11250);
    EXPECT_EQ(player(0).volume, 250);
    EXPECT_EQ(set.isPlaying(id), 2);
    updateTweens(11500);
    EXPECT_EQ(player(0).volume, 0);
    EXPECT_EQ(set.isPlaying(id), 0);
    // Known until the next load clears the stopped sounds.
    EXPECT_EQ(set.getChannelVolume(id, -1), 0);
    set.load("b", false);
    EXPECT_EQ(set.getChannelVolume(id, -1), -1);
}

// A full fade-in leaves its channel at 1000, so the player gets the product of the rest: the set
// volume of 600.
TEST_F(SoundSetTest, AFullFadeInReachesTheOtherChannelsProduct) {
    const int id = set.load("a", false);
    set.setVolume(id, 600);
    ASSERT_FALSE(set.play(id, 2000, false));
    updateTweens(10000);
    updateTweens(12000);
    EXPECT_EQ(player(0).volume, 600);
    EXPECT_EQ(set.getChannelVolume(id, -1), 1000);
}

// While muted, every player stays at 0 whatever the volumes do. Unmuting applies the latest
// values: a gets 500*800/1000 = 400 and b gets 500.
TEST_F(SoundSetTest, MuteSilencesEverySoundAndThoseStartedWhileMuted) {
    const int a = set.load("a", false);
    set.setVolume(a, 700);
    ASSERT_FALSE(set.play(a, 0, true));
    set.setMute(true);
    EXPECT_EQ(player(0).volume, 0);
    const int b = set.load("b", false);
    ASSERT_FALSE(set.play(b, 0, false));
    EXPECT_EQ(player(1).volume, 0);
    set.setMasterVolume(500);
    set.setVolume(a, 800);
    EXPECT_EQ(player(0).volume, 0);
    set.setMute(false);
    EXPECT_EQ(player(0).volume, 400);
    EXPECT_EQ(player(1).volume, 500);
}

TEST_F(SoundSetTest, APanMoveStartsFromThePlayersPanAndASecondOneReplacesIt) {
    const int id = set.load("a", false);
    set.setPan(id, -400, 0);
    EXPECT_EQ(set.getPan(id), -400);
    set.setPan(id, 600, 1000);
    updateTweens(10000);
    // A move from -400 to 600 over 1000 ms is halfway at 10500: -400 + 1000*0.5 = 100.
    updateTweens(10500);
    EXPECT_EQ(player(0).pan, 100);
    // The second move replaces the first and starts from 100, so 50 ms into 100 ms gives 50; by
    // 11000 it is past its end and holds 0.
    set.setPan(id, 0, 100);
    updateTweens(10500);
    updateTweens(10550);
    EXPECT_EQ(player(0).pan, 50);
    updateTweens(11000);
    EXPECT_EQ(player(0).pan, 0);
    // Erasing the sound stops what still drives it.
    set.setPan(id, 1000, 1000);
    set.stop(id, 0);
    updateTweens(12000);
    updateTweens(12500);
    EXPECT_EQ(CTweenRegistry::getInstance().size(), 0u);
}

// update ends a, and a's callback loads c (id 3), which clears the now-stopped a even though its
// callback is still running, then stops b, which erases it.
TEST_F(SoundSetTest, AnEndCallbackMayLoadAndStopSoundsOfTheSetItRunsIn) {
    // A sound loaded and not yet played is cleared by the next load.
    const int a = set.load("a", false);
    ASSERT_FALSE(set.play(a, 0, false));
    const int b = set.load("b", false);
    ASSERT_FALSE(set.play(b, 0, false));
    int next = 0;
    set.setEndCallback(a, [&] {
        // The finished sound is stopped now, so this load erases it while its player runs.
        next = set.load("c", false);
        set.stop(b, 0);
    });
    player(0).endNow = true;
    set.update();
    EXPECT_EQ(next, 3);
    EXPECT_EQ(set.isPlaying(a), 0);
    EXPECT_EQ(set.getChannelVolume(a, 0), -1);
    EXPECT_EQ(set.getChannelVolume(b, 0), -1);
    // Cleared callbacks are not called.
    const int c = next;
    ASSERT_FALSE(set.play(c, 0, false));
    int calls = 0;
    set.setEndCallback(c, [&calls] { ++calls; });
    // Clearing the callback means that ending c's player (the third one made) calls nothing.
    set.clearEndCallback(c);
    player(2).endNow = true;
    set.update();
    EXPECT_EQ(calls, 0);
}

// Both sets share one player factory. A load in the other set clears this set's stopped, unplayed
// sound but keeps the playing one.
TEST_F(SoundSetTest, ALoadInOneSetClearsTheStoppedSoundsOfEverySet) {
    CSoundManager other(players, std::make_shared<FakeLoaders>());
    const int mine = set.load("a", false);
    const int playing = set.load("b", false);
    ASSERT_FALSE(set.play(playing, 0, true));
    other.load("c", false);
    EXPECT_EQ(set.getChannelVolume(mine, 0), -1);
    EXPECT_EQ(set.getChannelVolume(playing, 0), 1000);
}

TEST(SoundSetOnMixerTest, RealPlayersHearTheSetsVolumes) {
    testing::Recorder recorder(44100);
    // Real players on the recording mixer, so the set's values reach the output.
    CSoundManager set(std::make_shared<CSoundPlayerFactory>(recorder.mixer), std::make_shared<FakeLoaders>());
    const int id = set.load("a", true);
    ASSERT_NE(id, 0);
    set.setVolume(id, 500);
    set.setPan(id, 1000, 0);
    ASSERT_FALSE(set.play(id, 0, false));
    EXPECT_EQ(set.isPlaying(id), 1);
    EXPECT_NE(set.getStartTime(id), 0u);
    const auto out = recorder.after(2);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], 0);
    // Pan 1000 silences the left side, and volume 500 halves the right: 10000 becomes about 5000.
    EXPECT_NEAR(out[1], 5000, 1);
    // 100 frames at 44.1 kHz last about 2.3 ms, so after 10 more ms the sound has played out and
    // update finds it stopped.
    platform::headless::advanceTime(10);
    set.update();
    EXPECT_EQ(set.isPlaying(id), 0);
}

}  // namespace
}  // namespace velorin
