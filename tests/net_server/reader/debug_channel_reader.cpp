// A stand-in debugger: creates the channel, prints "READY", then writes every message it receives to
// stdout as "<length>:<bytes>\n" and replies with an empty message, until "EXIT" arrives or the
// time-out passes.
// Usage: debug_channel_reader NAME SIZE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/net/process_communication.h"

namespace {

class CReader : public velorin::platform::CProcessCommunication {
public:
    CReader(const std::string& name, uint32_t size) : CProcessCommunication(name, size) {}
    void onRequest(uint8_t* bytes, uint32_t& length) override {
        std::printf("%u:", length);
        std::fwrite(bytes, 1, length, stdout);
        std::printf("\n");
        std::fflush(stdout);
        if (length == 5 && std::memcmp(bytes, "EXIT", 5) == 0) done = true;
        length = 0;
    }
    bool done = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    CReader reader(argv[1], static_cast<uint32_t>(std::atoi(argv[2])));
    if (!reader.isReady()) return 1;
    std::printf("READY\n");
    std::fflush(stdout);
    // Only keeps a test whose engine never says EXIT from hanging; the test itself waits up to 30 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!reader.done && std::chrono::steady_clock::now() < deadline) {
        (void)reader.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}
