// The HTTP client: the request bytes, the response reader over every framing and split, redirects,
// downloads, bounds and time-outs, against the local test server.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/file_guard.h"
#include "net/http_fixture.h"
#include "support/temp_dir.h"

using namespace velorin;
using namespace velorin::testing;
using Reply = HttpTestServer::Reply;

namespace {

// The fixed header lines that every built request carries, in this order, after the Host line;
// each expected request splices them in after Host.
const std::string kHeaders =
    "User-Agent: CHttpSocket/1.0 (Windows) Velorin Framework\r\nConnection: Keep-Alive\r\nCache-Control: "
    "no-cache\r\n";

// Reads the whole file as bytes, so an embedded NUL or a trailing newline survives the comparison.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The Host line omits port 80, and also port 0, and appends any other port: 8080 gives "h:8080".
// An IPv6 host is bracketed. An empty path becomes "/", and "x" gains a leading slash. A non-null
// body makes a POST with Content-Length, even the empty "" (length 0), and a null body makes a
// GET. Custom headers follow Content-Length.
TEST_F(HttpTest, BuildsTheExactRequestBytes) {
    struct Case {
        const char* host;
        uint16_t port;
        const char* path;
        const char* body;  // null: GET
        // A std::map keeps its keys sorted, so X-A comes before X-B in the request whatever order
        // the initializer gives them.
        std::map<std::string, std::string> headers;
        std::string expected;
    };
    const Case cases[] = {
        {"h", 8080, "/b?x=1", nullptr, {}, "GET /b?x=1 HTTP/1.1\r\nHost: h:8080\r\n" + kHeaders + "\r\n"},
        {"h", 0, "", nullptr, {}, "GET / HTTP/1.1\r\nHost: h\r\n" + kHeaders + "\r\n"},
        {"h", 80, "x", nullptr, {}, "GET /x HTTP/1.1\r\nHost: h\r\n" + kHeaders + "\r\n"},
        {"::1", 8080, "/", nullptr, {}, "GET / HTTP/1.1\r\nHost: [::1]:8080\r\n" + kHeaders + "\r\n"},
        {"h",
         80,
         "/f",
         "a=1&b=2",
         {{"X-B", "2"}, {"X-A", "1"}},
         "POST /f HTTP/1.1\r\nHost: h\r\n" + kHeaders +
             "Content-Length: 7\r\nX-A: 1\r\nX-B: 2\r\n\r\na=1&b=2"},
        {"h", 80, "/e", "", {}, "POST /e HTTP/1.1\r\nHost: h\r\n" + kHeaders + "Content-Length: 0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        CHttpSocket socket(c.host, c.port);
        socket.setHeaders(c.headers);
        std::string bytes;
        // buildRequest returns false on success. The length is strlen of the body, so the
        // embedded-NUL problem does not arise here; a null body passes 0.
        ASSERT_FALSE(socket.buildRequest(c.path, reinterpret_cast<const uint8_t*>(c.body),
                                         c.body ? static_cast<uint32_t>(std::strlen(c.body)) : 0, bytes));
        EXPECT_EQ(bytes, c.expected);
    }
}

// Header values holding CR, LF or NUL, and names holding a space or a colon, or empty names, are
// refused inside get() with the bad-request site.
TEST_F(HttpTest, RefusesHeaderInjection) {
    const std::map<std::string, std::string> refused[] = {
        {{"X-A", "1\r\nX-Evil: 1"}}, {{"X-A", "1\n"}}, {{"X-A", std::string("a\0b", 3)}},
        {{"Bad Name", "1"}},         {{"X:A", "1"}},   {{"", "1"}},
    };
    for (const auto& headers : refused) {
        // Port 1 is never reached: a refused request leaves nothing queued to send, so no
        // connection is needed.
        auto socket = makeSocket(1);
        socket->setHeaders(headers);
        EXPECT_TRUE(socket->get("/"));
        EXPECT_EQ(socket->getErrorSite(), CHttpSocket::SITE_BAD_REQUEST);
        EXPECT_EQ(socket->getPendingSendBytes(), 0u);
    }
    auto socket = makeSocket(1);
    // A CR/LF in the path, or in the host name given to the socket, is refused by get() in the
    // same way.
    EXPECT_TRUE(socket->get("/a\r\nX-Evil: 1"));
    EXPECT_TRUE(makeSocket(1, "h\r\nX: 1")->get("/"));
}

// Each response is sent once whole and once one byte per piece with a 1 ms pause, so the reader
// must be able to resume at every byte boundary of the status line, headers, chunk sizes and body.
TEST_F(HttpTest, ReadsEveryFramingWhateverTheSplit) {
    struct Case {
        const char* name;
        std::string response;
        std::string body;
        int status;
    };
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk extensions after ';' are skipped. Transfer-Encoding chunked, in any letter case,
    // overrides Content-Length: 2. Repeated Content-Length values, including a comma list, are
    // accepted when all of them equal 5. A tab-led line continues the previous header. Header
    // names match regardless of case, and spaces before the value are skipped. A 204 has no body
    // despite Content-Length: 9.
    const Case cases[] = {
        {"length", HttpTestServer::response("200 OK", "hello"), "hello", 200},
        {"length zero", HttpTestServer::response("200 OK", ""), "", 200},
        {"not found", HttpTestServer::response("404 Not Found", "nope"), "nope", 404},
        {"one chunk", chunked + "5\r\nhello\r\n0\r\n\r\n", "hello", 200},
        {"chunks with extensions", chunked + "3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n", "hello", 200},
        {"chunked wins over length",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: Chunked\r\n\r\n"
         "5\r\nhello\r\n0\r\n\r\n",
         "hello", 200},
        {"repeated equal lengths",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5, 5\r\n\r\nhello", "hello", 200},
        {"folded and lower-cased", "HTTP/1.1 200 OK\r\nX-A: a\r\n\tb\r\nCONTENT-LENGTH:   2\r\n\r\nhi", "hi",
         200},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", "", 204},
        {"NUL inside", HttpTestServer::response("200 OK", std::string("a\0b", 3)), std::string("a\0b", 3),
         200},
    };
    for (const Case& c : cases) {
        for (bool split : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (split ? " byte by byte" : " whole"));
            Reply reply;
            // byteByByte turns the 5-byte body "hello" and every header byte into pieces of their
            // own.
            reply.pieces = split ? byteByByte(c.response) : std::vector<std::string>{c.response};
            reply.pauseMs = split ? 1 : 0;
            const Outcome outcome = fetch(reply);
            EXPECT_EQ(outcome.result, CHttpSocket::RESULT_COMPLETE);
            EXPECT_EQ(outcome.body, c.body);
            EXPECT_EQ(outcome.status, c.status);
        }
    }
}

// With neither a length nor chunking, the body runs until the server closes. The two pieces arrive
// 5 ms apart, so the reader must not stop at the first piece.
TEST_F(HttpTest, ReadsABodyThatTheClosingConnectionEnds) {
    Reply reply;
    reply.pieces = {"HTTP/1.1 200 OK\r\nX: y\r\n\r\nto the end", " of it"};
    reply.pauseMs = 5;
    const Outcome outcome = fetch(reply);
    EXPECT_EQ(outcome.result, CHttpSocket::RESULT_COMPLETE);
    EXPECT_EQ(outcome.body, "to the end of it");
}

// Short bodies, whether by length or inside a chunk or before the chunked terminator, end with the
// peer-closed site. A malformed line is reported at the site where the parse stops. Two different
// lengths, a negative length and one past 64 bits are all refused as content-length errors.
TEST_F(HttpTest, FailsOnBrokenOrShortResponses) {
    const std::pair<std::string, int32_t> cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", CHttpSocket::SITE_PEER_CLOSED},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", CHttpSocket::SITE_PEER_CLOSED},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         CHttpSocket::SITE_PEER_CLOSED},
        {"HTTP/1.1 200 OK\r\nContent-Le", CHttpSocket::SITE_PEER_CLOSED},
        {"HTTP/1.1\r\n\r\n", CHttpSocket::SITE_STATUS_LINE},
        {"HTTP/1.1 200 OK\rX\r\n\r\n", CHttpSocket::SITE_STATUS_LINE},
        {"HTTP/1.1 200 OK\r\n: v\r\n\r\n", CHttpSocket::SITE_HEADER_NAME},
        {"HTTP/1.1 200 OK\r\nA: v\rX\r\n\r\n", CHttpSocket::SITE_HEADER_VALUE},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", CHttpSocket::SITE_TRANSFER_ENCODING},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
         CHttpSocket::SITE_CONTENT_LENGTH},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", CHttpSocket::SITE_CONTENT_LENGTH},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", CHttpSocket::SITE_CONTENT_LENGTH},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", CHttpSocket::SITE_CHUNK_SIZE},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000000000000\r\n",
         CHttpSocket::SITE_CHUNK_SIZE},
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", CHttpSocket::SITE_BODY_TOO_LARGE},
    };
    // Each case gets its own server and socket, so a failure in one case does not leak state into
    // the next.
    for (const auto& [response, site] : cases) {
        SCOPED_TRACE(response);
        Reply reply;
        reply.pieces = {response};
        HttpTestServer server([&](const std::string&) { return reply; });
        auto socket = makeSocket(server.port());
        // A 50-byte limit on the body held in memory makes a declared Content-Length of 100 fail
        // as too large from the headers alone, before any body bytes arrive.
        socket->setMaxMemoryBody(50);
        ASSERT_FALSE(socket->get("/"));
        uint64_t length = 0;
        std::string body;
        EXPECT_EQ(run(*socket, &body, length), CHttpSocket::RESULT_FAILED);
        EXPECT_EQ(socket->getErrorSite(), site);
    }
}

