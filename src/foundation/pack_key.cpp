#include "foundation/pack_key.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/text.h"

// The build may replace the default with 40 hex digits (CMake cache variable VELORIN_PACK_KEY).
#ifndef VELORIN_PACK_KEY_DEFAULT
#define VELORIN_PACK_KEY_DEFAULT "5a17c3e09b4d2f6681a0e7d35c92b84f1e6d07a3"
#endif

namespace velorin {
namespace {

PackKey initialKey() {
    PackKey key{};
    // A malformed build value would be a build mistake (CMake rejects one); fall back to zeros rather
    // than fail at run time (packs would then simply not decode).
    (void)parsePackKey(VELORIN_PACK_KEY_DEFAULT, key);
    if (const char* env = std::getenv("VELORIN_PACK_KEY")) {
        if (parsePackKey(env, key).failed()) {
            std::fprintf(stderr,
                         "velorin: VELORIN_PACK_KEY is not 40 hex digits; the built-in key is used\n");
        }
    }
    return key;
}

PackKey& keyStorage() {
    static PackKey key = initialKey();
    return key;
}

}  // namespace

Outcome parsePackKey(const std::string& hex, PackKey& key) {
    if (hex.size() != 40) return Outcome::failure();
    PackKey parsed{};
    for (size_t i = 0; i < 20; ++i) {
        int hi = hexDigitValue(hex[2 * i]);
        int lo = hexDigitValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return Outcome::failure();
        parsed[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    key = parsed;
    return Outcome::success();
}

const PackKey& packIndexKey() { return keyStorage(); }

void setPackIndexKey(const PackKey& key) { keyStorage() = key; }

}  // namespace velorin
