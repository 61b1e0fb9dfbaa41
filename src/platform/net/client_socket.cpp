/*
 * A non-blocking TCP client that reports each failure as a Winsock-style code together with a site
 * constant naming the step that failed. flush drives the connection: its first call resolves the
 * host, and later calls start connecting to each resolved address in turn. It checks progress with
 * a zero-timeout poll and writes queued buffers once the socket is writable. close forgets the
 * addresses, so the next flush resolves again. Free helpers find the local IPv4 address, parse
 * dotted text and build NAT64 addresses.
 */
#include "platform/net/client_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velorin::platform {

// 0 stays 0 (no error), the in-progress errors all read as would-block, and any unlisted value
// becomes WSANO_RECOVERY.
uint32_t wsaErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return 0;
        case EINTR:
            return WSAEINTR;
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
        case EAGAIN:
        case EINPROGRESS:
        case EALREADY:
            return WSAEWOULDBLOCK;
        case EAFNOSUPPORT:
        case EPROTONOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
        case EPIPE:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case ENOTCONN:
            return WSAENOTCONN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTUNREACH:
        case EHOSTDOWN:
            return WSAEHOSTUNREACH;
        default:
            return WSANO_RECOVERY;
    }
}

namespace {

// EAI_SYSTEM means the real cause is in errno, so that case goes through the errno table.
uint32_t wsaErrorFromResolver(int error) {
    switch (error) {
        case EAI_NONAME:
            return WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
        case EAI_NODATA:
            return WSANO_DATA;
#endif
        case EAI_AGAIN:
            return WSATRY_AGAIN;
        case EAI_MEMORY:
            return WSAENOBUFS;
        case EAI_FAMILY:
            return WSAEAFNOSUPPORT;
        case EAI_SYSTEM:
            return wsaErrorFromErrno(errno);
        default:
            return WSANO_RECOVERY;
    }
}

// Failures of one connection attempt, after which the next resolved address is worth a try.
bool isAttemptError(int error) {
    // Any other error, such as a bad argument, ends the whole connect instead of moving on to the
    // next address.
    return error == ECONNREFUSED || error == ETIMEDOUT || error == ENETUNREACH || error == EHOSTUNREACH ||
           error == ECONNRESET || error == EADDRNOTAVAIL || error == EAFNOSUPPORT || error == ENETDOWN;
}

}  // namespace

// Owns the getaddrinfo list; entries points into it so that addresses can be taken by index, and
// stays valid only while list lives.
struct CClientSocket::Addresses {
    addrinfo* list = nullptr;
    std::vector<const addrinfo*> entries;
    ~Addresses() {
        if (list) freeaddrinfo(list);
    }
};

CClientSocket::CClientSocket(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}

CClientSocket::~CClientSocket() { close(); }

