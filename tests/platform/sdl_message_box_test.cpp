// The sdl backend's message box, a window of ours: on a real (or virtual) X display, or on SDL's
// offscreen driver without one. Each case scripts the box's input when its window shows.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_probe.h"
#include "platform/system/charset.h"
#include "platform/window/message_box_picture.h"
#include "platform/window/window.h"
#include "sdl_fixture.h"
#include "x11_connection.h"

using namespace velorin::platform;
using velorin::platform::testing::legacyWindowNameOf;

namespace {

const char kText[] = "起動スクリプトの読み込みに失敗しました。\nmain.iet";
const char kCaption[] = "起動エラー";

// The box's window as it showed, and the input it then got.
struct Script {
    std::vector<SDL_Event> events;  // their window is the box's
    Uint32 box = 0;
    std::string title;
    std::optional<std::string> legacyTitle;  // WM_NAME, on X11
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // ARGB
};

int SDLCALL playScript(void* data, SDL_Event* e) {
    auto* script = static_cast<Script*>(data);
    if (e->type != SDL_WINDOWEVENT || e->window.event != SDL_WINDOWEVENT_SHOWN || script->box) return 0;
    script->box = e->window.windowID;
    SDL_Window* window = SDL_GetWindowFromID(script->box);
    script->title = SDL_GetWindowTitle(window);
    script->legacyTitle = legacyWindowNameOf(window);
    SDL_GetWindowSize(window, &script->width, &script->height);
    if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
        script->pixels.resize(size_t(surface->w) * surface->h);
        SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_ARGB8888, script->pixels.data(), surface->w * 4);
    }
    for (SDL_Event event : script->events) {
        if (event.type == SDL_KEYDOWN) event.key.windowID = script->box;
        if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
            event.button.windowID = script->box;
        if (event.type == SDL_WINDOWEVENT && event.window.windowID == 0) event.window.windowID = script->box;
        SDL_PushEvent(&event);
    }
    return 0;
}

SDL_Event key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event mouse(bool down, const POINT& at) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = at.x;
    e.button.y = at.y;
    return e;
}

SDL_Event windowEvent(Uint8 event, Uint32 window = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = window;
    return e;
}

// The picture the box shows on display 0 for the labels.
std::unique_ptr<MessageBoxPicture> pictureOf(const std::vector<std::string>& labels) {
    SDL_Rect screen{0, 0, 800, 600};
    EXPECT_EQ(SDL_GetDisplayUsableBounds(0, &screen), 0);
    return MessageBoxPicture::create(kText, labels, screen.w, screen.h);
}

POINT centreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Shows the box, in the game's charset as the engine calls it, with the script played on it.
int show(Script& script, HWND owner, UINT flags) {
    SDL_AddEventWatch(playScript, &script);
    const int answer = messageBox(owner, utf8ToGame(kText), utf8ToGame(kCaption), flags);
    SDL_DelEventWatch(playScript, &script);
    return answer;
}

using velorin::platform::testing::SdlWindow;

// The box is a window titled with the caption that shows the picture of the text, so the Japanese
// text reads as it was given.
TEST_F(SdlWindow, MessageBoxShowsThePictureOfItsTextUnderTheCaption) {
    Script script;
    script.events = {key(SDLK_RETURN)};
    EXPECT_EQ(show(script, nullptr, MB_OK | MB_ICONERROR), IDOK);
    ASSERT_NE(script.box, 0u);
    EXPECT_EQ(script.title, kCaption);
    if (std::string(SDL_GetCurrentVideoDriver()) == "x11") {
        EXPECT_EQ(script.legacyTitle, kCaption);
    }
    auto picture = pictureOf({"OK"});
    ASSERT_TRUE(picture);
    ASSERT_EQ(script.width, picture->width());
    ASSERT_EQ(script.height, picture->height());
    const std::vector<uint32_t> expected = picture->draw(0, -1);
    ASSERT_EQ(script.pixels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(script.pixels[i] & 0xFFFFFF, expected[i] & 0xFFFFFF) << "pixel " << i;
    }
    // It is gone once answered.
    EXPECT_EQ(SDL_GetWindowFromID(script.box), nullptr);
}

