#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace velorin::testing {

namespace {

// The zeroed port lets the kernel choose a free one, which getsockname reads back into `port`. Any
// failure closes the socket and gives -1.
int listenOnLoopback(uint16_t& port) {
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0) return -1;
    const int on = 1;
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(handle, 16) != 0 ||
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(handle);
        return -1;
    }
    port = ntohs(address.sin_port);
    return handle;
}

// send may take fewer bytes than offered, so the loop continues from where it stopped.
// MSG_NOSIGNAL makes a closed peer an error here rather than a SIGPIPE that would end the test
// process.
bool sendAll(int connection, const char* bytes, size_t size) {
    while (size) {
        const ssize_t sent = send(connection, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace

// The server is useless without a socket, so failure aborts. The thread starts last because
// serve() reads listener_.
HttpTestServer::HttpTestServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = listenOnLoopback(port_);
    if (listener_ < 0) std::abort();
    thread_ = std::thread([this] { serve(); });
}

// The listener is closed only after the join, so serve() never polls a closed handle.
HttpTestServer::~HttpTestServer() {
    stopping_ = true;
    thread_.join();
    close(listener_);
}

std::vector<std::string> HttpTestServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// A port that was free a moment ago and is closed again, so a connection to it should be refused.
uint16_t HttpTestServer::closedPort() {
    uint16_t port = 0;
    const int handle = listenOnLoopback(port);
    close(handle);
    return port;
}

// Each header in `headers` must end in "\r\n", since they sit between the status line and
// Content-Length. For example, ("200 OK", "hi", "") gives "HTTP/1.1 200 OK\r\nContent-Length:
// 2\r\n\r\nhi".
std::string HttpTestServer::response(const std::string& status, const std::string& body,
                                     const std::string& headers) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

void HttpTestServer::serve() {
    while (!stopping_) {
        pollfd poller{listener_, POLLIN, 0};
        if (poll(&poller, 1, 20) <= 0) continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        const int on = 1;
        // Small pieces separated by pauses then leave as sent rather than merged.
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Connections are answered one by one, so a hanging reply holds back any later connection.
        answer(connection);
        close(connection);
    }
}

void HttpTestServer::answer(int connection) {
    std::string request;
    size_t wanted = std::string::npos;
    char buffer[65536];
    // wanted stays npos until the blank line is seen, then becomes header length plus body. With
    // the blank line at 40 and "Content-Length: 5", it is 40 + 4 + 5 = 49. A request whose peer
    // closes first, or that is cut off by stopping, is never recorded.
    while (wanted == std::string::npos || request.size() < wanted) {
        pollfd poller{connection, POLLIN, 0};
        if (stopping_) return;
        if (poll(&poller, 1, 20) <= 0) continue;
        const ssize_t received = recv(connection, buffer, sizeof buffer, 0);
        if (received <= 0) return;
        request.append(buffer, static_cast<size_t>(received));
        const size_t end = request.find("\r\n\r\n");
        if (wanted == std::string::npos && end != std::string::npos) {
            size_t body = 0;
            const size_t length = request.find("Content-Length: ");
            if (length != std::string::npos && length < end)
                body = std::strtoull(request.c_str() + length + 16, nullptr, 10);
            wanted = end + 4 + body;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    const Reply reply = handler_(request);
    for (size_t i = 0; i < reply.pieces.size(); ++i) {
        // The pause comes only between pieces, never before the first.
        if (i && reply.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
        if (!sendAll(connection, reply.pieces[i].data(), reply.pieces[i].size())) return;
    }
    if (reply.bulkBytes) {
        // 64 KiB of repeating a to z, sent until bulkBytes are out. For example, 100000 goes as
        // 65536 then 34464.
        std::string pattern(1 << 16, '\0');
        for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>('a' + i % 26);
        for (uint64_t left = reply.bulkBytes; left;) {
            const size_t count = left < pattern.size() ? static_cast<size_t>(left) : pattern.size();
            if (!sendAll(connection, pattern.data(), count)) return;
            left -= count;
        }
    }
    // The connection is kept open, with input drained, until the peer closes or the server stops.
    while (reply.hang && !stopping_) {
        pollfd poller{connection, POLLIN, 0};
        if (poll(&poller, 1, 20) > 0 && recv(connection, buffer, sizeof buffer, 0) <= 0) return;
    }
}

}  // namespace velorin::testing
