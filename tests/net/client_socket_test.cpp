// The client socket against local listeners: queued sends, refusals, reads of closed and quiet
// connections, and names that do not resolve.
#include "platform/net/client_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/http_test_server.h"

using namespace velorin;
using namespace velorin::testing;
using platform::CClientSocket;

namespace {

std::unique_ptr<uint8_t[]> bytesOf(const std::string& text) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[text.size()]);
    std::memcpy(buffer.get(), text.data(), text.size());
    return buffer;
}

// Flushes until the queue is empty or a flush fails; true on failure.
bool flushAll(CClientSocket& socket) {
    for (int i = 0; i < 2000 && socket.getPendingSendBytes(); ++i) {
        if (socket.flush()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return socket.getPendingSendBytes() != 0;
}

}  // namespace

TEST(ClientSocketTest, ARefusedConnectionFailsTheNextFlushWithItsWindowsNumber) {
    CClientSocket socket("127.0.0.1", HttpTestServer::closedPort());
    socket.setNonBlocking(true);
    // The first flush only starts connecting and keeps the whole request queued.
    EXPECT_FALSE(socket.send(bytesOf("hello"), 5));
    EXPECT_EQ(socket.getPendingSendBytes(), 5u);
    EXPECT_TRUE(flushAll(socket));
    EXPECT_EQ(socket.getErrorSite(), CClientSocket::SITE_CONNECT_ATTEMPT);
    EXPECT_EQ(socket.getErrorCode(), platform::WSAECONNREFUSED);
    EXPECT_EQ(socket.getState(), CClientSocket::STATE_CLOSED);
}

TEST(ClientSocketTest, ANameThatDoesNotResolveFailsAtTheFirstFlush) {
    CClientSocket socket("no-such-host.invalid", 80);
    socket.setNonBlocking(true);
    EXPECT_TRUE(socket.send(bytesOf("x"), 1));
    EXPECT_EQ(socket.getErrorSite(), CClientSocket::SITE_RESOLVE);
    EXPECT_GE(socket.getErrorCode(), platform::WSAHOST_NOT_FOUND);
}

TEST(ClientSocketTest, ReadsQuietAndClosedConnections) {
    HttpTestServer server([](const std::string&) {
        HttpTestServer::Reply reply;
        reply.pieces = {"pong"};
        reply.pauseMs = 0;
        return reply;
    });
    CClientSocket socket("localhost", server.port());  // ::1 first on most machines: refused, then 127.0.0.1
    socket.setNonBlocking(true);
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t length = 0;
    EXPECT_TRUE(socket.receiveOnce(buffer, length));  // not connected yet
    EXPECT_EQ(socket.getErrorSite(), CClientSocket::SITE_NOT_CONNECTED);
    EXPECT_EQ(socket.getErrorCode(), 0u);

    // Nothing has arrived before the request is complete: no buffer, the length untouched.
    ASSERT_FALSE(socket.send(bytesOf("GET / HTTP/1.1\r\n"), 16));
    ASSERT_FALSE(flushAll(socket));
    length = 77;
    EXPECT_FALSE(socket.receiveOnce(buffer, length));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(socket.getErrorSite(), CClientSocket::SITE_NOTHING_ARRIVED);
    EXPECT_EQ(socket.getErrorCode(), platform::WSAEWOULDBLOCK);

    ASSERT_FALSE(socket.send(bytesOf("\r\n"), 2));
    ASSERT_FALSE(flushAll(socket));
    std::string received;
    for (int i = 0; i < 2000 && socket.getState() == CClientSocket::STATE_CONNECTED; ++i) {
        length = 77;
        ASSERT_FALSE(socket.receiveOnce(buffer, length));
        if (buffer) {
            EXPECT_EQ(buffer[length], 0);
            received.append(reinterpret_cast<char*>(buffer.get()), length);
        } else if (length == 77) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(received, "pong");
    // The server closed: success, no buffer, length 0, state closed.
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(socket.getState(), CClientSocket::STATE_CLOSED);
}

TEST(ClientSocketTest, MapsErrnoToWindowsSocketsNumbers) {
    EXPECT_EQ(platform::wsaErrorFromErrno(ECONNREFUSED), 10061u);
    EXPECT_EQ(platform::wsaErrorFromErrno(ETIMEDOUT), 10060u);
    EXPECT_EQ(platform::wsaErrorFromErrno(EAGAIN), 10035u);
    EXPECT_EQ(platform::wsaErrorFromErrno(ECONNRESET), 10054u);
    EXPECT_EQ(platform::wsaErrorFromErrno(EPIPE), 10054u);
}
