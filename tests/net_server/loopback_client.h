#pragma once
// Plain loopback sockets for driving a polled server from a test: a free port, a blocking connect
// (the listen backlog takes it before the server accepts), and reads that never wait.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

namespace velorin::testing {

// How long a test waits for a server on the loopback to do what it must: a bound that only keeps a
// fault from hanging the test, as a waiting loop leaves as soon as the server has done it.
constexpr std::chrono::milliseconds kLoopbackPatience{30000};

// A port in the range the debug tag accepts (1024..49151) that nothing listens on just now.
inline uint16_t freeDebugPort() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                           getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        close(probe);
        const uint16_t port = ntohs(address.sin_port);
        if (bound && port >= 1024 && port <= 49151) return port;
    }
    return 0;
}

// A connected, non-blocking socket; -1 when the connection fails.
inline int connectLoopback(uint16_t port, int family = AF_INET) {
    const int client = socket(family, SOCK_STREAM, 0);
    int result;
    if (family == AF_INET6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_loopback;
        result = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    if (result != 0) {
        close(client);
        return -1;
    }
    fcntl(client, F_SETFL, fcntl(client, F_GETFL, 0) | O_NONBLOCK);
    return client;
}

inline bool sendAll(int client, const std::string& bytes) {
    size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + kLoopbackPatience;
    while (sent < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t count = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count > 0)
            sent += static_cast<size_t>(count);
        else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
    }
    return sent == bytes.size();
}

// What the peer sent until it closed, running `poll` (a frame, a server poll) between reads; stops
// when the patience runs out. `closed` tells whether the peer closed.
inline std::string readUntilClosed(int client, const std::function<void()>& poll, bool* closed = nullptr) {
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + kLoopbackPatience;
    if (closed) *closed = false;
    while (std::chrono::steady_clock::now() < deadline) {
        poll();
        char buffer[4096];
        const ssize_t count = recv(client, buffer, sizeof(buffer), 0);
        if (count > 0) {
            received.append(buffer, static_cast<size_t>(count));
        } else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            if (closed) *closed = true;
            break;
        } else {
            usleep(500);
        }
    }
    return received;
}

// The body after the header of an HTTP response.
inline std::string responseBody(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

}  // namespace velorin::testing
