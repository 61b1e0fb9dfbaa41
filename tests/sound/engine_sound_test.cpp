// The engine's own sound sets behind the core: a sound that ends runs the handler that
// "setonsoundfinish" bound to it, on the virtual clock.
#include <gtest/gtest.h>

#include "foundation/pack_file.h"
#include "script/core_fixture.h"
#include "sound/sound_data.h"
#include "sound/tags/sound_set.h"
#include "support/temp_dir.h"

namespace velorin::testing {
namespace {

class EngineSoundTest : public CoreTest {
protected:
    // The composition root's sound sets instead of the fixture's fakes.
    void adjustServices(CCoreServices& services) override {
        services.makeSoundSet = makeDefaultCoreServices().makeSoundSet;
    }
    void exec(const std::string& name, const CScriptBlock::Attributes& attributes) {
        CScriptBlock tag(name, 1);
        tag.getAttributes() = attributes;
        core->execScriptTag(tag, false);
    }
    std::string log() { return core->getVariables().getString("log"); }
};

TEST_F(EngineSoundTest, TheEndOfAMusicRunsItsFinishHandler) {
    CurrentTempDir dir;
    clearPackCaches();
    dir.write("tune.wav", makeWave({}, pcmBytes(noise(size_t(44100 * 0.2) * 2, 5))));
    boot({{"main.iet", "[stop]\n*done\n[var name=log data=ended]\n[stop]\n"}});
    for (int i = 0; i < 3; ++i) frame();

    CSoundManager* music = CSoundSet::managerOf(core->getSounds().getSets().bgm.get());
    ASSERT_TRUE(music);
    ASSERT_TRUE(CSoundSet::managerOf(core->getSounds().getSets().se.get()));
    const int id = music->load("tune", false);
    ASSERT_NE(id, 0);
    ASSERT_FALSE(music->play(id, 0, false));
    core->getSounds().getSets().musicId = id;
    exec("setonsoundfinish", {{"label", "done"}});
    frame();
    EXPECT_EQ(core->getSounds().getSets().bgm->isPlaying(id), 1);

    // A streamed sound shorter than a half ends once its first half has been played: after 1 s.
    int frames = 0;
    while (log() != "ended" && frames < 200) {
        frame();
        ++frames;
    }
    EXPECT_EQ(log(), "ended");
    EXPECT_GE(frames * platform::headless::kFrameMs, 950u);
    EXPECT_LE(frames * platform::headless::kFrameMs, 1100u);
    EXPECT_EQ(core->getSounds().getSets().bgm->isPlaying(id), 0);
    clearPackCaches();
}

TEST_F(EngineSoundTest, SetsMadeWhileTheAvoidScreenShowsStartMuted) {
    boot({{"main.iet", "[stop]\n"}});
    EXPECT_FALSE(CSoundSet::managerOf(core->getSounds().getSets().bgm.get())->isMuted());
    modes().showAvoidScreen(true);
    ASSERT_FALSE(core->boot(true));
    EXPECT_TRUE(CSoundSet::managerOf(core->getSounds().getSets().bgm.get())->isMuted());
    EXPECT_TRUE(CSoundSet::managerOf(core->getSounds().getSets().se.get())->isMuted());
}

}  // namespace
}  // namespace velorin::testing