// Chunk size 20 is hex for 32 bytes. The first chunk (32) fits the 40-byte limit, but the running
// total of 64 after the second chunk does not, so the limit counts across chunks rather than per
// chunk.
TEST_F(HttpTest, AChunkedBodyPastTheMemoryLimitFails) {
    Reply reply;
    reply.pieces = {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                    "20\r\n" + std::string(32, 'x') + "\r\n",
                    "20\r\n" + std::string(32, 'y') + "\r\n0\r\n\r\n"};
    HttpTestServer server([&](const std::string&) { return reply; });
    auto socket = makeSocket(server.port());
    socket->setMaxMemoryBody(40);
    ASSERT_FALSE(socket->get("/"));
    uint64_t length = 0;
    EXPECT_EQ(run(*socket, nullptr, length), CHttpSocket::RESULT_FAILED);
    EXPECT_EQ(socket->getErrorSite(), CHttpSocket::SITE_BODY_TOO_LARGE);
}

// Three hops. "next?a=1" is relative to /start and resolves to /next?a=1. Then /third is absolute
// on the same server. Then a full URL on a second server, whose fragment is dropped from the
// request. On the final server the Host line names that server's port, and the custom header is
// still sent.
TEST_F(HttpTest, FollowsARedirectChainAcrossServers) {
    HttpTestServer final(
        [](const std::string&) { return Reply{{HttpTestServer::response("200 OK", "arrived")}}; });
    HttpTestServer first([&](const std::string& request) {
        if (request.rfind("GET /start ", 0) == 0) {
            return Reply{{HttpTestServer::response("302 Found", "", "Location: next?a=1\r\n")}};
        }
        // The handler accepts either resolution of the relative location; the assertion on the
        // hops below fixes the root-relative one.
        if (request.rfind("GET /dir/next?a=1 ", 0) == 0 || request.rfind("GET /next?a=1 ", 0) == 0) {
            return Reply{{HttpTestServer::response("301 Moved", "", "Location: /third\r\n")}};
        }
        return Reply{
            {HttpTestServer::response("303 See Other", "", "Location: " + final.url("/end#frag") + "\r\n")}};
    });
    auto socket = makeSocket(first.port());
    socket->setHeaders({{"X-Carried", "yes"}});
    ASSERT_FALSE(socket->get("/start"));
    std::string body;
    uint64_t length = 0;
    ASSERT_EQ(run(*socket, &body, length), CHttpSocket::RESULT_COMPLETE);
    EXPECT_EQ(body, "arrived");
    const std::vector<std::string> hops = first.requests();
    ASSERT_EQ(hops.size(), 3u);
    EXPECT_EQ(hops[1].substr(0, 16), "GET /next?a=1 HT");
    EXPECT_EQ(hops[2].substr(0, 14), "GET /third HTT");
    const std::vector<std::string> last = final.requests();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].substr(0, 18), "GET /end HTTP/1.1\r");
    EXPECT_NE(last[0].find("Host: 127.0.0.1:" + std::to_string(final.port()) + "\r\n"), std::string::npos);
    EXPECT_NE(last[0].find("X-Carried: yes\r\n"), std::string::npos);
}

