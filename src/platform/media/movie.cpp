// Loads the movie library (libvelorin_movie.so) on the first movie: FFmpeg's libraries are loaded and
// relocated only by a process that plays one.
#include "platform/media/movie.h"

#include "platform/libraries/own_library.h"

namespace velorin::platform {
namespace {

using OpenFunction = Movie* (*)(const char* path, std::string* error);

OpenFunction loadOpen(std::string& error) {
#ifdef VELORIN_MOVIE_LIBRARY
    const std::string buildPath = VELORIN_MOVIE_LIBRARY;
#else
    const std::string buildPath;
#endif
    return reinterpret_cast<OpenFunction>(
        detail::openOwnLibraryEntry("libvelorin_movie.so", buildPath, "velorinOpenMovie", error));
}

}  // namespace

std::unique_ptr<Movie> openMovie(const std::string& path, std::string& error) {
    static std::string loadError;
    static const OpenFunction open = loadOpen(loadError);
    if (!open) {
        error = "the movie library cannot load: " + loadError;
        return nullptr;
    }
    return std::unique_ptr<Movie>(open(path.c_str(), &error));
}

}  // namespace velorin::platform
