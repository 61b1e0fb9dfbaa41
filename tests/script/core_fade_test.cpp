// The faded layers of hide mode over a stage that, like the real one, hands out a new handle to a
// layer for every lookup and keeps none of them.
#include <gtest/gtest.h>

#include "script/core_fixture.h"

using namespace velorin;
using namespace velorin::testing;

namespace {

// Forwards to a layer of the fake stage; made afresh for each lookup.
class LayerHandle : public IStageLayer {
public:
    explicit LayerHandle(FakeLayer& layer) : layer_(layer) {}
    int getAlpha() const override { return layer_.getAlpha(); }
    void setAlpha(int alpha) override { layer_.setAlpha(alpha); }
    int getAlphaSetting() const override { return layer_.getAlphaSetting(); }
    void setVisible(bool visible) override { layer_.setVisible(visible); }
    void setX(int x) override { layer_.setX(x); }
    void setY(int y) override { layer_.setY(y); }
    void finishTweens() override { layer_.finishTweens(); }
    void addTween(int id) override { layer_.addTween(id); }
    bool isMediaPlaying() override { return layer_.isMediaPlaying(); }

private:
    FakeLayer& layer_;
};

class HandleStage : public FakeStage {
public:
    using FakeStage::FakeStage;
    std::shared_ptr<IStageLayer> findLayer(const std::string& path) override {
        auto found = layers.find(path);
        return found == layers.end() ? nullptr : std::make_shared<LayerHandle>(*found->second);
    }
};

class CoreFadeTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        stage = std::make_shared<HandleStage>(calls);
    }

    // The newest fade: moves it to `value`, as a frame of the tween registry would.
    void fadeTo(int value) {
        ASSERT_FALSE(tweens->tweens.empty());
        tweens->tweens.rbegin()->second.setter(value);
    }
};

TEST_F(CoreFadeTest, HideModeFadesALayerOutAndBackToItsOwnOpacityThroughAFreshHandle) {
    boot({{"main.iet", "[stop]\n"}});
    auto layer = std::make_shared<FakeLayer>();
    layer->alphaSetting = 128;
    layer->alpha = 128;
    stage->layers["ui"] = layer;
    editModes([](CModeSceneState& saved) {
        saved.hideModeLayers = {"ui", "missing"};
        saved.hideAllowed = true;
    });
    frame();

    input->decided = {32};  // the hide key
    frame();
    input->decided.clear();
    ASSERT_EQ(status(), CVelorin::STATUS_HIDE);
    ASSERT_EQ(tweens->tweens.size(), 1u);  // the missing layer has no fade
    fadeTo(66);
    EXPECT_EQ(layer->alpha, 66);
    tweens->finishTween(tweens->tweens.rbegin()->first);
    EXPECT_EQ(layer->alpha, 0);

    input->decided = {13};  // a key that leaves hide mode
    frame();
    ASSERT_EQ(status(), CVelorin::STATUS_STOP);
    EXPECT_EQ(layer->alpha, 0);
    EXPECT_TRUE(layer->visible);
    fadeTo(61);
    EXPECT_EQ(layer->alpha, 61);
    tweens->finishTween(tweens->tweens.rbegin()->first);
    EXPECT_EQ(layer->alpha, 128);
}

}  // namespace
