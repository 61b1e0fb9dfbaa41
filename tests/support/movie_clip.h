#pragma once
// Movie clips made at test and bench time with libavcodec's own encoders: MPEG-1 pictures of one
// colour per frame and, with a sample rate, a 440 Hz tone as 16-bit PCM, in an AVI file.
#include <cstdint>
#include <functional>
#include <string>

namespace velorin::test {

struct MovieClip {
    int width = 64;
    int height = 48;
    int fps = 25;
    int seconds = 1;
    int sampleRate = 44100;  // 0: no sound
    // Frame index -> 0xRRGGBB; grey when empty.
    std::function<uint32_t(int)> colour;
};

// True on failure.
[[nodiscard]] bool writeMovieClip(const std::string& path, const MovieClip& clip);

}  // namespace velorin::test
