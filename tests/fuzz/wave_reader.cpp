// WAVE reader: arbitrary bytes as a sound file. Whatever opens must deliver exactly the data size
// it reports, and the same bytes again after a rewind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../graphics/memory_file.h"
#include "sound/wave.h"

namespace {

std::vector<uint8_t> readAll(velorin::ISound& sound) {
    std::vector<uint8_t> out;
    uint8_t buffer[4096];
    for (;;) {
        const int n = sound.read(buffer, sizeof buffer);
        if (n < 0 || n > int(sizeof buffer)) __builtin_trap();
        if (n == 0) return out;
        out.insert(out.end(), buffer, buffer + n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velorin::CWave wave;
    if (wave.open(std::make_shared<velorin::testing::MemoryFile>(data, size))) return 0;
    if (wave.getChannels() != 1 && wave.getChannels() != 2) __builtin_trap();
    if (wave.getDataSize() > size) __builtin_trap();
    const std::vector<uint8_t> first = readAll(wave);
    if (first.size() != wave.getDataSize()) __builtin_trap();
    wave.rewind();
    if (readAll(wave) != first) __builtin_trap();
    return 0;
}