// The choice is stored even with no socket open, but connectCurrent calls this with true for every
// socket it creates.
void CClientSocket::setNonBlocking(bool nonBlocking) {
    nonBlocking_ = nonBlocking;
    if (handle_ < 0) return;
    const int flags = fcntl(handle_, F_GETFL, 0);
    if (flags >= 0) fcntl(handle_, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

void CClientSocket::queueSend(std::unique_ptr<uint8_t[]> buffer, uint32_t length) {
    queue_.push_back(Entry{std::move(buffer), length});
}

bool CClientSocket::send(std::unique_ptr<uint8_t[]> buffer, uint32_t length) {
    queueSend(std::move(buffer), length);
    return flush();
}

// The front entry counts whole even when part of it has gone out, because sentOffset_ is not
// subtracted.
uint32_t CClientSocket::getPendingSendBytes() const {
    uint32_t total = 0;
    for (const Entry& entry : queue_) total += entry.length;
    return total;
}

void CClientSocket::setError(int32_t site, uint32_t code) {
    errorSite_ = site;
    errorCode_ = code;
}

void CClientSocket::closeHandle() {
    if (handle_ < 0) return;
    shutdown(handle_, SHUT_RDWR);
    ::close(handle_);
    handle_ = -1;
}

// Drops the resolved addresses and any deferred refusal, so the next flush resolves and connects
// afresh; the send queue is not cleared.
void CClientSocket::close() {
    addresses_.reset();
    addressIndex_ = 0;
    deferredConnectError_ = 0;
    closeHandle();
    state_ = STATE_CLOSED;
}

// Walks the addresses from addressIndex_ until one connects at once or is left in progress;
// success means a connection is under way, not that it is up.
Outcome CClientSocket::connectCurrent() {
    uint32_t lastAttemptError = 0;
    connectedAtOnce_ = false;
    for (; addressIndex_ < addresses_->entries.size(); ++addressIndex_) {
        const addrinfo* address = addresses_->entries[addressIndex_];
        handle_ = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (handle_ < 0) {
            // A family this machine cannot use (IPv6 switched off) leaves the other addresses.
            lastAttemptError = wsaErrorFromErrno(errno);
            if (addressIndex_ + 1 < addresses_->entries.size()) continue;
            setError(SITE_CREATE, lastAttemptError);
            close();
            return Outcome::failure();
        }
        setNonBlocking(true);
        const linger noLinger{0, 0};
        // With lingering off, close returns at once; TCP_NODELAY sends small writes without
        // waiting to join them.
        setsockopt(handle_, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
        const int on = 1;
        setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        state_ = STATE_CONNECTING;
        connectedAtOnce_ = connect(handle_, address->ai_addr, address->ai_addrlen) == 0;
        if (connectedAtOnce_ || errno == EINPROGRESS) return Outcome::success();
        const int error = errno;
        if (!isAttemptError(error)) {
            setError(SITE_CONNECT, wsaErrorFromErrno(error));
            close();
            return Outcome::failure();
        }
        lastAttemptError = wsaErrorFromErrno(error);
        closeHandle();
    }
    // Every address refused at once (loopback does that). The next flush reports it as the failed
    // attempt it is, as it would for a refusal that arrives later.
    state_ = STATE_CONNECTING;
    // handle_ is -1 here, so flush must meet this deferred error before it touches the socket.
    deferredConnectError_ = lastAttemptError ? lastAttemptError : WSAECONNREFUSED;
    return Outcome::success();
}

// Called when a started connection has failed: it moves past the current address and resumes the
// walk, or records code and closes when no address remains.
Outcome CClientSocket::tryNextAddress(uint32_t code) {
    closeHandle();
    ++addressIndex_;
    if (addressIndex_ < addresses_->entries.size()) return connectCurrent();
    setError(SITE_CONNECT_ATTEMPT, code);
    close();
    return Outcome::failure();
}

// Returns true only when it recorded an error; false means still connecting, data still queued, or
// everything sent.
bool CClientSocket::flush() {
    if (!addresses_) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        char service[8];
        std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port_));
        auto resolved = std::make_unique<Addresses>();
        const int result = getaddrinfo(host_.c_str(), service, &hints, &resolved->list);
        // A resolve failure leaves addresses_ null without closing, so the next flush resolves
        // again.
        if (result != 0) {
            setError(SITE_RESOLVE, wsaErrorFromResolver(result));
            return true;
        }
        for (const addrinfo* entry = resolved->list; entry; entry = entry->ai_next) {
            resolved->entries.push_back(entry);
        }
        if (resolved->entries.empty()) {
            setError(SITE_RESOLVE, WSANO_DATA);
            return true;
        }
        addresses_ = std::move(resolved);
        addressIndex_ = 0;
    }
    if (state_ == STATE_CLOSED) {
        // The connection completes in the background and a later call sends; a refusal made at once
        // waits for that call too, as one that arrives in the background would.
        if (connectCurrent().failed()) return true;
        if (!connectedAtOnce_) return false;
    }
    while (!queue_.empty()) {
        // Checked before poll because the handle is -1 after every address refused at once.
        if (deferredConnectError_) {
            const uint32_t code = deferredConnectError_;
            deferredConnectError_ = 0;
            setError(SITE_CONNECT_ATTEMPT, code);
            close();
            return true;
        }
        pollfd poller{handle_, POLLOUT, 0};
        const int ready = poll(&poller, 1, 0);
        if (ready < 0 && errno != EINTR) {
            setError(SITE_SELECT, wsaErrorFromErrno(errno));
            close();
            return true;
        }
        const bool writable = ready > 0 && (poller.revents & POLLOUT);
        const bool troubled = ready > 0 && (poller.revents & (POLLERR | POLLHUP));
        // A connecting socket that is not yet writable, or that reports trouble, is asked for its
        // pending error; a real one moves on to the next address, while none means the connect is
        // still in progress.
        if (state_ == STATE_CONNECTING && (!writable || troubled)) {
            int pending = 0;
            socklen_t size = sizeof pending;
            if (getsockopt(handle_, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending != 0 &&
                pending != EINPROGRESS && pending != EAGAIN) {
                // False when the next address started a connection, true when none was left.
                return tryNextAddress(wsaErrorFromErrno(pending)).failed();
            }
        }
        if (!writable) return false;
        state_ = STATE_CONNECTED;
        Entry& front = queue_.front();
        const ssize_t sent =
            ::send(handle_, front.buffer.get() + sentOffset_, front.length - sentOffset_, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
            setError(SITE_SEND, wsaErrorFromErrno(errno));
            close();
            return true;
        }
        // A partial write advances within the front entry; for example, sending 100 of 300 bytes
        // leaves the offset at 100 and the entry queued.
        sentOffset_ += static_cast<uint32_t>(sent);
        if (sentOffset_ >= front.length) {
            queue_.pop_front();
            sentOffset_ = 0;
        }
    }
    return false;
}

// Returns true only on an error. A peer's orderly close returns false with a null buffer and
// length 0; no data yet returns false with a null buffer and SITE_NOTHING_ARRIVED recorded.
bool CClientSocket::receiveOnce(std::unique_ptr<uint8_t[]>& buffer, uint32_t& length) {
    buffer.reset();
    if (state_ != STATE_CONNECTED) {
        setError(SITE_NOT_CONNECTED, 0);
        return true;
    }
    // The extra byte holds a terminating zero, so the data can also be read as a C string.
    std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(chunkSize_) + 1]);
    const ssize_t received = recv(handle_, block.get(), static_cast<size_t>(chunkSize_), 0);
    if (received == 0) {
        close();
        length = 0;
        return false;
    }
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            setError(SITE_NOTHING_ARRIVED, WSAEWOULDBLOCK);
            return false;
        }
        setError(SITE_RECEIVE, wsaErrorFromErrno(errno));
        close();
        return true;
    }
    block[static_cast<size_t>(received)] = 0;
    // A read that filled the whole chunk doubles the next chunk, capped at MAX_CHUNK_SIZE; for
    // example, 4096 grows to 8192.
    if (received == chunkSize_ && chunkSize_ < MAX_CHUNK_SIZE) {
        chunkSize_ = chunkSize_ * 2 > MAX_CHUNK_SIZE ? MAX_CHUNK_SIZE : chunkSize_ * 2;
    }
    buffer = std::move(block);
    length = static_cast<uint32_t>(received);
    return false;
}

