#pragma once
// CVideo: the full-window movie. One per stage, for the whole run. A movie file is decoded by the
// platform's movie decoder; its pictures are drawn over the whole back buffer (letterboxed or
// pillarboxed into the window's client area, native aspect kept) while the stage draws nothing, and
// its sound plays as a stream voice of the process-wide mixer, whose play cursor is the clock that the
// pictures follow. The end of the movie (or a file that cannot be played) is posted to the window as
// message WM_GRAPHNOTIFY; its handler stops the movie, and isPlaying turns false.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/stage.h"
#include "graphics/graphics_renderer.h"
#include "platform/window/window.h"

namespace velorin::platform {
class Movie;
}

namespace velorin {

class CMixerVoice;

class CVideo : public IStageMovie {
public:
    static constexpr platform::UINT WM_GRAPHNOTIFY = 1025;

    // The video rectangle in the client area: right and bottom exclusive.
    struct CFit {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const CFit&) const = default;
    };
    // A movie of width x height centred in a client of clientWidth x clientHeight, aspect kept (the
    // aspect held as a 32-bit float, sizes truncated). A movie without a size fills the client.
    static CFit fit(int width, int height, int clientWidth, int clientHeight);

    // `window` gives the client size and, with `byMessage` (its owner hooks onGraphEvent into it),
    // receives the completion message; otherwise, or without a window, a movie stops as soon as it
    // ends. `renderer` draws the pictures.
    CVideo(platform::HWND window, std::shared_ptr<IGraphicsRenderer> renderer, bool byMessage = true);
    ~CVideo() override;
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    // Stops any movie and starts the file (an engine path on disk, not in packs) at a volume in
    // permille. True when it cannot be played (getError says why): the movie then counts as playing
    // until its completion, posted at once, arrives, so that a waiting script goes on.
    bool play(const std::string& path, int volume) override;
    void stop() override;
    bool isPlaying() override { return playing_; }
    void fitToWindow() override;
    // Once per frame while playing: keeps the sound ahead of its cursor and decodes the picture due
    // by the sound's clock (the engine clock for a movie without sound).
    void update() override;
    // Draws the current picture when it changed.
    void draw() override;
    // The window-message hook: handles WM_GRAPHNOTIFY (false), passes every other message (true).
    bool onGraphEvent(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                      platform::LPARAM lParam, platform::LRESULT* result);

    const std::string& getError() const { return error_; }
    // Pictures shown and passed over (decoded too late to be shown) by the running movie.
    uint64_t getShownFrames() const;
    uint64_t getDroppedFrames() const;
    // The video rectangle of the running movie.
    const CFit& getFit() const { return fit_; }

    // Paths of this many bytes or more are refused.
    static constexpr size_t kMaxPathBytes = 260;

private:
    void fail(const std::string& why);
    void postCompletion();
    void refillAudio();
    double clockSeconds();

    platform::HWND window_;
    bool byMessage_;
    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::unique_ptr<platform::Movie> movie_;
    bool playing_ = false;
    bool completionPosted_ = false;
    std::string error_;
    CFit fit_;
    bool pictureChanged_ = false;
    std::shared_ptr<CSurface> picture_;
    std::shared_ptr<IPictureCache> pictureCache_;
    // The sound: a ring of a few refills played in a loop, and how many sample frames were written
    // to it (real ones up to audioEnd_, silence after the decoder's end).
    std::shared_ptr<CMixerVoice> voice_;
    uint32_t ringFrames_ = 0;
    uint64_t framesWritten_ = 0;
    uint64_t audioEnd_ = 0;
    bool audioDecoded_ = false;
    std::vector<uint8_t> audioBuffer_;
    uint32_t startTime_ = 0;
    uint64_t lastShown_ = 0;
    uint64_t lastDropped_ = 0;
};

}  // namespace velorin
