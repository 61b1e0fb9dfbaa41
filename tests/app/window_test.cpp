/*
 * Tests CWindow and CGameWindow on the headless platform. Each test starts a headless desktop of a
 * set size, creates a window and checks its frame, client area, style and stored geometry through
 * the platform's query functions. TearDown shuts the platform down, so every test begins on a
 * fresh desktop. The tests cover centring, fitting a game window to the desktop at its aspect,
 * fixed-aspect sizing from injected sizing requests, full-screen round trips, the order in which
 * onMessage and owner hooks see a message, and the list of top-level windows.
 */
#include "app/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "platform/headless.h"
#include "support/headless_env.h"

namespace velorin {
namespace {

using namespace platform;

// The caption and borders of the window styles the game uses (headless frame metrics).
constexpr DWORD kFixedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// With the fixed style, an 800x600 client becomes an 806x629 frame; the tests add these sums to
// client sizes to get the frames they expect.
constexpr int kFixedFrameWidth = 6;     // 3 + 3
constexpr int kFixedFrameHeight = 29;   // 23 + 3 + 3
// The thick frame of WS_OVERLAPPEDWINDOW puts 8 on each side instead of 3, so 800x600 becomes
// 816x639.
constexpr int kSizingFrameWidth = 16;   // 8 + 8
constexpr int kSizingFrameHeight = 39;  // 23 + 8 + 8

// Creates the window centred on the desktop, as the game creates its main window. True on failure.
bool createCentred(CWindow& window, int width, int height, DWORD style = kFixedStyle,
                   const std::string& className = "VelorinTest") {
    // CENTERED in both coordinates makes create place the frame at half of what the desktop leaves
    // around it; a null parent makes the window top-level.
    return window.create(CWindow::CENTERED, CWindow::CENTERED, width, height, 1, className, "", style,
                         SW_SHOWNORMAL, nullptr);
}

// EXPECT rather than ASSERT, so the helper can be used inside expressions; a failed query records
// a failure and yields a zeroed RECT.
RECT windowRect(HWND hwnd) {
    RECT r{};
    EXPECT_TRUE(getWindowRect(hwnd, r).ok());
    return r;
}

// The tests read right and bottom as the client's width and height.
RECT clientRect(HWND hwnd) {
    RECT r{};
    EXPECT_TRUE(getClientRect(hwnd, r).ok());
    return r;
}

// Records what reaches onMessage and can consume chosen messages.
class RecordingWindow : public CWindow {
public:
    // Returning true hands the message on to the hooks; returning false consumes it, and *result
    // becomes what sendMessage returns (42 below).
    bool onMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT* result) override {
        seen.push_back(message);
        if (message == consume) {
            *result = 42;
            return false;
        }
        return true;
    }
    std::vector<UINT> seen;
    // The default is a value that no message sent in these tests has, so nothing is consumed until
    // a test sets it.
    UINT consume = 0xFFFFFFFF;
};

class WindowTest : public ::testing::Test {
protected:
    // Without this, the next startHeadless would find the previous desktop and its windows still
    // there.
    void TearDown() override { platform::shutdown(); }
};

TEST_F(WindowTest, CentredOnTheDesktopWithTheFramedSize) {
    ASSERT_TRUE(testing::startHeadless("1024x768").ok());
    CWindow window;
    ASSERT_FALSE(createCentred(window, 800, 600));
    const int framedWidth = 800 + kFixedFrameWidth;
    const int framedHeight = 600 + kFixedFrameHeight;
    // On 1024x768 the 806x629 frame goes to (109, 69).
    EXPECT_EQ(window.getX(), (1024 - framedWidth) / 2);
    EXPECT_EQ(window.getY(), (768 - framedHeight) / 2);
    const RECT frame = windowRect(window.getHandle());
    EXPECT_EQ(frame.left, window.getX());
    EXPECT_EQ(frame.top, window.getY());
    EXPECT_EQ(frame.right - frame.left, framedWidth);
    EXPECT_EQ(frame.bottom - frame.top, framedHeight);
    EXPECT_EQ(clientRect(window.getHandle()).right, 800);
    EXPECT_EQ(window.getFrameWidth(), kFixedFrameWidth);
    EXPECT_EQ(window.getFrameHeight(), kFixedFrameHeight);
    EXPECT_FLOAT_EQ(window.getAspectRatio(), 800.0f / 600.0f);
    // The stored style gains WS_CLIPCHILDREN beyond the one asked for.
    EXPECT_EQ(window.getStyle(), kFixedStyle | WS_CLIPCHILDREN);
    EXPECT_EQ(window.getScreenWidth(), 1024);
    EXPECT_EQ(window.getScreenHeight(), 768);
    EXPECT_TRUE(isWindowVisible(window.getHandle()));
    // The handle carries a "core" property that points back at the C++ object.
    EXPECT_EQ(getProp(window.getHandle(), "core"), &window);
}

TEST_F(WindowTest, ExplicitPositionIsKept) {
    ASSERT_TRUE(testing::startHeadless("1024x768").ok());
    CWindow window;
    ASSERT_FALSE(window.create(10, 20, 320, 240, 1, "VelorinTest", "", kFixedStyle, SW_SHOWNORMAL, nullptr));
    EXPECT_EQ(windowRect(window.getHandle()).left, 10);
    EXPECT_EQ(windowRect(window.getHandle()).top, 20);
}

TEST_F(WindowTest, ZeroSizeTakesTheWholeDesktopWithoutFrame) {
    ASSERT_TRUE(testing::startHeadless("1280x1024").ok());
    CWindow window;
    // A 0x0 size ignores CENTERED and gives a frameless window over the whole desktop.
    ASSERT_FALSE(createCentred(window, 0, 0, WS_POPUP));
    EXPECT_EQ(window.getX(), 0);
    EXPECT_EQ(window.getY(), 0);
    EXPECT_EQ(window.getFrameWidth(), 0);
    EXPECT_EQ(window.getFrameHeight(), 0);
    EXPECT_EQ(clientRect(window.getHandle()).right, 1280);
}

TEST_F(WindowTest, WindowThatDoesNotFitFailsWithoutHandle) {
    ASSERT_TRUE(testing::startHeadless("1280x1024").ok());
    CWindow window;
    // 1920x1080 plus the frame exceeds 1280x1024, so create reports failure: no handle is left and
    // no main window is registered.
    EXPECT_TRUE(createCentred(window, 1920, 1080));
    EXPECT_EQ(window.getHandle(), nullptr);
    EXPECT_EQ(CWindow::getMainWindow(), nullptr);
    // The client must fit with its frame: exactly the desktop less the frame still fits.
    EXPECT_FALSE(window.create(0, 0, 1280 - kFixedFrameWidth, 1024 - kFixedFrameHeight, 1, "VelorinTest", "",
                               kFixedStyle, SW_SHOWNORMAL, nullptr));
    // One pixel more than the free width fails, so the limit is inclusive.
    EXPECT_TRUE(window.create(0, 0, 1280 - kFixedFrameWidth + 1, 1024 - kFixedFrameHeight, 1, "VelorinTest",
                              "", kFixedStyle, SW_SHOWNORMAL, nullptr));
}

TEST_F(WindowTest, GameWindowRetriesWithTheLargestFittingSizeOfItsAspect) {
    ASSERT_TRUE(testing::startHeadless("1280x1024").ok());
    struct Case {
        int width, height;
        int x, y, fitWidth, fitHeight;
    };
    const int aw = 1280 - kFixedFrameWidth;   // 1274
    const int ah = 1024 - kFixedFrameHeight;  // 995
    // Both fitted sides come out as the next whole number up (716.6 to 717, 497.5 to 498). The
    // position centres the client size, not the frame: (1024 - 717) / 2 = 153 and (1280 - 498) / 2
    // = 391.
    const Case cases[] = {
        // Wider than the desktop's free area: full width, centred vertically by the client size.
        {1920, 1080, 0, (1024 - 717) / 2, aw, 717},  // 1274 / (16/9) = 716.6
        // Taller: full height, centred horizontally.
        {600, 1200, (1280 - 498) / 2, 0, 498, ah},  // 995 / 2 = 497.5
    };
    for (const Case& c : cases) {
        CGameWindow window;
        ASSERT_FALSE(createCentred(window, c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_EQ(window.getWidth(), c.fitWidth);
        EXPECT_EQ(window.getHeight(), c.fitHeight);
        EXPECT_EQ(window.getX(), c.x);
        EXPECT_EQ(window.getY(), c.y);
        const RECT client = clientRect(window.getHandle());
        EXPECT_EQ(client.right, c.fitWidth);
        EXPECT_EQ(client.bottom, c.fitHeight);
    }
}

TEST_F(WindowTest, GameWindowThatFitsIsNotChanged) {
    ASSERT_TRUE(testing::startHeadless("1280x1024").ok());
    CGameWindow window;
    ASSERT_FALSE(createCentred(window, 800, 600));
    EXPECT_EQ(window.getWidth(), 800);
    EXPECT_EQ(window.getHeight(), 600);
}

TEST_F(WindowTest, FixedAspectSizingForEachEdge) {
    // An 800x600 resizable window: aspect 4:3. Each case drags one edge from the window's frame
    // and says which edges the proposal keeps and what client size results.
    struct Case {
        WPARAM edge;
        int dLeft, dTop, dRight, dBottom;  // the user's drag
        int clientWidth, clientHeight;     // after the fixed-aspect correction
        bool keepsTop;                     // else keeps the bottom (width-driven) / left vs right
    };
    // The float 800/600 is slightly above 4/3, so 900 divided by it falls just under 675 and
    // truncates to 674, while 675 times it truncates to 900.
    const int h900 = static_cast<int>(900.0f / (800.0f / 600.0f));  // truncated: 674
    const int w675 = static_cast<int>(675.0f * (800.0f / 600.0f));  // 900
    // A horizontal drag of 100 drives the width, even at a corner where the height moves by only
    // 7. The top and bottom edges drive the height. Each case gets a fresh 800x600 window, so the
    // cases do not carry over the previous step's axis.
    const Case cases[] = {
        {WMSZ_RIGHT, 0, 0, 100, 0, 900, h900, true},       {WMSZ_LEFT, -100, 0, 0, 0, 900, h900, true},
        {WMSZ_BOTTOMRIGHT, 0, 0, 100, 7, 900, h900, true}, {WMSZ_BOTTOMLEFT, -100, 0, 0, 7, 900, h900, true},
        {WMSZ_TOPLEFT, -100, -7, 0, 0, 900, h900, false},  {WMSZ_TOPRIGHT, 0, -7, 100, 0, 900, h900, false},
        {WMSZ_TOP, 0, -75, 0, 0, w675, 675, true},         {WMSZ_BOTTOM, 0, 0, 0, 75, w675, 675, true},
    };
    // The desktop is large enough that none of the enlarged frames is clipped.
    ASSERT_TRUE(testing::startHeadless("1920x1080").ok());
    for (const Case& c : cases) {
        CGameWindow window;
        ASSERT_FALSE(createCentred(window, 800, 600, WS_OVERLAPPEDWINDOW));
        window.setFixedAspectRatio(true);
        const HWND hwnd = window.getHandle();
        const RECT before = windowRect(hwnd);
        RECT drag{before.left + c.dLeft, before.top + c.dTop, before.right + c.dRight,
                  before.bottom + c.dBottom};
        // Hands the window a sizing request for that edge with the dragged frame, as a user's drag
        // would, and applies the rectangle the window returns.
        headless::injectSizing(hwnd, c.edge, drag);

        const RECT after = windowRect(hwnd);
        const RECT client = clientRect(hwnd);
        SCOPED_TRACE(::testing::Message() << "edge " << c.edge);
        EXPECT_EQ(client.right, c.clientWidth);
        EXPECT_EQ(client.bottom, c.clientHeight);
        EXPECT_EQ(after.right - after.left, c.clientWidth + kSizingFrameWidth);
        EXPECT_EQ(after.bottom - after.top, c.clientHeight + kSizingFrameHeight);
        // For the top corners the height is the derived side, so the top edge moves and the bottom
        // keeps its place.
        if (c.edge == WMSZ_TOPLEFT || c.edge == WMSZ_TOPRIGHT) {
            EXPECT_EQ(after.bottom, before.bottom);
        } else {
            // For the other edges the bottom is adjusted and the top stays where the drag left it.
            // For WMSZ_TOP, that is the top moved up by 75.
            EXPECT_EQ(after.top, drag.top);
        }
        // The dragged horizontal edge stays where the user put it.
        if (c.dLeft) {
            EXPECT_EQ(after.left, drag.left);
        }
        // A height-driven step from the top or bottom widens the window to the right only.
        if (c.edge == WMSZ_TOP || c.edge == WMSZ_BOTTOM) {
            EXPECT_EQ(after.left, before.left);
        }
    }
}

TEST_F(WindowTest, HeightDrivenStepStaysHeightDrivenWhileTheHeightChanges) {
    ASSERT_TRUE(testing::startHeadless("1920x1080").ok());
    CGameWindow window;
    ASSERT_FALSE(createCentred(window, 800, 600, WS_OVERLAPPEDWINDOW));
    window.setFixedAspectRatio(true);
    const HWND hwnd = window.getHandle();
    RECT r = windowRect(hwnd);
    headless::injectSizing(hwnd, WMSZ_BOTTOM, RECT{r.left, r.top, r.right, r.bottom + 75});
    EXPECT_EQ(clientRect(hwnd).right, 900);
    // A corner drag that changes both axes now follows the height.
    r = windowRect(hwnd);
    // The width grows by 300 and the height by 75. Following the width would give 1200x900;
    // because the previous step followed the height, the height wins: 675 + 75 = 750 gives 1000.
    headless::injectSizing(hwnd, WMSZ_BOTTOMRIGHT, RECT{r.left, r.top, r.right + 300, r.bottom + 75});
    EXPECT_EQ(clientRect(hwnd).bottom, 750);
    EXPECT_EQ(clientRect(hwnd).right, 1000);
}

TEST_F(WindowTest, SizingIsFreeWithoutFixedAspect) {
    ASSERT_TRUE(testing::startHeadless("1920x1080").ok());
    CGameWindow window;
    ASSERT_FALSE(createCentred(window, 800, 600, WS_OVERLAPPEDWINDOW));
    const RECT r = windowRect(window.getHandle());
    // Without setFixedAspectRatio the proposal is kept as dragged: the width becomes 900 and the
    // height stays 600.
    headless::injectSizing(window.getHandle(), WMSZ_RIGHT, RECT{r.left, r.top, r.right + 100, r.bottom});
    EXPECT_EQ(clientRect(window.getHandle()).right, 900);
    EXPECT_EQ(clientRect(window.getHandle()).bottom, 600);
}

TEST_F(WindowTest, ToggleFullscreenAndBack) {
    ASSERT_TRUE(testing::startHeadless("1280x1024").ok());
    CGameWindow window;
    ASSERT_FALSE(createCentred(window, 800, 600));
    const HWND hwnd = window.getHandle();
    const RECT windowed = windowRect(hwnd);

    window.toggleFullscreen();
    EXPECT_TRUE(window.isFullscreen());
    EXPECT_EQ(window.getX(), 0);
    EXPECT_EQ(window.getY(), 0);
    // WS_VISIBLE is masked because it is a state bit, not part of the style being checked.
    EXPECT_EQ(static_cast<DWORD>(getWindowLong(hwnd, GWL_STYLE)) & ~(WS_VISIBLE), WS_POPUP | WS_CLIPCHILDREN);
    EXPECT_TRUE(getWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const RECT full = windowRect(hwnd);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, 1280);
    EXPECT_EQ(full.bottom, 1024);

    // The second toggle must restore the exact frame, drop topmost and show the window again.
    window.toggleFullscreen();
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_EQ(window.getX(), windowed.left);
    const RECT back = windowRect(hwnd);
    EXPECT_EQ(back.left, windowed.left);
    EXPECT_EQ(back.top, windowed.top);
    EXPECT_EQ(back.right, windowed.right);
    EXPECT_EQ(back.bottom, windowed.bottom);
    EXPECT_FALSE(getWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(isWindowVisible(hwnd));
    // getStyle still holds the windowed style through full screen, and that style is what comes
    // back.
    EXPECT_EQ(static_cast<DWORD>(getWindowLong(hwnd, GWL_STYLE)) & ~(WS_VISIBLE), window.getStyle());
}

// The maximise button leads to full screen: leaving it returns to where the window was before the
// maximise (here moved away from where it was created), not to the maximised frame's corner.
TEST_F(WindowTest, ToggleFullscreenFromMaximisedReturnsToThePlaceBeforeTheMaximise) {
    ASSERT_TRUE(testing::startHeadless("1280x1024").ok());
    CGameWindow window;
    ASSERT_FALSE(createCentred(window, 800, 600, kFixedStyle | WS_THICKFRAME | WS_MAXIMIZEBOX));
    const HWND hwnd = window.getHandle();
    // The window is moved away from its centred place first, so a return to the creation place
    // would not pass.
    ASSERT_TRUE(setWindowPos(hwnd, nullptr, 100, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER).ok());
    const RECT placed = windowRect(hwnd);
    showWindow(hwnd, SW_MAXIMIZE);
    ASSERT_TRUE(isZoomed(hwnd));
    RECT restored{};
    // Precondition: the headless platform records the pre-maximise rectangle as the restored one,
    // and toggleFullscreen is expected to use it rather than the maximised frame.
    ASSERT_TRUE(getRestoredWindowRect(hwnd, restored).ok());
    EXPECT_EQ(restored.left, placed.left);
    EXPECT_EQ(restored.top, placed.top);

    window.toggleFullscreen();
    window.toggleFullscreen();
    const RECT back = windowRect(hwnd);
    EXPECT_EQ(back.left, placed.left);
    EXPECT_EQ(back.top, placed.top);
    EXPECT_EQ(back.right, placed.right);
    EXPECT_EQ(back.bottom, placed.bottom);
}

TEST_F(WindowTest, ToggleFullscreenRestoresAMinimisedWindow) {
    ASSERT_TRUE(testing::startHeadless("1280x1024").ok());
    CGameWindow window;
    ASSERT_FALSE(createCentred(window, 800, 600));
    showWindow(window.getHandle(), SW_MINIMIZE);
    // Starting from minimised, the toggle brings the window out of the icon and still covers the
    // whole 1280-wide desktop.
    window.toggleFullscreen();
    EXPECT_FALSE(isIconic(window.getHandle()));
    EXPECT_EQ(clientRect(window.getHandle()).right, 1280);
}

TEST_F(WindowTest, MessagesReachOnMessageThenHooksInOwnerOrder) {
    ASSERT_TRUE(testing::startHeadless().ok());
    RecordingWindow window;
    ASSERT_FALSE(createCentred(window, 320, 240));
    // WM_CREATE reaches the object before createWindow returns.
    ASSERT_FALSE(window.seen.empty());
    // WM_CREATE arriving already shows that the object is bound to its handle during creation.
    EXPECT_EQ(window.seen.front(), WM_CREATE);

    std::vector<int> calls;
    // Each hook ignores all but WM_USER, because every message passes through the hooks.
    auto hook = [&](int id, bool goOn) {
        return [&calls, id, goOn](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
            if (message != WM_USER) return true;
            calls.push_back(id);
            if (!goOn) *result = id;
            return goOn;
        };
    };
    window.addMessageHandler(30, hook(30, true));
    window.addMessageHandler(10, hook(10, true));
    window.addMessageHandler(20, hook(20, false));
    // Hooks run by ascending owner id, whatever order they were added in. Hook 20 returns false,
    // which stops the walk before 30, and its id becomes the result.
    EXPECT_EQ(sendMessage(window.getHandle(), WM_USER, 0, 0), 20);
    EXPECT_EQ(calls, (std::vector<int>{10, 20}));

    // A later hook of the same owner replaces the earlier one; a removed one is not called.
    calls.clear();
    window.addMessageHandler(20, hook(21, true));
    window.removeMessageHandler(10);
    // Owner 20's hook is now 21 and owner 10 is gone; no hook stops the walk, so sendMessage
    // returns 0.
    EXPECT_EQ(sendMessage(window.getHandle(), WM_USER, 0, 0), 0);
    EXPECT_EQ(calls, (std::vector<int>{21, 30}));

    // A message consumed by onMessage reaches no hook.
    calls.clear();
    window.consume = WM_USER;
    // onMessage runs before any hook; consuming there skips all of them.
    EXPECT_EQ(sendMessage(window.getHandle(), WM_USER, 0, 0), 42);
    EXPECT_TRUE(calls.empty());
}

TEST_F(WindowTest, HooksMayChangeTheHooksWhileAMessageIsWalked) {
    ASSERT_TRUE(testing::startHeadless().ok());
    CWindow window;
    ASSERT_FALSE(createCentred(window, 320, 240));
    std::vector<int> calls;
    window.addMessageHandler(1, [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message != WM_USER) return true;
        calls.push_back(1);
        // Removing owners 1 and 2 and adding owner 3 in mid-walk must not break the walk.
        window.removeMessageHandler(1);  // itself
        window.removeMessageHandler(2);
        window.addMessageHandler(3, [&](HWND, UINT, WPARAM, LPARAM, LRESULT*) {
            calls.push_back(3);
            return true;
        });
        return true;
    });
    window.addMessageHandler(2, [&](HWND, UINT, WPARAM, LPARAM, LRESULT*) {
        calls.push_back(2);
        return true;
    });
    sendMessage(window.getHandle(), WM_USER, 0, 0);
    // The walk sees the changes at once: removed 2 is skipped and owner 3, added after 1, still
    // runs in the same walk.
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST_F(WindowTest, TopLevelListAndDestruction) {
    ASSERT_TRUE(testing::startHeadless().ok());
    auto first = std::make_unique<CWindow>();
    CWindow second;
    CWindow child;
    ASSERT_FALSE(createCentred(*first, 320, 240, kFixedStyle, "VelorinA"));
    ASSERT_FALSE(createCentred(second, 320, 240, kFixedStyle, "VelorinB"));
    ASSERT_FALSE(
        child.create(0, 0, 100, 100, 1, "VelorinC", "", WS_CHILD, SW_SHOWNORMAL, second.getHandle()));
    // The first top-level window created is the main window; the child does not count.
    EXPECT_EQ(CWindow::getMainWindow(), first.get());

    const HWND firstHandle = first->getHandle();
    // Destroying the object destroys its window, and the main window passes to the next top-level
    // one.
    first.reset();
    EXPECT_FALSE(isWindow(firstHandle));
    EXPECT_EQ(CWindow::getMainWindow(), &second);

    // Destroying releases the class, so the window can be created again under the same name.
    second.destroy();
    EXPECT_EQ(second.getHandle(), nullptr);
    second.destroy();  // nothing left: harmless
    // The class name used before can be registered again after destroy.
    EXPECT_FALSE(createCentred(second, 320, 240, kFixedStyle, "VelorinB"));
}

TEST_F(WindowTest, SetPlacementRestylesWithoutChangingTheStoredGeometry) {
    ASSERT_TRUE(testing::startHeadless("1280x1024").ok());
    CWindow window;
    ASSERT_FALSE(createCentred(window, 800, 600, WS_OVERLAPPEDWINDOW));
    const DWORD fixed = window.getStyle() & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    // Only the style changes here; the size and centring are the same as at creation.
    window.setPlacement(CWindow::CENTERED, CWindow::CENTERED, 800, 600, fixed);
    const HWND hwnd = window.getHandle();
    EXPECT_EQ(static_cast<DWORD>(getWindowLong(hwnd, GWL_STYLE)) & fixed, fixed);
    EXPECT_FALSE(getWindowLong(hwnd, GWL_STYLE) & WS_THICKFRAME);
    EXPECT_EQ(clientRect(hwnd).right, 800);
    EXPECT_EQ(clientRect(hwnd).bottom, 600);
    // Centred by the fixed frame's width of 806: (1280 - 806) / 2 = 237.
    EXPECT_EQ(windowRect(hwnd).left, (1280 - 806) / 2);
    // getStyle keeps the style given at creation, while the frame metrics follow the new, fixed
    // one.
    EXPECT_EQ(window.getStyle(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    EXPECT_EQ(window.getFrameWidth(), kFixedFrameWidth);
}

}  // namespace
}  // namespace velorin