TEST_F(SdlWindow, MessageBoxKeysClicksAndCloseButtonAnswer) {
    auto okCancel = pictureOf({"OK", "Cancel"});
    ASSERT_TRUE(okCancel);
    const POINT ok = centreOf(okCancel->buttonRect(0));
    const POINT cancel = centreOf(okCancel->buttonRect(1));
    const POINT outside{2, 2};
    struct Case {
        const char* name;
        UINT flags;
        std::vector<SDL_Event> events;
        int answer;
    };
    const Case cases[] = {
        {"Return presses the first button", MB_OK, {key(SDLK_RETURN)}, IDOK},
        {"Escape presses Cancel", MB_OKCANCEL, {key(SDLK_ESCAPE)}, IDCANCEL},
        {"Tab moves the focus", MB_YESNO, {key(SDLK_TAB), key(SDLK_RETURN)}, IDNO},
        {"Return starts on Retry", MB_ABORTRETRYIGNORE, {key(SDLK_KP_ENTER)}, IDRETRY},
        {"the close button cancels", MB_YESNOCANCEL, {windowEvent(SDL_WINDOWEVENT_CLOSE)}, IDCANCEL},
        {"a click on a button", MB_OKCANCEL, {mouse(true, cancel), mouse(false, cancel)}, IDCANCEL},
        // A key held since before the box, and a press taken off its button, answer nothing.
        {"held keys and slipped clicks",
         MB_OKCANCEL,
         {key(SDLK_RETURN, true), mouse(true, ok), mouse(false, outside), key(SDLK_ESCAPE)},
         IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.events = c.events;
        EXPECT_EQ(show(script, nullptr, c.flags), c.answer);
        EXPECT_NE(script.box, 0u);
    }
}

// While the box waits, its owner is still uncovered and closed as the system says, but takes no
// input.
TEST_F(SdlWindow, MessageBoxOwnerKeepsItsEventsButNotItsInput) {
    HWND owner = makeWindow(320, 200);
    std::vector<uint32_t> frame(320 * 200, 0xFF336699);
    presentFrame(owner, frame.data(), 320, 200, 320 * 4);
    const Uint32 ownerId = detail::sdlWindowId(owner);
    ASSERT_NE(ownerId, 0u);
    ASSERT_TRUE(setForegroundWindow(owner).ok());
    // A key for the owner waits in the queue when the box opens; the system closes the owner
    // while the box shows.
    SDL_Event ownerKey = key(SDLK_F5);
    ownerKey.key.keysym.scancode = SDL_SCANCODE_F5;
    ownerKey.key.windowID = ownerId;
    SDL_PushEvent(&ownerKey);
    Script script;
    script.events = {windowEvent(SDL_WINDOWEVENT_CLOSE, ownerId), key(SDLK_ESCAPE)};
    recorder.messages.clear();
    EXPECT_EQ(show(script, owner, MB_OK), IDOK);
    pumpFor(3);
    EXPECT_EQ(recorder.last(WM_KEYDOWN), nullptr);
    ASSERT_NE(recorder.last(WM_SYSCOMMAND), nullptr);
    EXPECT_EQ(recorder.last(WM_SYSCOMMAND)->wParam, SC_CLOSE);
}

int SDLCALL stopWhenShown(void*, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SHOWN) raise(SIGTERM);
    return 0;
}

// A stop signal closes the box as its close button does, so that the message loop takes the
// signal: the program ends as the user asked, not by the watchdog. In a process of its own, since
// the stop then goes on.
TEST_F(SdlWindow, MessageBoxClosesOnAStopSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDL_AddEventWatch(stopWhenShown, nullptr);
            std::_Exit(messageBox(nullptr, utf8ToGame(kText), utf8ToGame(kCaption), MB_OKCANCEL));
        },
        ::testing::ExitedWithCode(IDCANCEL), "");
}

}  // namespace
