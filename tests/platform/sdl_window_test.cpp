// The sdl backend on a real (or virtual) X display, or on SDL's offscreen driver without one.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_device.h"
#include "platform/media/audio.h"
#include "platform/sdl/sdl_probe.h"
#include "platform/system/charset.h"
#include "platform/window/input_method.h"
#include "platform/window/window.h"
#include "sdl_fixture.h"
#include "x11_connection.h"

using namespace velorin::platform;
using velorin::platform::testing::SdlWindow;

namespace {

// The sound card through SDL's dummy audio driver, and the fall-back to the silent device when
// no sound card opens.
TEST_F(SdlWindow, AudioTheCallbackRendersUnlessTheLockIsHeld) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::atomic<size_t> frames{0};
    auto device = openAudioDevice([&frames](int16_t* out, size_t n) {
        if (out) frames += n;
    });
    ASSERT_TRUE(device);
    EXPECT_FALSE(dynamic_cast<SilentAudioDevice*>(device.get()));
    EXPECT_EQ(device->sampleRate(), kAudioRate);
    // The driver's thread renders the first buffer soon; a busy machine may take seconds.
    for (int i = 0; i < 3000 && frames == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(frames, 0u);
    {
        AudioLock lock(*device);
        const size_t before = frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(frames, before);
    }
    device.reset();
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(SdlWindow, AudioWithoutASoundCardTheSilentDeviceTakesOverAndSaysSoOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStderr();
    auto first = openAudioDevice(nullptr);
    auto second = openAudioDevice(nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dynamic_cast<SilentAudioDevice*>(first.get()));
    EXPECT_TRUE(dynamic_cast<SilentAudioDevice*>(second.get()));
    const std::string line = "velorin: no sound card can play";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << err;
    unsetenv("SDL_AUDIODRIVER");
}

// Where ALSA finds no card, its own complaints stay off stderr while the device is looked for:
// the engine's one line says what happened.
TEST_F(SdlWindow, AudioProbingKeepsAlsaQuiet) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::testing::internal::CaptureStderr();
    auto device = openAudioDevice(nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    device.reset();
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace

TEST_F(SdlWindow, OpensTheRequestedClientArea) {
    HWND hwnd = makeWindow(640, 480);
    pumpFor(10);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(detail::sdlClientSize(hwnd, width, height).ok());
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    RECT client;
    ASSERT_TRUE(getClientRect(hwnd, client).ok());
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_GT(getDeviceCaps(HORZRES), 0);

    // A software frame goes through the streaming texture.
    std::vector<uint32_t> frame(320 * 240, 0xFF336699);
    presentFrame(hwnd, frame.data(), 320, 240, 320 * 4);

    // The program's own resize reaches the native window without a sizing round trip.
    RECT r{0, 0, 800, 600};
    adjustWindowRect(r, WS_OVERLAPPEDWINDOW, false);
    ASSERT_TRUE(
        setWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER)
            .ok());
    pumpFor(10);
    ASSERT_TRUE(detail::sdlClientSize(hwnd, width, height).ok());
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    ASSERT_TRUE(getClientRect(hwnd, client).ok());
    EXPECT_EQ(client.right, 800);
}

TEST_F(SdlWindow, NativeEventsBecomeMessages) {
    HWND hwnd = makeWindow(320, 200);
    pumpFor(5);
    uint32_t id = detail::sdlWindowId(hwnd);
    ASSERT_NE(id, 0u);
    recorder.messages.clear();

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_F5;
    key.key.keysym.sym = SDLK_F5;
    SDL_PushEvent(&key);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.y = -2;
    SDL_PushEvent(&wheel);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    pumpFor(3);

    const auto* down = recorder.last(WM_KEYDOWN);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->wParam, static_cast<WPARAM>(VK_F5));
    const auto* notch = recorder.last(WM_MOUSEWHEEL);
    ASSERT_NE(notch, nullptr);
    EXPECT_EQ(getWheelDeltaWParam(notch->wParam), -120);
    ASSERT_NE(recorder.last(WM_SYSCOMMAND), nullptr);
    EXPECT_EQ(recorder.last(WM_SYSCOMMAND)->wParam, SC_CLOSE);
    EXPECT_NE(recorder.last(WM_DESTROY), nullptr);
    EXPECT_FALSE(isWindow(hwnd));
}

// SDL's composition events while text input is on; SDL keeps them back while it is off.
TEST_F(SdlWindow, CompositionEventsBecomeCompositionMessages) {
    HWND hwnd = makeWindow(320, 200);
    pumpFor(5);
    uint32_t id = detail::sdlWindowId(hwnd);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(setForegroundWindow(hwnd).ok());
    setGameCharset(2);
    auto pushEditing = [id](const char* text, int start, int length) {
        SDL_Event edit{};
        edit.type = SDL_TEXTEDITING;
        edit.edit.windowID = id;
        SDL_strlcpy(edit.edit.text, text, sizeof(edit.edit.text));
        edit.edit.start = start;
        edit.edit.length = length;
        SDL_PushEvent(&edit);
    };
    setTextInput(true);
    recorder.messages.clear();
    pushEditing("\xe3\x81\x8b\xe3\x81\xaa", 1, 1);  // "かな", the caret after "か", "な" selected
    pumpFor(3);
    ASSERT_NE(recorder.last(WM_IME_STARTCOMPOSITION), nullptr);
    ASSERT_NE(recorder.last(WM_IME_COMPOSITION), nullptr);
    ImeComposition composition = getImeComposition();
    EXPECT_EQ(composition.text, "\xe3\x81\x8b\xe3\x81\xaa");
    EXPECT_EQ(composition.caret, 3);
    EXPECT_EQ(composition.selectionLength, 3);

    // A composition longer than SDL_TEXTEDITING holds comes whole, in the extended event.
    std::string longText;
    for (int i = 0; i < 20; ++i) longText += "\xe3\x81\x82";
    SDL_Event ext{};
    ext.type = SDL_TEXTEDITING_EXT;
    ext.editExt.windowID = id;
    ext.editExt.text = SDL_strdup(longText.c_str());
    ext.editExt.start = 20;
    SDL_PushEvent(&ext);
    pumpFor(3);
    EXPECT_EQ(getImeComposition().text, longText);

    pushEditing("", 0, 0);
    pumpFor(3);
    EXPECT_NE(recorder.last(WM_IME_ENDCOMPOSITION), nullptr);
    EXPECT_TRUE(getImeComposition().text.empty());

    setTextInput(false);
    recorder.messages.clear();
    pushEditing("x", 1, 0);
    pumpFor(3);
    EXPECT_EQ(recorder.last(WM_IME_STARTCOMPOSITION), nullptr);
    EXPECT_TRUE(getImeComposition().text.empty());
    setGameCharset(0);
}

TEST_F(SdlWindow, GlContextDrawsIntoTheWindowAndIsRefusedAfterSoftwareFrames) {
    HWND hwnd = makeWindow(64, 48);
    pumpFor(2);
    GlContext* context = createGlContext(hwnd);
    if (!context) GTEST_SKIP() << "no GL 3.3 core context on this display";
    // The window was made again for GL: its messages still reach the same handle.
    const uint32_t id = detail::sdlWindowId(hwnd);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(makeGlContextCurrent(hwnd, context).ok());

    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    auto clearColor = reinterpret_cast<ClearColor>(getGlProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(getGlProcAddress("glClear"));
    auto readPixels = reinterpret_cast<ReadPixels>(getGlProcAddress("glReadPixels"));
    ASSERT_TRUE(clearColor && clear && readPixels);
    clearColor(1.0f, 0.0f, 1.0f, 1.0f);
    clear(0x4000);  // GL_COLOR_BUFFER_BIT
    uint8_t pixel[4] = {};
    readPixels(10, 10, 1, 1, 0x1908, 0x1401, pixel);  // GL_RGBA, GL_UNSIGNED_BYTE
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    swapGlBuffers(hwnd);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(detail::sdlClientSize(hwnd, width, height).ok());
    EXPECT_EQ(width, 64);
    destroyGlContext(context);

    // A window showing software frames keeps its presenter.
    HWND other = makeWindow(32, 32);
    std::vector<uint32_t> frame(32 * 32, 0xFF336699);
    presentFrame(other, frame.data(), 32, 32, 32 * 4);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(createGlContext(other), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("software frames"), std::string::npos);
}

// The device shows its back buffer at the window's top-left corner the right way up: texture row 0
// is the top of the window.
TEST_F(SdlWindow, GlDeviceShowsTheBackBufferUpright) {
    HWND hwnd = makeWindow(64, 48);
    pumpFor(2);
    std::unique_ptr<GlDevice> device = GlDevice::create(hwnd);
    if (!device) GTEST_SKIP() << "no GL 3.3 core context on this display";
    // Top half red, bottom half blue (B, G, R, A bytes).
    std::vector<uint32_t> pixels(64 * 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) pixels[size_t(y) * 64 + x] = y < 24 ? 0xFFFF0000u : 0xFF0000FFu;
    }
    const GlTexture texture = device->createTexture(64, 48, false);
    ASSERT_NE(texture, 0u);
    device->upload(texture, 64, 48, false, reinterpret_cast<const uint8_t*>(pixels.data()), 64 * 4);
    device->present(texture, 64, 48);

    using ReadBuffer = void (*)(unsigned);
    using BindFramebuffer = void (*)(unsigned, unsigned);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    auto readBuffer = reinterpret_cast<ReadBuffer>(getGlProcAddress("glReadBuffer"));
    auto bindFramebuffer = reinterpret_cast<BindFramebuffer>(getGlProcAddress("glBindFramebuffer"));
    auto readPixels = reinterpret_cast<ReadPixels>(getGlProcAddress("glReadPixels"));
    ASSERT_TRUE(readBuffer && bindFramebuffer && readPixels);
    bindFramebuffer(0x8CA8, 0);  // GL_READ_FRAMEBUFFER: the window's
    // After the swap the back buffer's pixels are undefined; Mesa keeps them, which is enough here.
    readBuffer(0x0405);  // GL_BACK
    uint8_t top[4] = {}, bottom[4] = {};
    // GL counts window rows from the bottom.
    readPixels(10, 47 - 5, 1, 1, 0x1908, 0x1401, top);  // GL_RGBA, GL_UNSIGNED_BYTE
    readPixels(10, 5, 1, 1, 0x1908, 0x1401, bottom);
    if (top[0] == 0 && top[2] == 0 && bottom[0] == 0 && bottom[2] == 0) {
        GTEST_SKIP() << "the driver keeps nothing of a frame after its swap";
    }
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bottom[0], 0);
    EXPECT_EQ(bottom[2], 255);
    device->deleteTexture(texture);
}

