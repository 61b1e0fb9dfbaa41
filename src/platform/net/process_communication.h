#pragma once
// CProcessCommunication: a request-and-reply channel between two processes of the same user over a
// named shared-memory block and two named semaphores used as auto-reset events. The creator side
// makes the objects (mode 0600, names carrying the user id) and answers requests; the opener side
// finds them and sends requests. One message is in the shared memory at a time, a 4-byte
// little-endian length and the bytes: the opener writes only while no reply is outstanding and queues
// what it sends meanwhile; the creator writes its reply over the request. Neither side ever waits.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace velorin::platform {

class CProcessCommunication {
public:
    // size not 0: the creator side with a block of that many bytes; 0: the opener side.
    CProcessCommunication(const std::string& name, uint32_t size);
    virtual ~CProcessCommunication();
    CProcessCommunication(const CProcessCommunication&) = delete;
    CProcessCommunication& operator=(const CProcessCommunication&) = delete;

    // Opener: writes the message, or queues a copy while a reply is outstanding. True when it was not
    // taken (a channel that is not ready, or the creator side). A message longer than the block is
    // cut to fit; a cut message that ended with a NUL still does.
    bool send(const void* bytes, size_t length);
    // One poll; true only when the channel is not ready or a queued message was not taken.
    bool update();
    // Creator: the request, to be rewritten in place as the reply (`length` at most getCapacity()).
    virtual void onRequest(uint8_t* /*bytes*/, uint32_t& /*length*/) {}
    // Opener: the reply.
    virtual void onReply(const uint8_t* /*bytes*/, uint32_t /*length*/) {}

    bool isReady() const { return ready_; }
    bool isWaitingForReply() const { return waitingForReply_; }
    size_t getQueuedCount() const { return queue_.size(); }
    size_t getQueuedBytes() const { return queuedBytes_; }
    // The longest message the block holds.
    uint32_t getCapacity() const { return mappedSize_ < 4 ? 0 : static_cast<uint32_t>(mappedSize_ - 4); }

    // A debugger that stops replying must not make the queue grow without end: beyond either bound the
    // oldest queued messages are dropped.
    static constexpr size_t MAX_QUEUED_MESSAGES = 256;
    static constexpr size_t MAX_QUEUED_BYTES = 4 * 1024 * 1024;

private:
    void write(const std::vector<uint8_t>& message);

    uint32_t size_;
    std::string mapName_;
    std::string requestName_;
    std::string replyName_;
    int mapping_ = -1;
    void* view_ = nullptr;
    size_t mappedSize_ = 0;
    void* requestEvent_ = nullptr;
    void* replyEvent_ = nullptr;
    bool ready_ = false;
    bool waitingForReply_ = false;
    std::deque<std::vector<uint8_t>> queue_;
    size_t queuedBytes_ = 0;
};

}  // namespace velorin::platform
