/*
 * Decodes an Ogg Vorbis stream into 16-bit signed little-endian PCM with libvorbisfile. Its reads,
 * seeks and tells go through static callbacks, either to the file or, after preload, to an
 * in-memory copy of it. open checks the stream and sizes its data. read decodes until the stream
 * ends, and then, when a loop part was found, hands every later read and rewind to it.
 */
#include "sound/vorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "sound/loop_part.h"

namespace velorin {

struct CVorbis::Decoder {
    OggVorbis_File file{};
    ov_callbacks callbacks{};
};

CVorbis::CVorbis() : decoder_(std::make_unique<Decoder>()) {
    decoder_->callbacks.read_func = &CVorbis::readCallback;
    // The lambda only adapts libvorbisfile's 64-bit offset type to seekCallback's.
    decoder_->callbacks.seek_func = [](void* self, ogg_int64_t offset, int whence) {
        return seekCallback(self, int64_t(offset), whence);
    };
    decoder_->callbacks.close_func = &CVorbis::closeCallback;
    decoder_->callbacks.tell_func = &CVorbis::tellCallback;
}

CVorbis::~CVorbis() { clearDecoder(); }

void CVorbis::clearDecoder() {
    // ov_clear runs only on a decoder that opened, so repeated clears do nothing.
    if (decoderOpen_) ov_clear(&decoder_->file);
    decoderOpen_ = false;
}

bool CVorbis::startDecoder() {
    clearDecoder();
    // The object itself is the data source the callbacks receive; true means the stream was not
    // recognised.
    if (ov_open_callbacks(this, &decoder_->file, nullptr, 0, decoder_->callbacks) < 0) return true;
    decoderOpen_ = true;
    return false;
}

bool CVorbis::open(std::shared_ptr<CFile> file) {
    clearDecoder();
    memory_.reset();
    memoryPosition_ = memorySize_ = 0;
    loopPart_.reset();
    inLoop_ = false;
    file_ = std::move(file);
    if (!file_ || startDecoder()) {
        file_.reset();
        return true;
    }
    const vorbis_info* info = ov_info(&decoder_->file, -1);
    // Only mono or stereo with a positive rate is accepted.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
        clearDecoder();
        file_.reset();
        return true;
    }
    sampleRate_ = uint32_t(info->rate);
    channels_ = uint16_t(info->channels);
    // An unknown length (a negative total) counts as 0; 44100 stereo samples give 176400 bytes,
    // clamped to the uint32 range.
    const ogg_int64_t samples = std::max<ogg_int64_t>(ov_pcm_total(&decoder_->file, -1), 0);
    dataSize_ =
        uint32_t(std::min<uint64_t>(uint64_t(samples) * channels_ * 2, std::numeric_limits<uint32_t>::max()));
    loopPart_ = openLoopPart<CVorbis>(*file_);
    return false;
}

int CVorbis::preload() {
    if (!file_) return 0;
    const long size = file_->getSize();
    if (size < 0 || uint64_t(size) > std::numeric_limits<uint32_t>::max()) return 0;
    auto memory = std::make_shared<std::vector<uint8_t>>(size_t(size));
    // A failed copy leaves reading on the file; 0 is returned either way.
    if (file_->seek(0, 0) != 0 || file_->read(memory->data(), memory->size()) != memory->size()) return 0;
    memory_ = std::move(memory);
    memorySize_ = uint32_t(size);
    memoryPosition_ = 0;
    // The decoder restarts so that its callbacks now read the copy from its start.
    rewind();
    if (loopPart_) loopPart_->preload();
    return 0;
}

int CVorbis::read(uint8_t* buffer, uint32_t count) {
    if (inLoop_) return loopPart_->read(buffer, count);
    if (!file_) return -1;
    if (!decoderOpen_) return 0;
    uint32_t total = 0;
    while (count > 0) {
        int link = 0;
        const long n =
            ov_read(&decoder_->file, reinterpret_cast<char*>(buffer),
                    int(std::min<uint32_t>(count, std::numeric_limits<int>::max())), 0, 2, 1, &link);
        if (n == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
        if (n < 0) break;            // a broken stream ends where it breaks
        if (n == 0) {
            if (!loopPart_) break;
            inLoop_ = true;
            // At the stream's end the loop part takes over, for the rest of this read and every
            // later one; a negative result from it counts as 0.
            return int(total) + std::max(loopPart_->read(buffer, count), 0);
        }
        buffer += n;
        count -= uint32_t(n);
        total += uint32_t(n);
    }
    return int(total);
}

int CVorbis::rewind() {
    // Once in the loop, a rewind rewinds the loop part only; inLoop_ stays set, so the stream is
    // not used again.
    if (inLoop_) return loopPart_->rewind();
    if (!file_) return 0;
    if (memory_) {
        memoryPosition_ = 0;
    } else {
        file_->seek(0, 0);
    }
    (void)startDecoder();
    return 0;
}

size_t CVorbis::readCallback(void* destination, size_t itemSize, size_t items, void* self) {
    auto* vorbis = static_cast<CVorbis*>(self);
    if (itemSize == 0) return 0;
    const size_t bytes = itemSize * items;
    if (!vorbis->memory_) return vorbis->file_->read(destination, bytes);
    if (vorbis->memoryPosition_ >= vorbis->memorySize_) return 0;
    const size_t n = std::min<size_t>(vorbis->memorySize_ - vorbis->memoryPosition_, bytes);
    std::memcpy(destination, vorbis->memory_->data() + vorbis->memoryPosition_, n);
    vorbis->memoryPosition_ += uint32_t(n);
    // Returns whole items, as fread does.
    return n / itemSize;
}

int CVorbis::seekCallback(void* self, int64_t offset, int whence) {
    auto* vorbis = static_cast<CVorbis*>(self);
    if (!vorbis->memory_) return vorbis->file_->seek(long(int32_t(offset)), whence);
    // whence 0, 1 and 2 count from the start, the current position and the end of the copy.
    const int64_t base = whence == 0   ? 0
                         : whence == 1 ? int64_t(vorbis->memoryPosition_)
                                       : vorbis->memorySize_;
    // Positions are kept within the copy; one before its start is refused.
    const int64_t target = base + offset;
    if (target < 0) return -1;
    vorbis->memoryPosition_ = uint32_t(std::min<int64_t>(target, vorbis->memorySize_));
    return 0;
}

// Closing does nothing: the file stays held by file_ until the next open.
int CVorbis::closeCallback(void*) { return 0; }

long CVorbis::tellCallback(void* self) {
    auto* vorbis = static_cast<CVorbis*>(self);
    return vorbis->memory_ ? long(vorbis->memoryPosition_) : vorbis->file_->tell();
}

}  // namespace velorin
