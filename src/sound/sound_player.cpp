/*
 * Plays one PCM source through one mixer voice. `create` sizes the voice from the source's format:
 * the whole sound for a static player, or two halves of `chunkMs` for a stream. `play` writes the
 * first region and starts the voice. Once per frame, `update` refills the stream half the cursor
 * has left, or notices that a static one-shot voice stopped, and then `finish` stops the player
 * and calls its end callback. The first player set up on a mixer also starts a shared player
 * looping silence on it.
 */
#include "sound/sound_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/timer.h"

namespace velorin {
namespace {

// Set by the first `create` that has a mixer; that player's own `create` then finds it set, so the
// setup does not recurse.
CSoundPlayer* silentPlayer = nullptr;

// A source's read count, with a failure counted as nothing.
uint32_t readSome(ISound& source, uint8_t* buffer, uint32_t count) {
    const int n = source.read(buffer, count);
    // A negative result counts as 0, and a source claiming more than was asked is clamped to
    // `count`.
    return n > 0 ? std::min(uint32_t(n), count) : 0;
}

}  // namespace

int CSoundPlayer::CSilence::read(uint8_t* buffer, uint32_t count) {
    std::memset(buffer, 0, count);
    return int(count);
}

CSoundPlayer::CSoundPlayer(std::shared_ptr<CMixer> mixer) : mixer_(std::move(mixer)) {}

CSoundPlayer::~CSoundPlayer() { close(); }

CSoundPlayer* CSoundPlayer::getSilentPlayer() { return silentPlayer; }

int CSoundPlayer::volumeToDb(int permille) {
    if (permille >= 1000) return 0;
    if (permille <= 0) return -10000;
    // Rounded to the nearest hundredth: 500 gives log10(0.5)·2000 = -602.06, so -602. Anything
    // from 1000 up gives 0, and 0 or below gives the floor -10000.
    return int(std::floor(std::log10(permille / 1000.0) * 20 * 100 + 0.5));
}

int CSoundPlayer::panToDb(int pan) {
    if (pan >= 1000) return 10000;
    if (pan <= -1000) return -10000;
    if (pan == 0) return 0;
    // A pan to the right gives a positive value: 500 gives -(log10(0.5)·2000) = 602.06, so 602. A
    // pan of -500 mirrors it as -602.
    if (pan > 0) return int(std::floor(-(std::log10((1000 - pan) / 1000.0) * 20 * 100) + 0.5));
    return int(std::floor(std::log10((pan + 1000) / 1000.0) * 20 * 100 + 0.5));
}

bool CSoundPlayer::open(std::shared_ptr<ISound> sound, bool isStatic) {
    return create(std::move(sound), isStatic, 1000);
}

bool CSoundPlayer::create(std::shared_ptr<ISound> sound, bool isStatic, uint32_t chunkMs) {
    if (!silentPlayer && mixer_) {
        // Lives until the program ends, as a sound card kept busy from the first sound on.
        silentPlayer = new CSoundPlayer(mixer_);
        if (!silentPlayer->create(std::make_shared<CSilence>(), true, 1000)) (void)silentPlayer->play(true);
    }
    close();
    if (!sound || !mixer_) return true;
    format_.sampleRate = sound->getSampleRate();
    format_.bitsPerSample = sound->getBitsPerSample();
    format_.channels = sound->getChannels();
    const uint32_t blockAlign = format_.blockAlign();
    if (blockAlign == 0) {
        close();
        return true;
    }
    const uint64_t bytesPerSecond = uint64_t(blockAlign) * format_.sampleRate;
    // Halves hold whole frames, so that a refill never splits one.
    const uint64_t chunk = bytesPerSecond * chunkMs / 1000 / blockAlign * blockAlign;
    // With a block align of 4 at 44100 Hz and 1000 ms, a half is 176400 bytes and a stream voice
    // 352800; a static voice holds the data and its loop part.
    const uint64_t size = isStatic ? uint64_t(sound->getDataSize()) + sound->getLoopDataSize() : 2 * chunk;
    // A zero chunk (too low a rate or `chunkMs`) or a voice over the mixer's limit fails.
    if (chunk == 0 || size > CMixer::kMaxVoiceBytes) {
        close();
        return true;
    }
    chunkBytes_ = uint32_t(chunk);
    voice_ = mixer_->createVoice(format_, uint32_t(size));
    if (!voice_) {
        close();
        return true;
    }
    source_ = std::move(sound);
    static_ = isStatic;
    return false;
}

void CSoundPlayer::close() {
    voice_.reset();
    source_.reset();
    format_ = CPcmFormat{};
    chunkBytes_ = 0;
    state_ = 0;
    startTime_ = 0;
    static_ = false;
    nextHalf_ = false;
    endCountdown_ = 0;
}

uint32_t CSoundPlayer::fillFromSource(uint8_t* buffer, uint32_t count, bool loop) {
    uint32_t filled = readSome(*source_, buffer, count);
    while (loop && filled < count) {
        // A source that yields nothing after the rewind ends the loop, so an empty source cannot
        // spin forever.
        source_->rewind();
        const uint32_t n = readSome(*source_, buffer + filled, count - filled);
        if (n == 0) break;
        filled += n;
    }
    // Whatever the source could not give is silence, never what the buffer held before.
    std::memset(buffer + filled, silenceByte(), count - filled);
    return filled;
}

bool CSoundPlayer::play(bool loop) {
    if (!voice_) return true;
    if (state_ != 0) return false;
    // A stream writes only its first half here; the next refill fills the second.
    const uint32_t region = static_ ? voice_->getSize() : chunkBytes_;
    std::vector<uint8_t> buffer(region);
    source_->rewind();
    const uint32_t first = readSome(*source_, buffer.data(), region);
    if (first == 0) {
        // An empty sound.
        close();
        return true;
    }
    endCountdown_ = 0;
    if (first < region) {
        if (loop) {
            // A sound shorter than the region repeats in it (the intro once, then its loop part).
            fillFromSource(buffer.data() + first, region - first, true);
        } else {
            std::memset(buffer.data() + first, silenceByte(), region - first);
            // For a stream, the end then comes two refills later, as `update` counts.
            endCountdown_ = 2;
        }
    }
    voice_->write(0, buffer.data(), region);
    // The voice loops unless it is a static sound played once; a stream voice loops as a ring of
    // its two halves.
    voice_->play(!(static_ && !loop));
    state_ = loop ? 2 : 1;
    startTime_ = CTimer::getInstance()->getTime();
    nextHalf_ = true;
    return false;
}

void CSoundPlayer::update() {
    if (state_ == 0 || !voice_) return;
    if (static_) {
        if (state_ == 2) return;
        if (!voice_->isPlaying()) finish();
        return;
    }
    const uint32_t cursor = voice_->getPosition();
    // The refill writes only the half the cursor is not in: the second while the cursor is in the
    // first, and the first once the cursor has passed beyond the boundary.
    if (nextHalf_ ? cursor >= chunkBytes_ : cursor <= chunkBytes_) return;
    std::vector<uint8_t> half(chunkBytes_);
    bool ended = false;
    if (state_ == 2) {
        fillFromSource(half.data(), chunkBytes_, true);
    } else if (fillFromSource(half.data(), chunkBytes_, false) < chunkBytes_) {
        // The half holding the last bytes still has to play: the end comes two refills later.
        if (endCountdown_ == 0) {
            endCountdown_ = 2;
        } else if (--endCountdown_ == 0) {
            ended = true;
        }
    }
    voice_->write(nextHalf_ ? chunkBytes_ : 0, half.data(), chunkBytes_);
    nextHalf_ = !nextHalf_;
    if (ended) finish();
}

void CSoundPlayer::finish() {
    stop();
    // A copy: the callback may replace it, or drop the last reference to the sound's set entry.
    if (std::function<void()> callback = endCallback_) callback();
}

void CSoundPlayer::stop() {
    if (!voice_ || state_ == 0) return;
    state_ = 0;
    startTime_ = 0;
    voice_->stop();
    // The voice goes back to 0, where the next play writes its first region.
    voice_->setPosition(0);
}

void CSoundPlayer::setVolume(int volume) {
    volume_ = volume;
    if (voice_) voice_->setVolume(volumeToDb(volume));
}

void CSoundPlayer::setPan(int pan) {
    pan_ = pan;
    if (voice_) voice_->setPan(panToDb(pan));
}

}  // namespace velorin
