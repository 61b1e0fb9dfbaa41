#pragma once
// The engine's TCP client: non-blocking, polled by its owner and never waiting. Outgoing bytes are
// queued and sent by flush; incoming bytes are read one block at a time by receiveOnce. Name
// resolution, socket creation and the connection attempt happen lazily in the first flush. Every
// failure is recorded as a pair (site number, Windows Sockets error code), which scripts see.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace velorin::platform {

// Windows Sockets error numbers: scripts see these, so errno values are mapped onto them.
inline constexpr uint32_t WSAEINTR = 10004;
inline constexpr uint32_t WSAEACCES = 10013;
inline constexpr uint32_t WSAEINVAL = 10022;
inline constexpr uint32_t WSAEMFILE = 10024;
inline constexpr uint32_t WSAEWOULDBLOCK = 10035;
inline constexpr uint32_t WSAEAFNOSUPPORT = 10047;
inline constexpr uint32_t WSAEADDRINUSE = 10048;
inline constexpr uint32_t WSAEADDRNOTAVAIL = 10049;
inline constexpr uint32_t WSAENETDOWN = 10050;
inline constexpr uint32_t WSAENETUNREACH = 10051;
inline constexpr uint32_t WSAECONNABORTED = 10053;
inline constexpr uint32_t WSAECONNRESET = 10054;
inline constexpr uint32_t WSAENOBUFS = 10055;
inline constexpr uint32_t WSAENOTCONN = 10057;
inline constexpr uint32_t WSAETIMEDOUT = 10060;
inline constexpr uint32_t WSAECONNREFUSED = 10061;
inline constexpr uint32_t WSAEHOSTUNREACH = 10065;
inline constexpr uint32_t WSAHOST_NOT_FOUND = 11001;
inline constexpr uint32_t WSATRY_AGAIN = 11002;
inline constexpr uint32_t WSANO_RECOVERY = 11003;
inline constexpr uint32_t WSANO_DATA = 11004;

// The Windows Sockets number of an errno value (WSANO_RECOVERY for one without a counterpart).
uint32_t wsaErrorFromErrno(int error);

class CClientSocket {
public:
    // Failure sites of the socket itself.
    enum : int32_t {
        SITE_RESOLVE = 115,
        SITE_CREATE = 158,
        SITE_CONNECT = 209,
        SITE_SELECT = 277,
        SITE_CONNECT_ATTEMPT = 298,
        SITE_SEND = 326,
        SITE_NOT_CONNECTED = 367,
        SITE_NOTHING_ARRIVED = 445,
        SITE_RECEIVE = 456,
    };
    enum STATE { STATE_CLOSED = 0, STATE_CONNECTING = 1, STATE_CONNECTED = 2 };
    // A read block starts at this size and doubles whenever a read fills it, up to the cap.
    static constexpr int32_t INITIAL_CHUNK_SIZE = 4095;
    static constexpr int32_t MAX_CHUNK_SIZE = 1 << 20;

    // Nothing touches the network yet.
    CClientSocket(std::string host, uint16_t port);
    virtual ~CClientSocket();
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    // Every user passes true before the first send; a handle made later is non-blocking from the start.
    void setNonBlocking(bool nonBlocking);
    // Appends a buffer to the send queue; the socket owns it from now on.
    void queueSend(std::unique_ptr<uint8_t[]> buffer, uint32_t length);
    // queueSend, then flush. True on failure.
    [[nodiscard]] bool send(std::unique_ptr<uint8_t[]> buffer, uint32_t length);
    // One non-blocking pass of resolve, create, connect and send. False means nothing failed, not
    // that everything was sent (getPendingSendBytes tells that). Every resolved address is tried in
    // turn before a connection attempt counts as failed.
    [[nodiscard]] bool flush();
    // The full lengths of the queued entries (the front one whole even when partly sent).
    uint32_t getPendingSendBytes() const;
    // At most one read. True on failure. On success: `buffer` holds the bytes and a NUL after them
    // (`length` their count); or `buffer` is null and `length` 0 when the peer has closed (the
    // state is then closed); or `buffer` is null and `length` untouched when nothing has arrived.
    [[nodiscard]] bool receiveOnce(std::unique_ptr<uint8_t[]>& buffer, uint32_t& length);
    // Waits at most `ms` for the socket to have work: the connection made or room to send while bytes
    // wait, else bytes (or the peer's close) to read. True when it has, or has no handle yet (the next
    // flush makes one). For owners that poll within a frame and may spend a moment of it waiting.
    bool waitReady(uint32_t ms) const;
    // Frees the resolved addresses, shuts the connection down and closes the handle; the send queue
    // stays, so a later flush connects anew and sends what is left.
    void close();

    // Records a failure; the code is kept as given (0 stays 0).
    void setError(int32_t site, uint32_t code);
    int32_t getErrorSite() const { return errorSite_; }
    uint32_t getErrorCode() const { return errorCode_; }
    int getState() const { return state_; }
    const std::string& getHost() const { return host_; }
    uint16_t getPort() const { return port_; }

protected:
    void setHost(std::string host) { host_ = std::move(host); }
    void setPort(uint16_t port) { port_ = port; }

private:
    struct Addresses;
    struct Entry {
        std::unique_ptr<uint8_t[]> buffer;
        uint32_t length;
    };

    // Creates a handle for the current address and starts connecting; moves on to the next address
    // while attempts fail at once. A failure ends the flush (it is recorded already).
    [[nodiscard]] Outcome connectCurrent();
    // Closes the handle of a failed attempt and starts the next address; fails when none is left.
    [[nodiscard]] Outcome tryNextAddress(uint32_t code);
    void closeHandle();

    std::string host_;
    uint16_t port_;
    int32_t errorSite_ = 0;
    uint32_t errorCode_ = 0;
    std::unique_ptr<Addresses> addresses_;
    size_t addressIndex_ = 0;
    int handle_ = -1;
    int state_ = STATE_CLOSED;
    // An attempt that failed inside connect itself; reported by the next flush, as a connection
    // attempt that fails in the background would be.
    uint32_t deferredConnectError_ = 0;
    bool connectedAtOnce_ = false;
    bool nonBlocking_ = false;
    uint32_t sentOffset_ = 0;
    std::deque<Entry> queue_;
    int32_t chunkSize_ = INITIAL_CHUNK_SIZE;
};

// The machine's local IPv4 address in dotted form, or "" when there is none.
std::string getLocalIpv4Address();
// True when the text is an IPv4 address in any form inet_addr accepts (short forms included); the
// address in network byte order goes to `address` when given.
bool parseIpv4Address(const std::string& text, uint32_t* address);
// The IPv4-embedded IPv6 address under the NAT64 prefix 64:ff9b::/96 for public IPv4 text; "" for
// anything else, loopback, private and link-local addresses included (they never leave the site).
std::string makeNat64Address(const std::string& text);

}  // namespace velorin::platform
