#pragma once
// A listening TCP socket the engine polls once per frame, never blocking and without a thread, and
// the actors that serve its connections. Only the local machine is served: the socket binds the
// loopback addresses (127.0.0.1 and, where the system has it, ::1) and a peer that is not a loopback
// address is closed at accept. A poll costs at most one accept per listening socket, one read per
// ready connection and the sends the sockets take at once.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace velorin::platform {

constexpr int INVALID_SOCKET = -1;

// One connection. The base class echoes every block it receives.
class CActor {
public:
    CActor(int socket, std::string peer);
    virtual ~CActor();
    CActor(const CActor&) = delete;
    CActor& operator=(const CActor&) = delete;

    // Every received block, NUL-terminated after `length` bytes. True asks to close the connection.
    virtual bool onReceive(const char* data, uint32_t length);
    // Asked before every poll; true makes the server socket close and delete the actor.
    virtual bool isClosing() { return false; }

    // Queues bytes for sending; the actor owns the array from now on.
    void send(std::unique_ptr<uint8_t[]> bytes, uint32_t length);
    bool hasPendingSend() const { return !sendQueue_.empty(); }
    // One read; true when the connection is finished.
    bool receive();
    // Sends what the socket takes; true on failure.
    bool flushSend();
    void close();

    const std::string& getPeer() const { return peer_; }
    int getSocket() const { return socket_; }
    int getErrorSite() const { return errorSite_; }
    // The Windows Sockets number of the failure.
    uint32_t getErrorCode() const { return errorCode_; }
    // The queued bytes not yet sent, front entry first (tests read responses through it).
    std::string getQueuedBytes() const;

    // The poll time the connection was accepted at (the server socket's clock).
    uint32_t acceptedAt = 0;

    enum SITE : int { SITE_RECEIVE = 72, SITE_SEND = 100 };

private:
    void setError(int site);

    std::string peer_;
    int errorSite_ = 0;
    uint32_t errorCode_ = 0;
    int socket_;
    char receiveBuffer_[4096];
    uint32_t sentOffset_ = 0;
    std::deque<std::pair<std::unique_ptr<uint8_t[]>, uint32_t>> sendQueue_;
};

class CActorFactory {
public:
    virtual ~CActorFactory() = default;
    virtual std::unique_ptr<CActor> create(int socket, const std::string& peer) {
        return std::make_unique<CActor>(socket, peer);
    }
};

class CServerSocket {
public:
    using Clock = std::function<uint32_t()>;

    CServerSocket(std::shared_ptr<CActorFactory> factory, uint16_t port);
    virtual ~CServerSocket();
    CServerSocket(const CServerSocket&) = delete;
    CServerSocket& operator=(const CServerSocket&) = delete;

    // One poll; true after a failure and also when nothing was ready.
    bool update();
    // Closes the listening sockets and every connection; the next poll listens again.
    void close();

    // Connections beyond `maxConnections` are closed at accept; a connection still open `lifetimeMs`
    // after its accept is closed (0: no limit). The clock defaults to the platform's.
    void setLimits(size_t maxConnections, uint32_t lifetimeMs);
    void setClock(Clock clock) { clock_ = std::move(clock); }

    bool isListening() const { return !listeners_.empty(); }
    size_t getActorCount() const { return actors_.size(); }
    int getErrorSite() const { return errorSite_; }
    // The Windows Sockets number of the failure.
    uint32_t getErrorCode() const { return errorCode_; }
    uint16_t getPort() const { return port_; }

    // The sockets one poll watches, listening ones first; connections beyond them wait for a later poll.
    static constexpr size_t MAX_POLLED = 64;

    enum SITE : int {
        SITE_RESOLVE = 191,
        SITE_CREATE = 201,
        SITE_BIND = 238,
        SITE_LISTEN = 244,
        SITE_POLL = 282,
        SITE_ACCEPT = 299
    };

private:
    // Opens the loopback listening sockets.
    [[nodiscard]] Outcome listen();
    void accept(int listener);
    void setError(int site);

    std::shared_ptr<CActorFactory> factory_;
    uint16_t port_;
    std::vector<int> listeners_;
    int errorSite_ = 0;
    uint32_t errorCode_ = 0;
    std::map<int, std::unique_ptr<CActor>> actors_;
    size_t maxConnections_ = SIZE_MAX;
    uint32_t lifetimeMs_ = 0;
    Clock clock_;
};

// True for ::1, 127.0.0.0/8 and its IPv4-mapped IPv6 form, as numeric text.
bool isLoopbackAddress(const std::string& numericAddress);

}  // namespace velorin::platform
