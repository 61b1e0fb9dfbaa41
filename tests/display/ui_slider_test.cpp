// The slider's placement, hit test, drag steps and refusals, with pictures whose names give their
// sizes ("200x10") and the scripted mouse of the layer tests.
#include "display/ui_slider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/image_loaders.h"
#include "layer_test_support.h"

namespace velorin {
namespace {

// A file that opens under any name and holds nothing; the name is what the loader reads.
class NamedFile : public CFile {
public:
    bool open(const char* path) override {
        name_ = path;
        return false;
    }
    const std::string& getPath() const override { return name_; }

private:
    std::string name_;
};

class NamedFileFactory : public CFileFactory {
public:
    std::shared_ptr<CFile> create() override { return std::make_shared<NamedFile>(); }
};

// "WxH" gives an opaque picture of that size; any other name fails.
class SizeLoader : public IImageLoader {
public:
    void getExtensions(std::vector<std::string>& extensions) override { extensions.clear(); }
    bool load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) override {
        int width = 0;
        int height = 0;
        if (std::sscanf(file->getPath().c_str(), "%dx%d", &width, &height) != 2) return true;
        if (surface->create(width, height, ISurface::PIXEL_BITS_24, 0)) return true;
        surface->fill(0xFF808080u);
        return false;
    }
};

class UISliderTest : public ::testing::Test {
protected:
    UISliderTest() {
        loaders_->addLoader(std::make_shared<SizeLoader>());
        slider_ = std::make_shared<CUISlider>(renderer_, loaders_);
    }

    CUISlider::PropertyMap properties(const char* direction, int minimum, int maximum, int now,
                                      const char* track = "200x10", const char* knob = "20x10") {
        CUISlider::PropertyMap map;
        map[direction] = 0;
        map["x"] = 30;
        map["y"] = 40;
        map["background_path"] = std::string(track);
        map["controller_path"] = std::string(knob);
        map["var_min"] = minimum;
        map["var_max"] = maximum;
        map["var_now"] = now;
        map["onslide"] = CUISlider::SlideFunction([this](int value) { sent_.push_back(value); });
        return map;
    }

    // One update pass with the mouse at (x, y) in one of the button states: the layers first, then
    // the slider, as the stage runs them.
    void frame(int x, int y, void (test::CFakeInput::*button)(),
               const std::shared_ptr<CLayer>& layer = nullptr) {
        input_.moveTo(x, y);
        (input_.*button)();
        CLayer::forgetTakenPress();
        if (layer) layer->update(CMatrix2D(), 255.0f);
        slider_->update(CMatrix2D(), 255.0f);
    }

