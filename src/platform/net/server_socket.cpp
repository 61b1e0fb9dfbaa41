#include "platform/net/server_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net/client_socket.h"
#include "platform/system/clock.h"

namespace velorin::platform {

namespace {

void setOption(int socket, int level, int name, int value) {
    (void)setsockopt(socket, level, name, &value, sizeof(value));
}

// Fails unless both fcntl calls succeed; the flags already set are kept.
Outcome setNonBlocking(int socket) {
    const int flags = fcntl(socket, F_GETFL, 0);
    return Outcome::successIf(flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) >= 0);
}

void closeSocket(int socket) {
    (void)shutdown(socket, SHUT_RDWR);
    (void)::close(socket);
}

// A listening socket on one loopback address; INVALID_SOCKET and errno on failure, with the site.
int openListener(int family, uint16_t port, int& site) {
    // SOCK_CLOEXEC keeps the listener out of child processes.
    const int listener = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        site = CServerSocket::SITE_CREATE;
        return INVALID_SOCKET;
    }
    // A zeroed linger has l_onoff 0, so close returns at once.
    linger off{};
    (void)setsockopt(listener, SOL_SOCKET, SO_LINGER, &off, sizeof(off));
    // SO_REUSEADDR lets a restarted server bind the port while old connections sit in TIME_WAIT.
    setOption(listener, SOL_SOCKET, SO_REUSEADDR, 1);
    setOption(listener, IPPROTO_TCP, TCP_NODELAY, 1);
    int result;
    if (family == AF_INET6) {
        // IPV6_V6ONLY keeps this socket from also claiming IPv4, which the other listener holds.
        setOption(listener, IPPROTO_IPV6, IPV6_V6ONLY, 1);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_loopback;
        result = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    if (result != 0) {
        site = CServerSocket::SITE_BIND;
    } else if (::listen(listener, 128) != 0) {
        site = CServerSocket::SITE_LISTEN;
    } else if (setNonBlocking(listener).failed()) {
        site = CServerSocket::SITE_CREATE;
    } else {
        return listener;
    }
    // close may change errno; restoring it lets the caller's setError map the bind, listen or
    // fcntl error.
    const int saved = errno;
    ::close(listener);
    errno = saved;
    return INVALID_SOCKET;
}

}  // namespace

