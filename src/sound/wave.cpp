/*
 * Opens a RIFF WAVE file of PCM, checks its "fmt " chunk and finds its "data" chunk, then streams
 * the data bytes from the file. When the data ends it hands over to a loop part. open must succeed
 * before read or rewind return any data. read counts readPosition_ up to dataSize_. Once inLoop_
 * is set, every read and rewind goes to the loop part.
 */
#include "sound/wave.h"

#include <algorithm>
#include <cstring>

#include "sound/file_fields.h"
#include "sound/loop_part.h"

namespace velorin {
namespace {

// The "fmt " format tag of uncompressed integer PCM; any other tag fails open.
constexpr uint16_t kFormatPcm = 1;

// A short read counts as a failure, so callers never see a partly filled value.
bool readExact(CFile& file, void* buffer, size_t size) { return file.read(buffer, size) == size; }

bool readU16(CFile& file, uint16_t& value) {
    uint8_t b[2];
    if (!readExact(file, b, 2)) return false;
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    value = uint16_t(b[0] | b[1] << 8);
    return true;
}

bool readTag(CFile& file, const char* tag) {
    char b[4];
    return readExact(file, b, 4) && std::memcmp(b, tag, 4) == 0;
}

}  // namespace

// Each header is a four-byte tag and a size. The search stops with the stream just past the
// matching header, where that chunk's body begins.
bool CWave::findChunk(const char* id, uint32_t& size) {
    for (;;) {
        char tag[4];
        if (!readExact(*file_, tag, 4) || !readU32(*file_, size)) return true;
        if (std::memcmp(tag, id, 4) == 0) return false;
        // A chunk of odd size is followed by a pad byte.
        const int64_t skip = int64_t(size) + (size & 1);
        const long here = file_->tell();
        // The skip is checked against the file size before seeking, so a bogus size (or a failed
        // tell) ends the search instead of seeking past the end. Example: size 5 skips 6 bytes.
        if (here < 0 || int64_t(here) + skip > file_->getSize()) return true;
        if (file_->seek(long(skip), 1) != 0) return true;
    }
}

bool CWave::open(std::shared_ptr<CFile> file) {
    opened_ = false;
    file_ = std::move(file);
    if (!file_) return true;
    // Every failure path returns true from this lambda, so the single reset of file_ below covers
    // them all.
    bool failed = [&] {
        if (file_->seek(0, 0) != 0 || !readTag(*file_, "RIFF")) return true;
        // Steps over the four-byte RIFF size, which is never used.
        if (file_->seek(4, 1) != 0 || !readTag(*file_, "WAVE")) return true;
        uint32_t fmtSize = 0;
        if (findChunk("fmt ", fmtSize)) return true;
        // The end of the chunk is taken before its fields are read, so any bytes past the 16 read
        // here are skipped by the seek below.
        const int64_t fmtEnd = int64_t(file_->tell()) + fmtSize;
        uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
        uint32_t rate = 0, byteRate = 0;
        if (!readU16(*file_, formatTag) || !readU16(*file_, channels) || !readU32(*file_, rate) ||
            !readU32(*file_, byteRate) || !readU16(*file_, blockAlign) || !readU16(*file_, bits))
            return true;
        if (formatTag != kFormatPcm || (channels != 1 && channels != 2)) return true;
        const uint64_t bytesPerSample = bits / 8;
        // Example: 2 channels, 44100 Hz, 16 bits give bytesPerSample 2, byteRate 176400 and
        // blockAlign 4.
        if (byteRate != uint64_t(channels) * rate * bytesPerSample || blockAlign != channels * bytesPerSample)
            return true;
        if (fmtEnd > file_->getSize() || file_->seek(long(fmtEnd), 0) != 0) return true;
        uint32_t dataSize = 0;
        if (findChunk("data", dataSize)) return true;
        const long offset = file_->tell();
        const long size = file_->getSize();
        if (offset < 0 || size < offset) return true;
        // A header that claims more data than the file holds plays what is there.
        dataSize_ = uint32_t(std::min<int64_t>(dataSize, int64_t(size) - offset));
        dataOffset_ = uint32_t(offset);
        sampleRate_ = rate;
        channels_ = channels;
        bitsPerSample_ = bits;
        return false;
    }();
    if (failed) {
        file_.reset();
        return true;
    }
    readPosition_ = 0;
    inLoop_ = false;
    opened_ = true;
    // Opened only after the main data is accepted; loopPart_ may stay null, and then read simply
    // ends at the data's end.
    loopPart_ = openLoopPart<CWave>(*file_);
    return false;
}

int CWave::read(uint8_t* buffer, uint32_t count) {
    if (inLoop_) return loopPart_->read(buffer, count);
    if (!opened_) return 0;
    // The subtraction cannot wrap, because readPosition_ never passes dataSize_.
    const uint32_t want = std::min(dataSize_ - readPosition_, count);
    const uint32_t got = want ? uint32_t(file_->read(buffer, want)) : 0;
    readPosition_ += got;
    // A file that ends early (it shrank, or a pack entry is cut short) ends the data there too.
    if (got < want) readPosition_ = dataSize_;
    if (readPosition_ < dataSize_ || !loopPart_) return int(got);
    inLoop_ = true;
    // The rest of the caller's buffer is filled from the loop part; a negative result from it adds
    // nothing.
    const int more = loopPart_->read(buffer + got, count - got);
    return int(got) + std::max(more, 0);
}

int CWave::rewind() {
    // After the switch, rewind restarts the loop part and never returns to this file's data.
    if (inLoop_) return loopPart_->rewind();
    if (!opened_) return 0;
    file_->seek(long(dataOffset_), 0);
    readPosition_ = 0;
    return 0;
}

}  // namespace velorin
