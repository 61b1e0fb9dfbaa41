// The built program in a window under a real window manager, or under none, driven as a player
// drives it: Alt+Enter, the window manager's own requests, clicks on what the window shows. The
// entries app_sdl_openbox, app_sdl_xfwm4, app_sdl_icewm and app_sdl_bare run these on a virtual
// display of their own (tests/support/under-x-server); elsewhere they skip themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/game_process.h"
#include "support/temp_dir.h"
#include "x_client.h"

namespace velorin {
namespace {

using Clock = std::chrono::steady_clock;
using testing::XClient;

// The stage is a grid of 8 x 6 cells of 80 x 80, each of its own colour (red by column, green by
// row); the game says where each click landed on its stage.
constexpr int kCell = 80;
constexpr int kColumns = 8;
constexpr int kRows = 6;
constexpr int kStep = 0x1C;
constexpr int kBase = 0x20;
constexpr int kBlue = 0x80;

std::string gridGame() {
    std::string script =
        "[lua]\n"
        "function ready(self) self:debug(\"ready\") end\n"
        "function click(self) local p = self:getMousePoint() self:debug(\"click \" .. p.x .. \" \" .. p.y) "
        "end\n"
        "[/lua]\n";
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            char tags[160];
            std::snprintf(tags, sizeof tags,
                          "[lyc id=c%d%d width=%d height=%d color=%02X%02X%02X]\n"
                          "[lyprop id=c%d%d left=%d top=%d]\n",
                          column, row, kCell, kCell, kBase + column * kStep, kBase + row * kStep, kBlue,
                          column, row, column * kCell, row * kCell);
            script += tags;
        }
    }
    script +=
        "[flip]\n"
        "[calllua function=ready]\n"
        "*wait\n"
        "@\n"
        "[calllua function=click]\n"
        "[jump label=wait]\n";
    return script;
}

// The cell a colour of the grid shows, or -1 (a bar, or an edge between cells).
int cellOfColour(uint32_t rgb) {
    const int red = static_cast<int>((rgb >> 16) & 0xFF);
    const int green = static_cast<int>((rgb >> 8) & 0xFF);
    const int blue = static_cast<int>(rgb & 0xFF);
    const int column = (red - kBase + kStep / 2) / kStep;
    const int row = (green - kBase + kStep / 2) / kStep;
    if (std::abs(blue - kBlue) > 4 || red < kBase - 4 || green < kBase - 4 || column >= kColumns ||
        row >= kRows || std::abs(red - (kBase + column * kStep)) > 4 ||
        std::abs(green - (kBase + row * kStep)) > 4)
        return -1;
    return row * kColumns + column;
}

class GameUnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display (the app_sdl_* entries give one)";
        if (!x_.connected()) GTEST_SKIP() << "the X display cannot be opened";
    }
    void TearDown() override {
        if (game_) {
            EXPECT_EQ(game_->exitCode(), testing::GameProcess::kRunning)
                << "the game ended: " << game_->err();
        }
        game_.reset();
    }

    // Whether a window manager runs: the entry says which one it started (empty: none); on another
    // display, one that announces itself within a few seconds counts.
    bool windowManager() const {
        const char* started = std::getenv("UNDER_X_SERVER_WM");
        if (started && !*started) return false;
        const bool runs = x_.windowManagerRuns(started ? 20000 : 3000);
        EXPECT_TRUE(runs || !started) << started << " did not start";
        return runs;
    }

    // Starts the grid game with these settings and waits for its window, shown and (under a window
    // manager) managed; false when it does not come.
    bool start(const std::string& settings) {
        folder_.write("system.ini", "[WINDOWS]\nWIDTH=640\nHEIGHT=480\nDEBUG_MODE=1\n" + settings);
        folder_.write("main.iet", gridGame());
        game_ = std::make_unique<testing::GameProcess>(VELORIN_BINARY, folder_.path(),
                                                       std::vector<std::string>{"VELORIN_PLATFORM=sdl"},
                                                       folder_.path() / "stderr.txt");
        if (!game_->started() || !game_->readUntil(out_, "Lua: ready\n", 30)) return false;
        const bool managed = x_.windowManagerRuns(0);
        if (!until([&] {
                window_ = window_ ? window_ : x_.windowOf(game_->pid());
                return window_ && x_.viewable(window_) && (!managed || x_.managed(window_));
            }))
            return false;
        x_.activate(window_);
        // The window manager places the frame and settles.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return true;
    }

    // Waits up to `ms` for `done`, reading what the game writes meanwhile; the bound is long, as a
    // loaded machine (llvmpipe draws the hardware renderer's frames) may take seconds.
    bool until(const std::function<bool()>& done, int ms = 15000) {
        for (const auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end;) {
            if (done()) return true;
            game_->read(out_, 20);
        }
        return done();
    }

    XClient::Rect client() const {
        XClient::Rect r;
        (void)x_.clientRect(window_, r);
        return r;
    }
    XClient::Rect screen() const {
        XClient::Rect r;
        x_.screenSize(r.width, r.height);
        return r;
    }

    // Clicks at (x, y) of the client area and reads where on its stage the game heard the click;
    // false when it heard none.
    bool clickHeard(const XClient::Rect& area, int x, int y, int& stageX, int& stageY) {
        const size_t from = out_.size();
        if (!x_.click(area.x + x, area.y + y)) return false;
        // The click's whole line.
        size_t at = std::string::npos;
        if (!until([&] {
                at = out_.find("Lua: click ", from);
                return at != std::string::npos && out_.find('\n', at) != std::string::npos;
            }))
            return false;
        std::istringstream(out_.substr(at + 11)) >> stageX >> stageY;
        return true;
    }

    // Clicks at points spread over the window, each on a cell the window shows there (points on a
    // bar or an edge are passed over), and expects the game to hear each click on that cell; at
    // least `fewest` points lie on cells.
    void expectClicksOnTheCellsShown(int fewest = 10) {
        const XClient::Rect area = client();
        int clicked = 0;
        for (int fy = 1; fy < 8; fy += 2) {
            for (int fx = 1; fx < 10; fx += 2) {
                const int x = area.width * fx / 10;
                const int y = area.height * fy / 8;
                uint32_t rgb = 0;
                ASSERT_TRUE(x_.pixel(window_, x, y, rgb));
                int cell = cellOfColour(rgb);
                bool inside = cell >= 0;
                for (int d : {-4, 4}) {
                    uint32_t near = 0;
                    inside = inside && x_.pixel(window_, x + d, y, near) && cellOfColour(near) == cell &&
                             x_.pixel(window_, x, y + d, near) && cellOfColour(near) == cell;
                }
                if (!inside) continue;
                // A picture that changed between the look and the click (a frame of the old size
                // still shown on a loaded machine) is looked at again.
                int heard = -1;
                int stageX = -1;
                int stageY = -1;
                uint32_t after = 0;
                for (int look = 0; look < 3; ++look) {
                    ASSERT_TRUE(clickHeard(area, x, y, stageX, stageY))
                        << "the game heard no click at " << x << "," << y;
                    heard = stageY / kCell * kColumns + stageX / kCell;
                    if (heard == cell || (x_.pixel(window_, x, y, after) && after == rgb)) break;
                    rgb = after;
                    cell = cellOfColour(rgb);
                }
                EXPECT_EQ(heard, cell)
                    << "a click at " << x << "," << y << " of a " << area.width << "x" << area.height
                    << " window showing cell " << cell << " reached the stage at " << stageX << "," << stageY;
                ++clicked;
            }
        }
        EXPECT_GE(clicked, fewest) << "too few points on cells in a " << area.width << "x" << area.height
                                   << " window";
    }

    XClient x_;
    testing::TempDir folder_;
    std::unique_ptr<testing::GameProcess> game_;
    std::string out_;
    XClient::XID window_ = 0;
};