// A redirect that always points back is followed MAX_REDIRECTS times, so the server sees 1 +
// MAX_REDIRECTS requests before the redirect-limit failure.
TEST_F(HttpTest, StopsAnEndlessRedirectAndRefusesHttps) {
    HttpTestServer loop([](const std::string&) {
        return Reply{{HttpTestServer::response("302 Found", "", "Location: /again\r\n")}};
    });
    auto socket = makeSocket(loop.port());
    ASSERT_FALSE(socket->get("/"));
    uint64_t length = 0;
    EXPECT_EQ(run(*socket, nullptr, length), CHttpSocket::RESULT_FAILED);
    EXPECT_EQ(socket->getErrorSite(), CHttpSocket::SITE_REDIRECT_LIMIT);
    EXPECT_EQ(loop.requests().size(), 1u + CHttpSocket::MAX_REDIRECTS);

    // An https location is refused even when its scheme is written in capital letters.
    HttpTestServer secure([](const std::string&) {
        return Reply{{HttpTestServer::response("301 Moved", "", "Location: HTTPS://example.test/\r\n")}};
    });
    socket = makeSocket(secure.port());
    ASSERT_FALSE(socket->get("/"));
    EXPECT_EQ(run(*socket, nullptr, length), CHttpSocket::RESULT_FAILED);
    EXPECT_EQ(socket->getErrorSite(), CHttpSocket::SITE_REDIRECT_REFUSED);
}

