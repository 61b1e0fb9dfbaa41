// The HTTP response reader over arbitrary bytes, cut into blocks of sizes the input chooses, then
// the end of the connection. Redirects are delivered, not followed, so nothing reaches the network.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "net/http_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t step = 1 + data[0] % 64;
    ++data;
    --size;
    velorin::CHttpSocket socket("127.0.0.1", 9);
    socket.setFollowRedirects(false);
    socket.setMaxMemoryBody(1 << 16);
    std::string body;
    uint64_t length = 0;
    for (size_t offset = 0; offset <= size;) {
        const size_t count = size - offset < step ? size - offset : step;
        velorin::CHttpSocket::RESULT result;
        if (count == 0) {
            result = socket.readBlock(nullptr, 0, true, &body, length);
        } else {
            std::unique_ptr<uint8_t[]> block(new uint8_t[count + 1]);
            std::memcpy(block.get(), data + offset, count);
            block[count] = 0;
            result = socket.readBlock(std::move(block), static_cast<uint32_t>(count), false, &body, length);
        }
        // Bytes after a complete response start the next one on the same connection.
        while (result == velorin::CHttpSocket::RESULT_COMPLETE) {
            result = socket.readBlock(nullptr, 0, false, &body, length);
        }
        if (count == 0) break;
        offset += count;
    }
    return 0;
}
