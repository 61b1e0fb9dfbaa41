#include "sound/mjv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/timer.h"
#include "graphics/grey_picture.h"
#include "sound/file_fields.h"

namespace velorin {

CMjv::CMjv() : decoder_(std::make_shared<CJpg>()) {}

bool CMjv::open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file, bool loop) {
    surface_ = std::move(surface);
    file_ = std::move(file);
    loop_ = loop;
    started_ = false;
    start_ = 0;
    interval_ = 0.0f;
    frames_.clear();

    uint8_t header[4];
    if (!file_ || file_->seek(0, SEEK_SET) != 0 || file_->read(header, 4) != 4) return true;
    if (header[0] != 'M' || header[1] != 'J' || header[2] != 'V') return true;
    flags_ = static_cast<int8_t>(header[3]);
    uint32_t rate = 0;
    // A rate of 0 would hold frame 0 for ever and never end the movie.
    if (!readU32(*file_, rate) || rate == 0) return true;
    const bool masks = (flags_ & 1) != 0;

    // Every size is checked against the bytes that remain, so nothing is read or allocated beyond
    // the file.
    const long fileSize = file_->getSize();
    if (fileSize < 0) return true;
    uint64_t position = 8;
    uint32_t largest = 0;
    uint32_t largestMask = 0;
    for (;;) {
        uint32_t size = 0;
        if (position + 4 > uint64_t(fileSize) || !readU32(*file_, size)) break;
        CFrame frame;
        frame.offset = static_cast<uint32_t>(position + 4);
        position += 4 + uint64_t(size);
        // Offsets are 32-bit: a file past 4 GiB is refused as one that runs past its end.
        if (position > uint64_t(fileSize) || position > UINT32_MAX) return true;
        if (masks) {
            if (file_->seek(static_cast<long>(position), SEEK_SET) != 0 || !readU32(*file_, frame.maskSize)) {
                return true;
            }
            position += 4 + uint64_t(frame.maskSize);
            if (position > uint64_t(fileSize)) return true;
        }
        if (file_->seek(static_cast<long>(position), SEEK_SET) != 0) return true;
        frame.size = size;
        largest = std::max(largest, size);
        largestMask = std::max(largestMask, frame.maskSize);
        frames_.push_back(frame);
    }
    if (frames_.empty()) return true;
    frameBuffer_.assign(largest, 0);
    maskBuffer_.assign(largestMask, 0);
    interval_ = static_cast<float>(1000.0 / rate);
    showFrame(0);
    return false;
}

void CMjv::showFrame(size_t index) {
    if (index >= frames_.size()) return;
    const CFrame& frame = frames_[index];
    if (file_->seek(static_cast<long>(frame.offset), SEEK_SET) != 0) return;
    if (file_->read(frameBuffer_.data(), frame.size) != frame.size) return;
    const uint8_t* mask = nullptr;
    size_t maskSize = 0;
    if ((flags_ & 1) != 0 && frame.maskSize > 0) {
        if (file_->seek(4, SEEK_CUR) != 0) return;
        if (file_->read(maskBuffer_.data(), frame.maskSize) != frame.maskSize) return;
        mask = maskBuffer_.data();
        maskSize = frame.maskSize;
    }
    // A picture that does not decode is passed over; the next update tries the frame then due. A
    // grey frame is a layer's picture as a grey picture file is, and draws as one.
    if (decoder_->decodeMemory(surface_, frameBuffer_.data(), frame.size, mask, maskSize)) return;
    (void)widenGreyPicture(*surface_);
}

void CMjv::update() {
    if (interval_ == 0.0f) return;
    const uint32_t now = CTimer::getInstance()->getTime();
    if (!started_) {
        started_ = true;
        start_ = now;
        return;
    }
    const uint32_t elapsed = now - start_;
    const float quotient = static_cast<float>(elapsed) / interval_;
    size_t frame = static_cast<size_t>(std::floor(quotient));
    const size_t count = frames_.size();
    if (frame >= count - 1) {
        if (loop_) {
            start_ = now;
        } else {
            interval_ = 0.0f;
        }
        frame = count - 1;
    }
    showFrame(frame);
}

}  // namespace velorin
