// Sound benchmarks, each run in one process:
// - decoding a 60 s 44.1 kHz stereo Ogg Vorbis file from a pack entry through CVorbis, against its
//   peer, plain libvorbisfile reading the same file loose from disk (goal: within 1.1x);
// - mixing 32 looping voices of mixed rates, widths and channel counts into 48 kHz stereo
//   (goal: 60 s of output in under 1.2 s, 2 % of one core).
// The Ogg file is encoded at start in a temporary directory and read once before timing, so both
// sides read from the page cache. A decode that does not bring back every byte, or a voice the mixer
// does not make, ends its benchmark with an error.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_factory.h"
#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"
#include "platform/media/audio.h"
#include "setup_check.h"
#include "sound/mixer.h"
#include "sound/sound_data.h"
#include "sound/vorbis.h"

namespace {

using namespace velorin;
namespace fs = std::filesystem;
using bench::setUpFails;

// The player reads a second of sound at a time.
constexpr size_t kReadBytes = 176400;

struct Dataset {
    std::string root;
    std::string loose;
    size_t pcmBytes = 0;
};

Dataset& dataset() {
    static Dataset d = [] {
        Dataset d;
        std::string pattern = (fs::temp_directory_path() / "velorin-sound-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) bench::failSetUp("bench_sound", "cannot make a folder like " + pattern);
        d.root = pattern;
        // Two tones and a little noise: something like music for the encoder.
        const size_t frames = 44100 * 60;
        std::vector<int16_t> samples = testing::sine(frames, 2, 44100, 220, 9000);
        const auto high = testing::sine(frames, 2, 44100, 1760, 3000);
        const auto hiss = testing::noise(frames * 2, 3);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(samples[i] + high[i] + hiss[i] / 64);
        const std::string ogg = testing::encodeOgg(samples, 2, 44100, 0.5f);
        d.loose = d.root + "/long.ogg";
        if (testing::writeBytes(d.loose, ogg) ||
            testing::writeBytes(d.root + "/root.pfs", testing::buildPack({{"bgm\\long.ogg", ogg}}))) {
            bench::failSetUp("bench_sound", "cannot write the data into " + d.root);
        }
        fs::current_path(d.root);
        d.pcmBytes = frames * 4;
        return d;
    }();
    return d;
}

void BM_DecodeFromPack(benchmark::State& state) {
    Dataset& d = dataset();
    std::vector<uint8_t> buffer(kReadBytes);
    for (auto _ : state) {
        auto file = CVelorinPackFileFactory().create();
        if (setUpFails(state, !file->open("bgm\\long.ogg"), "no pack entry")) break;
        CVorbis vorbis;
        if (setUpFails(state, !vorbis.open(file), "no Vorbis")) break;
        size_t total = 0;
        while (int n = vorbis.read(buffer.data(), uint32_t(buffer.size()))) {
            if (n < 0) break;
            total += size_t(n);
        }
        benchmark::DoNotOptimize(total);
        if (bench::countDiffers(state, "bytes decoded", int64_t(total), int64_t(d.pcmBytes))) break;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.pcmBytes));
}
BENCHMARK(BM_DecodeFromPack)->Unit(benchmark::kMillisecond);

void BM_DecodeLooseWithVorbisfile(benchmark::State& state) {
    Dataset& d = dataset();
    std::vector<char> buffer(kReadBytes);
    for (auto _ : state) {
        OggVorbis_File vf;
        if (setUpFails(state, ov_fopen(d.loose.c_str(), &vf) >= 0, "no Vorbis")) break;
        size_t total = 0;
        for (;;) {
            size_t filled = 0;
            int link = 0;
            while (filled < buffer.size()) {
                const long n =
                    ov_read(&vf, buffer.data() + filled, int(buffer.size() - filled), 0, 2, 1, &link);
                if (n <= 0) break;
                filled += size_t(n);
            }
            if (filled == 0) break;
            total += filled;
        }
        ov_clear(&vf);
        benchmark::DoNotOptimize(total);
        if (bench::countDiffers(state, "bytes decoded", int64_t(total), int64_t(d.pcmBytes))) break;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.pcmBytes));
}
BENCHMARK(BM_DecodeLooseWithVorbisfile)->Unit(benchmark::kMillisecond);

// 60 s of 48 kHz stereo from 32 voices: a mix of 44.1, 48, 22.05, 32 and 11.025 kHz, 16 and 8 bit,
// stereo and mono, each a looping second of noise at its own volume and pan.
void BM_Mix32VoicesSixtySeconds(benchmark::State& state) {
    auto mixer = CMixer::create([](platform::AudioRender render) {
        return std::make_unique<platform::SilentAudioDevice>(48000, std::move(render));
    });
    if (setUpFails(state, mixer != nullptr, "no mixer")) return;
    const uint32_t rates[] = {44100, 48000, 22050, 32000, 11025};
    std::vector<std::shared_ptr<CMixerVoice>> voices;
    for (int i = 0; i < 32; ++i) {
        const CPcmFormat format{rates[i % 5], uint16_t(i % 4 == 3 ? 8 : 16), uint16_t(i % 3 == 2 ? 1 : 2)};
        const uint32_t bytes = format.sampleRate * format.blockAlign();
        auto voice = mixer->createVoice(format, bytes);
        if (setUpFails(state, voice != nullptr, "the mixer made no voice")) return;
        const std::string data = testing::pcmBytes(testing::noise(bytes / 2, uint32_t(i)));
        voice->write(0, reinterpret_cast<const uint8_t*>(data.data()), bytes);
        voice->setVolume(-100 * (i % 10));
        voice->setPan(-3000 + 200 * i);
        voice->play(true);
        voices.push_back(voice);
    }
    std::vector<int16_t> out(1024 * 2);
    mixer->render(out.data(), 1024);
    if (setUpFails(state, std::any_of(out.begin(), out.end(), [](int16_t sample) { return sample != 0; }),
                   "the voices mix to silence"))
        return;
    const size_t frames = 48000 * 60;
    for (auto _ : state) {
        for (size_t done = 0; done < frames; done += 1024) mixer->render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Mix32VoicesSixtySeconds)->Unit(benchmark::kMillisecond);

}  // namespace
