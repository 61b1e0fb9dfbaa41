// The software renderer reuses the pictures a frame shares with the last one: a message layer whose
// text grows, changes colour or is cleared between frames must show as a fresh renderer draws it.
#include <gtest/gtest.h>

#include <vector>

#include "text_layer_fixture.h"

namespace velorin {
namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 60;

class TextFrameCacheTest : public testing::TextLayerTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(renderer->create(kWidth, kHeight, ISurface::PIXEL_BITS_24, 0));
        style().left = 4;
        style().top = 4;
        style().width = 110;
        style().height = 50;
    }

    // One frame of layer on its renderer, as the stage draws it, and the bytes it shows.
    static std::vector<uint8_t> frame(CTextLayer& text, CGdiRenderer& on) {
        on.beginScene();
        text.update(CMatrix2D(), 255.0f);
        text.draw(CMatrix2D(), 255.0f);
        on.endScene();
        const uint8_t* first = on.getLine(0);
        return std::vector<uint8_t>(first, first + size_t(kWidth) * kHeight * 4);
    }
    std::vector<uint8_t> frame() { return frame(*layer, *renderer); }

    // What a renderer with no frame behind it shows of the text written by write.
    template <class Write>
    std::vector<uint8_t> fresh(Write write) {
        auto saved = renderer;
        auto savedLayer = layer;
        renderer = std::make_shared<CGdiRenderer>();
        EXPECT_FALSE(renderer->create(kWidth, kHeight, ISurface::PIXEL_BITS_24, 0));
        renderer->setLayerFactory(&CLayer::create);
        layer = makeLayer();
        SetUp();
        write();
        std::vector<uint8_t> shown = frame();
        renderer = saved;
        layer = savedLayer;
        return shown;
    }
};

TEST_F(TextFrameCacheTest, TextThatChangesBetweenFramesShows) {
    const auto defaultColor = style().color;
    const auto expectedFirst = fresh([&] { print("あい"); });
    const auto expectedMore = fresh([&] {
        print("あい");
        style().color = 0x40FF80;
        print("う");
    });
    const auto expectedCleared = fresh([&] { print("か"); });

    print("あい");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(frame() == expectedFirst) << "still frame " << i;
    style().color = 0x40FF80;
    print("う");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(frame() == expectedMore) << "grown frame " << i;
    layer->clearTextNow();
    style().color = defaultColor;
    print("か");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(frame() == expectedCleared) << "cleared frame " << i;
}

}  // namespace
}  // namespace velorin
