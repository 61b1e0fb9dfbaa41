/*
 * Reads requests byte by byte through state_: 0 clears the per-request fields, 1 collects the
 * method, 2 the target, 3 the version up to CRLF, 4 header lines up to an empty line, and 5 a POST
 * body. endRequestLine and endHeader run at those line ends and may refuse through fail, which
 * stores the status that onReceive passes to onBadRequest. The dispatch paths set state 0 before
 * calling onGet or onPost, so further bytes of the same block start the next request. sendResponse
 * joins the status, fixed headers and body into one send.
 */
#include "net/http_actor.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "foundation/text.h"
#include "net/http_token.h"

namespace velorin {

namespace {

constexpr const char* kBadRequest = "400 Bad Request";
constexpr const char* kNotImplemented = "501 Not Implemented";

// An unsigned decimal number that fits 32 bits; false for anything else (empty, signs, blanks).
bool parseLength(const std::string& text, uint32_t& value) {
    // Ten digits at most cannot overflow the 64-bit sum, so the UINT32_MAX check below can then
    // refuse 4294967296 cleanly.
    if (text.empty() || text.size() > 10) return false;
    uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > UINT32_MAX) return false;
    value = static_cast<uint32_t>(number);
    return true;
}

// Control bytes (and the blank) never belong in a request target.
bool isControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // 0x20 is the blank and 0x7f DEL; bytes from 0x80 up pass this test.
    return byte <= 0x20 || byte == 0x7f;
}

std::string httpDate() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the local tm, so concurrent calls share no static result.
    gmtime_r(&now, &utc);
    char text[64];
    // The % 7 and % 12 keep both table indexes in range.
    std::snprintf(text, sizeof(text), "%s, %02d %s %d %02d:%02d:%02d GMT", kDays[utc.tm_wday % 7],
                  utc.tm_mday, kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

}  // namespace

CHttpActor::CHttpActor(int socket, std::string peer) : CActor(socket, std::move(peer)) {}

// Always returns false; a refusal reaches onBadRequest with the status stored by fail, not the
// return value.
bool CHttpActor::onReceive(const char* data, uint32_t length) {
    if (parse(data, length)) onBadRequest(failure_);
    return false;
}

// Stores the status and returns true, so each refusal in the parser is a single return fail(...).
bool CHttpActor::fail(const char* status) {
    failure_ = status;
    return true;
}

bool CHttpActor::parse(const char* data, uint32_t length) {
    uint32_t position = 0;
    while (position < length) {
        // Runs at the start of each request, so no field of the previous request carries into the
        // next one.
        if (state_ == 0) {
            body_.clear();
            method_.clear();
            target_.clear();
            version_.clear();
            line_.clear();
            isPost_ = false;
            sawCr_ = false;
            contentLength_ = 0;
            received_ = 0;
            headerLines_.clear();
            headers_.clear();
            headerBytes_ = 0;
            state_ = 1;
        }
        if (state_ == 5) {
            // Reached only after endHeader refused a POST's length, which leaves state 5 with a
            // zero length, so any later bytes keep being refused.
            if (contentLength_ == 0) return fail(kBadRequest);
            // The body's bytes are data, NUL bytes included; what follows the body is the next request.
            const uint32_t taken = std::min(length - position, contentLength_ - received_);
            body_.append(data + position, taken);
            received_ += taken;
            position += taken;
            if (received_ == contentLength_) dispatchPost();
            // The rest of the block, if any, is read as the next request, since dispatchPost has
            // reset the state to 0.
            continue;
        }
        const char byte = data[position];
        // A NUL inside the request line or the header ends the block; read strictly, it is malformed,
        // since a reader that stops at it would see another request than one that reads past it.
        if (byte == '\0') {
            if (strict_) return fail(kBadRequest);
            // A lenient read drops the rest of this block but keeps its state, so the next block
            // continues the same request.
            return false;
        }
        ++position;
        // The count includes the CR and LF bytes; byte 8193 of the request line and header is
        // refused.
        if (++headerBytes_ > MAX_HEADER_BYTES) return fail("431 Request Header Fields Too Large");
        switch (state_) {
            case 1:
                if (byte != ' ') {
                    method_ += byte;
                    break;
                }
                // Methods are case-sensitive; only a lenient reading takes "get" for GET.
                if (!strict_) method_ = toUpperCase(method_);
                if (method_ == "GET") {
                    isPost_ = false;
                } else if (method_ == "POST") {
                    isPost_ = true;
                } else {
                    // A token-shaped method such as PUT gives 501; a method with a non-token byte
                    // gives 400.
                    return fail(isHttpToken(method_) ? kNotImplemented : kBadRequest);
                }
                state_ = 2;
                break;
            case 2:
                // Only the first blank ends the target; later blanks become part of the version.
                if (byte == ' ') {
                    state_ = 3;
                    break;
                }
                // Only a path is a target here: an absolute URL would name a second host beside Host.
                if (strict_ && (isControlByte(byte) || (target_.empty() && byte != '/')))
                    return fail(kBadRequest);
                target_ += byte;
                break;
            case 3:
            case 4:
                // After a CR only LF is accepted. A line end in state 3 closes the request line,
                // and in state 4 it closes one header line.
                if (sawCr_) {
                    if (byte != '\n') return fail(kBadRequest);
                    sawCr_ = false;
                    if (state_ == 3) {
                        if (endRequestLine()) return true;
                        state_ = 4;
                    } else if (line_.empty()) {
                        // An empty line ends the header; endHeader returns true when it refuses
                        // the request.
                        if (endHeader()) return true;
                    } else if (line_[0] == ' ' || line_[0] == '\t') {
                        // A folded line continues the previous one; before any header line it has
                        // nothing to continue and is dropped.
                        const size_t text = line_.find_first_not_of(" \t");
                        // With "A: x" followed by " y", the header line becomes "A: xy": the
                        // leading blanks are removed and no separator is inserted.
                        if (!headerLines_.empty() && text != std::string::npos)
                            headerLines_.back() += line_.substr(text);
                    } else {
                        headerLines_.push_back(line_);
                    }
                    line_.clear();
                } else if (byte == '\r') {
                    sawCr_ = true;
                } else if (state_ == 3) {
                    version_ += byte;
                } else {
                    line_ += byte;
                }
                break;
            default:
                return fail(kBadRequest);
        }
    }
    // The block is used up; the state stays where it is, for the next block.
    return false;
}