// A redirect answering a POST is not followed: the 302 status and its own body are delivered, and
// the server sees exactly one request, ending in the blank line and then the 3-byte form.
TEST_F(HttpTest, APostAnsweredByARedirectDeliversTheRedirect) {
    HttpTestServer server([](const std::string&) {
        return Reply{{HttpTestServer::response("302 Found", "moved", "Location: /elsewhere\r\n")}};
    });
    auto socket = makeSocket(server.port());
    const std::string form = "a=1";
    ASSERT_FALSE(socket->request("/form", reinterpret_cast<const uint8_t*>(form.data()), 3));
    std::string body;
    uint64_t length = 0;
    ASSERT_EQ(run(*socket, &body, length), CHttpSocket::RESULT_COMPLETE);
    EXPECT_EQ(socket->getStatusCode(), 302);
    EXPECT_EQ(body, "moved");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].substr(server.requests()[0].size() - 7), "\r\n\r\na=1");
}

// Before each case file.bin holds "old". A complete download replaces it with the body, including
// an empty body. A response cut short leaves "old" and no .download file beside it.
TEST_F(HttpTest, DownloadsAppearOnlyWhenComplete) {
    TempDir dir;
    const platform::CGuardedPath target =
        *CFileGuard::writePath({"", platform::toEnginePath(dir.path().string())}, "file.bin");
    struct Case {
        std::vector<std::string> pieces;
        bool complete;
        std::string content;
    };
    // A 100000-byte body makes the reader write the file over many reads.
    const std::string payload(100000, 'p');
    const Case cases[] = {
        {{HttpTestServer::response("200 OK", payload)}, true, payload},
        {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"}, true, "abc"},
        {{HttpTestServer::response("200 OK", "")}, true, ""},
        {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", "cut short"}, false, ""},
    };
    for (const Case& c : cases) {
        dir.write("file.bin", "old");
        Reply reply;
        reply.pieces = c.pieces;
        reply.pauseMs = 2;
        HttpTestServer server([&](const std::string&) { return reply; });
        auto socket = makeSocket(server.port());
        socket->setSaveFile(target);
        ASSERT_FALSE(socket->get("/"));
        uint64_t length = 0;
        EXPECT_EQ(run(*socket, nullptr, length),
                  c.complete ? CHttpSocket::RESULT_COMPLETE : CHttpSocket::RESULT_FAILED);
        // A failure leaves the old file as it was and no partial file beside it.
        EXPECT_EQ(readFile(dir.path() / "file.bin"), c.complete ? c.content : "old");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "file.bin.download"));
        if (c.complete) {
            EXPECT_EQ(length, c.content.size());
        }
    }
}

