#pragma once
// Sound files made by the tests themselves: WAVE files laid out byte by byte (with the chunk orders
// and header values a test asks for), Ogg Vorbis files encoded with libvorbisenc, and PCM patterns.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velorin::testing {

// How a test WAVE file is put together, down to the header fields a damaged or lying file gets wrong.
struct WaveLayout {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
    // Added to the byte rate and block align that channels and bits give.
    int byteRateError = 0;
    int blockAlignError = 0;
    // Chunks (id, body) before "fmt " and between "fmt " and "data".
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::pair<std::string, std::string>> between;
    // The "data" chunk ahead of "fmt ".
    bool dataFirst = false;
    // The data chunk's size field; the real size when negative.
    int64_t dataSizeField = -1;
};

// A whole WAVE file holding `pcm`.
std::string makeWave(const WaveLayout& layout, const std::string& pcm);

// Ogg Vorbis of interleaved 16-bit samples (quality 0..1).
std::string encodeOgg(const std::vector<int16_t>& samples, int channels, int sampleRate,
                      float quality = 0.4f);

// `frames` frames of a sine (amplitude 0..32767) at `hz`, interleaved, the right side a quarter
// period behind the left.
std::vector<int16_t> sine(size_t frames, int channels, int sampleRate, double hz, double amplitude);

// A repeatable pseudo-random pattern: `count` samples.
std::vector<int16_t> noise(size_t count, uint32_t seed);

// Samples as little-endian bytes.
std::string pcmBytes(const std::vector<int16_t>& samples);

// Bytes back as samples.
std::vector<int16_t> samplesOf(const std::string& bytes);

}  // namespace velorin::testing
