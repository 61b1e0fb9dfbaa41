// CInput over the headless backend: key states, edges and repeat on the virtual clock, the window
// rules, the wheel, the mouse transform and emulated events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input.h"
#include "input_fixture.h"

namespace velorin::testing {
namespace {

using namespace platform;

constexpr int kKeyA = 'A';

using InputState = HeadlessInputTest;

TEST_F(InputState, HeldKeyRepeatsOncePastTheDelay) {
    struct Case {
        int delay;
        int heldFrames;  // frames in state 2 before the repeat starts
    };
    // 16 ms frames: the repeat starts in the first frame more than `delay` ms after the press.
    for (const Case& c : {Case{500, 31}, Case{100, 6}, Case{0, 0}}) {
        SCOPED_TRACE(c.delay);
        CInput input(window);
        input.setRepeatDelay(c.delay);
        headless::injectKey(kKeyA, true);
        input.update(later());
        EXPECT_EQ(answers(input, kKeyA), "PDE");
        for (int i = 0; i < c.heldFrames; ++i) {
            input.update(later());
            ASSERT_EQ(answers(input, kKeyA), "D") << "frame " << i;
        }
        // Past the delay the key repeats in every frame it stays down.
        for (int i = 0; i < 3; ++i) {
            input.update(later());
            EXPECT_EQ(input.getKeyState(kKeyA), CInputBase::KEY_REPEATING);
            EXPECT_EQ(answers(input, kKeyA), "PD");
        }
        headless::injectKey(kKeyA, false);
        input.update(later());
        EXPECT_EQ(answers(input, kKeyA), "U");
        input.update(later());
        EXPECT_EQ(answers(input, kKeyA), "-");
    }
}

TEST_F(InputState, AKeyPressedRightAfterItsReleaseStartsANewPress) {
    CInput input(window);
    headless::injectKey(kKeyA, true);
    input.update(later());
    headless::injectKey(kKeyA, false);
    input.update(later());
    EXPECT_EQ(input.getKeyState(kKeyA), CInputBase::KEY_RELEASED);
    // Down again in the very next frame: pressed anew, with a new press time.
    headless::injectKey(kKeyA, true);
    input.update(later(1000));
    EXPECT_EQ(answers(input, kKeyA), "PDE");
    input.update(later());
    EXPECT_EQ(answers(input, kKeyA), "D");
}

TEST_F(InputState, MouseButtonsCountOnlyInsideTheClientArea) {
    CInput input(window);
    headless::injectMouseMove(10, 10);
    headless::injectMouseButton(0, true);
    headless::injectKey(kKeyA, true);
    input.update(later());
    EXPECT_TRUE(input.isDown(CInputBase::KEY_LBUTTON));
    EXPECT_TRUE(input.isMouseInClient());

    // The right and bottom edges count as inside.
    headless::injectMouseMove(kClientWidth, kClientHeight);
    input.update(later());
    EXPECT_TRUE(input.isDown(CInputBase::KEY_LBUTTON));

    headless::injectMouseMove(kClientWidth + 1, 10);
    input.update(later());
    EXPECT_FALSE(input.isMouseInClient());
    EXPECT_FALSE(input.isDown(CInputBase::KEY_LBUTTON));
    EXPECT_EQ(input.getKeyState(CInputBase::KEY_LBUTTON), CInputBase::KEY_HELD);
    // Other keys do not care where the mouse is.
    EXPECT_TRUE(input.isDown(kKeyA));
}

TEST_F(InputState, AWindowInFrontSilencesEveryQueryWhileStatesGoOn) {
    CInput input(window);
    HWND other = makeWindow();
    ASSERT_EQ(getForegroundWindow(), other);
    headless::injectKey(kKeyA, true);
    input.update(later());
    EXPECT_EQ(answers(input, kKeyA), "-");
    EXPECT_EQ(input.getKeyState(kKeyA), CInputBase::KEY_PRESSED);

    ASSERT_TRUE(setForegroundWindow(window).ok());
    input.update(later());
    EXPECT_EQ(answers(input, kKeyA), "D");
}

TEST_F(InputState, EachWheelNotchIsReportedToOneQuery) {
    CInput input(window);
    input.setWheel(true);
    // Nothing polls the wheel keys: the notch waits for a query through the frame after it.
    input.update(later());
    EXPECT_FALSE(input.isUpEdge(CInputBase::KEY_WHEEL_UP));
    EXPECT_TRUE(input.isDown(CInputBase::KEY_WHEEL_UP));
    EXPECT_FALSE(input.isDown(CInputBase::KEY_WHEEL_UP));

    for (bool (CInput::*query)(int) : {&CInput::isPush, &CInput::isDownEdge, &CInput::isDecide}) {
        input.setWheel(false);
        EXPECT_FALSE(input.isDown(CInputBase::KEY_WHEEL_UP));
        EXPECT_TRUE((input.*query)(CInputBase::KEY_WHEEL_DOWN));
        EXPECT_FALSE(input.isDown(CInputBase::KEY_WHEEL_DOWN));
    }

    // Behind another window the notch is not seen, so it stays pending.
    HWND other = makeWindow();
    input.setWheel(true);
    EXPECT_FALSE(input.isDown(CInputBase::KEY_WHEEL_UP));
    ASSERT_TRUE(setForegroundWindow(window).ok());
    EXPECT_TRUE(input.isDown(CInputBase::KEY_WHEEL_UP));
    EXPECT_TRUE(destroyWindow(other).ok());
}

TEST_F(InputState, AWheelNotchNoQueryReadsInItsFrameIsDropped) {
    // A notch turned while nothing asks for the wheel (a menu that waits for its links) must not
    // act on whatever asks later, as a key pressed then would not.
    for (const bool emulating : {false, true}) {
        SCOPED_TRACE(emulating);
        CInput input(window);
        if (emulating) input.beginEmulation();
        input.setWheel(true);
        input.update(later());
        input.update(later());
        EXPECT_FALSE(input.isDown(CInputBase::KEY_WHEEL_UP));
    }

    // Each notch gets its own frame: one turned after the previous was read is not dropped with it,
    // and a notch of one direction leaves the other's alone.
    CInput input(window);
    input.setWheel(true);
    input.update(later());
    EXPECT_TRUE(input.isDown(CInputBase::KEY_WHEEL_UP));
    input.setWheel(true);
    input.update(later());
    input.setWheel(false);
    EXPECT_TRUE(input.isDown(CInputBase::KEY_WHEEL_UP));
    input.update(later());
    EXPECT_TRUE(input.isDown(CInputBase::KEY_WHEEL_DOWN));
    EXPECT_FALSE(input.isDown(CInputBase::KEY_WHEEL_UP));
}

TEST_F(InputState, DecideIsThePressWithoutEmulationAndTheReleaseWithIt) {
    CInput input(window);
    headless::injectKey(kKeyA, true);
    input.update(later());
    EXPECT_TRUE(input.isDecide(kKeyA));
    headless::injectKey(kKeyA, false);
    input.update(later());
    EXPECT_FALSE(input.isDecide(kKeyA));

    input.beginEmulation();
    input.queueKeyClick(kKeyA);
    input.endEmulation();
    std::vector<bool> decided;
    for (int i = 0; i < 3; ++i) {
        input.update(later());
        decided.push_back(input.isDecide(kKeyA));
    }
    EXPECT_EQ(decided, (std::vector<bool>{false, true, false}));
}

TEST_F(InputState, EmulatedClickPlaysItsFramesThenTheKeyboardIsReadAgain) {
    CInput input(window);
    headless::injectKey(kKeyA, true);
    input.update(later());
    input.beginEmulation();
    EXPECT_EQ(input.getKeyState(kKeyA), CInputBase::KEY_UP);
    EXPECT_EQ(input.getEmulationCounter(), -1);
    input.queueKeyClick(kKeyA);
    input.queueKeyClick(CInputBase::BASE_KEY_COUNT);  // not an emulated key: ignored
    input.endEmulation();
    EXPECT_EQ(input.getEmulationCounter(), 4);

    std::vector<int> states;
    std::vector<int> counters;
    for (int i = 0; i < 4; ++i) {
        input.update(later());
        states.push_back(input.getKeyState(kKeyA));
        counters.push_back(input.getEmulationCounter());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 4, 0, 0}));
    EXPECT_EQ(counters, (std::vector<int>{3, 2, 1, 0}));
    // The key is still physically down: polling finds it pressed.
    input.update(later());
    EXPECT_EQ(input.getKeyState(kKeyA), CInputBase::KEY_PRESSED);
}