// One native window per window, made for GL from the start so that neither renderer needs it made
// again, and mapped with its first frame: nothing empty shows before the game's first picture.
TEST_F(SdlWindow, OneNativeWindowMadeForGlAndMappedWithItsFirstFrame) {
    HWND soft = makeWindow(64, 48);
    pumpFor(2);
    const uint32_t id = detail::sdlWindowId(soft);
    SDL_Window* native = SDL_GetWindowFromID(id);
    ASSERT_NE(native, nullptr);
    if (!(SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL) && SDL_GL_LoadLibrary(nullptr) != 0)
        GTEST_SKIP() << "no GL on this display";
    EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(isWindowVisible(soft));
    EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN);
    std::vector<uint32_t> frame(64 * 48, 0xFF336699);
    presentFrame(soft, frame.data(), 64, 48, 64 * 4);
    EXPECT_EQ(SDL_GetWindowFromID(detail::sdlWindowId(soft)), native);
    EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN);

    HWND hard = makeWindow(64, 48);
    pumpFor(2);
    const uint32_t hardId = detail::sdlWindowId(hard);
    GlContext* context = createGlContext(hard);
    if (!context) GTEST_SKIP() << "no GL 3.3 core context on this display";
    EXPECT_EQ(detail::sdlWindowId(hard), hardId);
    EXPECT_FALSE(SDL_GetWindowFlags(SDL_GetWindowFromID(hardId)) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(makeGlContextCurrent(hard, context).ok());
    swapGlBuffers(hard);
    EXPECT_TRUE(SDL_GetWindowFlags(SDL_GetWindowFromID(hardId)) & SDL_WINDOW_SHOWN);
    destroyGlContext(context);

    // A program that draws in software makes its window without GL; its frames still show.
    setWindowsMadeForGl(false);
    HWND plain = makeWindow(64, 48);
    setWindowsMadeForGl(true);
    pumpFor(2);
    SDL_Window* plainNative = SDL_GetWindowFromID(detail::sdlWindowId(plain));
    ASSERT_NE(plainNative, nullptr);
    EXPECT_FALSE(SDL_GetWindowFlags(plainNative) & SDL_WINDOW_OPENGL);
    presentFrame(plain, frame.data(), 64, 48, 64 * 4);
    EXPECT_EQ(SDL_GetWindowFromID(detail::sdlWindowId(plain)), plainNative);
    EXPECT_TRUE(SDL_GetWindowFlags(plainNative) & SDL_WINDOW_SHOWN);
}

