// URL parsing, path normalisation and location resolution over arbitrary text.
#include "net/url.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const velorin::CUrl url(text);
    (void)url.getPort();
    (void)url.getRequestPath();
    (void)url.getQuery(true);
    // The first half becomes the base and the second the reference resolved against it; for size
    // 1, half is 0, giving an empty base and a one-byte reference.
    const size_t half = size / 2;
    const velorin::CUrl base(text.substr(0, half));
    const velorin::CUrl resolved(base.resolve(text.substr(half)));
    (void)resolved.getRequestPath();
    return 0;
}