// Alt+Enter twenty times there and back on the hardware renderer: after each return the game runs
// on in a managed, shown window out of full screen, its client area at the place the window manager
// gave it, to the pixel, and it stays there.
TEST_F(GameUnderWindowManager, AltEnterRoundTripsEndInAWindowAtItsPlace) {
    if (!windowManager()) GTEST_SKIP() << "no window manager runs on this display";
    ASSERT_TRUE(start("")) << out_;
    const XClient::Rect place = client();
    const XClient::Rect whole = screen();
    for (int press = 1; press <= 40; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        ASSERT_TRUE(x_.pressAltEnter());
        if (press % 2 == 1) {
            ASSERT_TRUE(until([&] { return x_.fullscreen(window_) && client() == whole; }))
                << "not in full screen: " << client().width << "x" << client().height;
            continue;
        }
        auto back = [&] {
            return x_.viewable(window_) && x_.managed(window_) && !x_.fullscreen(window_) &&
                   client() == place;
        };
        const bool returned = until(back);
        // A place the window manager or the game takes after a while counts too.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const XClient::Rect now = client();
        ASSERT_TRUE(returned && back())
            << "viewable " << x_.viewable(window_) << ", managed " << x_.managed(window_) << ", full screen "
            << x_.fullscreen(window_) << ", client at " << now.x << "," << now.y << " " << now.width << "x"
            << now.height << " instead of " << place.x << "," << place.y << " " << place.width << "x"
            << place.height;
        ASSERT_EQ(game_->exitCode(), testing::GameProcess::kRunning);
    }
}

// A window the window manager maximised (its button, or the same request from a pager) goes full
// screen, as a maximise does, and Alt+Enter brings it back to a window that stays one, at the place
// it had before the maximise (not where the window manager put the maximised frame for a moment);
// a later round trip of Alt+Enter returns there too.
TEST_F(GameUnderWindowManager, AMaximisedWindowLeavesFullScreenAtAltEnterForItsPlace) {
    if (!windowManager()) GTEST_SKIP() << "no window manager runs on this display";
    ASSERT_TRUE(start("RESIZABLE=1\n")) << out_;
    const XClient::Rect place = client();
    auto expectBackAtThePlace = [&] {
        auto windowed = [&] {
            return x_.viewable(window_) && !x_.fullscreen(window_) && client() != screen();
        };
        ASSERT_TRUE(until([&] { return windowed() && client() == place; }))
            << "client at " << client().x << "," << client().y << " " << client().width << "x"
            << client().height << " instead of " << place.x << "," << place.y << " " << place.width << "x"
            << place.height << ", full screen " << x_.fullscreen(window_);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_TRUE(windowed()) << "full screen again: " << x_.fullscreen(window_);
        EXPECT_TRUE(client() == place) << "moved on to " << client().x << "," << client().y;
        EXPECT_FALSE(x_.maximized(window_));
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        x_.changeState(window_, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
        ASSERT_TRUE(until([&] { return x_.fullscreen(window_); })) << "the maximise did not go full screen";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(x_.pressAltEnter());
        expectBackAtThePlace();
    }
    SCOPED_TRACE("Alt+Enter there and back");
    ASSERT_TRUE(x_.pressAltEnter());
    ASSERT_TRUE(until([&] { return x_.fullscreen(window_) && client() == screen(); }))
        << "not in full screen";
    ASSERT_TRUE(x_.pressAltEnter());
    expectBackAtThePlace();
}

// The software renderer's window put in full screen by the window manager (its own key; a window
// of fixed size may be refused it): a click lands on the cell that the window shows under the
// pointer, whatever size the window has.
TEST_F(GameUnderWindowManager, ClicksReachTheCellsShownInTheManagersFullScreen) {
    if (!windowManager()) GTEST_SKIP() << "no window manager runs on this display";
    ASSERT_TRUE(start("FORCE_SOFTWARE_RENDER=1\n")) << out_;
    {
        SCOPED_TRACE("in a window");
        expectClicksOnTheCellsShown();
    }
    x_.changeState(window_, true, "_NET_WM_STATE_FULLSCREEN", nullptr);
    until([&] { return client() == screen(); }, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
        SCOPED_TRACE("after the full-screen request: " + std::to_string(client().width) + "x" +
                     std::to_string(client().height));
        expectClicksOnTheCellsShown();
    }
}

// No window manager, as in a kiosk: Alt+Enter goes full screen and back on the hardware renderer,
// and in each state a click lands on the cell drawn under the pointer.
TEST_F(GameUnderWindowManager, WithoutAWindowManagerClicksReachTheCellsShownAfterAltEnter) {
    if (windowManager()) GTEST_SKIP() << "a window manager runs on this display";
    ASSERT_TRUE(start("")) << out_;
    const XClient::Rect place = client();
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("after Alt+Enter " + std::to_string(press));
        ASSERT_TRUE(x_.pressAltEnter());
        until([&] { return press == 1 ? client() == screen() : client() == place; });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(client() == place, press == 2);
        expectClicksOnTheCellsShown();
    }
}

