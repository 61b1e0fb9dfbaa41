// The sdl backend's sound card through SDL's dummy audio driver, and the fall-back to the silent
// device when no sound card opens; skipped where no display can be opened.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/audio.h"
#include "platform/platform.h"

using namespace velorin::platform;

namespace {

// Each test starts the sdl backend afresh, and skips itself where neither an X nor a Wayland
// display is named or where startup fails.
class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override {
        // Shuts down any backend an earlier test left running, so startup begins from nothing.
        shutdown();
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (!(display && *display) && !(wayland && *wayland)) GTEST_SKIP() << "no display";
        ::testing::internal::CaptureStderr();
        // A true result means startup failed; its stderr is captured so the skip message can carry
        // it.
        const bool failed = startup(Backend::Sdl);
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (failed) GTEST_SKIP() << "the display cannot be opened: " << err;
    }
    void TearDown() override {
        // Cleared before shutdown so a driver set by one test does not reach the next.
        unsetenv("SDL_AUDIODRIVER");
        shutdown();
    }
};

TEST_F(SdlAudio, TheCallbackRendersUnlessTheLockIsHeld) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::atomic<size_t> frames{0};
    // The callback counts frames only when handed a buffer; a null buffer adds nothing.
    auto device = openAudioDevice([&frames](int16_t* out, size_t n) {
        if (out) frames += n;
    });
    ASSERT_TRUE(device);
    EXPECT_FALSE(dynamic_cast<SilentAudioDevice*>(device.get()));
    EXPECT_EQ(device->sampleRate(), kAudioRate);
    // Waits up to 200 rounds of 10 ms, about two seconds, for the driver's thread to render its
    // first buffer.
    for (int i = 0; i < 200 && frames == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(frames, 0u);
    {
        // While the lock is held the callback does not run, so the count stays where it was across
        // 100 ms.
        AudioLock lock(*device);
        const size_t before = frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(frames, before);
    }
    // The device is released before TearDown shuts the backend down.
    device.reset();
}

TEST_F(SdlAudio, WithoutASoundCardTheSilentDeviceTakesOverAndSaysSoOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStderr();
    auto first = openAudioDevice(nullptr);
    // Opened twice so the check below can show that the line is written once, not once per open.
    auto second = openAudioDevice(nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dynamic_cast<SilentAudioDevice*>(first.get()));
    EXPECT_TRUE(dynamic_cast<SilentAudioDevice*>(second.get()));
    const std::string line = "velorin: no sound card can play";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    // A second search, from one past the first match, finds nothing only if the line appears
    // exactly once.
    EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << err;
}

}  // namespace
