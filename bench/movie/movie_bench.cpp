// Full-window movie playback against the ffmpeg program on the same file: a 10 s 1280 x 720 MPEG-1
// clip with PCM sound, made here with libavcodec's encoders.
//
// - ours, flat out: CVideo decodes, scales and presents every frame through the software renderer
//   into a 1280 x 720 headless window, the virtual clock moved one movie frame per step, so every
//   picture is due once and nothing waits; real-time factor = movie length / wall time.
// - ours, paced: the same at the engine's 16 ms frame step (as a game plays it), reporting the
//   pictures dropped and the wall time the frames took, which must stay far below 16 ms each.
// - the peer: `ffmpeg -i clip -f null -` (decode only) and with `-pix_fmt bgra` (decode and convert to
//   the presenter's pixel format), timed as whole processes.
// A clip that is not made or does not play, a run that shows no picture, or a peer that fails ends
// the program with status 1 and a message, before any figure of that part.
//
// Usage: bench_movie [seconds]   (default 10)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "display/layer.h"
#include "graphics/renderer_factory.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "setup_check.h"
#include "sound/video.h"
#include "support/headless_window.h"
#include "support/movie_clip.h"

namespace {

using namespace velorin;
using Clock = std::chrono::steady_clock;
using bench::failSetUp;
constexpr const char* kProgram = "bench_movie";

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Run {
    double wall = 0;
    uint64_t shown = 0;
    uint64_t dropped = 0;
    int steps = 0;
};

Run play(const std::string& path, uint32_t stepMs) {
    Run run;
    platform::HWND window = test::makeClientWindow("MovieBench", 1280, 720);
    std::shared_ptr<IGraphicsRenderer> renderer = createRenderer(window, true, &CLayer::create).renderer;
    CVideo video(window, renderer, false);
    const auto start = Clock::now();
    if (video.play(path, 1000)) failSetUp(kProgram, "cannot play: " + video.getError());
    while (video.isPlaying() && run.steps < 100000) {
        video.update();
        video.draw();
        platform::headless::advanceTime(stepMs);
        ++run.steps;
    }
    run.wall = seconds(start);
    run.shown = video.getShownFrames();
    run.dropped = video.getDroppedFrames();
    (void)platform::destroyWindow(window);
    if (run.shown == 0) failSetUp(kProgram, "the movie played without showing a picture");
    return run;
}

double peer(const std::string& arguments) {
    const auto start = Clock::now();
    const int code = std::system(("ffmpeg -nostdin -v error " + arguments + " -f null - >/dev/null").c_str());
    if (code != 0) failSetUp(kProgram, "ffmpeg failed (" + std::to_string(code) + "); is it installed?");
    return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int length = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velorin-movie-bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "clip720.avi").string();
    test::MovieClip clip;
    clip.width = 1280;
    clip.height = 720;
    clip.seconds = length;
    clip.colour = [](int i) { return uint32_t(0x203040 + (i % 64) * 0x010203); };
    const auto made = Clock::now();
    if (test::writeMovieClip(path, clip)) failSetUp(kProgram, "cannot write the clip " + path);
    std::printf("clip: %d s, 1280x720 at %d fps, MPEG-1 + PCM, %.1f MB, made in %.2f s\n", length, clip.fps,
                double(std::filesystem::file_size(path)) / 1e6, seconds(made));

    if (test::startHeadlessWithClass("MovieBench").failed()) failSetUp(kProgram, "no headless platform");
    const uint32_t frameMs = uint32_t(1000 / clip.fps);
    const int frames = clip.fps * length;
    const Run flat = play(path, frameMs);
    std::printf(
        "ours, flat out (decode + scale + present): %.3f s, real-time factor %.1f, %.2f ms/frame, "
        "shown %llu of %d, dropped %llu\n",
        flat.wall, length / flat.wall, flat.wall * 1000 / frames, (unsigned long long)flat.shown, frames,
        (unsigned long long)flat.dropped);
    const Run paced = play(path, platform::headless::kFrameMs);
    std::printf(
        "ours, paced at %u ms per engine frame: %d engine frames in %.3f s (%.2f ms each), shown %llu, "
        "dropped %llu\n",
        platform::headless::kFrameMs, paced.steps, paced.wall, paced.wall * 1000 / paced.steps,
        (unsigned long long)paced.shown, (unsigned long long)paced.dropped);
    platform::shutdown();

    const double decode = peer("-threads 0 -i " + path);
    const double convert = peer("-threads 0 -i " + path + " -pix_fmt bgra");
    std::printf("peer ffmpeg -f null (decode): %.3f s, real-time factor %.1f\n", decode, length / decode);
    std::printf("peer ffmpeg -pix_fmt bgra -f null (decode + convert): %.3f s, real-time factor %.1f\n",
                convert, length / convert);
    std::filesystem::remove_all(dir);
    return 0;
}
