// The incremental HTTP request parser over arbitrary bytes cut into arbitrary blocks: the first byte
// sets the block size (its low six bits) and the strict reading of the debug server (its bit 6). Every
// dispatched request must lie within the bytes fed, and a POST body must be exactly its declared length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/http_actor.h"

namespace {

class FuzzActor : public velorin::CHttpActor {
public:
    explicit FuzzActor(bool strict) : CHttpActor(velorin::platform::INVALID_SOCKET, "127.0.0.1") {
        strict_ = strict;
        if (strict) singleHeaders_.push_back("x-velorin-token");
    }
    void onGet(const std::string& target) override {
        if (target.size() > fed) std::abort();
        sendOk(target.data(), static_cast<uint32_t>(target.size()));
    }
    void onPost(const std::string& target, const char* body, uint32_t length) override {
        if (target.size() + length > fed || length > MAX_BODY_BYTES || body[length] != '\0') std::abort();
        (void)getHeaders().count("content-length");
    }
    size_t fed = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t block = 1 + data[0] % 64;
    FuzzActor actor((data[0] & 64) != 0);
    for (size_t offset = 1; offset < size; offset += block) {
        // The socket layer hands over NUL-terminated blocks; so does the fuzzer.
        std::string piece(reinterpret_cast<const char*>(data) + offset, std::min(block, size - offset));
        actor.fed += piece.size();
        (void)actor.onReceive(piece.c_str(), static_cast<uint32_t>(piece.size()));
    }
    return 0;
}
