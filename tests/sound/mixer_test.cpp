// The mixer on the recording silent device: volume, pan, format conversion, resampling, summing.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/recorder.h"
#include "sound/sound_data.h"

namespace velorin {
namespace {

using testing::Recorder;

// Sizes the voice to exactly the bytes given and writes them at offset 0, but only when the mixer
// accepted the format; a refused format comes back as a null pointer for the caller's ASSERT_TRUE.
std::shared_ptr<CMixerVoice> voiceOf(CMixer& mixer, const CPcmFormat& format, const std::string& bytes) {
    auto voice = mixer.createVoice(format, uint32_t(bytes.size()));
    if (voice) voice->write(0, reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    return voice;
}

// Gains are the linear values of the hundredths of a decibel, e.g. -602 gives 10^(-6.02/20) ≈
// 0.500035. A positive pan lowers only the left side and a negative one only the right, and -10000
// silences a side.
TEST(MixerTest, VolumeAndPanScaleEachSideWithinOneLsb) {
    // Hundredths of a decibel and the gains a sound card gives them.
    struct Case {
        int volume, pan;
        double left, right;
    };
    const Case cases[] = {
        {0, 0, 1, 1},          {-602, 0, 0.500035, 0.500035},
        {0, 602, 0.500035, 1}, {0, -602, 1, 0.500035},
        {-2000, 0, 0.1, 0.1},  {-1000, -2000, 0.316228, 0.0316228},
        {0, 10000, 0, 1},      {-10000, 0, 0, 0},
    };
    const auto source = testing::noise(4410 * 2, 7);  // 100 ms of 44.1 kHz stereo
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.volume << " " << c.pan);
        Recorder recorder(44100);
        auto voice = voiceOf(*recorder.mixer, {44100, 16, 2}, testing::pcmBytes(source));
        ASSERT_TRUE(voice);
        voice->setVolume(c.volume);
        voice->setPan(c.pan);
        voice->play(false);
        // 150 ms at 44.1 kHz is 6615 frames, i.e. 13230 interleaved samples, so 50 ms of output
        // follow the 100 ms of source and must all be zero, because the voice does not loop.
        const auto out = recorder.after(150);
        ASSERT_EQ(out.size(), 6615u * 2);
        for (size_t i = 0; i < source.size(); ++i) {
            // Interleaved L, R output: odd indices are the right side.
            const double gain = i % 2 ? c.right : c.left;
            ASSERT_NEAR(out[i], std::lround(source[i] * gain), 1) << i;
        }
        for (size_t i = source.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
        EXPECT_FALSE(voice->isPlaying());
    }
}

// Unsigned 8-bit samples are centred on 0x80 and scaled by 256, and the one mono sample goes to
// both sides: 0x81 gives 1*256 = 256, 0xFF gives 127*256 = 32512, and 0x00 gives -128*256 =
// -32768.
TEST(MixerTest, EightBitAndMonoSourcesBecomeSignedStereo) {
    Recorder recorder(22050);
    const std::string bytes = {char(0x80), char(0x81), char(0x7F), char(0xFF), char(0x00)};
    auto voice = voiceOf(*recorder.mixer, {22050, 8, 1}, bytes);
    ASSERT_TRUE(voice);
    voice->play(false);
    const auto out = recorder.after(1);  // 22 frames
    const std::vector<int16_t> expected = {0, 0, 256, 256, -256, -256, 32512, 32512, -32768, -32768};
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 10), expected);
}

TEST(MixerTest, ResamplesByLinearInterpolationAndKeepsTheLength) {
    // A ramp stays a ramp through linear interpolation, so every output sample is known.
    struct Case {
        uint32_t sourceRate;
        int outputRate;
    };
    for (const Case& c : {Case{22050, 44100}, Case{48000, 44100}, Case{44100, 48000}, Case{11025, 48000}}) {
        SCOPED_TRACE(::testing::Message() << c.sourceRate << " -> " << c.outputRate);
        Recorder recorder(c.outputRate);
        const size_t frames = 5000;
        std::vector<int16_t> ramp(frames);
        for (size_t i = 0; i < frames; ++i) ramp[i] = int16_t(-20000 + 8 * int(i));
        auto voice = voiceOf(*recorder.mixer, {c.sourceRate, 16, 1}, testing::pcmBytes(ramp));
        ASSERT_TRUE(voice);
        voice->play(false);
        // The source's length in ms plus 100 ms of margin, e.g. 5000*1000/22050 = 226 ms + 100 ms.
        const auto out = recorder.after(uint32_t(frames * 1000 / c.sourceRate + 100));
        // Source frames consumed per output frame: 0.5 for 22050 -> 44100 and above 1 for 48000 ->
        // 44100.
        const double ratio = double(c.sourceRate) / c.outputRate;
        // The output frames whose source position lies inside the ramp.
        const size_t inside = size_t(std::ceil((frames - 1) / ratio));
        for (size_t j = 0; j < inside; ++j) {
            // Output frame j reads the source at position j*ratio, and a ramp interpolates
            // exactly, so only rounding is left for the tolerance of 1. With ratio 0.5, inside =
            // ceil(4999/0.5) = 9998 frames are checked.
            const double expected = -20000 + 8 * (double(j) * ratio);
            ASSERT_NEAR(out[2 * j], expected, 1) << j;
            // A mono source is copied to both sides.
            ASSERT_EQ(out[2 * j], out[2 * j + 1]) << j;
        }
        // The voice ends after the source's length at the output rate.
        const size_t played = size_t(std::ceil(frames / ratio));
        EXPECT_NE(out[2 * (played - 1)], 0);
        for (size_t j = played + 1; j < out.size() / 2; ++j) ASSERT_EQ(out[2 * j], 0) << j;
        // Counted in source frames, not output frames.
        EXPECT_EQ(voice->getFramesPlayed(), frames);
    }
}

