/*
 * Plays a full-window movie. play opens the file, fits its rectangle to the client and, for a
 * movie with sound, starts a looping mixer voice over a small ring buffer. Each update tops the
 * ring up, advances the picture to the voice's play position (timer time without sound) and posts
 * completion once picture and sound have both ended. draw scales the latest picture onto a surface
 * and renders it, and the frame counts outlive the stop that follows completion.
 */
#include "sound/video.h"

#include <algorithm>

#include "foundation/timer.h"
#include "platform/files/fs.h"
#include "platform/media/movie.h"
#include "sound/mixer.h"
#include "sound/sound_player.h"

namespace velorin {

namespace {

// The sound ring holds this many refills of this length, so the cursor never catches up with the
// writing between two frames.
constexpr uint32_t kRefillMs = 250;
// With 44100 Hz sound a refill is 44100 * 250 / 1000 = 11025 frames, and the ring holds 22050
// frames, half a second.
constexpr uint32_t kRefills = 2;

}  // namespace

CVideo::CFit CVideo::fit(int width, int height, int clientWidth, int clientHeight) {
    if (width <= 0 || height <= 0 || clientWidth <= 0 || clientHeight <= 0) {
        return {0, 0, std::max(clientWidth, 0), std::max(clientHeight, 0)};
    }
    // The aspect is held in single precision, the rest computed in double: a 4:3 picture in an
    // 800 x 600 client thus loses one line, as it always has.
    const double aspect = static_cast<float>(static_cast<double>(width) / height);
    CFit result;
    // A picture wider than the client takes the full width and is letterboxed. For 4:3 in 800 x
    // 600, the float aspect 1.33333337 exceeds 800/600 as a double, so h = int(599.99998) = 599,
    // top 0, bottom 599.
    if (aspect >= static_cast<double>(clientWidth) / clientHeight) {
        const int h = static_cast<int>(clientWidth / aspect);
        result.top = (clientHeight - h) / 2;
        result.right = clientWidth;
        result.bottom = result.top + h;
    } else {
        // A narrower picture takes the full height and is pillarboxed: 4:3 in 1920 x 1080 gives w
        // = 1440, left 240, right 1680.
        const int w = static_cast<int>(clientHeight * aspect);
        result.left = (clientWidth - w) / 2;
        result.right = result.left + w;
        result.bottom = clientHeight;
    }
    return result;
}

CVideo::CVideo(platform::HWND window, std::shared_ptr<IGraphicsRenderer> renderer, bool byMessage)
    : window_(window), byMessage_(byMessage), renderer_(std::move(renderer)) {}

CVideo::~CVideo() { stop(); }

void CVideo::fail(const std::string& why) {
    error_ = why;
    postCompletion();
}

bool CVideo::play(const std::string& path, int volume) {
    stop();
    error_.clear();
    // playing_ is set before any check, so a file that fails still counts as playing until its
    // completion stops it.
    playing_ = true;
    completionPosted_ = false;
    if (path.size() >= kMaxPathBytes) {
        fail("the path is too long");
        return true;
    }
    movie_ = platform::openMovie(platform::toOsPath(path), error_);
    if (!movie_) {
        fail(error_);
        return true;
    }
    fitToWindow();
    // Without a sound track, or when the mixer gives no voice, clockSeconds uses the timer
    // instead.
    if (movie_->audioRate() > 0) {
        const CPcmFormat format{static_cast<uint32_t>(movie_->audioRate()), 16,
                                static_cast<uint16_t>(movie_->audioChannels())};
        ringFrames_ = format.sampleRate * kRefillMs / 1000 * kRefills;
        // The ring's size in bytes: 22050 frames of 16-bit stereo (block 4) take 88200.
        voice_ = CMixer::getShared()->createVoice(format, ringFrames_ * format.blockAlign());
        if (voice_) {
            voice_->setVolume(CSoundPlayer::volumeToDb(volume));
            refillAudio();
            voice_->play(true);
        }
    }
    startTime_ = CTimer::getInstance()->getTime();
    update();
    return false;
}

void CVideo::stop() {
    // error_, fit_ and the last frame counts are kept, so they still answer after the movie ends.
    if (!playing_) return;
    if (voice_) voice_->stop();
    voice_.reset();
    movie_.reset();
    picture_.reset();
    pictureCache_.reset();
    framesWritten_ = 0;
    audioEnd_ = 0;
    audioDecoded_ = false;
    pictureChanged_ = false;
    playing_ = false;
}

uint64_t CVideo::getShownFrames() const { return movie_ ? movie_->shownFrames() : lastShown_; }
uint64_t CVideo::getDroppedFrames() const { return movie_ ? movie_->droppedFrames() : lastDropped_; }

void CVideo::postCompletion() {
    // Completion is posted once per play; later ends or failures are ignored until the next play
    // clears the flag.
    if (completionPosted_) return;
    completionPosted_ = true;
    if (movie_) {
        lastShown_ = movie_->shownFrames();
        lastDropped_ = movie_->droppedFrames();
    }
    // Without a window (or when the queue refuses it) nothing would deliver the message: stop now.
    if (!window_ || !byMessage_ || platform::postMessage(window_, WM_GRAPHNOTIFY, 0, 0).failed()) stop();
}

// A WM_GRAPHNOTIFY stops the movie only when this play posted a completion; otherwise the message
// is taken and ignored.
bool CVideo::onGraphEvent(platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM,
                          platform::LRESULT*) {
    if (message != WM_GRAPHNOTIFY) return true;
    if (completionPosted_) stop();
    return false;
}

void CVideo::fitToWindow() {
    if (!movie_) return;
    platform::RECT client{};
    if (!window_ || platform::getClientRect(window_, client).failed()) return;
    fit_ = fit(movie_->width(), movie_->height(), client.right - client.left, client.bottom - client.top);
    pictureChanged_ = true;
}

double CVideo::clockSeconds() {
    // At 44100 Hz, 22050 frames played read as 0.5 s; the timer fallback counts milliseconds since
    // play began.
    if (voice_) return static_cast<double>(voice_->getFramesPlayed()) / voice_->getFormat().sampleRate;
    return static_cast<uint32_t>(CTimer::getInstance()->getTime() - startTime_) / 1000.0;
}

void CVideo::refillAudio() {
    const uint32_t blockAlign = voice_->getFormat().blockAlign();
    const uint64_t played = voice_->getFramesPlayed();
    const uint32_t refill = ringFrames_ / kRefills;
    // Keep the ring full up to the cursor: everything behind it has been played.
    while (framesWritten_ + refill <= played + ringFrames_) {
        std::vector<uint8_t>& buffer = audioBuffer_;
        buffer.assign(size_t(refill) * blockAlign, 0);
        const size_t got = audioDecoded_ ? 0 : movie_->readAudio(buffer.data(), buffer.size());
        if (got < buffer.size() && !audioDecoded_) {
            audioDecoded_ = true;
            // A short read marks the end, and audioEnd_ counts only the real frames: 4000 bytes
            // read at block 4 add 1000.
            audioEnd_ = framesWritten_ + got / blockAlign;
        }
        // What the decoder did not fill stays silence: stale sound is never played again.
        voice_->write(static_cast<uint32_t>((framesWritten_ % ringFrames_) * blockAlign), buffer.data(),
                      static_cast<uint32_t>(buffer.size()));
        framesWritten_ += refill;
    }
}

void CVideo::update() {
    if (!movie_ || completionPosted_) return;
    if (voice_) refillAudio();
    if (movie_->advanceVideo(clockSeconds())) pictureChanged_ = true;
    // The sound is done once the cursor has passed the last real frame, not the silence written
    // after it.
    const bool soundDone = !voice_ || (audioDecoded_ && voice_->getFramesPlayed() >= audioEnd_);
    if (movie_->videoEnded() && soundDone) postCompletion();
}

void CVideo::draw() {
    if (!movie_ || !pictureChanged_ || movie_->width() <= 0) return;
    const int backWidth = renderer_->getWidth();
    const int backHeight = renderer_->getHeight();
    platform::RECT client{};
    if (backWidth <= 0 || backHeight <= 0 || !window_ || platform::getClientRect(window_, client).failed())
        return;
    const int clientWidth = client.right - client.left;
    const int clientHeight = client.bottom - client.top;
    if (clientWidth <= 0 || clientHeight <= 0) return;
    // The rectangle is one of the client area; a back buffer of another size is scaled onto it.
    const double sx = static_cast<double>(backWidth) / clientWidth;
    const double sy = static_cast<double>(backHeight) / clientHeight;
    const int left = static_cast<int>(fit_.left * sx);
    const int top = static_cast<int>(fit_.top * sy);
    const int width = static_cast<int>(fit_.right * sx) - left;
    const int height = static_cast<int>(fit_.bottom * sy) - top;
    if (width <= 0 || height <= 0) return;
    if (!picture_ || picture_->getWidth() != width || picture_->getHeight() != height) {
        picture_ = renderer_->createSurface();
        pictureCache_.reset();
        // If the surface cannot be made, pictureChanged_ stays set, so the next draw tries again.
        if (picture_->create(width, height, ISurface::PIXEL_BITS_24, 0)) {
            picture_.reset();
            return;
        }
    }
    picture_->lock();
    movie_->scalePicture(picture_->getLine(0), width, height, picture_->getPitch());
    picture_->commitPixels();
    picture_->unlock();
    pictureChanged_ = false;

    CPictureDraw draw;
    draw.surface = picture_;
    draw.world.translate(static_cast<float>(left), static_cast<float>(top));
    draw.changes = PICTURE_CHANGED_CONTENT;
    renderer_->beginScene();
    renderer_->drawPicture(draw, pictureCache_);
    renderer_->endScene();
}

}  // namespace velorin