// A server that never stops sending, or a body that cannot fit, stops the download as a failed write
// would: the old file stays and nothing is left beside it.
TEST_F(HttpTest, DownloadsStopAtTheirSizeAndDiskBounds) {
    TempDir dir;
    const platform::CGuardedPath target =
        *CFileGuard::writePath({"", platform::toEnginePath(dir.path().string())}, "file.bin");
    // The free space measured here lets the last case ask for a reserve 1 MiB larger than what is
    // free, so the disk bound trips at once.
    uint64_t available = 0;
    ASSERT_TRUE(
        platform::diskFreeBytes(platform::toEnginePath((dir.path() / "file.bin").string()), available).ok());
    ASSERT_GT(available, 0u);
    // Exactly 1000 bytes with a declared length fits a 1000-byte bound. 1001 bytes read to the
    // close exceed it by one. A declared 10 GiB is checked against a 1 MiB bound before the
    // endless bytes matter.
    Reply atTheBound{{HttpTestServer::response("200 OK", std::string(1000, 'b'))}};
    Reply tooLong{{"HTTP/1.1 200 OK\r\n\r\n" + std::string(1001, 'b')}};
    Reply declaredHuge{{"HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n"}};
    declaredHuge.bulkBytes = UINT64_MAX;
    const struct {
        const char* name;
        Reply reply;
        uint64_t maxBytes;
        uint64_t reserve;
        bool complete;
    } cases[] = {
        {"a body of exactly the bound", atTheBound, 1000, 0, true},
        {"a body one byte past the bound", tooLong, 1000, 0, false},
        {"a body without end", endlessBody(), 256 << 10, 0, false},
        {"a declared length past the bound", declaredHuge, 1 << 20, 0, false},
        {"a body without end on a disk that keeps too little free", endlessBody(),
         CHttpSocket::DOWNLOAD_MAX_BYTES, available + (1 << 20), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard restores the default limits at the end of each iteration, including when an
        // assertion fails inside it.
        const DownloadLimits limits(c.maxBytes, c.reserve);
        dir.write("file.bin", "old");
        HttpTestServer server([&](const std::string&) { return c.reply; });
        auto socket = makeSocket(server.port());
        socket->setSaveFile(target);
        ASSERT_FALSE(socket->get("/"));
        uint64_t length = 0;
        EXPECT_EQ(run(*socket, nullptr, length),
                  c.complete ? CHttpSocket::RESULT_COMPLETE : CHttpSocket::RESULT_FAILED);
        // Only the first case completes, so a completed file always holds the 1000 b's.
        EXPECT_EQ(readFile(dir.path() / "file.bin"), c.complete ? std::string(1000, 'b') : "old");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"file.bin"});
        if (!c.complete) {
            // Every bound is reported as a failed write with error code 0, not as a protocol
            // error.
            EXPECT_EQ(socket->getErrorSite(), CHttpSocket::SITE_WRITE);
            EXPECT_EQ(socket->getErrorCode(), 0);
        }
    }
}

// The socket reads time from `now`, which only the test moves, so the time-out comes from the step
// taken rather than from real waiting. The request is flushed first so the wait is for the
// response.
TEST_F(HttpTest, TimesOutOnTheClockItIsGiven) {
    Reply silent;
    silent.hang = true;
    HttpTestServer server([&](const std::string&) { return silent; });
    auto socket = makeSocket(server.port());
    ASSERT_FALSE(socket->get("/"));
    uint64_t length = 0;
    for (int i = 0; i < 200 && socket->getPendingSendBytes(); ++i) {
        ASSERT_FALSE(socket->flushRequest());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(socket->readResponse(nullptr, length), CHttpSocket::RESULT_IN_PROGRESS);
    // At 50000 + EXCHANGE_TIMEOUT_MS - 1 the exchange is still in progress. One more millisecond
    // reaches the time-out exactly, and the exchange fails with the receive site and WSAETIMEDOUT.
    now += CHttpSocket::EXCHANGE_TIMEOUT_MS - 1;
    EXPECT_EQ(socket->readResponse(nullptr, length), CHttpSocket::RESULT_IN_PROGRESS);
    now += 1;
    EXPECT_EQ(socket->readResponse(nullptr, length), CHttpSocket::RESULT_FAILED);
    EXPECT_EQ(socket->getErrorSite(), platform::CClientSocket::SITE_RECEIVE);
    EXPECT_EQ(socket->getErrorCode(), platform::WSAETIMEDOUT);
}
