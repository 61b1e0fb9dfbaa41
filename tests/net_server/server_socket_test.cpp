// The polled server socket over real loopback connections: echo actors, the connection cap and
// lifetime, a port that is taken.
#include "platform/net/server_socket.h"

#include <gtest/gtest.h>

#include "net_server/loopback_client.h"
#include "platform/net/client_socket.h"

namespace velorin {
namespace {

using platform::CActorFactory;
using platform::CServerSocket;
using testing::connectLoopback;
using testing::freeDebugPort;
using testing::readUntilClosed;
using testing::sendAll;

// Polls until `done`, or until the patience runs out.
template <class Done>
void pollUntil(CServerSocket& server, Done done) {
    // Each pass polls once and sleeps 200 µs; at the deadline it returns quietly, and callers
    // check the condition afterwards.
    const auto deadline = std::chrono::steady_clock::now() + testing::kLoopbackPatience;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        (void)server.update();
        usleep(200);
    }
}

TEST(ServerSocketTest, PlainActorsEchoOnIpv4AndIpv6) {
    const uint16_t port = freeDebugPort();
    ASSERT_NE(port, 0);
    CServerSocket server(std::make_shared<CActorFactory>(), port);
    // The socket listens only after its first update.
    EXPECT_FALSE(server.isListening());
    (void)server.update();
    ASSERT_TRUE(server.isListening());
    for (int family : {AF_INET, AF_INET6}) {
        const int client = connectLoopback(port, family);
        // Skips IPv6 where the loopback connect fails.
        if (client < 0 && family == AF_INET6) continue;  // no IPv6 loopback on this machine
        ASSERT_GE(client, 0);
        ASSERT_TRUE(sendAll(client, std::string("ping\0pong", 9)));
        std::string echoed;
        const auto deadline = std::chrono::steady_clock::now() + testing::kLoopbackPatience;
        // Echo bytes move only during update(), so the client reads between polls; recv on the
        // non-blocking socket returns -1 while nothing has come.
        while (echoed.size() < 9 && std::chrono::steady_clock::now() < deadline) {
            (void)server.update();
            char buffer[64];
            const ssize_t count = recv(client, buffer, sizeof(buffer), 0);
            if (count > 0) echoed.append(buffer, static_cast<size_t>(count));
        }
        EXPECT_EQ(echoed, std::string("ping\0pong", 9));
        close(client);
        // Closing the client lets a later poll drop its actor.
        pollUntil(server, [&] { return server.getActorCount() == 0; });
        EXPECT_EQ(server.getActorCount(), 0u);
    }
}

TEST(ServerSocketTest, ConnectionsBeyondTheCapAreClosedAndOldOnesExpire) {
    const uint16_t port = freeDebugPort();
    CServerSocket server(std::make_shared<CActorFactory>(), port);
    uint32_t now = 1000;
    // The fake clock starts at 1000; the limits allow two actors, with a lifetime of 500 on that
    // clock.
    server.setClock([&] { return now; });
    server.setLimits(2, 500);
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) {
        (void)server.update();
        clients.push_back(connectLoopback(port));
        ASSERT_GE(clients.back(), 0);
        // Expected counts are 1, 2 and 2: the third connection is taken by the backlog but never
        // gets an actor.
        pollUntil(server, [&] { return server.getActorCount() == std::min<size_t>(i + 1, 2); });
    }
    // Extra polls, so that a late third actor would show.
    for (int i = 0; i < 20; ++i) (void)server.update();
    EXPECT_EQ(server.getActorCount(), 2u);
    bool closed = false;
    readUntilClosed(
        clients[2], [&] { (void)server.update(); }, &closed);
    EXPECT_TRUE(closed) << "the third connection is refused";

    // Moving the clock by exactly the lifetime makes one update drop both actors, and their
    // clients see the close.
    now += 500;
    (void)server.update();
    EXPECT_EQ(server.getActorCount(), 0u);
    for (int i = 0; i < 2; ++i) {
        readUntilClosed(
            clients[i], [&] { (void)server.update(); }, &closed);
        EXPECT_TRUE(closed) << "connection " << i << " outlived its lifetime";
    }
    for (int client : clients) close(client);
}

TEST(ServerSocketTest, TakenPortFailsAtBindInEveryPollAndRecovers) {
    const uint16_t port = freeDebugPort();
    CServerSocket first(std::make_shared<CActorFactory>(), port);
    (void)first.update();
    ASSERT_TRUE(first.isListening());
    CServerSocket second(std::make_shared<CActorFactory>(), port);
    for (int i = 0; i < 3; ++i) {
        // update() returns true while the bind fails, and each poll tries the bind again instead
        // of giving up.
        EXPECT_TRUE(second.update());
        EXPECT_EQ(second.getErrorSite(), CServerSocket::SITE_BIND);
        EXPECT_EQ(second.getErrorCode(), platform::WSAEADDRINUSE);
        EXPECT_FALSE(second.isListening());
    }
    first.close();
    // Once the first socket closes, the next poll binds with no error.
    EXPECT_FALSE(second.update() && !second.isListening());
    EXPECT_TRUE(second.isListening());
}

TEST(ServerSocketTest, OnlyLoopbackPeersCount) {
    // Any 127.x address and its IPv4-mapped IPv6 form count, whatever the case of the hex; a host
    // name and the empty string do not.
    for (const char* address : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1", "::FFFF:127.1.2.3"})
        EXPECT_TRUE(platform::isLoopbackAddress(address)) << address;
    for (const char* address :
         {"10.0.0.1", "128.0.0.1", "::2", "::ffff:10.0.0.1", "fe80::1", "", "localhost"})
        EXPECT_FALSE(platform::isLoopbackAddress(address)) << address;
}

}  // namespace
}  // namespace velorin