// Connecting a UDP socket sends nothing but makes the kernel choose a route; getsockname then
// gives that route's local address. Any failure yields an empty string.
std::string getLocalIpv4Address() {
    const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0) return "";
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(192);
    target.sin_addr.s_addr = htonl(0xC0000201u);  // 192.0.2.1: a UDP connect only picks the interface
    sockaddr_in local{};
    socklen_t size = sizeof local;
    const bool failed = connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 ||
                        getsockname(handle, reinterpret_cast<sockaddr*>(&local), &size) != 0;
    ::close(handle);
    if (failed) return "";
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) return "";
    return text;
}

bool parseIpv4Address(const std::string& text, uint32_t* address) {
    // An embedded zero would cut the text short at c_str, so it is refused. address may be null to
    // check the text only; when given, it is written in network byte order.
    if (text.empty() || text.find('\0') != std::string::npos) return false;
    in_addr parsed{};
    if (inet_aton(text.c_str(), &parsed) == 0) return false;
    if (address) *address = parsed.s_addr;
    return true;
}

std::string makeNat64Address(const std::string& text) {
    uint32_t address = 0;
    if (!parseIpv4Address(text, &address)) return "";
    const uint32_t host = ntohl(address);
    const uint8_t a = static_cast<uint8_t>(host >> 24);
    const uint8_t b = static_cast<uint8_t>(host >> 16);
    // Loopback, private and link-local ranges give an empty string; (b & 0xF0) == 16 matches
    // 172.16 through 172.31.
    const bool local = a == 127 || a == 10 || (a == 172 && (b & 0xF0) == 16) || (a == 192 && b == 168) ||
                       (a == 169 && b == 254);
    if (local) return "";
    char synthesised[48];
    std::snprintf(synthesised, sizeof synthesised, "64:ff9b::%02x%02x:%02x%02x", static_cast<unsigned>(a),
                  static_cast<unsigned>(b), static_cast<unsigned>((host >> 8) & 0xFF),
                  static_cast<unsigned>(host & 0xFF));
    return synthesised;
}

}  // namespace velorin::platform