// No window manager: a resizable window's Alt+Enter round trips return to where it opened.
TEST_F(GameUnderWindowManager, WithoutAWindowManagerAResizableWindowReturnsToWhereItOpened) {
    if (windowManager()) GTEST_SKIP() << "a window manager runs on this display";
    ASSERT_TRUE(start("RESIZABLE=1\n")) << out_;
    const XClient::Rect place = client();
    for (int trip = 1; trip <= 2; ++trip) {
        SCOPED_TRACE("round trip " + std::to_string(trip));
        ASSERT_TRUE(x_.pressAltEnter());
        ASSERT_TRUE(until([&] { return client() == screen(); })) << "the window did not cover the screen";
        ASSERT_TRUE(x_.pressAltEnter());
        until([&] { return client() == place; });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(client() == place)
            << "client at " << client().x << "," << client().y << " " << client().width << "x"
            << client().height << " instead of " << place.x << "," << place.y << " " << place.width << "x"
            << place.height;
    }
}

// The software renderer's window made narrower and higher than the game's screen by another program
// (a manager that lets it, or none): the picture shows whole with bars above and below, and a click
// anywhere on it, also beyond the window's own width, lands on the cell drawn there.
TEST_F(GameUnderWindowManager, ClicksReachTheCellsShownInASmallSoftwareWindow) {
    windowManager();
    ASSERT_TRUE(start("FORCE_SOFTWARE_RENDER=1\n")) << out_;
    x_.resize(window_, 480, 640);
    if (!until([&] { return client().width == 480 && client().height == 640; }, 5000))
        GTEST_SKIP() << "the window manager keeps the window at " << client().width << "x" << client().height;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The stage (640 x 480) at three quarters, between bars of 140 above and below.
    constexpr int kStageWidth = kColumns * kCell;
    constexpr int kStageHeight = kRows * kCell;
    const float scale = 480.0f / kStageWidth;
    const float top = (640.0f - kStageHeight * scale) / 2.0f;
    const XClient::Rect area = client();
    struct StagePoint {
        int x, y;
    };
    for (const StagePoint stage :
         {StagePoint{500, 300}, StagePoint{620, 20}, StagePoint{620, 460}, StagePoint{20, 20}}) {
        SCOPED_TRACE("stage point " + std::to_string(stage.x) + "," + std::to_string(stage.y));
        const int cell = stage.y / kCell * kColumns + stage.x / kCell;
        const int x = static_cast<int>(static_cast<float>(stage.x) * scale);
        const int y = static_cast<int>(top + static_cast<float>(stage.y) * scale);
        uint32_t rgb = 0;
        ASSERT_TRUE(x_.pixel(window_, x, y, rgb));
        ASSERT_EQ(cellOfColour(rgb), cell)
            << "the window shows " << std::hex << rgb << " at " << std::dec << x << "," << y;
        int stageX = -1;
        int stageY = -1;
        ASSERT_TRUE(clickHeard(area, x, y, stageX, stageY)) << "the game heard no click at " << x << "," << y;
        EXPECT_EQ(stageY / kCell * kColumns + stageX / kCell, cell) << "heard at " << stageX << "," << stageY;
    }
    // Bars take nearly half of the window.
    expectClicksOnTheCellsShown(6);
}

}  // namespace
}  // namespace velorin