// Window managers and tools that read only the legacy WM_NAME see the title as it was given, made
// and changed, as they do _NET_WM_NAME: SDL wrote each UTF-8 byte of a Japanese title there as a
// Latin-1 letter.
TEST_F(SdlWindow, TheLegacyWindowNameReadsAsTheTitle) {
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "not on an X display";
    HWND hwnd = makeWindow(64, 48);
    pumpFor(2);
    SDL_Window* native = SDL_GetWindowFromID(detail::sdlWindowId(hwnd));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(velorin::platform::testing::legacyWindowNameOf(native), "Velorin テスト");
    // A game in UTF-8 can name its window in letters Shift_JIS lacks; Latin-1 ones are kept as STRING.
    setGameCharset(2);
    for (const char* title : {"Velorin デモ：旅人のはなし", "naïve café", "plain"}) {
        EXPECT_TRUE(setWindowText(hwnd, title).ok());
        pumpFor(2);
        EXPECT_EQ(velorin::platform::testing::legacyWindowNameOf(native), title);
        EXPECT_STREQ(SDL_GetWindowTitle(native), title);
    }
    setGameCharset(0);
}

// A frame of a 64x48 window on the renderer it has: its GL buffers swapped, or a software frame.
void drawFrame(HWND hwnd, GlContext* gl) {
    if (gl) {
        swapGlBuffers(hwnd);
        return;
    }
    static const std::vector<uint32_t> frame(64 * 48, 0xFF336699);
    presentFrame(hwnd, frame.data(), 64, 48, 64 * 4);
}