TEST_F(InputState, EmulationLeavesItsStatesToThePolling) {
    CInput input(window);
    input.beginEmulation();
    input.queueKey(kKeyA, true);
    input.queueKey('B', true);
    input.queueKeyRelease('B');
    input.endEmulation();
    EXPECT_EQ(input.getEmulationCounter(), 3);
    // An open emulation plays without counting down; a later end keeps the larger count.
    input.update(later());
    EXPECT_EQ(input.getKeyState(kKeyA), CInputBase::KEY_PRESSED);
    EXPECT_EQ(input.getKeyState('B'), CInputBase::KEY_UP);
    input.update(later());
    input.update(later());
    EXPECT_EQ(input.getEmulationCounter(), 0);
    EXPECT_EQ(input.getKeyState(kKeyA), CInputBase::KEY_HELD);
    // Held by the emulation, physically up: released.
    input.update(later());
    EXPECT_EQ(input.getKeyState(kKeyA), CInputBase::KEY_RELEASED);

    input.beginEmulation();
    input.queueKeyClick(kKeyA);
    input.update(later());
    EXPECT_EQ(input.getEmulationCounter(), -1);
    input.endEmulation();
    EXPECT_EQ(input.getEmulationCounter(), 3);
}

TEST_F(InputState, MousePointMapsThroughTheTransformOncePerFrame) {
    CInput input(window);
    input.setScale(0.5f);
    input.setOffset(100.0f, 20.0f);
    headless::injectMouseMove(301, 120);
    input.update(later());
    EXPECT_EQ(input.getRawMousePoint(), CPoint(301, 120));
    // floor((301 - 100) x 0.5 + 0.5) = 101
    EXPECT_EQ(input.getMousePoint(), CPoint(101, 50));

    // Read once per frame: a move shows from the next frame on.
    headless::injectMouseMove(0, 0);
    EXPECT_EQ(input.getRawMousePoint(), CPoint(301, 120));
    input.update(later());
    EXPECT_EQ(input.getMousePoint(), CPoint(-50, -10));

    headless::injectMouseMove(300, 120);
    input.update(later());
    EXPECT_TRUE(input.isMouseInRect(CRect(90, 40, 11, 11)));    // right 100, bottom 50
    EXPECT_FALSE(input.isMouseInRect(CRect(90, 40, 10, 11)));   // right 99
    EXPECT_FALSE(input.isMouseInRect(CRect(101, 40, 11, 11)));  // left 101
}