bool isLoopbackAddress(const std::string& address) {
    if (address == "::1") return true;
    std::string v4 = address;
    const std::string mapped = "::ffff:";
    if (v4.size() > mapped.size() && strncasecmp(v4.c_str(), mapped.c_str(), mapped.size()) == 0)
        v4 = v4.substr(mapped.size());
    in_addr parsed{};
    return inet_pton(AF_INET, v4.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

// ---- CActor ----

CActor::CActor(int socket, std::string peer) : peer_(std::move(peer)), socket_(socket) {}

CActor::~CActor() { close(); }

// Echoes by copying the bytes into a buffer the send queue owns; a later flushSend sends it. false
// keeps the connection.
bool CActor::onReceive(const char* data, uint32_t length) {
    auto copy = std::make_unique<uint8_t[]>(length);
    std::memcpy(copy.get(), data, length);
    send(std::move(copy), length);
    return false;
}

void CActor::send(std::unique_ptr<uint8_t[]> bytes, uint32_t length) {
    sendQueue_.emplace_back(std::move(bytes), length);
}

std::string CActor::getQueuedBytes() const {
    std::string bytes;
    // Only the front entry can be partly sent. With entries of 5 and 3 bytes and sentOffset_ 2, 3
    // + 3 = 6 bytes are returned.
    uint32_t skip = sentOffset_;
    for (const auto& [array, length] : sendQueue_) {
        bytes.append(reinterpret_cast<const char*>(array.get()) + skip, length - skip);
        skip = 0;
    }
    return bytes;
}

bool CActor::receive() {
    // One byte stays free for the NUL added below, so onReceive gets a terminated text.
    const ssize_t count = recv(socket_, receiveBuffer_, sizeof(receiveBuffer_) - 1, 0);
    // 0 means the peer closed; true tells update to erase the actor.
    if (count == 0) {
        close();
        return true;
    }
    if (count < 0) {
        // No data yet, or an interrupted call, is not a failure; the next poll tries again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
        setError(SITE_RECEIVE);
        close();
        return true;
    }
    receiveBuffer_[count] = '\0';
    if (onReceive(receiveBuffer_, static_cast<uint32_t>(count))) {
        close();
        return true;
    }
    return false;
}

bool CActor::flushSend() {
    while (!sendQueue_.empty()) {
        auto& [array, length] = sendQueue_.front();
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of SIGPIPE.
        const ssize_t count = ::send(socket_, array.get() + sentOffset_, length - sentOffset_, MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
            setError(SITE_SEND);
            close();
            return true;
        }
        sentOffset_ += static_cast<uint32_t>(count);
        // A partial send keeps the rest for a later POLLOUT, resuming at sentOffset_.
        if (sentOffset_ < length) return false;
        sendQueue_.pop_front();
        sentOffset_ = 0;
    }
    return false;
}

void CActor::close() {
    // A second call does nothing.
    if (socket_ == INVALID_SOCKET) return;
    closeSocket(socket_);
    socket_ = INVALID_SOCKET;
}

void CActor::setError(int site) {
    errorSite_ = site;
    errorCode_ = wsaErrorFromErrno(errno);
}

// ---- CServerSocket ----

CServerSocket::CServerSocket(std::shared_ptr<CActorFactory> factory, uint16_t port)
    : factory_(std::move(factory)), port_(port), clock_(timeGetTime) {}

CServerSocket::~CServerSocket() { close(); }

void CServerSocket::setLimits(size_t maxConnections, uint32_t lifetimeMs) {
    maxConnections_ = maxConnections;
    lifetimeMs_ = lifetimeMs;
}

void CServerSocket::close() {
    for (int listener : listeners_) closeSocket(listener);
    listeners_.clear();
    // Destroying the actors closes their sockets through ~CActor.
    actors_.clear();
}

void CServerSocket::setError(int site) {
    errorSite_ = site;
    errorCode_ = wsaErrorFromErrno(errno);
}

Outcome CServerSocket::listen() {
    int site = 0;
    const int v4 = openListener(AF_INET, port_, site);
    if (v4 == INVALID_SOCKET) {
        setError(site);
        return Outcome::failure();
    }
    listeners_.push_back(v4);
    // A system without IPv6 (or with ::1 taken by someone else) is still served on 127.0.0.1.
    const int v6 = openListener(AF_INET6, port_, site);
    // An IPv6 failure records no error, and listen still succeeds.
    if (v6 != INVALID_SOCKET) listeners_.push_back(v6);
    return Outcome::success();
}

void CServerSocket::accept(int listener) {
    sockaddr_storage address{};
    socklen_t addressLength = sizeof(address);
    const int connection = accept4(listener, reinterpret_cast<sockaddr*>(&address), &addressLength,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
        // A peer that gave up between the poll and the accept costs nothing but this poll.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR) return;
        setError(SITE_ACCEPT);
        close();
        return;
    }
    setOption(connection, IPPROTO_TCP, TCP_NODELAY, 1);
    char host[1025] = {};
    const bool named = getnameinfo(reinterpret_cast<sockaddr*>(&address), addressLength, host, sizeof(host),
                                   nullptr, 0, NI_NUMERICHOST) == 0;
    // A peer whose address can't be printed, that isn't loopback, or that arrives while
    // maxConnections_ actors exist is closed at once.
    if (!named || !isLoopbackAddress(host) || actors_.size() >= maxConnections_) {
        closeSocket(connection);
        return;
    }
    std::unique_ptr<CActor> actor = factory_->create(connection, host);
    actor->acceptedAt = clock_();
    actors_[connection] = std::move(actor);
}

bool CServerSocket::update() {
    // listen is retried on each update until it succeeds.
    if (listeners_.empty() && listen().failed()) return true;

    const uint32_t now = clock_();
    std::vector<pollfd> polled;
    for (int listener : listeners_) polled.push_back({listener, POLLIN, 0});
    for (auto entry = actors_.begin(); entry != actors_.end();) {
        CActor& actor = *entry->second;
        // Unsigned subtraction survives the millisecond clock's wrap: acceptedAt 0xFFFFFF00 and
        // now 0x100 give 0x200, which is 512 ms. lifetimeMs_ 0 means no limit.
        const bool expired = lifetimeMs_ != 0 && now - actor.acceptedAt >= lifetimeMs_;
        if (expired || actor.isClosing() || actor.getSocket() == INVALID_SOCKET) {
            entry = actors_.erase(entry);
            continue;
        }
        // A socket beyond the poll set's capacity waits for a later poll.
        if (polled.size() < MAX_POLLED) {
            // POLLOUT is asked only while bytes wait; otherwise poll would report an idle writable
            // socket on every call.
            const short events = static_cast<short>(POLLIN | (actor.hasPendingSend() ? POLLOUT : 0));
            polled.push_back({entry->first, events, 0});
        }
        ++entry;
    }

    const int ready = poll(polled.data(), polled.size(), 0);
    if (ready < 0) {
        if (errno == EINTR) return true;
        setError(SITE_POLL);
        close();
        return true;
    }
    // Nothing ready returns true, like the failure paths; false comes only after a poll that found
    // work.
    if (ready == 0) return true;

    const size_t listenerCount = listeners_.size();
    // accept may call close, which clears listeners_ and actors_. The copy keeps listeners[i]
    // valid, and the check below stops before the remaining poll entries are used.
    std::vector<int> listeners = listeners_;
    for (size_t i = 0; i < listenerCount; ++i) {
        if ((polled[i].revents & POLLIN) == 0) continue;
        accept(listeners[i]);
        if (listeners_.empty()) return true;
    }
    // Reads first, then sends, each in ascending socket order: a response queued by a read goes out
    // from the next poll on.
    for (size_t i = listenerCount; i < polled.size(); ++i) {
        // POLLHUP and POLLERR also go to receive, where recv reports the close or the error.
        if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        // Looking up by fd skips an actor already erased in this pass.
        auto entry = actors_.find(polled[i].fd);
        if (entry != actors_.end() && entry->second->receive()) actors_.erase(entry);
    }
    for (size_t i = listenerCount; i < polled.size(); ++i) {
        // Only sockets polled for POLLOUT are flushed; POLLERR lets flushSend meet the error and
        // report it.
        if ((polled[i].events & POLLOUT) == 0 || (polled[i].revents & (POLLOUT | POLLERR)) == 0) continue;
        auto entry = actors_.find(polled[i].fd);
        if (entry != actors_.end() && entry->second->flushSend()) actors_.erase(entry);
    }
    return false;
}

}  // namespace velorin::platform
