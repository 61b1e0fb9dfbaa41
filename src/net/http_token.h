#pragma once
// HTTP tokens: the only bytes a header name may hold on the wire.
#include <string>

namespace velorin {

// True when `text` is a non-empty HTTP token (letters, digits and !#$%&'*+-.^_`|~).
bool isHttpToken(const std::string& text);

}  // namespace velorin