TEST_F(InputState, TheMousePointStaysWhenTheWindowIsGone) {
    CInput input(window);
    headless::injectMouseMove(301, 120);
    input.update(later());
    EXPECT_EQ(input.getRawMousePoint(), CPoint(301, 120));
    // The cursor still has its screen position, which is no client position of anything.
    ASSERT_TRUE(destroyWindow(window).ok());
    input.update(later());
    EXPECT_EQ(input.getRawMousePoint(), CPoint(301, 120));
}

TEST_F(InputState, SetMousePointStandsWhileEmulationRuns) {
    CInput input(window);
    input.setOffset(10.0f, 0.0f);
    input.setScale(2.0f);
    headless::injectMouseMove(50, 50);
    input.update(later());
    EXPECT_EQ(input.getMousePoint(), CPoint(80, 100));
    input.beginEmulation();
    input.setMousePoint(CPoint(-1, -1));
    input.endEmulation();
    input.update(later());
    EXPECT_EQ(input.getRawMousePoint(), CPoint(-1, -1));
    EXPECT_EQ(input.getMousePoint(), CPoint(-22, -2));
}

TEST_F(InputState, WarpMovesTheCursorToAGamePoint) {
    CInput input(window);
    input.setScale(0.5f);
    input.setOffset(100.0f, 20.0f);
    input.warpMouse(100, 50);
    input.update(later());
    // The absolute move travels in 65536ths of the desktop and may land one pixel short.
    const CPoint raw = input.getRawMousePoint();
    EXPECT_NEAR(raw.getX(), 300, 1);
    EXPECT_NEAR(raw.getY(), 120, 1);
    // A transform that cannot map back moves nothing.
    input.setScale(0.0f);
    input.warpMouse(5, 5);
    input.update(later());
    EXPECT_EQ(input.getRawMousePoint(), raw);
}

TEST_F(InputState, KeysOutsideTheRangeAnswerFalse) {
    CInput input(window);
    headless::injectKey(kKeyA, true);
    input.update(later());
    for (int key : {-1, CInputBase::KEY_COUNT, 100000}) {
        EXPECT_EQ(answers(input, key), "-") << key;
        EXPECT_FALSE(input.isDecide(key));
    }
    EXPECT_FALSE(input.hasJoystick());
    EXPECT_EQ(answers(input, CInputBase::KEY_JOYSTICK_BUTTON), "-");
}

TEST_F(InputState, TheFirstInputIsTheProcessWideOneUntilItGoes) {
    EXPECT_EQ(CInputBase::getInstance(), nullptr);
    auto first = std::make_unique<CInput>(window);
    {
        CInput second(window);
        EXPECT_EQ(CInputBase::getInstance(), first.get());
    }
    EXPECT_EQ(CInputBase::getInstance(), first.get());
    first.reset();
    EXPECT_EQ(CInputBase::getInstance(), nullptr);
}

TEST_F(InputState, ResetClearsStatesButKeepsQueuedEvents) {
    CInput input(window);
    headless::injectKey(kKeyA, true);
    input.update(later());
    input.beginEmulation();
    input.queueKeyClick('B');
    input.reset();
    EXPECT_EQ(input.getKeyState(kKeyA), CInputBase::KEY_UP);
    input.endEmulation();
    input.update(later());
    EXPECT_EQ(input.getKeyState('B'), CInputBase::KEY_PRESSED);
}

