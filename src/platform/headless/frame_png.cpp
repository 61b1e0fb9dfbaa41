// Frames as PNG files, for the headless screenshot.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless.h"

namespace velorin::platform::headless {

namespace {

// A new file beside `path` (same directory, so the rename never crosses file systems), created with
// the usual permissions; null when none can be made.
FILE* openBeside(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            FILE* file = fdopen(fd, "wb");
            if (!file) {
                close(fd);
                std::remove(tempPath.c_str());
            }
            return file;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// Encodes the frame into `file`.
Outcome encode(const Frame& frame, FILE* file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The back buffer's fourth byte carries no meaning: the picture is opaque RGB.
    std::vector<png_byte> row(static_cast<size_t>(frame.width) * 3);
    bool failed = !png || !info;
    if (!failed) {
        if (setjmp(png_jmpbuf(png))) {
            failed = true;
        } else {
            png_init_io(png, file);
            png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                         static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            for (int y = 0; y < frame.height; ++y) {
                const uint32_t* src = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
                for (int x = 0; x < frame.width; ++x) {
                    const auto* bgra = reinterpret_cast<const uint8_t*>(src + x);
                    row[x * 3] = bgra[2];
                    row[x * 3 + 1] = bgra[1];
                    row[x * 3 + 2] = bgra[0];
                }
                png_write_row(png, row.data());
            }
            png_write_end(png, nullptr);
        }
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return Outcome::failureIf(failed);
}

}  // namespace

Outcome writePng(const Frame& frame, const std::string& path) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
        return Outcome::failure();
    }
    // The picture goes to a file of its own and is renamed over the target only when whole, so a
    // crash or a failed write never leaves a truncated picture and the previous one stays.
    std::string tempPath;
    FILE* file = openBeside(path, tempPath);
    if (!file) return Outcome::failure();
    bool failed = encode(frame, file).failed();
    if (std::fclose(file) != 0) failed = true;
    if (!failed && std::rename(tempPath.c_str(), path.c_str()) != 0) failed = true;
    if (failed) std::remove(tempPath.c_str());
    return Outcome::failureIf(failed);
}

}  // namespace velorin::platform::headless
