// The debugger channel: the engine's log read by a stand-in debugger process, and the opener's bounds
// against a debugger that stops reading.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "net/tags/debug_tags.h"
#include "platform/net/process_communication.h"
#include "script/core_fixture.h"

namespace velorin::testing {
namespace {

using platform::CProcessCommunication;

std::string uniqueName(const char* what) {
    return std::string("VelorinTest_") + what + "_" + std::to_string(getpid());
}

class RecordingCreator : public CProcessCommunication {
public:
    RecordingCreator(const std::string& name, uint32_t size) : CProcessCommunication(name, size) {}
    void onRequest(uint8_t* bytes, uint32_t& length) override {
        requests.emplace_back(reinterpret_cast<char*>(bytes), length);
        length = 0;
    }
    std::vector<std::string> requests;
};

class DebugChannelTest : public CoreTest {};

TEST_F(DebugChannelTest, TheEngineLogReachesAReaderProcessInOrder) {
    const std::string name = uniqueName("log");
    const std::string command = std::string(VELORIN_CHANNEL_READER) + " " + name + " 65536";
    std::FILE* reader = popen(command.c_str(), "r");
    ASSERT_NE(reader, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), reader), nullptr);
    ASSERT_STREQ(line, "READY\n");

    makeCore({{"main.iet",
               "[debug mode=2 level=1]\n[debugprint level=1 data=first]\n[wait time=50]\n"
               "[debugprint level=1 data=second]\n[debugprint level=1 data=third]\n[stop]\n"}});
    core->findModule<CDebugTags>()->setChannelName(name);
    ASSERT_FALSE(core->start());
    // The reader is another process, which a busy machine may run late, and a message sent while
    // its reply to the last one is outstanding waits in the engine's queue: frames go on, with real
    // pauses, until the reader has printed the last line and a second more has passed for its reply
    // (at most 30 s). Only then does the engine end, and its EXIT goes out at once.
    const int fd = fileno(reader);  // stdio holds no more than "READY": nothing was sent before it
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string output;
    char buffer[4096];
    const auto start = std::chrono::steady_clock::now();
    auto printed = start;
    bool allPrinted = false;
    for (auto now = start; now - start < std::chrono::seconds(30); now = std::chrono::steady_clock::now()) {
        if (allPrinted && now - printed > std::chrono::seconds(1)) break;
        frame();
        usleep(1000);
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got > 0) output.append(buffer, static_cast<size_t>(got));
        if (!allPrinted && output.find("debugprint third") != std::string::npos) {
            allPrinted = true;
            printed = std::chrono::steady_clock::now();
        }
    }
    core.reset();  // says EXIT

    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ssize_t count;
    while ((count = read(fd, buffer, sizeof(buffer))) > 0) output.append(buffer, static_cast<size_t>(count));
    EXPECT_EQ(pclose(reader), 0);
    // The reader writes each message as its length, ":", its bytes (the text and its NUL) and a line feed.
    auto message = [](const std::string& text) {
        return std::to_string(text.size() + 1) + ":" + text + '\0' + "\n";
    };
    EXPECT_EQ(output, message("main.iet(2): debugprint first\n") +
                          message("main.iet(4): debugprint second\nmain.iet(5): debugprint third\n") +
                          message("EXIT"));
}

TEST(ProcessCommunicationTest, ASilentDebuggerCostsABoundedQueue) {
    const std::string name = uniqueName("silent");
    RecordingCreator debugger(name, 4096);
    CProcessCommunication engine(name, 0);
    ASSERT_TRUE(engine.isReady());
    const std::string text(1000, 'x');
    for (int i = 0; i < 20000; ++i) {
        EXPECT_FALSE(engine.send(text.c_str(), text.size() + 1));
        EXPECT_FALSE(engine.update());
    }
    EXPECT_TRUE(engine.isWaitingForReply());
    EXPECT_LE(engine.getQueuedCount(), CProcessCommunication::MAX_QUEUED_MESSAGES);
    EXPECT_LE(engine.getQueuedBytes(), CProcessCommunication::MAX_QUEUED_BYTES);

    // Once the debugger answers, the queue drains one message per poll.
    (void)debugger.update();
    EXPECT_FALSE(engine.update());
    EXPECT_FALSE(engine.isWaitingForReply());
    EXPECT_FALSE(engine.update());
    EXPECT_TRUE(engine.isWaitingForReply());
    EXPECT_EQ(engine.getQueuedCount(), CProcessCommunication::MAX_QUEUED_MESSAGES - 1);
}

TEST(ProcessCommunicationTest, OversizedMessagesAreCutAndStayTerminated) {
    const std::string name = uniqueName("cut");
    RecordingCreator debugger(name, 64);
    CProcessCommunication engine(name, 0);
    ASSERT_TRUE(engine.isReady());
    const std::string text(100, 'y');
    EXPECT_FALSE(engine.send(text.c_str(), text.size() + 1));
    (void)debugger.update();
    ASSERT_EQ(debugger.requests.size(), 1u);
    EXPECT_EQ(debugger.requests[0], std::string(59, 'y') + '\0');
}

TEST(ProcessCommunicationTest, WithoutADebuggerNothingIsTakenAndCreatorsDoNotSend) {
    CProcessCommunication engine(uniqueName("absent"), 0);
    EXPECT_FALSE(engine.isReady());
    EXPECT_TRUE(engine.send("a", 2));
    EXPECT_TRUE(engine.update());
    RecordingCreator debugger(uniqueName("creator"), 64);
    ASSERT_TRUE(debugger.isReady());
    EXPECT_TRUE(debugger.send("a", 2));
}

}  // namespace
}  // namespace velorin::testing
