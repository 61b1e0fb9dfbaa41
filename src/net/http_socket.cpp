/*
 * Sends HTTP/1.1 GET and POST requests over a client socket and reads the response step by step,
 * into memory or into a download file. request builds and sends the request and starts the
 * exchange clock. Each readResponse call checks the timeouts, finishes a pending send, takes one
 * received block and runs it through states 1 header, 2 body by length or to close, 3 chunk-size
 * line, 4 chunk data, 5 chunk line end and 6 complete. A download goes to a temporary file that is
 * renamed to savePath_ once complete. Bytes left after a complete response stay buffered as the
 * start of the next one.
 */
#include "net/http_socket.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "foundation/text.h"
#include "net/http_token.h"
#include "net/url.h"
#include "platform/files/fs.h"
#include "platform/system/clock.h"

namespace velorin {

namespace {

bool hasLineBreakOrNul(const std::string& text) {
    // The explicit length puts the NUL into the set; a plain literal would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// A decimal number of digits only, below 2^63.
bool parseDecimal(const std::string& text, uint64_t& value) {
    // Eighteen digits at most keep the value below 10^18, so value * 10 never overflows.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

std::string trimBlanks(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// Process-wide limits shared by every socket; setDownloadLimits also affects downloads already
// under way, at their next check.
std::atomic<uint64_t> downloadMaxBytes{CHttpSocket::DOWNLOAD_MAX_BYTES};
std::atomic<uint64_t> downloadDiskReserve{CHttpSocket::DOWNLOAD_DISK_RESERVE};

}  // namespace

void CHttpSocket::setDownloadLimits(uint64_t maxBytes, uint64_t diskReserve) {
    downloadMaxBytes = maxBytes;
    downloadDiskReserve = diskReserve;
}

CHttpSocket::CHttpSocket(std::string host, uint16_t port)
    : CClientSocket(std::move(host), port == 0 ? 80 : port), clock_([] { return platform::timeGetTime(); }) {}

// Closes an unfinished download file and deletes its temporary file.
CHttpSocket::~CHttpSocket() { reset(false); }

bool CHttpSocket::buildRequest(const std::string& path, const uint8_t* body, uint32_t length,
                               std::string& out) const {
    // A CR, LF or NUL in the path, the host or an extra header would let text start a new line of
    // the request, so such input is refused.
    if (hasLineBreakOrNul(path) || hasLineBreakOrNul(getHost())) return true;
    std::string headerLines;
    for (const auto& [name, value] : extraHeaders_) {
        if (!isHttpToken(name) || hasLineBreakOrNul(value)) return true;
        headerLines += name + ": " + value + "\r\n";
    }
    // The Host line names a port other than 80 and puts an IPv6 literal in brackets, as peers expect.
    std::string host = getHost().find(':') != std::string::npos ? "[" + getHost() + "]" : getHost();
    // Host "::1" on port 8080 gives "Host: [::1]:8080"; port 80 is left out.
    if (getPort() != 80) host += ":" + std::to_string(getPort());
    // A non-null body makes the request a POST, even with a length of 0.
    out = body ? "POST " : "GET ";
    // "index.html" is sent as "/index.html", and an empty path as "/".
    if (path.empty() || path[0] != '/') out += '/';
    out += path;
    out += " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " + USER_AGENT +
           "\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n";
    // A GET carries no Content-Length line.
    if (body) out += "Content-Length: " + std::to_string(length) + "\r\n";
    out += headerLines;
    out += "\r\n";
    if (body && length) out.append(reinterpret_cast<const char*>(body), length);
    return false;
}

bool CHttpSocket::request(const std::string& path, const uint8_t* body, uint32_t length) {
    // A fresh request resets the redirect count and starts the timer for the whole exchange,
    // redirects included.
    redirects_ = 0;
    requestStart_ = clock_();
    return sendRequest(path, body, length);
}

bool CHttpSocket::sendRequest(const std::string& path, const uint8_t* body, uint32_t length) {
    std::string bytes;
    if (buildRequest(path, body, length, bytes)) {
        // A request that cannot be built is reported under its own error site, and nothing is
        // sent.
        setError(SITE_BAD_REQUEST, 0);
        return true;
    }
    // Each hop restarts the connect and send timers.
    hopStart_ = clock_();
    // Kept as the base that a relative Location is resolved against.
    lastPath_ = path;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes.size()]);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    if (send(std::move(buffer), static_cast<uint32_t>(bytes.size()))) return true;
    // Set only after a successful send; a POST's response is never redirected.
    isPost_ = body != nullptr;
    return false;
}

bool CHttpSocket::timedOut() {
    const uint32_t now = clock_();
    // Checked in order: connecting and sending are timed per hop, and the whole exchange is timed
    // from request.
    if (getState() == STATE_CONNECTING && now - hopStart_ >= CONNECT_TIMEOUT_MS) {
        setError(SITE_CONNECT_ATTEMPT, platform::WSAETIMEDOUT);
    } else if (getPendingSendBytes() != 0 && now - hopStart_ >= SEND_TIMEOUT_MS) {
        setError(SITE_SEND, platform::WSAETIMEDOUT);
    } else if (now - requestStart_ >= EXCHANGE_TIMEOUT_MS) {
        setError(SITE_RECEIVE, platform::WSAETIMEDOUT);
    } else {
        return false;
    }
    // The socket is closed so that a late answer cannot mix with the next request.
    close();
    return true;
}

// A timed-out exchange fails before any further flush.
bool CHttpSocket::flushRequest() { return timedOut() || flush(); }

std::string CHttpSocket::getResponseHeader(const std::string& name) const {
    // Names are stored in lower case, so callers must ask in lower case, for example "location".
    auto found = responseHeaders_.find(name);
    return found == responseHeaders_.end() ? std::string() : found->second;
}

void CHttpSocket::closeSaveFile(bool keep) {
    if (!saveFile_) return;
    std::fclose(saveFile_);
    saveFile_ = nullptr;
    // Only a download that is given up (keep false) loses its temporary file.
    if (!keep && savePath_) (void)platform::removeFile(downloadTempPath(*savePath_));
}

void CHttpSocket::reset(bool keepLastBlock) {
    // keepLastBlock keeps the bytes received after a complete response, because they begin the
    // next one.
    if (!keepLastBlock) {
        block_.reset();
        position_ = 0;
        left_ = 0;
    }
    closeSaveFile(false);
    // State 1 instead of 0 stops readResponse from calling beginResponse, which would drop those
    // kept bytes.
    state_ = keepLastBlock ? 1 : 0;
    headerText_.clear();
    lineEnd_ = 0;
    responseHeaders_.clear();
    contentLengths_.clear();
    readToClose_ = false;
    contentLength_ = 0;
    received_ = 0;
    chunkSize_ = 0;
    chunkSizeText_.clear();
    bodySize_ = 0;
    body_.clear();
    // Frees the memory of a large body, not just its contents.
    body_.shrink_to_fit();
}

CHttpSocket::RESULT CHttpSocket::fail(int32_t site) {
    // Records the given error site, then drops all response state.
    setError(site, 0);
    return failWithSocketError();
}

CHttpSocket::RESULT CHttpSocket::failWithSocketError() {
    // Adds no error site of its own; used after calls such as timedOut that record their own.
    reset(false);
    return RESULT_FAILED;
}

void CHttpSocket::beginResponse() {
    reset(false);
    state_ = 1;
}

void CHttpSocket::consume(size_t count) {
    position_ += count;
    left_ -= count;
}

bool CHttpSocket::downloadWouldOverflow(uint64_t more) const {
    const uint64_t maxBytes = downloadMaxBytes;
    // The sum bodySize_ + more is checked without computing it, so it cannot overflow.
    if (more > maxBytes || bodySize_ > maxBytes - more) return true;
    // A disk that cannot be asked is written on; the size bound still holds there.
    uint64_t available = 0;
    const uint64_t reserve = downloadDiskReserve;
    const std::string folder = savePath_ ? platform::toEnginePath(savePath_->folder() + "/") : std::string();
    // Refuses when free space minus the reserve is below the new bytes: 100 free, 60 reserved and
    // 50 more gives 40 < 50, which is refused.
    return platform::diskFreeBytes(folder, available).ok() &&
           (available < reserve || available - reserve < more);
}

bool CHttpSocket::writeBody(const uint8_t* data, uint64_t length) {
    if (!savePath_) {
        bodySize_ += length;
        // The byte count rises before the check, so readBody can tell this limit apart from other
        // failures.
        if (bodySize_ > maxMemoryBody_) return true;
        if (body_.size() + length > body_.capacity()) {
            // Steep growth, so that a large body is copied and faulted in few times, but never far
            // beyond the bytes that have arrived, nor beyond a known length.
            uint64_t capacity = std::max<uint64_t>(body_.size() + length, body_.capacity() * 8);
            // Growth is clamped only for a body of known length. From capacity 4096, size 4000 and
            // 200 more, the eightfold 32768 is cut to a Content-Length of 10000.
            if (!readToClose_ && state_ == 2) capacity = std::min(capacity, contentLength_);
            body_.reserve(std::max<uint64_t>(capacity, body_.size() + length));
        }
        body_.append(reinterpret_cast<const char*>(data), length);
        return false;
    }
    // The limits are checked before any byte is counted or written.
    if (downloadWouldOverflow(length)) return true;
    bodySize_ += length;
    if (!saveFile_) {
        // The file is created at the first body byte; complete creates it for an empty body.
        saveFile_ = openDownload();
        if (!saveFile_) return true;
    }
    // A zero-length write succeeds without calling fwrite.
    return length && std::fwrite(data, 1, length, saveFile_) != length;
}

CHttpSocket::RESULT CHttpSocket::readResponse(std::string* body, uint64_t& length) {
    // A timeout ends the exchange before any data is read.
    if (timedOut()) return failWithSocketError();
    // A redirect's request may still be on its way.
    if (getPendingSendBytes() != 0) {
        if (flush()) return failWithSocketError();
        // The response is not read until the whole request has left.
        if (getPendingSendBytes() != 0) return RESULT_IN_PROGRESS;
    }
    // State 0 means no response is under way; beginResponse clears all response state and starts
    // reading a header.
    if (state_ == 0) beginResponse();
    // Buffered bytes and a finished body are processed without waiting for the network.
    if (left_ != 0 || state_ == 6) return readBlock(nullptr, 0, false, body, length);
    std::unique_ptr<uint8_t[]> block;
    // This sentinel lets the code below tell "nothing yet" apart from "peer closed".
    uint32_t count = UINT32_MAX;
    if (receiveOnce(block, count)) return failWithSocketError();
    // With no block, a count still at UINT32_MAX is read as nothing arrived yet, and any other
    // count as the peer having closed.
    if (!block && count == UINT32_MAX) return RESULT_IN_PROGRESS;
    const bool peerClosed = !block;
    return readBlock(std::move(block), peerClosed ? 0 : count, peerClosed, body, length);
}

CHttpSocket::RESULT CHttpSocket::readBlock(std::unique_ptr<uint8_t[]> block, uint32_t count, bool peerClosed,
                                           std::string* body, uint64_t& length) {
    if (state_ == 0) beginResponse();
    if (block) {
        block_ = std::move(block);
        position_ = 0;
        left_ = count;
    } else if (peerClosed) {
        // Only a body framed by the end of the connection may end with the close.
        if (state_ != 2 || !readToClose_)
            return fail(SITE_PEER_CLOSED);  // a body cut short is no shorter body
        state_ = 6;                         // the end of the connection ends a body that has no other framing
    }
    RESULT result = RESULT_IN_PROGRESS;
    for (;;) {
        bool done = false;
        switch (state_) {
            case 1:
                done = readHeaderBlock(result);
                break;
            case 2:
                done =
                    readBody(readToClose_ ? UINT64_MAX : contentLength_, SITE_WRITE_PART, SITE_WRITE, result);
                // Once a known length is reached, the loop goes on to state 6 without waiting for
                // more input.
                if (!done && received_ == contentLength_ && !readToClose_) state_ = 6;
                break;
            case 3:
                done = readLineEnd(true);
                if (!done) {
                    // Only the leading hex digits count, so a chunk extension is skipped:
                    // "1a;x=y\r\n" gives 26.
                    const size_t digits = chunkSizeText_.find_first_not_of("0123456789abcdefABCDEF");
                    const size_t count = digits == std::string::npos ? chunkSizeText_.size() : digits;
                    // Fifteen hex digits at most fit in 64 bits, and at least one digit keeps
                    // stoull from throwing.
                    if (count == 0 || count > 15) return fail(SITE_CHUNK_SIZE);
                    chunkSize_ = std::stoull(chunkSizeText_.substr(0, count), nullptr, 16);
                    chunkSizeText_.clear();
                    received_ = 0;
                    state_ = 4;
                } else if (chunkSizeText_.size() > MAX_CHUNK_LINE_BYTES) {
                    return fail(SITE_CHUNK_SIZE);
                }
                break;
            case 4:
                done = readBody(chunkSize_, SITE_CHUNK_WRITE_PART, SITE_CHUNK_WRITE, result);
                if (!done && received_ == chunkSize_) {
                    // After the chunk data, its CRLF is expected; a zero-size chunk reaches this
                    // point at once.
                    lineEnd_ = 2;
                    state_ = 5;
                }
                break;
            case 5:
                done = readLineEnd(false);
                if (!done) {
                    // After the zero-size chunk, this line end completes the body.
                    if (chunkSize_ == 0) {
                        state_ = 6;
                    } else {
                        received_ = 0;
                        chunkSize_ = 0;
                        lineEnd_ = 2;
                        state_ = 3;
                    }
                }
                break;
            case 6:
                complete(body, length, result);
                return result;
            default:
                return RESULT_IN_PROGRESS;
        }
        if (done) return result;
        // The loop waits for more bytes unless the body is finished, which needs no input.
        if (left_ == 0 && state_ != 6) return RESULT_IN_PROGRESS;
    }
}

bool CHttpSocket::readHeaderBlock(RESULT& result) {
    // Set only at the start of a header, so a CRLFCRLF split across two blocks is still found.
    if (headerText_.empty()) lineEnd_ = 4;
    const uint8_t* bytes = block_.get() + position_;
    size_t used = 0;
    // lineEnd_ counts down the four bytes of CRLFCRLF: 4 waits for CR, 3 for LF, 2 for CR and 1
    // for LF. Reading stops at the end of the header, so body bytes stay in the block.
    while (used < left_ && lineEnd_ != 0) {
        const uint8_t c = bytes[used++];
        switch (lineEnd_) {
            case 4:
                lineEnd_ = c == '\r' ? 3 : 4;
                break;
            case 3:
                lineEnd_ = c == '\n' ? 2 : 4;
                break;
            case 2:
                lineEnd_ = c == '\r' ? 1 : 4;
                break;
            default:
                lineEnd_ = c == '\n' ? 0 : 4;
                break;
        }
    }
    headerText_.append(reinterpret_cast<const char*>(bytes), used);
    consume(used);
    if (headerText_.size() > MAX_HEADER_BYTES) {
        result = fail(SITE_HEADER_TOO_LONG);
        return true;
    }
    if (lineEnd_ != 0) return true;  // in progress: the block ended first
    return parseHeaderBlock(result);
}

bool CHttpSocket::parseHeaderBlock(RESULT& result) {
    const std::string& text = headerText_;
    size_t blank = 0;
    // The trail bytes of a Shift JIS lead byte are skipped, so they are never taken for the blank.
    for (; blank < text.size() && text[blank] != ' '; ++blank) {
        int trail = 0;
        if (isLeadByte(static_cast<unsigned char>(text[blank]), &trail, kCharsetShiftJis)) {
            blank += static_cast<size_t>(trail);
        }
    }
    if (blank >= text.size()) {
        result = fail(SITE_STATUS_LINE);
        return true;
    }
    statusCode_ = 0;
    // At most nine digits are read, so the int cannot overflow: "HTTP/1.1 404 Not Found" gives
    // 404.
    for (size_t i = blank + 1; i < text.size() && i < blank + 10 && text[i] >= '0' && text[i] <= '9'; ++i) {
        statusCode_ = statusCode_ * 10 + (text[i] - '0');
    }
    // The status line must end in CRLF; the header block itself ends in CRLFCRLF.
    size_t lineEnd = text.find('\r', blank);
    if (lineEnd == std::string::npos || lineEnd + 1 >= text.size() || text[lineEnd + 1] != '\n') {
        result = fail(SITE_STATUS_LINE);
        return true;
    }
    std::string* previous = nullptr;
    size_t line = lineEnd + 2;
    // Reading stops at the empty line that closes the block.
    while (line < text.size() && text.compare(line, 2, "\r\n") != 0) {
        if (text[line] == ' ' || text[line] == '\t') {
            size_t start = text.find_first_not_of(" \t", line);
            const size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                result = fail(SITE_HEADER_VALUE);
                return true;
            }
            // A folded line is joined to the previous header without a separator; one that comes
            // before any header is dropped.
            if (previous) *previous += text.substr(start, end - start);
            line = end + 2;
            continue;
        }
        const size_t colon = text.find(':', line);
        // A line without a colon ends the reading of header lines.
        if (colon == std::string::npos) break;
        std::string name;
        for (size_t i = line; i < colon; ++i) {
            char c = text[i];
            int trail = 0;
            // Multibyte characters are copied unchanged and cut off at the colon; only ASCII
            // letters are lowered.
            if (isLeadByte(static_cast<unsigned char>(c), &trail, kCharsetShiftJis)) {
                const size_t end =
                    i + 1 + static_cast<size_t>(trail) < colon ? i + 1 + static_cast<size_t>(trail) : colon;
                name.append(text, i, end - i);
                i = end - 1;
                continue;
            }
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            name += c;
        }
        if (name.empty()) {
            result = fail(SITE_HEADER_NAME);
            return true;
        }
        const size_t start = text.find_first_not_of(" \t", colon + 1);
        // For "Name:\r\n" the first non-blank byte is the CR itself, which gives an empty value.
        const size_t end = start == std::string::npos ? std::string::npos : text.find('\r', start);
        if (end == std::string::npos || end + 1 >= text.size() || text[end + 1] != '\n') {
            result = fail(SITE_HEADER_VALUE);
            return true;
        }
        const std::string value = text.substr(start, end - start);
        // Kept one by one because the map below joins repeated lines into a single string.
        if (name == "content-length") contentLengths_.push_back(value);
        previous = &responseHeaders_[name];
        *previous += value;
        line = end + 2;
    }
    // Only a GET is redirected, and only for 301, 302, 303 or 307 with a Location header.
    if (followRedirects_ && !isPost_ &&
        (statusCode_ == 301 || statusCode_ == 302 || statusCode_ == 303 || statusCode_ == 307) &&
        responseHeaders_.count("location")) {
        return followRedirect(result);
    }
    return chooseFraming(result);
}

bool CHttpSocket::followRedirect(RESULT& result) {
    const std::string authority =
        getHost().find(':') != std::string::npos ? "[" + getHost() + "]" : getHost();
    // The current host, port and path form the base that a relative Location is resolved against.
    const CUrl base("http://" + authority + ":" + std::to_string(getPort()) + lastPath_);
    const CUrl target(base.resolve(trimBlanks(responseHeaders_["location"])));
    // The redirect count rises before the target is checked, so refused and accepted hops both
    // count.
    if (++redirects_ > MAX_REDIRECTS) {
        result = fail(SITE_REDIRECT_LIMIT);
        return true;
    }
    // Only plain http targets with a host are followed.
    if (target.hasForeignScheme() || target.getHost().empty()) {
        result = fail(SITE_REDIRECT_REFUSED);
        return true;
    }
    // Whatever is left of the old response is dropped before the socket moves to the new host.
    reset(false);
    close();
    setHost(target.getHost());
    setPort(target.getPort() ? target.getPort() : 80);
    if (sendRequest(target.getRequestPath(), nullptr, 0)) {
        result = failWithSocketError();
        return true;
    }
    // The request to the new host is now pending; readResponse sends it and then reads its answer.
    result = RESULT_IN_PROGRESS;
    return true;
}

bool CHttpSocket::chooseFraming(RESULT& result) {
    received_ = 0;
    if (statusCode_ == 204 || statusCode_ == 304) {
        state_ = 6;  // never a body, whatever the headers say
        return false;
    }
    if (auto coding = responseHeaders_.find("transfer-encoding"); coding != responseHeaders_.end()) {
        // Chunked coding wins over a Content-Length that comes with it.
        std::string name = coding->second;
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // Only a coding of exactly "chunked" (in any case, blanks trimmed) is accepted; "gzip,
        // chunked" is refused.
        if (trimBlanks(name) != "chunked") {
            result = fail(SITE_TRANSFER_ENCODING);
            return true;
        }
        // The chunk-size line is read with readLineEnd, which expects lineEnd_ to start at 2.
        lineEnd_ = 2;
        state_ = 3;
        return false;
    }
    if (!contentLengths_.empty()) {
        // Repeated values (in several lines or one list) count once when they agree.
        bool first = true;
        for (const std::string& field : contentLengths_) {
            size_t start = 0;
            for (;;) {
                const size_t comma = field.find(',', start);
                uint64_t value = 0;
                // "10, 10" and two lines of "10" both give 10; "10, 12" or an empty item is
                // refused.
                if (!parseDecimal(trimBlanks(field.substr(start, comma - start)), value) ||
                    (!first && value != contentLength_)) {
                    result = fail(SITE_CONTENT_LENGTH);
                    return true;
                }
                contentLength_ = value;
                first = false;
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        // A body that cannot fit fails before its first byte, as its writing would fail later.
        if (!savePath_ ? contentLength_ > maxMemoryBody_ : downloadWouldOverflow(contentLength_)) {
            result = fail(!savePath_ ? SITE_BODY_TOO_LARGE : SITE_WRITE);
            return true;
        }
        // A zero length completes the response at once.
        state_ = contentLength_ == 0 ? 6 : 2;
        return false;
    }
    // Without a length or chunking, the body runs until the peer closes.
    readToClose_ = true;
    state_ = 2;
    return false;
}

bool CHttpSocket::readBody(uint64_t length, int32_t partSite, int32_t wholeSite, RESULT& result) {
    // A read-to-close body passes UINT64_MAX, so wanted never runs out.
    const uint64_t wanted = length - received_;
    const bool part = left_ > wanted;
    const size_t count = part ? static_cast<size_t>(wanted) : left_;
    if (writeBody(block_.get() + position_, count)) {
        // The memory limit has its own site; otherwise partSite applies when the block held bytes
        // past this body or chunk, and wholeSite when it held body only.
        result = fail(!savePath_ && bodySize_ > maxMemoryBody_ ? SITE_BODY_TOO_LARGE
                      : part                                   ? partSite
                                                               : wholeSite);
        return true;
    }
    received_ += count;
    consume(count);
    return false;
}

bool CHttpSocket::readLineEnd(bool keep) {
    const uint8_t* bytes = block_.get() + position_;
    size_t used = 0;
    while (used < left_ && lineEnd_ != 0) {
        const uint8_t c = bytes[used++];
        if (keep) chunkSizeText_ += static_cast<char>(c);
        // State 2 waits for a CR and state 1 wants the LF; any other byte after a CR starts the
        // wait again.
        if (lineEnd_ == 2) {
            if (c == '\r') lineEnd_ = 1;
        } else {
            lineEnd_ = c == '\n' ? 0 : 2;
        }
    }
    consume(used);
    if (lineEnd_ != 0) return true;
    // Left at 2 so the next line end is read from the start.
    lineEnd_ = 2;
    return false;
}

std::FILE* CHttpSocket::openDownload() {
    // "x" makes the open fail when the temporary file already exists, so an existing file is never
    // written over.
    std::FILE* file = platform::openFile(downloadTempPath(*savePath_), "wbx");
    // The one cause a maker can mend, said as such rather than as a failed receive.
    if (!file && (errno == ENOENT || errno == ENOTDIR)) saveRefusal_ = kNoFolder;
    return file;
}

bool CHttpSocket::complete(std::string* body, uint64_t& length, RESULT& result) {
    if (!savePath_) {
        length = body_.size();
        // The length is reported even when the caller asks for no body.
        if (body) *body = std::move(body_);
    } else {
        // An empty body is a complete download too: it leaves an empty file.
        if (!saveFile_) saveFile_ = openDownload();
        // The body counts as written only once the flush succeeds.
        const bool written = saveFile_ && std::fflush(saveFile_) == 0;
        if (!written) {
            result = fail(SITE_SAVE_FILE);
            return true;
        }
        length = bodySize_;
        std::fclose(saveFile_);
        saveFile_ = nullptr;
        // The body becomes visible under savePath_ only after it is complete; if the rename fails,
        // the temporary file is removed.
        if (platform::renameFile(downloadTempPath(*savePath_), *savePath_, &saveRefusal_).failed()) {
            (void)platform::removeFile(downloadTempPath(*savePath_));
            result = fail(SITE_SAVE_FILE);
            return true;
        }
        // Clearing the path sends the next response to memory unless a path is set again.
        savePath_.reset();
    }
    // Keeps the rest of the block as the start of the next response.
    reset(true);
    result = RESULT_COMPLETE;
    return true;
}

}  // namespace velorin
