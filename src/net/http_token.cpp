/*
 * Decides whether a header name is an HTTP token by testing each byte against letters, digits and
 * a punctuation list.
 */
#include "net/http_token.h"

#include <cstring>

namespace velorin {

bool isHttpToken(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric =
            (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        // strchr matches its own terminating NUL when the byte is 0, so the explicit test is what
        // rejects NUL.
        if (!alphanumeric && (byte == 0 || std::strchr("!#$%&'*+-.^_`|~", byte) == nullptr)) return false;
    }
    return true;
}

}  // namespace velorin
