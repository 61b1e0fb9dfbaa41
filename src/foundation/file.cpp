/*
 * Reads files through one stdio stream that an object and its clones share in a Handle, while each
 * object keeps its own position. Both open forms hand a stream to adopt. readRaw and seekRaw
 * compare the object's position with the stream's recorded one and seek only when they differ;
 * rawSize moves the stream to its end and leaves the object's position alone. close drops this
 * object's share and closes the stream only for its last user.
 */
#include "foundation/file.h"

#include <climits>

#include "foundation/seek_base.h"
#include "platform/files/fs.h"

namespace velorin {

CFile::Handle::~Handle() {
    // close nulls the stream after closing it, so this closes only a stream that no close reached.
    if (stream) std::fclose(stream);
}

CFile::CFile() = default;

CFile::~CFile() = default;

std::shared_ptr<CFile> CFile::clone(bool copyState) const {
    auto copy = std::make_shared<CFile>();
    if (copyState) copyStateTo(*copy);
    return copy;
}

void CFile::copyStateTo(CFile& other) const {
    // Shares the Handle rather than the stream alone, raising the use count that close checks.
    other.handle_ = handle_;
    other.path_ = path_;
    other.position_ = position_;
    other.match_ = match_;
}

bool CFile::open(const char* path) {
    if (handle_) close();
    // A null path fails with the object already closed.
    if (!path) return true;
    return adopt(platform::openFile(path, "rb", match_), path).failed();
}

CFileOrigin CFile::origin() const {
    if (!handle_ || !handle_->stream) return {path_, false, false, {}};
    // A disk file is known by "disk " plus the platform's identity of its stream; twins found by
    // the last open make the name ambiguous.
    return {"disk " + platform::fileIdentity(handle_->stream), false, !match_.twins.empty(), match_.twins};
}

platform::CFileStamp CFile::stamp() const {
    return handle_ ? platform::fileStamp(handle_->stream) : platform::CFileStamp();
}

bool CFile::open(const platform::CGuardedPath& path) {
    if (!path.inSaveFolder()) return open(path.relative().c_str());
    if (handle_) close();
    // A save-folder file opens through the guarded path, so no read match from an earlier open is
    // kept.
    match_ = platform::CReadMatch();
    return adopt(platform::openFile(path, "rb"),
                 platform::toEnginePath(path.folder() + "/" + path.relative()))
        .failed();
}

Outcome CFile::adopt(std::FILE* stream, const std::string& path) {
    if (!stream) return Outcome::failure();
    handle_ = std::make_shared<Handle>();
    handle_->stream = stream;
    handle_->position = 0;
    path_ = path;
    position_ = 0;
    return Outcome::success();
}

Outcome CFile::seekRaw(long position) {
    if (!handle_ || position < 0) return Outcome::failure();
    if (handle_->position == position) {
        position_ = position;
        return Outcome::success();
    }
    if (std::fseek(handle_->stream, position, SEEK_SET) != 0) {
        // The stream's place is now unknown, so the next read seeks again.
        handle_->position = -1;
        return Outcome::failure();
    }
    handle_->position = position;
    position_ = position;
    return Outcome::success();
}

size_t CFile::readRaw(void* buffer, size_t length) {
    if (!handle_ || length == 0) return 0;
    // A clone, or rawSize, may have moved the shared stream; seek back to this object's place
    // first.
    if (handle_->position != position_ && seekRaw(position_).failed()) return 0;
    size_t n = std::fread(buffer, 1, length, handle_->stream);
    // A short read leaves the stream in its end-of-file state; clear it so later seeks and reads
    // behave as on a fresh stream.
    if (n < length) std::clearerr(handle_->stream);
    position_ += static_cast<long>(n);
    handle_->position = position_;
    return n;
}

long CFile::rawSize() {
    if (!handle_) return -1;
    if (std::fseek(handle_->stream, 0, SEEK_END) != 0) {
        handle_->position = -1;
        return -1;
    }
    long size = std::ftell(handle_->stream);
    // The stream now stands at the end while position_ stays, so the next readRaw seeks back; when
    // ftell fails, -1 is both recorded and returned.
    handle_->position = size;
    return size;
}

size_t CFile::read(void* buffer, size_t length) { return readRaw(buffer, length); }

int CFile::seek(long offset, int whence) {
    if (!handle_) return -1;
    const long base = seekBase(whence, position_, [this] { return rawSize(); });
    if (base < 0) return 1;
    if ((offset > 0 && base > LONG_MAX - offset)) return 1;
    // Example: at position 100 with whence 1, offset -120 gives -20, which seekRaw refuses, so the
    // result is 1.
    return seekRaw(base + offset).failed() ? 1 : 0;
}

long CFile::tell() { return handle_ ? position_ : -1; }

long CFile::getSize() {
    if (!handle_) return -1;
    // Measured by seeking; the object's own position is untouched, and the next read seeks back.
    return rawSize();
}

int CFile::close() {
    if (!handle_) return -1;
    int result = 0;
    // Only the last object that uses the stream closes it; clones keep theirs open.
    if (handle_.use_count() == 1) {
        result = std::fclose(handle_->stream);
        handle_->stream = nullptr;
    }
    handle_.reset();
    path_.clear();
    position_ = 0;
    return result;
}

const std::string& CFile::getPath() const { return path_; }

}  // namespace velorin