// The input dialog suspends the input in the frame it opens, and the core makes no update until it
// has gone. The game sees no edge meanwhile, and afterwards nothing the dialog took: a press made
// on it (a click, Enter), the release of a press let go after it has gone, or a release it saw.
TEST_F(InputState, WhatASuspendingWindowTookNeverReachesTheGame) {
    struct Case {
        const char* name;
        // Per frame: the events before it ('d' down, 'u' up) ...
        std::vector<std::string> events;
        // ... the frame after whose reading the input is suspended, the first one that updates again ...
        int suspendedAfter;
        int resumedAt;
        // ... and the answers after each frame (as `answers`, one word per frame).
        std::string readings;
    };
    const Case cases[] = {
        {"click on the dialog", {"", "d", "u", "", ""}, 0, 3, "- - - - -"},
        {"pressed on the dialog, let go after it", {"", "d", "", "u", "", "d"}, 0, 2, "- - - - - PDE"},
        {"the press that opened the dialog", {"d", "", "u", "", ""}, 0, 3, "PDE D D - -"},
        {"held through the dialog", {"d", "", "", ""}, 0, 2, "PDE D D D"},
        {"let go and pressed again on the dialog", {"d", "ud", "", "u", ""}, 0, 2, "PDE D - - -"},
    };
    for (const Case& c : cases) {
        for (int key : {kKeyA, CInputBase::KEY_LBUTTON}) {
            SCOPED_TRACE(std::string(c.name) + ", key " + std::to_string(key));
            CInput input(window);
            headless::injectMouseMove(10, 10);
            std::string readings;
            for (size_t frame = 0; frame < c.events.size(); ++frame) {
                for (char e : c.events[frame]) {
                    if (key == CInputBase::KEY_LBUTTON) {
                        headless::injectMouseButton(0, e == 'd');
                    } else {
                        headless::injectKey(key, e == 'd');
                    }
                }
                const int f = static_cast<int>(frame);
                if (f <= c.suspendedAfter || f >= c.resumedAt) input.update(later());
                readings += (frame ? " " : "") + answers(input, key);
                if (f == c.suspendedAfter) input.suspend();
            }
            EXPECT_EQ(readings, c.readings);
            EXPECT_FALSE(input.isSuspended());
            // Up for the next case.
            if (key == CInputBase::KEY_LBUTTON) {
                headless::injectMouseButton(0, false);
            } else {
                headless::injectKey(key, false);
            }
            input.update(later());
            input.update(later());
        }
    }
}

TEST_F(InputState, ASuspensionDropsWheelNotchesAndTouchGesturesToTheirEnd) {
    CInput input(window);
    input.update(later());
    input.setWheel(false);
    input.suspend();
    EXPECT_FALSE(input.isDown(CInputBase::KEY_WHEEL_DOWN));
    input.setWheel(true);
    input.update(later());
    EXPECT_FALSE(input.isDown(CInputBase::KEY_WHEEL_UP));

    // A gesture under way when the input is suspended: its lift is dropped, and with it the
    // emulation, so the devices are read again (an emulation left open would hold them off for good).
    input.beginEmulation();
    input.queueKey(kKeyA, true);
    input.endEmulation();
    input.update(later());
    ASSERT_EQ(answers(input, kKeyA), "PDE");
    input.suspend();
    EXPECT_EQ(input.getEmulationCounter(), 0);
    input.queueKey(kKeyA, false);
    input.endEmulation();
    input.update(later());
    EXPECT_EQ(answers(input, kKeyA), "-");
    headless::injectKey('B', true);
    input.update(later());
    EXPECT_EQ(answers(input, 'B'), "PDE");
    headless::injectKey('B', false);

    // A tap begun on the dialog and lifted after it has gone clicks nothing; the next one does.
    input.suspend();
    input.beginEmulation();
    input.queueKey(kKeyA, true);
    input.setMousePoint(CPoint(5, 5));
    input.update(later());
    input.queueKey(kKeyA, false);
    input.endEmulation();
    std::string readings;
    for (int i = 0; i < 3; ++i) {
        input.update(later());
        readings += answers(input, kKeyA);
    }
    EXPECT_EQ(readings, "---");
    // The finger did not move the mouse; the cursor still does.
    headless::injectMouseMove(30, 40);
    input.update(later());
    EXPECT_EQ(input.getRawMousePoint(), CPoint(30, 40));
    input.beginEmulation();
    input.queueKeyClick(kKeyA);
    input.endEmulation();
    input.update(later());
    input.update(later());
    EXPECT_TRUE(input.isDecide(kKeyA));
}

}  // namespace
}  // namespace velorin::testing
