// Ogg Vorbis decoding: arbitrary bytes as a sound file, read through the engine's file interface.
// A stream that opens decodes without failing in memory, and its memory copy decodes the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../graphics/memory_file.h"
#include "sound/vorbis.h"

namespace {

// Crafted streams can claim hours of sound; a few seconds show every path.
constexpr size_t kMaxBytes = 1 << 20;

std::vector<uint8_t> readSome(velorin::ISound& sound) {
    std::vector<uint8_t> out;
    uint8_t buffer[4096];
    while (out.size() < kMaxBytes) {
        const int n = sound.read(buffer, sizeof buffer);
        if (n < 0 || n > int(sizeof buffer)) __builtin_trap();
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velorin::CVorbis vorbis;
    if (vorbis.open(std::make_shared<velorin::testing::MemoryFile>(data, size))) return 0;
    if (vorbis.getChannels() != 1 && vorbis.getChannels() != 2) __builtin_trap();
    const std::vector<uint8_t> fromFile = readSome(vorbis);
    vorbis.preload();
    if (readSome(vorbis) != fromFile) __builtin_trap();
    return 0;
}