// The X display going away under a running program ends the program at once with one line, after
// its windows' WM_DESTROY, where a game writes its automatic save. Xlib's own exit() ran the exit
// handlers, whose SDL shutdown then spun for ever over the dead connection. Two ways to lose it: the
// connection shut under the program, and another client killing it (as xkill does), on each renderer.
TEST_F(SdlWindow, ALostDisplayClosesTheWindowsAndEndsTheProgram) {
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "not on an X display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    recorder.handler = [](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_DESTROY) std::fputs("the window's data are written\n", stderr);
        return false;
    };
    for (bool killed : {false, true}) {
        for (bool hardware : {false, true}) {
            SCOPED_TRACE(std::string(killed ? "killed by another client" : "connection shut") +
                         (hardware ? ", hardware renderer" : ", software renderer"));
            EXPECT_EXIT(
                {
                    HWND hwnd = makeWindow(64, 48);
                    // Without GL on the display, the window shows software frames instead.
                    GlContext* gl = hardware ? createGlContext(hwnd) : nullptr;
                    if (gl && makeGlContextCurrent(hwnd, gl).failed()) std::_Exit(2);
                    auto draw = [&] { drawFrame(hwnd, gl); };
                    draw();
                    pumpFor(2);
                    SDL_Window* native = SDL_GetWindowFromID(detail::sdlWindowId(hwnd));
                    if (killed) {
                        if (velorin::platform::testing::outside::killClient(native)) std::_Exit(2);
                    } else {
                        const int connection = velorin::platform::testing::x11ConnectionOf(native);
                        if (connection < 0 || ::shutdown(connection, SHUT_RDWR) != 0) std::_Exit(2);
                    }
                    for (;;) {
                        draw();
                        pumpFor(1);
                    }
                },
                ::testing::ExitedWithCode(1),
                "velorin: the connection to the display was lost\nthe window's data are written\n$");
        }
    }
}

// The X server answers a request about a window of another client that is gone by then (a window
// manager's frame, replaced on every return from full screen) with BadWindow: the program goes on.
// Xlib's default handler ended it.
TEST_F(SdlWindow, AnXErrorAboutAnotherClientsGoneWindowLeavesTheProgramRunning) {
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "not on an X display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HWND hwnd = makeWindow(64, 48);
            drawFrame(hwnd, nullptr);
            pumpFor(2);
            if (velorin::platform::testing::outside::requestAboutAGoneWindow(
                    SDL_GetWindowFromID(detail::sdlWindowId(hwnd))))
                std::_Exit(2);
            drawFrame(hwnd, nullptr);
            pumpFor(2);
            std::_Exit(isWindow(hwnd) && recorder.last(WM_DESTROY) == nullptr ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// Another program destroys the window (not a close): the program gets the window's WM_DESTROY, as at
// any close, goes on without it and ends as it wants to, with no X error ending it first. Both
// renderers draw on meanwhile, as a game's frames would, into the window that is gone.
TEST_F(SdlWindow, AWindowDestroyedFromOutsideIsClosed) {
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "not on an X display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "hardware renderer" : "software renderer");
        EXPECT_EXIT(
            {
                HWND hwnd = makeWindow(64, 48);
                GlContext* gl = hardware ? createGlContext(hwnd) : nullptr;
                if (hardware && (!gl || makeGlContextCurrent(hwnd, gl).failed())) std::_Exit(0);
                auto draw = [&] { drawFrame(hwnd, gl); };
                draw();
                pumpFor(10);
                if (velorin::platform::testing::outside::destroy(
                        SDL_GetWindowFromID(detail::sdlWindowId(hwnd))))
                    std::_Exit(2);
                // The X server tells of the loss soon; a busy machine may take seconds.
                for (int i = 0; i < 6000 && isWindow(hwnd); ++i) {
                    draw();
                    pumpFor(1);
                }
                const bool closed = !isWindow(hwnd) && recorder.last(WM_DESTROY) != nullptr;
                if (gl) destroyGlContext(gl);
                // A window made afterwards works as ever.
                HWND next = makeWindow(64, 48);
                drawFrame(next, nullptr);
                pumpFor(5);
                std::_Exit(closed && isWindow(next) ? 0 : 3);
            },
            ::testing::ExitedWithCode(0),
            hardware ? "" : "velorin: the window was destroyed by another program");
    }
}