bool CHttpActor::endRequestLine() {
    // A lenient request accepts any version, even an empty one.
    if (!strict_ || version_ == "HTTP/1.1" || version_ == "HTTP/1.0") return false;
    const auto digit = [this](size_t i) { return version_[i] >= '0' && version_[i] <= '9'; };
    // The size test runs first, so the digit checks never index past the end. "HTTP/2.0" gives
    // 505; "HTTP/2" gives 400.
    const bool wellFormed = version_.size() == 8 && version_.compare(0, 5, "HTTP/") == 0 && digit(5) &&
                            version_[6] == '.' && digit(7);
    return fail(wellFormed ? "505 HTTP Version Not Supported" : kBadRequest);
}

bool CHttpActor::endHeader() {
    // Lower-case names of single headers already met in this request.
    std::vector<std::string> seen;
    for (const std::string& headerLine : headerLines_) {
        const size_t colon = headerLine.find(':');
        // In a lenient request, a line without a colon is stored with the whole line as both name
        // and value.
        std::string name = headerLine.substr(0, colon);
        if (strict_) {
            if (colon == std::string::npos || !isHttpToken(name)) return fail(kBadRequest);
            const std::string lower = toLowerCase(name);
            // A body framed two ways is read one way here and maybe the other way by a proxy.
            if (lower == "transfer-encoding") return fail(kBadRequest);
            // Only names listed in singleHeaders_ are checked for repeats.
            if (std::find(singleHeaders_.begin(), singleHeaders_.end(), lower) != singleHeaders_.end()) {
                if (std::find(seen.begin(), seen.end(), lower) != seen.end()) return fail(kBadRequest);
                seen.push_back(lower);
            }
        }
        std::string value = headerLine;
        if (colon != std::string::npos) {
            const size_t start = headerLine.find_first_not_of(" \t", colon + 1);
            // Leading blanks are removed and trailing ones kept: "Host:  a " gives "a ".
            value = start == std::string::npos ? std::string() : headerLine.substr(start);
        }
        // A later line with the same name replaces the earlier value.
        headers_[toLowerCase(name)] = value;
    }
    state_ = 5;
    if (!isPost_) {
        // The state returns to 0 before onGet, and target_ stays intact during the call because
        // only state 0 clears it.
        state_ = 0;
        onGet(target_);
        return false;
    }
    auto found = headers_.find("content-length");
    // parseLength writes nothing on failure. Zeroing the length makes state 5 refuse any further
    // bytes.
    if (found == headers_.end() || !parseLength(found->second, contentLength_)) {
        contentLength_ = 0;
        return fail(kBadRequest);
    }
    if (contentLength_ > MAX_BODY_BYTES) {
        contentLength_ = 0;
        return fail("413 Content Too Large");
    }
    // A zero-length body has no bytes for state 5 to collect, and state 5 would read zero as a
    // refusal, so the POST is dispatched here.
    if (contentLength_ == 0) dispatchPost();
    return false;
}

void CHttpActor::dispatchPost() {
    // Set before the callback, so whatever follows in the block starts a new request.
    state_ = 0;
    // The callee may queue a response, never re-enter the parser; the body stays valid throughout.
    const std::string body = std::move(body_);
    // Leaves the moved-from member in a known empty state.
    body_.clear();
    onPost(target_, body.c_str(), static_cast<uint32_t>(body.size()));
}

void CHttpActor::sendResponse(const std::string& status, const char* body, uint32_t length, bool keepAlive,
                              const Headers& extraHeaders) {
    std::string text = "HTTP/1.1 " + status + "\r\n";
    text += "Date: " + httpDate() + "\r\n";
    // Every response carries these fixed lines, including Content-Length: 0 for an empty body.
    text += std::string("Connection: ") + (keepAlive ? "Keep-Alive" : "close") + "\r\n";
    text += "Content-Type: " + contentType_ + "\r\n";
    text += "Content-Length: " + std::to_string(length) + "\r\n";
    // Extra headers follow the fixed ones, so a name that repeats one of them produces a second
    // line.
    for (const auto& [name, value] : extraHeaders) text += name + ": " + value + "\r\n";
    text += "\r\n";
    // The header text and the body are copied into one buffer and handed to a single send.
    const size_t total = text.size() + length;
    auto bytes = std::make_unique<uint8_t[]>(total);
    std::memcpy(bytes.get(), text.data(), text.size());
    if (length != 0) std::memcpy(bytes.get() + text.size(), body, length);
    send(std::move(bytes), static_cast<uint32_t>(total));
}

}  // namespace velorin
