#pragma once
// Movie files decoded by the movie library (libavformat and libavcodec), which lives in a shared
// library of its own (libvelorin_movie.so) loaded on the first openMovie: a process that plays no
// movie never loads it. Everything runs on the caller's thread; nothing is decoded until asked for.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velorin::platform {

class Movie {
public:
    virtual ~Movie() = default;
    // The picture's size; 0 x 0 for a file without a picture.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The sound's rate and channel count (1 or 2); the rate is 0 for a file without sound. Sound
    // comes out as 16-bit signed interleaved samples.
    virtual int audioRate() const = 0;
    virtual int audioChannels() const = 0;
    // Decodes up to `bytes` bytes of sound (a whole number of sample frames); fewer only at the end
    // of the sound, 0 once it has ended (or a decoding error ended it).
    virtual size_t readAudio(uint8_t* out, size_t bytes) = 0;
    // Decodes pictures up to the one due at `seconds` from the start. True when that picture is
    // another than the one last returned true for; pictures passed over without being due count as
    // dropped.
    virtual bool advanceVideo(double seconds) = 0;
    // No picture is left to decode (or decoding failed); the last one stays current.
    virtual bool videoEnded() const = 0;
    // Scales the current picture to width x height into `bgra` (B, G, R, A bytes, alpha 255, rows
    // pitchBytes apart). Does nothing without a current picture.
    virtual void scalePicture(uint8_t* bgra, int width, int height, int pitchBytes) = 0;
    virtual uint64_t shownFrames() const = 0;
    virtual uint64_t droppedFrames() const = 0;
};

// Opens a movie file (an OS path, UTF-8). Null on failure with `error` saying why: the library
// cannot load, the file is missing, or it holds neither a picture nor a sound that decodes.
std::unique_ptr<Movie> openMovie(const std::string& path, std::string& error);

}  // namespace velorin::platform