    test::CFakeInput input_;
    std::shared_ptr<CGdiRenderer> renderer_ = test::makeRenderer(320, 240);
    std::shared_ptr<CImageLoaders> loaders_ =
        std::make_shared<CImageLoaders>(std::make_shared<NamedFileFactory>());
    std::shared_ptr<CUISlider> slider_;
    std::vector<int> sent_;
};

TEST_F(UISliderTest, TheKnobStartsAtTheValue) {
    ASSERT_FALSE(slider_->setProperty(properties("width", 0, 100, 50)));
    EXPECT_FALSE(slider_->isVertical());
    EXPECT_EQ(slider_->getBackgroundLayer()->getX(), 30);
    EXPECT_EQ(slider_->getControllerLayer()->getX(), 30 + 90);  // travel 180
    EXPECT_EQ(slider_->getControllerLayer()->getY(), 40);

    // Only "height": vertical, the value growing downwards.
    auto vertical = std::make_shared<CUISlider>(renderer_, loaders_);
    ASSERT_FALSE(vertical->setProperty(properties("height", 0, 10, 5, "10x200", "10x20")));
    EXPECT_TRUE(vertical->isVertical());
    EXPECT_EQ(vertical->getControllerLayer()->getX(), 30);
    EXPECT_EQ(vertical->getControllerLayer()->getY(), 40 + 90);
}

TEST_F(UISliderTest, APressStartsADragOnlyWhereTheShiftedPointerIsOverTheTrack) {
    ASSERT_FALSE(slider_->setProperty(properties("width", 0, 100, 50)));
    // The pointer plus 0.5, less half the knob, against the track (30 to 229 inclusive): presses from
    // the left edge + 10 to the right edge + 9 start a drag.
    struct Case {
        int x;
        bool drags;
    };
    for (const Case& c : {Case{39, false}, Case{40, true}, Case{238, true}, Case{239, false}}) {
        frame(c.x, 45, &test::CFakeInput::release);
        frame(c.x, 45, &test::CFakeInput::press);
        EXPECT_EQ(slider_->isDragging(), c.drags) << c.x;
    }
    // A press that started elsewhere never becomes a drag by moving over the track.
    frame(0, 45, &test::CFakeInput::release);
    frame(0, 45, &test::CFakeInput::press);
    frame(100, 45, &test::CFakeInput::hold);
    EXPECT_FALSE(slider_->isDragging());
    EXPECT_TRUE(sent_.empty());
}

// The slider is drawn over every layer: a menu's button under the track takes the press, and
// a drag already under way goes on over one.
TEST_F(UISliderTest, APressALayerTookStartsNoDrag) {
    ASSERT_FALSE(slider_->setProperty(properties("width", 0, 100, 50)));
    // A button 100 wide over the track's left part.
    auto button = test::makeLayer(renderer_, test::makeFilled(100, 60, ISurface::PIXEL_BITS_32, 0xFF000000u));
    int clicks = 0;
    button->setEventHandler(ILayer::EVENT_CLICK, [&clicks] { ++clicks; });
    frame(60, 45, &test::CFakeInput::press, button);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(slider_->isDragging());
    frame(150, 45, &test::CFakeInput::hold, button);
    EXPECT_TRUE(sent_.empty());

    // Where the track is alone, it drags as before, also on over the button.
    frame(150, 45, &test::CFakeInput::release, button);
    frame(150, 45, &test::CFakeInput::press, button);
    frame(150, 45, &test::CFakeInput::hold, button);
    EXPECT_TRUE(slider_->isDragging());
    frame(60, 45, &test::CFakeInput::hold, button);
    EXPECT_EQ(sent_, (std::vector<int>{61, 11}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UISliderTest, DraggingSendsTheValueUnderTheKnobAndStopsAtTheEnds) {
    ASSERT_FALSE(slider_->setProperty(properties("width", 10, 20, 10)));
    frame(100, 45, &test::CFakeInput::press);
    ASSERT_TRUE(slider_->isDragging());
    // The knob's centre jumps under the pointer: 100.5 - 10 = 90.5, knob at 90, 10 + 60 x 10 / 180.
    frame(100, 45, &test::CFakeInput::hold);
    EXPECT_EQ(slider_->getControllerLayer()->getX(), 90);
    // Held still: nothing more is sent.
    frame(100, 45, &test::CFakeInput::hold);
    frame(1000, 45, &test::CFakeInput::hold);
    EXPECT_EQ(slider_->getControllerLayer()->getX(), 30 + 180);
    frame(-50, 45, &test::CFakeInput::hold);
    EXPECT_EQ(slider_->getControllerLayer()->getX(), 30);
    EXPECT_EQ(sent_, (std::vector<int>{13, 20, 10}));
    // Letting go ends the drag.
    frame(-50, 45, &test::CFakeInput::release);
    EXPECT_FALSE(slider_->isDragging());
}

TEST_F(UISliderTest, RefusedProperties) {
    struct Case {
        const char* what;
        CUISlider::PropertyMap map;
    };
    Case cases[] = {
        {"no direction", properties("other", 0, 10, 0)},
        {"missing picture", properties("width", 0, 10, 0, "nothing")},
        {"empty range", properties("width", 5, 5, 5)},
        {"knob as long as the track", properties("width", 0, 10, 0, "20x10", "20x10")},
        {"missing key", properties("width", 0, 10, 0)},
        {"wrong type", properties("width", 0, 10, 0)},
    };
    cases[4].map.erase("var_now");
    cases[5].map["x"] = std::string("30");
    for (const Case& c : cases) {
        auto slider = std::make_shared<CUISlider>(renderer_, loaders_);
        EXPECT_TRUE(slider->setProperty(c.map)) << c.what;
        // A refused slider never divides by its empty range or track.
        input_.moveTo(40, 45);
        input_.press();
        slider->update(CMatrix2D(), 255.0f);
        input_.hold();
        slider->update(CMatrix2D(), 255.0f);
    }
    EXPECT_TRUE(sent_.empty());
}

}  // namespace
}  // namespace velorin
