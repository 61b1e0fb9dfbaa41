// The request parser fed block by block, and the response writer, without a socket.
#include "net/http_actor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin {
namespace {

// The actor has no socket. Responses are only queued, and the hooks record what the parser
// dispatches.
class RecordingActor : public CHttpActor {
public:
    RecordingActor() : CHttpActor(platform::INVALID_SOCKET, "127.0.0.1") {}
    void onGet(const std::string& target) override { calls.push_back("GET " + target); }
    void onPost(const std::string& target, const char* body, uint32_t length) override {
        calls.push_back("POST " + target + " [" + std::string(body, length) + "]");
        // The header map is copied inside the hook, because the test compares it after parsing has
        // ended.
        headersSeen = getHeaders();
    }
    void onBadRequest(const std::string& status) override { calls.push_back("BAD " + status); }
    // Feeds each piece as one block; true when any block was malformed.
    bool feed(const std::vector<std::string>& pieces) {
        // A malformed block is remembered, but the later blocks are still fed.
        bool failed = false;
        for (const std::string& piece : pieces)
            failed |= parse(piece.data(), static_cast<uint32_t>(piece.size()));
        return failed;
    }
    std::vector<std::string> calls;
    Headers headersSeen;
};

struct ParseCase {
    const char* name;
    std::vector<std::string> blocks;
    std::vector<std::string> calls;
    bool malformed;
};

TEST(HttpActorTest, RequestsAreDispatchedOnceCompleteAndMalformedOnesAreNot) {
    // The explicit lengths, 22 and 43 bytes, keep the NUL bytes at which a plain literal would
    // stop.
    const std::string nulInLine = std::string("GET /a\0b HTTP/1.1\r\n\r\n", 22);
    const std::string nulInBody = std::string("POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\na\0b", 43);
    // Each case gives the blocks fed in order, the calls expected from them, and whether parse
    // reports a malformed block. A lower-case get is still dispatched, and a NUL in the request
    // line drops the block without a report.
    const std::vector<ParseCase> cases = {
        {"two GETs in one block",
         {"GET /one HTTP/1.1\r\n\r\nGET /two HTTP/1.1\r\n\r\n"},
         {"GET /one", "GET /two"},
         false},
        // The header's end dispatches a GET even when nothing follows in the block.
        {"GET ends with its block", {"GET /x HTTP/1.1\r\nHost: a\r\n\r\n"}, {"GET /x"}, false},
        {"GET in single bytes", {"G", "ET", " /", "s ", "HTTP/1.1\r", "\n", "\r", "\n"}, {"GET /s"}, false},
        {"POST body in three blocks, then the next request",
         {"POST /p HTTP/1.1\r\nContent-Length: 6\r\n\r\nab", "cd", "efGET /n HTTP/1.1\r\n\r\n"},
         {"POST /p [abcdef]", "GET /n"},
         false},
        {"POST of length 0", {"POST /z HTTP/1.1\r\nContent-Length: 0\r\n\r\n"}, {"POST /z []"}, false},
        {"upper-case header name",
         {"POST /u HTTP/1.1\r\nCONTENT-LENGTH: 1\r\n\r\nq"},
         {"POST /u [q]"},
         false},
        {"lower-case method", {"get /l HTTP/1.1\r\n\r\n"}, {"GET /l"}, false},
        {"NUL bytes in a body are data", {nulInBody}, {std::string("POST /p [a\0b]", 13)}, false},
        {"NUL in the request line ends the block", {nulInLine}, {}, false},
        {"PUT is refused", {"PUT /x HTTP/1.1\r\n\r\n"}, {}, true},
        {"CR without LF", {"GET /x HTTP/1.1\rX"}, {}, true},
        {"POST without length", {"POST /x HTTP/1.1\r\n\r\nabc"}, {}, true},
        {"length that is not a number", {"POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n"}, {}, true},
        {"length beyond 32 bits", {"POST /x HTTP/1.1\r\nContent-Length: 4294967296\r\n\r\n"}, {}, true},
        {"body above the cap", {"POST /x HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n"}, {}, true},
        {"header above the cap", {"GET /x HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n"}, {}, true},
    };
    for (const ParseCase& c : cases) {
        RecordingActor actor;
        EXPECT_EQ(actor.feed(c.blocks), c.malformed) << c.name;
        std::vector<std::string> dispatched;
        // BAD calls from onBadRequest are left out, so only dispatched requests are compared.
        for (const std::string& call : actor.calls)
            if (call.rfind("BAD ", 0) != 0) dispatched.push_back(call);
        EXPECT_EQ(dispatched, c.calls) << c.name;
    }
}

TEST(HttpActorTest, HeaderLinesFoldRepeatAndLackColons) {
    RecordingActor actor;
    // The continuation before any header is dropped. A continuation joins its header without the
    // blanks, and a blank-only line adds nothing. A repeated name keeps its last value, and a line
    // without a colon becomes a header named by its lower-cased text, with the whole line as
    // value. All names are lower-cased.
    ASSERT_FALSE(
        actor.feed({"POST /h HTTP/1.1\r\n"
                    "  orphan continuation\r\n"
                    "X-Fold: foo\r\n"
                    "  \tbar\r\n"
                    " \t \r\n"
                    "X-Twice: first\r\n"
                    "x-twice: second\r\n"
                    "NoColon\r\n"
                    "Content-Length: 0\r\n\r\n"}));
    ASSERT_EQ(actor.calls, std::vector<std::string>{"POST /h []"});
    const CHttpActor::Headers expected = {
        {"content-length", "0"}, {"nocolon", "NoColon"}, {"x-fold", "foobar"}, {"x-twice", "second"}};
    EXPECT_EQ(actor.headersSeen, expected);
}

TEST(HttpActorTest, ReceivedBlocksReachTheParserAndRefusalsTheHook) {
    RecordingActor actor;
    const std::string request = "DELETE / HTTP/1.1\r\n\r\n";
    // onReceive hands the block to the parser, which answers the refused method through
    // onBadRequest with 501. The call returns false here.
    EXPECT_FALSE(actor.onReceive(request.data(), static_cast<uint32_t>(request.size())));
    EXPECT_EQ(actor.calls, std::vector<std::string>{"BAD 501 Not Implemented"});
}

TEST(HttpActorTest, ResponseCarriesItsLengthHeadersAndBody) {
    RecordingActor actor;
    // The status goes into the status line as given. The false argument gives Connection: close,
    // the Content-Type is text/html, and the extra header follows Content-Length, just before the
    // blank line and the body.
    actor.sendResponse("200", "hello", 5, false, {{"X-Extra", "1"}});
    const std::string bytes = actor.getQueuedBytes();
    EXPECT_EQ(bytes.rfind("HTTP/1.1 200\r\nDate: ", 0), 0u) << bytes;
    EXPECT_NE(bytes.find(" GMT\r\nConnection: close\r\nContent-Type: text/html\r\nContent-Length: 5\r\n"
                         "X-Extra: 1\r\n\r\nhello"),
              std::string::npos)
        << bytes;
    EXPECT_EQ(bytes.substr(bytes.size() - 9), "\r\n\r\nhello");

    RecordingActor ok;
    // sendOk answers 200 OK and keeps the connection alive.
    ok.sendOk("", 0);
    EXPECT_NE(ok.getQueuedBytes().find("HTTP/1.1 200 OK\r\n"), std::string::npos);
    EXPECT_NE(ok.getQueuedBytes().find("Connection: Keep-Alive\r\n"), std::string::npos);
}

}  // namespace
}  // namespace velorin
