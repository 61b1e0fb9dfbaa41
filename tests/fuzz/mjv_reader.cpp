// Frame movie reader: arbitrary bytes as an ".mjv" file. Whatever opens has at least one frame, and
// every frame (with its mask) lies inside the file; showing each of them reads nothing beyond it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../graphics/memory_file.h"
#include "graphics/surface.h"
#include "sound/mjv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velorin::CMjv movie;
    auto surface = std::make_shared<velorin::CSurface>();
    if (movie.open(surface, std::make_shared<velorin::testing::MemoryFile>(data, size), true)) return 0;
    if (movie.getFrames().empty() || !movie.isPlaying()) __builtin_trap();
    for (const velorin::CMjv::CFrame& frame : movie.getFrames()) {
        const uint64_t end =
            uint64_t(frame.offset) + frame.size + (frame.maskSize ? 4 + uint64_t(frame.maskSize) : 0);
        if (frame.offset < 12 || end > size) __builtin_trap();
    }
    const size_t shown = movie.getFrames().size() < 8 ? movie.getFrames().size() : 8;
    for (size_t i = 0; i < shown; ++i) movie.showFrame(i);
    return 0;
}
