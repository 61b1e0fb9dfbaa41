/*
 * Sets up both ends of a channel and moves one message per poll. The constructor creates or opens
 * the shared block and the two semaphores. send writes into the block or queues. update either
 * hands the creator a request and sets the reply event, or hands the opener a reply and then lets
 * it write its next queued message. waitingForReply_ alone orders the opener: write sets it and
 * taking the reply event clears it, so the opener never writes over an unanswered request.
 */
#include "platform/net/process_communication.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace velorin::platform {

namespace {

// POSIX names are one flat namespace per machine: the user id keeps two users' channels apart.
std::string objectName(const std::string& name, const char* suffix) {
    // For name "dbg", suffix "_map" and user id 1000 this gives "/dbg_map.1000"; shm_open and
    // sem_open take the leading slash.
    return "/" + name + suffix + "." + std::to_string(getuid());
}

sem_t* openEvent(const std::string& name, bool create) {
    // Only the creator passes O_CREAT, with a starting count of 0 so no event starts set; the
    // opener gets null when the objects do not exist.
    sem_t* event = create ? sem_open(name.c_str(), O_CREAT, 0600, 0) : sem_open(name.c_str(), 0);
    return event == SEM_FAILED ? nullptr : event;
}

// Sets an auto-reset event: a semaphore that never counts above 1.
void setEvent(void* event) {
    int value = 0;
    // A count already above 0 skips the post, so two sets before one take count once.
    if (sem_getvalue(static_cast<sem_t*>(event), &value) == 0 && value > 0) return;
    (void)sem_post(static_cast<sem_t*>(event));
}

// The message length at the start of the block, never beyond what the block holds.
uint32_t loadLength(const uint8_t* view, uint32_t capacity) {
    // Little-endian: bytes 10 00 00 00 give 16.
    const uint32_t length = view[0] | view[1] << 8 | view[2] << 16 | static_cast<uint32_t>(view[3]) << 24;
    return length > capacity ? capacity : length;
}

void storeLength(uint8_t* view, uint32_t length) {
    for (int i = 0; i < 4; ++i) view[i] = static_cast<uint8_t>(length >> (8 * i));
}

// Tests and resets the event without waiting.
bool takeEvent(void* event) { return sem_trywait(static_cast<sem_t*>(event)) == 0; }

}  // namespace

CProcessCommunication::CProcessCommunication(const std::string& name, uint32_t size)
    : size_(size),
      mapName_(objectName(name, "_map")),
      requestName_(objectName(name, "_server")),
      replyName_(objectName(name, "_client")) {
    const bool create = size != 0;
    if (create) {
        (void)shm_unlink(mapName_.c_str());
        // The shm_unlink above lets O_EXCL succeed over a leftover block. The semaphore names are
        // unlinked below, so the events are made fresh at 0.
        mapping_ = shm_open(mapName_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (mapping_ >= 0 && ftruncate(mapping_, size) != 0) {
            ::close(mapping_);
            mapping_ = -1;
        }
        (void)sem_unlink(requestName_.c_str());
        (void)sem_unlink(replyName_.c_str());
    } else {
        mapping_ = shm_open(mapName_.c_str(), O_RDWR | O_CLOEXEC, 0);
    }
    struct stat status {};
    // Only a block of our own user, closed to the others, is trusted.
    if (mapping_ >= 0 && (fstat(mapping_, &status) != 0 || status.st_uid != getuid() ||
                          (status.st_mode & 077) != 0 || status.st_size < 4)) {
        ::close(mapping_);
        mapping_ = -1;
    }
    if (mapping_ >= 0) {
        // The size comes from fstat, so the opener maps the creator's whole block; the check above
        // ensures the 4 length bytes exist.
        mappedSize_ = static_cast<size_t>(status.st_size);
        void* view = mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_SHARED, mapping_, 0);
        view_ = view == MAP_FAILED ? nullptr : view;
    }
    requestEvent_ = openEvent(requestName_, create);
    replyEvent_ = openEvent(replyName_, create);
    // send and update do nothing unless the block and both events exist.
    ready_ = view_ && requestEvent_ && replyEvent_;
}

CProcessCommunication::~CProcessCommunication() {
    if (replyEvent_) sem_close(static_cast<sem_t*>(replyEvent_));
    if (requestEvent_) sem_close(static_cast<sem_t*>(requestEvent_));
    if (view_) munmap(view_, mappedSize_);
    if (mapping_ >= 0) ::close(mapping_);
    if (size_ != 0) {
        (void)shm_unlink(mapName_.c_str());
        (void)sem_unlink(requestName_.c_str());
        (void)sem_unlink(replyName_.c_str());
    }
}

void CProcessCommunication::write(const std::vector<uint8_t>& message) {
    auto* view = static_cast<uint8_t*>(view_);
    storeLength(view, static_cast<uint32_t>(message.size()));
    if (!message.empty()) std::memcpy(view + 4, message.data(), message.size());
    waitingForReply_ = true;
    setEvent(requestEvent_);
}

bool CProcessCommunication::send(const void* bytes, size_t length) {
    if (!ready_ || size_ != 0) return true;
    const auto* first = static_cast<const uint8_t*>(bytes);
    // With capacity 8, a 12-byte text ending in NUL keeps 8 bytes, and the last of them becomes
    // NUL.
    std::vector<uint8_t> message(first, first + (length > getCapacity() ? getCapacity() : length));
    // A cut text stays a terminated text.
    if (message.size() < length && !message.empty() && first[length - 1] == 0) message.back() = 0;
    if (!waitingForReply_) {
        write(message);
        return false;
    }
    queuedBytes_ += message.size();
    queue_.push_back(std::move(message));
    // Drops oldest first; one message above MAX_QUEUED_BYTES empties the queue, itself included.
    while (queue_.size() > MAX_QUEUED_MESSAGES || queuedBytes_ > MAX_QUEUED_BYTES) {
        queuedBytes_ -= queue_.front().size();
        queue_.pop_front();
    }
    return false;
}

bool CProcessCommunication::update() {
    if (!ready_) return true;
    auto* view = static_cast<uint8_t*>(view_);
    if (size_ == 0) {
        // Between replies the opener writes at most one queued message per call, and only a later
        // update can take its reply.
        if (!waitingForReply_) {
            if (queue_.empty()) return false;
            std::vector<uint8_t> message = std::move(queue_.front());
            queue_.pop_front();
            queuedBytes_ -= message.size();
            write(message);
            return false;
        }
        // onReply runs while waitingForReply_ is still true, so a send made inside it is queued
        // rather than written over the reply.
        if (takeEvent(replyEvent_)) {
            const uint32_t length = loadLength(view, getCapacity());
            onReply(view + 4, length);
            waitingForReply_ = false;
        }
        return false;
    }
    // The creator answers in the same call that takes the request; onRequest's new length is cut
    // to capacity before the opener reads it.
    if (takeEvent(requestEvent_)) {
        uint32_t length = loadLength(view, getCapacity());
        onRequest(view + 4, length);
        storeLength(view, length > getCapacity() ? getCapacity() : length);
        setEvent(replyEvent_);
    }
    return false;
}

}  // namespace velorin::platform