// Two voices at 30000 sum to 60000 and must clip to 32767, and two at -30000 clip to -32768. 200
// samples are 100 stereo frames, and 2 ms render 88 of them (88.2 truncated), so index 175 is the
// last sample rendered.
TEST(MixerTest, SumsVoicesAndClipsAtFullScale) {
    Recorder recorder(44100);
    const std::string loud = testing::pcmBytes(std::vector<int16_t>(200, 30000));
    const std::string low = testing::pcmBytes(std::vector<int16_t>(200, -30000));
    auto a = voiceOf(*recorder.mixer, {44100, 16, 2}, loud);
    auto b = voiceOf(*recorder.mixer, {44100, 16, 2}, loud);
    a->play(false);
    b->play(false);
    auto out = recorder.after(2);
    ASSERT_EQ(out.size(), 88u * 2);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[175], 32767);
    // Both loud voices are stopped first so they do not add into the next sum.
    a->stop();
    b->stop();
    auto c = voiceOf(*recorder.mixer, {44100, 16, 2}, low);
    auto d = voiceOf(*recorder.mixer, {44100, 16, 2}, low);
    for (auto* voice : {c.get(), d.get()}) voice->play(false);
    out = recorder.after(2);
    EXPECT_EQ(out[0], -32768);
    EXPECT_EQ(out[175], -32768);
    // A voice that is dropped is no longer heard.
    c.reset();
    d.reset();
    // Voice a was stopped, so it is put back at 0 before playing again. A first sample of exactly
    // 30000 shows that the dropped voices c and d add nothing.
    a->setPosition(0);
    a->play(false);
    out = recorder.after(2);
    EXPECT_EQ(out[0], 30000);
}

// Builds a mixer without a Recorder, so nothing is rendered, and checks that positions still
// follow the headless clock.
TEST(MixerTest, UnheardTimeStillMovesTheCursorsAndEndsVoices) {
    (void)testing::startHeadless();
    auto mixer = CMixer::create([](platform::AudioRender render) {
        return std::make_unique<platform::SilentAudioDevice>(48000, std::move(render));
    });
    const std::string tenth = std::string(4800 * 4, '\0');  // 100 ms at 48 kHz stereo
    auto once = mixer->createVoice({48000, 16, 2}, uint32_t(tenth.size()));
    auto looped = mixer->createVoice({48000, 16, 2}, uint32_t(tenth.size()));
    once->play(false);
    looped->play(true);
    platform::headless::advanceTime(50);
    // 50 ms at 48 kHz is 2400 frames of 4 bytes each.
    EXPECT_EQ(once->getPosition(), 2400u * 4);
    // A day of clock costs nothing and keeps the loop's phase.
    platform::headless::advanceTime(86400000 + 100);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_EQ(looped->getPosition(), 2400u * 4);  // 50 ms into the 100 ms loop
    // Every clock millisecond counts as 48 frames, and the product is computed in uint64_t.
    EXPECT_EQ(looped->getFramesPlayed(), uint64_t(86400150) * 48);
}

// Refused in turn: 24 bits, 3 channels, rate 0, rate 400000, size 0, and one byte over
// kMaxVoiceBytes; a 4-byte 8-bit mono voice is accepted.
TEST(MixerTest, RefusesFormatsAndSizesItCannotPlay) {
    Recorder recorder(48000);
    CMixer& mixer = *recorder.mixer;
    EXPECT_FALSE(mixer.createVoice({44100, 24, 2}, 600));
    EXPECT_FALSE(mixer.createVoice({44100, 16, 3}, 600));
    EXPECT_FALSE(mixer.createVoice({0, 16, 2}, 600));
    EXPECT_FALSE(mixer.createVoice({400000, 16, 2}, 600));
    EXPECT_FALSE(mixer.createVoice({44100, 16, 2}, 0));
    EXPECT_FALSE(mixer.createVoice({44100, 16, 2}, CMixer::kMaxVoiceBytes + 1));
    EXPECT_TRUE(mixer.createVoice({44100, 8, 1}, 4));
}

}  // namespace
}  // namespace velorin
