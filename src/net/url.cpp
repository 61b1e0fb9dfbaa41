/*
 * Parses a URL by hand and answers questions about its parts. The constructor cuts the text in
 * order: the scheme up to "://", the authority up to the next '/', the port after a colon or a
 * closing bracket, then the path, the '?' query and the '#' fragment. normalizePath tidies the
 * path and uses joinStrings to rebuild it. resolve makes a new URL from the stored scheme, host
 * and port text.
 */
#include "net/url.h"

#include "foundation/text.h"
#include "platform/system/charset.h"

namespace velorin {

namespace {

bool equalsIgnoringCase(const std::string& text, const char* lower) {
    size_t i = 0;
    for (; lower[i]; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return i == text.size();
}

}  // namespace

void joinStrings(const std::vector<std::string>& elements, std::string& out, const std::string& separator) {
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i) out += separator;
        out += elements[i];
    }
}

CUrl::CUrl(const std::string& text) : CFileName(text) {
    setSeparator('/');
    size_t start = 0;
    // Without "://" the text starts with the host, so "example.com:8080/a" gives host
    // "example.com", port text "8080" and path "/a".
    const size_t schemeEnd = text.find("://");
    if (schemeEnd != std::string::npos) {
        scheme_ = text.substr(0, schemeEnd + 3);
        start = schemeEnd + 3;
    }
    const size_t slash = text.find('/', start);
    host_ = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const size_t close = host_.find(']');
    // A bracketed IPv6 literal keeps its inner colons: "[::1]:80" gives host "::1" and port text
    // "80". A port is read only when the colon comes right after the bracket.
    if (!host_.empty() && host_[0] == '[' && close != std::string::npos) {
        if (close + 1 < host_.size() && host_[close + 1] == ':') portText_ = host_.substr(close + 2);
        host_ = host_.substr(1, close - 1);
    } else if (const size_t colon = host_.find(':'); colon != std::string::npos) {
        portText_ = host_.substr(colon + 1);
        host_.resize(colon);
    }
    // With no '/' after the authority, the path is "/" and the query and fragment stay empty.
    if (slash == std::string::npos) {
        path_ = "/";
        return;
    }
    const size_t question = text.find('?', slash);
    if (question != std::string::npos) {
        path_ = normalizePath(text.substr(slash, question - slash));
        // The fragment starts at the last '#' and counts only when that '#' comes after the '?':
        // "/a?x#y" gives query "?x" and fragment "#y".
        const size_t hash = text.rfind('#');
        if (hash != std::string::npos && hash > question) {
            query_ = text.substr(question, hash - question);
            fragment_ = text.substr(hash);
        } else {
            query_ = text.substr(question);
        }
        return;
    }
    const size_t hash = text.find('#', slash);
    path_ = normalizePath(text.substr(slash, hash == std::string::npos ? std::string::npos : hash - slash));
    if (hash != std::string::npos) fragment_ = text.substr(hash);
}

// Stops at the first non-digit, so "80abc" gives 80. Returning 0 as soon as the value passes 65535
// also keeps the 32-bit sum from overflowing.
uint16_t CUrl::getPort() const {
    uint32_t port = 0;
    for (char c : portText_) {
        if (c < '0' || c > '9') break;
        port = port * 10 + static_cast<uint32_t>(c - '0');
        if (port > 65535) return 0;
    }
    return static_cast<uint16_t>(port);
}

std::string CUrl::getQuery(bool withoutMark) const {
    if (withoutMark && !query_.empty()) return query_.substr(1);
    return query_;
}

std::string CUrl::getRequestPath() const { return path_ + query_; }

bool CUrl::isHttps() const { return equalsIgnoringCase(scheme_, "https://"); }

bool CUrl::hasForeignScheme() const { return !scheme_.empty() && !equalsIgnoringCase(scheme_, "http://"); }

// Splits on '/', but a lead byte is copied together with its trail bytes, so a trail byte equal to
// '/' never cuts a segment. Example: "/a/./b/../c/" keeps "", "a" and "b", pops "b" at "..", then
// keeps "c". The join gives "/a/c", and the trailing '/' makes it "/a/c/".
std::string CUrl::normalizePath(const std::string& text) {
    const int kind = platform::gameCharset();
    std::vector<std::string> kept;
    std::string segment;
    auto finish = [&kept](const std::string& done) {
        if (done == ".") return;
        if (done == "..") {
            if (!kept.empty()) kept.pop_back();
            return;
        }
        kept.push_back(done);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int trail = 0;
        if (isLeadByte(c, &trail, kind)) {
            // A trail count that runs past the end of the text is cut off there.
            const size_t end = i + 1 + static_cast<size_t>(trail) < text.size()
                                   ? i + 1 + static_cast<size_t>(trail)
                                   : text.size();
            segment.append(text, i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '/') {
            finish(segment);
            segment.clear();
        } else {
            segment += static_cast<char>(c);
        }
    }
    // The last segment is finished only when it is non-empty. A trailing '/' is added back after
    // the join instead, and an empty input gives "/".
    if (!segment.empty()) finish(segment);
    std::string out;
    joinStrings(kept, out, "/");
    if (text.empty() || text.back() == '/') out += '/';
    return out;
}

std::string CUrl::resolve(const std::string& location) const {
    if (location.find("://") != std::string::npos) return location;
    const std::string scheme = scheme_.empty() ? "http://" : scheme_;
    if (location.compare(0, 2, "//") == 0) return scheme + location.substr(2);
    // A host with a colon can only be an IPv6 literal stored without its brackets, so the brackets
    // are put back before the port is added.
    std::string authority = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
    if (!portText_.empty()) authority += ":" + portText_;
    if (!location.empty() && location[0] == '/') return scheme + authority + location;
    // Relative to the folder of this path; a query or fragment alone keeps the path.
    if (location.empty() || location[0] == '#') return scheme + authority + path_ + query_ + location;
    if (location[0] == '?') return scheme + authority + path_ + location;
    // The location replaces everything after the path's last '/', and the query is dropped. With
    // path "/a/b", "c" gives "/a/c".
    const size_t folder = path_.rfind('/');
    return scheme + authority + (folder == std::string::npos ? "/" : path_.substr(0, folder + 1)) + location;
}

}  // namespace velorin
