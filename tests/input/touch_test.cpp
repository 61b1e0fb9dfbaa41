// Touch gestures: the recogniser on scripted samples, and the key events the engine's gestures give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input.h"
#include "input/multi_touch_base.h"
#include "input/velorin_touch.h"
#include "input_fixture.h"

namespace velorin::testing {
namespace {

// Writes every gesture as a word; the clock is the test's.
class RecordingTouch : public CMultiTouchBase {
public:
    // Each callback appends a word and a space, which is why every expected sequence ends in a
    // space.
    void onPress(int fingers) override { log += "press" + std::to_string(fingers) + " "; }
    void onLongPress() override { log += "long "; }
    void onDrag() override { log += "drag "; }
    void onRelease(int fingers) override { log += "release" + std::to_string(fingers) + " "; }
    // The direction is logged as a number: in the cases, 1 is a flick right and 0 a flick up.
    void onFlick(int direction, const CTouchPoint&) override {
        log += "flick" + std::to_string(direction) + " ";
    }

    std::string log;
    // getNow returns this, so timing follows the sample times the test sets rather than a real
    // clock.
    int now = 0;

protected:
    int getNow() const override { return now; }
};

struct Sample {
    char what;  // 'd' down, 'm' move, 'u' up, 'f' a frame's update at that time
    // Ignored for 'f' samples, which only advance time.
    int id;
    int x;
    int y;
    int time;
};

TEST(TouchGestures, SamplesBecomeGestures) {
    struct Case {
        const char* name;
        bool longPress;
        std::vector<Sample> samples;
        const char* gestures;
    };
    // The times and distances bracket the recogniser's limits. 41 px right in 450 ms is a flick,
    // but in 600 ms it is a tap. 40 px up in 150 ms is no flick, while 70 px up with 20 px
    // sideways is flick0. A second finger 300 ms after the first makes press2; at 700 ms it does
    // not.
    const Case cases[] = {
        {"flick right within 500 ms",
         false,
         {{'d', 1, 100, 100, 0}, {'m', 1, 120, 100, 200}, {'m', 1, 141, 100, 400}, {'u', 1, 141, 100, 450}},
         "press1 drag drag flick1 "},
        {"the same movement in 600 ms is a tap",
         false,
         {{'d', 1, 100, 100, 0}, {'m', 1, 120, 100, 300}, {'m', 1, 141, 100, 550}, {'u', 1, 141, 100, 600}},
         "press1 drag drag release1 "},
        {"a short movement up is no flick",
         false,
         {{'d', 1, 100, 100, 0}, {'m', 1, 100, 60, 100}, {'u', 1, 100, 60, 150}},
         "press1 drag release1 "},
        {"flick up beats a smaller sideways move",
         false,
         {{'d', 1, 100, 100, 0}, {'m', 1, 110, 100, 50}, {'m', 1, 120, 30, 100}, {'u', 1, 120, 30, 150}},
         "press1 drag drag flick0 "},
        {"two fingers 300 ms apart",
         false,
         {{'d', 1, 10, 10, 0}, {'d', 2, 50, 50, 300}, {'u', 1, 10, 10, 500}, {'u', 2, 50, 50, 520}},
         "press1 press2 release2 "},
        {"two fingers 700 ms apart stay a one-finger gesture",
         false,
         {{'d', 1, 10, 10, 0}, {'d', 2, 50, 50, 700}, {'u', 2, 50, 50, 800}, {'u', 1, 10, 10, 900}},
         "press1 release1 "},
        {"a move of a finger that never went down", false, {{'m', 7, 10, 10, 0}, {'u', 7, 10, 10, 10}}, ""},
        {"a long press consumes the rest of the gesture",
         true,
         {{'d', 1, 10, 10, 0},
          {'m', 1, 15, 12, 200},
          {'f', 0, 0, 0, 1000},
          {'f', 0, 0, 0, 1100},
          {'f', 0, 0, 0, 1200},
          {'m', 1, 90, 12, 1300},
          {'u', 1, 90, 12, 1400},
          {'d', 1, 10, 10, 2000},
          {'u', 1, 10, 10, 2050}},
         "press1 drag long press1 release1 "},
        {"no long press while disabled or after moving away",
         false,
         {{'d', 1, 10, 10, 0}, {'f', 0, 0, 0, 1100}, {'u', 1, 10, 10, 1200}},
         "press1 release1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTouch touch;
        // With long press disabled, the last case logs no "long" even 1100 ms after the press.
        touch.setLongPressEnabled(c.longPress);
        for (const Sample& s : c.samples) {
            // now is set before each sample so update() sees the same time as the sample.
            touch.now = s.time;
            switch (s.what) {
                case 'd':
                    touch.onTouchDown(s.id, CPoint(s.x, s.y), s.time);
                    break;
                case 'm':
                    touch.onTouchMove(s.id, CPoint(s.x, s.y), s.time);
                    break;
                case 'u':
                    touch.onTouchUp(s.id, CPoint(s.x, s.y), s.time);
                    break;
                default:
                    // 'f' calls update, where a held finger turns into a long press. In that case
                    // the later drag and lift log nothing, and the next touch starts fresh.
                    touch.update();
                    break;
            }
        }
        EXPECT_EQ(touch.log, c.gestures);
        // Every case ends with no finger left down, including finger 7, which never went down.
        EXPECT_EQ(touch.getTouchCount(), 0);
    }
}

// After a down at 0 and 150 moves, history holds the 99 positions before the current one. That is
// x from 51 to 149, while point holds 150.
TEST(TouchGestures, HistoryKeepsTheLast99Samples) {
    RecordingTouch touch;
    touch.onTouchDown(3, CPoint(0, 0), 0);
    for (int i = 1; i <= 150; ++i) touch.onTouchMove(3, CPoint(i, 0), i);
    const auto records = touch.getTouches();
    ASSERT_EQ(records.size(), 1u);
    const auto& history = records.at(3).history;
    ASSERT_EQ(history.size(), 99u);
    EXPECT_EQ(history.front().point.x, 150 - 99);
    EXPECT_EQ(history.back().point.x, 149);
    EXPECT_EQ(records.at(3).point.x, 150);
}

class TouchKeysTest : public HeadlessInputTest {
protected:
    // Advances input one frame per iteration and records which of the watched keys were decided.
    std::string decidedOver(CInput& input, int frames) {
        std::string out;
        for (int i = 0; i < frames; ++i) {
            input.update(later());
            // Keys watched: 1 for a tap, 2 for two fingers, 16 for a flick and 65 for a long
            // press.
            for (int key : {1, 2, 16, 65}) {
                if (input.isDecide(key)) out += std::to_string(key) + " ";
            }
        }
        return out;
    }
};

TEST_F(TouchKeysTest, FlickClicksShiftAndNoLeftButton) {
    CInput input(window);
    CVelorinTouch touch(window);
    touch.onTouchDown(1, CPoint(100, 100), 0);
    touch.onTouchMove(1, CPoint(141, 100), 100);
    touch.onTouchUp(1, CPoint(141, 100), 200);
    // A flick decides only 16, never the left button 1.
    EXPECT_EQ(decidedOver(input, 6), "16 ");
}

TEST_F(TouchKeysTest, TapIsALeftClickAtTheFingerDecidedOnTheRelease) {
    CInput input(window);
    CVelorinTouch touch(window);
    touch.onTouchDown(1, CPoint(30, 40), 0);
    // While the finger is down, 1 is held but not decided, and the mouse point sits on the finger.
    input.update(later());
    EXPECT_TRUE(input.isDown(1));
    EXPECT_FALSE(input.isDecide(1));
    EXPECT_EQ(input.getRawMousePoint(), CPoint(30, 40));
    touch.onTouchUp(1, CPoint(30, 40), 100);
    EXPECT_EQ(decidedOver(input, 4), "1 ");
}

TEST_F(TouchKeysTest, TwoFingersHoldTheRightButtonWithTheMouseOffScreen) {
    CInput input(window);
    CVelorinTouch touch(window);
    touch.onTouchDown(1, CPoint(30, 40), 0);
    touch.onTouchDown(2, CPoint(80, 40), 100);
    // The release queued by the first finger plays first.
    input.update(later());
    input.update(later());
    EXPECT_FALSE(input.isDown(1));
    EXPECT_TRUE(input.isDown(2));
    // While two fingers are down, the mouse point is off screen at (-1, -1).
    EXPECT_EQ(input.getRawMousePoint(), CPoint(-1, -1));
    touch.onTouchUp(1, CPoint(30, 40), 200);
    touch.onTouchUp(2, CPoint(80, 40), 220);
    // Lifting both decides 2 only, with no left click from either finger.
    EXPECT_EQ(decidedOver(input, 4), "2 ");
}

TEST_F(TouchKeysTest, LongPressClicksAOnceAndTheLiftQueuesNothing) {
    CInput input(window);
    CVelorinTouch touch(window);
    touch.setLongPressEnabled(true);
    // Down and up carry the platform clock's time, and 80 update frames give the hold its length.
    touch.onTouchDown(1, CPoint(30, 40), static_cast<int>(platform::timeGetTime()));
    std::string out;
    for (int i = 0; i < 80; ++i) {
        touch.update();
        input.update(later());
        for (int key : {1, 65}) {
            if (input.isDecide(key)) out += std::to_string(key) + " ";
        }
    }
    touch.onTouchUp(1, CPoint(30, 40), static_cast<int>(platform::timeGetTime()));
    // A single 65 across the hold and the lift: the release adds no 1.
    EXPECT_EQ(out + decidedOver(input, 4), "65 ");
}

TEST_F(TouchKeysTest, WindowTouchMessagesReachTheRecogniserInClientPixels) {
    CInput input(window);
    CVelorinTouch touch(window);
    ASSERT_TRUE(touch.isAvailable());
    platform::POINT origin{0, 0};
    ASSERT_TRUE(platform::clientToScreen(window, origin).ok());
    platform::TOUCHINPUT contact;
    // Touch coordinates are in hundredths of a screen pixel. (origin.x+12)*100+99 must land on
    // client x 12, so the fraction is dropped, not rounded.
    contact.x = (origin.x + 12) * 100 + 99;
    contact.y = (origin.y + 34) * 100;
    contact.id = 5;
    contact.flags = platform::TOUCHEVENTF_DOWN;
    platform::headless::injectTouch({contact});
    platform::MSG msg;
    int touches = 0;
    // Drains the queue and hands on only WM_TOUCH messages.
    while (platform::peekMessage(msg, nullptr, 0, 0, platform::PM_REMOVE)) {
        if (msg.message != platform::WM_TOUCH) continue;
        ++touches;
        // onTouchMessage returns false for the WM_TOUCH it takes, and true for a mouse move it
        // does not.
        EXPECT_FALSE(touch.onTouchMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam, nullptr));
    }
    EXPECT_EQ(touches, 1);
    ASSERT_EQ(touch.getTouchCount(), 1);
    EXPECT_EQ(touch.getTouches().at(5).point, CPoint(12, 34));
    EXPECT_TRUE(touch.onTouchMessage(window, platform::WM_MOUSEMOVE, 0, 0, nullptr));
}

}  // namespace
}  // namespace velorin::testing
