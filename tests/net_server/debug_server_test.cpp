// The debug server end to end: the engine boots a script that starts it, and plain loopback clients
// ask it while the test runs frames.
#include "net/tags/debug_server.h"

#include <sys/stat.h>

#include <fstream>

#include "engine/engine_stage.h"
#include "foundation/text.h"
#include "graphics/surface_manager.h"
#include "net/tags/debug_tags.h"
#include "net_server/loopback_client.h"
#include "script/core_fixture.h"
#include "script/lua/clua.h"
#include "support/temp_dir.h"
#include "text/font_renderer.h"

namespace velorin::testing {
namespace {

// A surface cache that reports the surfaces a test hands it.
class ReportedSurfaces : public CSurfaceManager {
public:
    // The base is built with null pointers and a zero, and only the three maps below are read,
    // through the two overrides.
    ReportedSurfaces() : CSurfaceManager(nullptr, nullptr, 0) {}
    // Only the PICTURE use reports the surfaces the test put in active, and every other use gets
    // the empty map none, so the memory report sees the test's pictures and nothing else.
    const SurfaceMap& getActiveMap(ImageUse use) const override {
        return use == ImageUse::PICTURE ? active : none;
    }
    const SurfaceMap& getCacheMap(ImageUse use) const override {
        return use == ImageUse::PICTURE ? cached : none;
    }
    // Filled by the test after boot, keyed by file name.
    SurfaceMap active;
    SurfaceMap cached;
    // Never filled: the answer for every use other than PICTURE.
    SurfaceMap none;
};

// At 32 bits a pixel, 32x32 takes 4096 bytes and 16x16 takes 1024, the sizes the memory_layer
// check expects.
std::shared_ptr<ISurface> surfaceOf(int width, int height) {
    auto surface = std::make_shared<CSurface>();
    // create returns false on success; a failure is reported, but the surface is still returned.
    EXPECT_FALSE(surface->create(width, height, ISurface::PIXEL_BITS_32, 0));
    return surface;
}

class DebugServerTest : public CoreTest {
protected:
    // SaveDataPath is set before any boot, so the server writes debugserver.token into the
    // temporary directory that the tests read and check. A port of zero means no free port was
    // found, and the test stops there.
    void SetUp() override {
        CoreTest::SetUp();
        CDynamicVariables::getInstance().set("SaveDataPath", saveDir.path().string());
        port = freeDebugPort();
        ASSERT_NE(port, 0);
    }

    // The engine stage is needed because the memory test casts the stage to CStage, and the Lua
    // host because the /lua posts run their bodies through CLua.
    void adjustServices(CCoreServices& services) override {
        useDisplayStage(services, [](CMainWindow*) { return makeEngineStage(platform::HWND{}); });
        services.makeLua = [](ILuaHost& host) { return std::make_shared<CLua>(&host); };
    }

    // Boots main.iet (the server started on `port`) with the given sub.iet, and runs a few frames.
    void bootServer(const std::string& sub = "[stop]\n") {
        // main.iet starts the server and then calls sub.iet, so both files are on the script stack
        // when the test asks for /trace.
        boot({{"main.iet", "[debug server=" + std::to_string(port) + "]\n[call file=sub.iet]\n[stop]\n"},
              {"sub.iet", sub}});
        // A few frames let the server open its socket and write the token file before the test
        // reads it.
        for (int i = 0; i < 3; ++i) frame();
        // The token is the file's first line. If the file is missing, token stays empty and no
        // request below carries a valid one.
        std::ifstream file(saveDir.path() / "debugserver.token");
        std::getline(file, token);
    }

    // Each request gets its own loopback connection. The server only works inside the engine's
    // frames, so frames keep running while the answer is read. closed reports whether the server
    // closed the connection. A failed connect gives a text that no expected response matches.
    std::string exchange(const std::string& request, bool* closed = nullptr) {
        const int client = connectLoopback(port);
        if (client < 0) return "(no connection)";
        EXPECT_TRUE(sendAll(client, request));
        // Reading without calling frame() would wait for an answer that never comes.
        const std::string response = readUntilClosed(
            client, [this] { frame(); }, closed);
        close(client);
        return response;
    }

    // Sends the token in the X-Velorin-Token header, with a Host naming loopback and the port, as
    // an allowed request needs.
    std::string get(const std::string& target) {
        return exchange("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nX-Velorin-Token: " + token + "\r\n\r\n");
    }

    // Content-Length is the body's byte count. Host is localhost, which the loopback check also
    // accepts.
    std::string post(const std::string& target, const std::string& body) {
        return exchange("POST " + target + " HTTP/1.1\r\nHost: localhost\r\nX-Velorin-Token: " + token +
                        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    // Owns the save directory, whose path SetUp gives as SaveDataPath.
    TempDir saveDir;
    // Chosen in SetUp; tests that move the server to a second port overwrite it.
    uint16_t port = 0;
    // Read from debugserver.token after boot, and read again when a new server writes its own.
    std::string token;
};

TEST_F(DebugServerTest, EndpointsAnswerFromTheRunningGame) {
    bootServer("\n[stop]\n[stop]\n");
    // The token is 32 characters long.
    ASSERT_EQ(token.size(), 32u);
    struct stat status {};
    ASSERT_EQ(stat((saveDir.path() / "debugserver.token").c_str(), &status), 0);
    // Only the owner may read and write the token file, and no log line may show the token.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    for (const std::string& line : takeLog()) EXPECT_EQ(line.find(token), std::string::npos) << line;

    // The value holds a backslash, a line feed and a quote. The plain-text /var answer gives it
    // raw, while the JSON answer below escapes each of them.
    core->getVariables().setString("f.esc", "a\\b\nc\"d");
    const std::string response = get("/var/f.esc");
    EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << response;
    for (const char* header :
         {"Connection: close\r\n", "Content-Type: text/plain\r\n", "X-Content-Type-Options: nosniff\r\n"})
        EXPECT_NE(response.find(header), std::string::npos) << header;
    EXPECT_EQ(responseBody(response), "a\\b\nc\"d");
    // An unknown name and a /var with no name both answer the text undefined.
    EXPECT_EQ(responseBody(get("/var/nosuch")), "undefined");
    EXPECT_EQ(responseBody(get("/var")), "undefined");

    // Any other GET target, / included, answers with every variable as one JSON object, with one
    // tab-indented line per variable.
    const std::string all = responseBody(get("/anything"));
    EXPECT_EQ(all.rfind("{\n\t\"", 0), 0u) << all;
    EXPECT_EQ(all.substr(all.size() - 3), "\n}\n");
    EXPECT_NE(all.find("\t\"f.esc\": \"a\\\\b\\nc\\\"d\""), std::string::npos) << all;
    EXPECT_EQ(responseBody(get("/")), all);

    // The callee waits at the second line of sub.iet's blocks; the caller returns to main.iet's [stop].
    EXPECT_EQ(responseBody(get("/trace")), "sub.iet(3): \nmain.iet(3): \n");

    // The first expected line lists name and size pairs and then their sum, 4096 + 1024 = 5120.
    // The second line is 0 for the empty cache map, and the third is the atlas size.
    auto surfaces = std::make_shared<ReportedSurfaces>();
    surfaces->active["a.png"] = surfaceOf(32, 32);
    surfaces->active["b.png"] = surfaceOf(16, 16);
    // The stage's surface manager is swapped after boot, so the report reads the test's surfaces.
    static_cast<CStage&>(core->getStage()).surfaceManager = surfaces;
    EXPECT_EQ(responseBody(get("/memory_layer")),
              "a.png,4096,b.png,1024,5120\n0\n" + std::to_string(getAtlasMemorySize()) + "\n");

    // POST /lua/<name> runs the body and then calls the function of that name. An empty response
    // body means it succeeded.
    const std::string ran = post("/lua/onTest", "function onTest(engine) called = (called or 0) + 1 end");
    EXPECT_EQ(ran.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << ran;
    EXPECT_EQ(responseBody(ran), "");
    // The probe raises an error unless onTest ran exactly once, so an empty answer shows that the
    // first post called it and nothing since has.
    const std::string probe =
        "function probe(engine) if called ~= 1 then error('onTest ran ' .. tostring(called)) end end";
    EXPECT_EQ(responseBody(post("/lua/probe", probe)), "");
    // A body that does not compile answers 500, with the error text in the body.
    const std::string failed = post("/lua/onTest", "function onTest(");
    EXPECT_EQ(failed.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << failed;
    EXPECT_NE(responseBody(failed), "");
    EXPECT_EQ(responseBody(post("/lua/probe", probe)), "") << "a body that does not compile calls nothing";
    // /lua with no name is refused with a non-empty answer.
    EXPECT_NE(responseBody(post("/lua", "x = 1")), "") << "no function of the empty name";
    // POST to any route other than /lua answers 404 with an empty body.
    const std::string other = post("/other", "ignored");
    EXPECT_EQ(other.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << other;
    EXPECT_EQ(responseBody(other), "");

    // The token is good for this run only: its file goes when the game ends.
    core.reset();
    EXPECT_FALSE(std::filesystem::exists(saveDir.path() / "debugserver.token"));
}

// Every variable as one JSON object (RFC 8259), whatever its name or value holds.
TEST_F(DebugServerTest, AllVariablesAreValidJson) {
    bootServer();
    // Both the name and the value carry a quote. The value also carries CR, LF, tab and the
    // control bytes 0x01 and 0x1f, which have no short escape.
    core->getVariables().setString("f.q\"name", std::string("say \"hi\"\r\n\t\x01\x1f"
                                                            " end"));
    const std::string all = responseBody(get("/"));
    // Control bytes with no short escape come out as a backslash-u and four hex digits, and CR, LF
    // and tab come out as their short escapes.
    EXPECT_NE(all.find("\t\"f.q\\\"name\": \"say \\\"hi\\\"\\r\\n\\t\\u0001\\u001f end\""), std::string::npos)
        << all;
    // Apart from the line feeds and tabs of the layout, no raw control byte may remain in the
    // body.
    for (char c : all) {
        if (c != '\n' && c != '\t') {
            EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << all;
        }
    }
}

TEST_F(DebugServerTest, RequestsWithoutTheTokenOrFromAnotherSiteAreRefused) {
    bootServer();
    // A loopback Host and the right token make an allowed request. Each case below drops, repeats
    // or bends one of them.
    const std::string host = "Host: 127.0.0.1\r\n";
    const std::string good = "X-Velorin-Token: " + token + "\r\n";
    const struct {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"token in the header", "GET /var/x HTTP/1.1\r\n" + host + good + "\r\n", "200 OK"},
        {"token in the query", "GET /var/x?token=" + token + " HTTP/1.1\r\nHost: [::1]:80\r\n\r\n", "200 OK"},
        {"no token", "GET /var/x HTTP/1.1\r\n" + host + "\r\n", "403 Forbidden"},
        {"wrong token", "GET /var/x HTTP/1.1\r\n" + host + "X-Velorin-Token: 0123\r\n\r\n", "403 Forbidden"},
        {"foreign Host", "GET /var/x HTTP/1.1\r\nHost: attacker.example\r\n" + good + "\r\n",
         "403 Forbidden"},
        {"Host with a foreign suffix", "GET / HTTP/1.1\r\nHost: 127.0.0.1.example\r\n" + good + "\r\n",
         "403 Forbidden"},
        {"no Host", "GET /var/x HTTP/1.1\r\n" + good + "\r\n", "403 Forbidden"},
        {"Origin", "GET /var/x HTTP/1.1\r\n" + host + good + "Origin: http://localhost\r\n\r\n",
         "403 Forbidden"},
        // Headers that another reader could take differently from this server.
        {"Origin with a blank before the colon",
         "GET /var/x HTTP/1.1\r\n" + host + good + "Origin : http://localhost\r\n\r\n", "400 Bad Request"},
        {"Origin with a tab before the colon",
         "GET /var/x HTTP/1.1\r\n" + host + good + "ORIGIN\t: http://localhost\r\n\r\n", "400 Bad Request"},
        {"a second Host", "GET /var/x HTTP/1.1\r\nHost: attacker.example\r\n" + host + good + "\r\n",
         "400 Bad Request"},
        {"a second Host in another case", "GET /var/x HTTP/1.1\r\n" + host + good + "HOST: 127.0.0.1\r\n\r\n",
         "400 Bad Request"},
        {"a header line without a colon", "GET /var/x HTTP/1.1\r\n" + host + good + "Origin\r\n\r\n",
         "400 Bad Request"},
        {"Lua without the token", "POST /lua/f HTTP/1.1\r\n" + host + "Content-Length: 9\r\n\r\nerror('x')",
         "403 Forbidden"},
        {"an unknown method", "BREW / HTTP/1.1\r\n" + host + good + "\r\n", "501 Not Implemented"},
        {"oversized header", "GET / HTTP/1.1\r\n" + host + "X-Pad: " + std::string(9000, 'p') + "\r\n\r\n",
         "431 Request Header Fields Too Large"},
        {"oversized body", "POST /lua/f HTTP/1.1\r\n" + host + good + "Content-Length: 2000000\r\n\r\n",
         "413 Content Too Large"},
    };
    // Every case uses its own connection, and every answer, allowed or refused, closes it.
    for (const auto& c : cases) {
        bool closed = false;
        const std::string response = exchange(c.request, &closed);
        EXPECT_EQ(response.rfind("HTTP/1.1 " + std::string(c.status) + "\r\n", 0), 0u)
            << c.name << ": " << response;
        EXPECT_TRUE(closed) << c.name;
        // A refusal carries a non-empty body, and that body never contains the token.
        if (std::string(c.status) != "200 OK") {
            // A refusal says why, and never with the token.
            const std::string body = responseBody(response);
            EXPECT_NE(body, "") << c.name;
            EXPECT_EQ(body.find(token), std::string::npos) << c.name;
        }
    }
}

// Requests that two readers could take differently are refused, and their connections closed, before
// the token is looked at: the answer is the same with the right token, a wrong one or none.
TEST_F(DebugServerTest, AmbiguousRequestsAreRefusedWhateverTheToken) {
    bootServer();
    const std::string host = "Host: 127.0.0.1\r\n";
    // "{token}" stands for the token line of each run (none in the run without a token), "{value}" for
    // the token itself (empty in that run).
    const std::string lua = "function f() end";
    // A single NUL byte. std::string keeps it, so the requests below carry it to the server.
    const std::string nul(1, '\0');
    const struct {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"absolute-form target", "GET http://evil.example/var/x HTTP/1.1\r\n" + host + "{token}\r\n",
         "400 Bad Request"},
        {"absolute-form target naming loopback",
         "GET http://127.0.0.1/var/x HTTP/1.1\r\n" + host + "{token}\r\n", "400 Bad Request"},
        {"asterisk-form target", "GET * HTTP/1.1\r\n" + host + "{token}\r\n", "400 Bad Request"},
        {"a tab in the target", "GET /var/x\tHTTP/1.1 HTTP/1.1\r\n" + host + "{token}\r\n",
         "400 Bad Request"},
        {"HTTP/2.0", "GET /var/x HTTP/2.0\r\n" + host + "{token}\r\n", "505 HTTP Version Not Supported"},
        {"HTTP/0.9", "GET /var/x HTTP/0.9\r\n" + host + "{token}\r\n", "505 HTTP Version Not Supported"},
        {"HTTP/2.0 from a foreign Host", "GET /var/x HTTP/2.0\r\nHost: evil.example\r\n{token}\r\n",
         "505 HTTP Version Not Supported"},
        {"a version that is no version", "GET /var/x HTTP/1.1x\r\n" + host + "{token}\r\n",
         "400 Bad Request"},
        {"a lower-case version", "GET /var/x http/1.1\r\n" + host + "{token}\r\n", "400 Bad Request"},
        {"no version", "GET /var/x \r\n" + host + "{token}\r\n", "400 Bad Request"},
        {"Transfer-Encoding and Content-Length",
         "POST /lua/f HTTP/1.1\r\n" + host +
             "{token}Transfer-Encoding: chunked\r\nContent-Length: 16\r\n\r\n" + lua,
         "400 Bad Request"},
        {"Transfer-Encoding alone",
         "POST /lua/f HTTP/1.1\r\n" + host + "{token}Transfer-Encoding: chunked\r\n\r\n10\r\n" + lua +
             "\r\n0\r\n\r\n",
         "400 Bad Request"},
        {"Transfer-Encoding on a GET",
         "GET /var/x HTTP/1.1\r\n" + host + "{token}transfer-encoding: identity\r\n\r\n", "400 Bad Request"},
        {"Content-Length twice",
         "POST /lua/f HTTP/1.1\r\n" + host + "{token}Content-Length: 16\r\nContent-Length: 16\r\n\r\n" + lua,
         "400 Bad Request"},
        {"the token header twice",
         "GET /var/x HTTP/1.1\r\n" + host + "X-Velorin-Token: {value}\r\nX-Velorin-Token: {value}\r\n\r\n",
         "400 Bad Request"},
        {"the token header twice, last one right",
         "GET /var/x HTTP/1.1\r\n" + host + "X-Velorin-Token: 0123\r\nx-velorin-token: {value}\r\n\r\n",
         "400 Bad Request"},
        {"the token header twice, first one right",
         "GET /var/x HTTP/1.1\r\n" + host + "X-Velorin-Token: {value}\r\nX-VELORIN-TOKEN: 0123\r\n\r\n",
         "400 Bad Request"},
        {"the token in the header and the query",
         "GET /var/x?token={value} HTTP/1.1\r\n" + host + "X-Velorin-Token: {value}\r\n\r\n",
         "400 Bad Request"},
        {"the token twice in the query", "GET /var/x?token={value}&token=0123 HTTP/1.1\r\n" + host + "\r\n",
         "400 Bad Request"},
        // Methods are case-sensitive: "get" is not GET.
        {"a lower-case get", "get /var/x HTTP/1.1\r\n" + host + "{token}\r\n", "501 Not Implemented"},
        {"a mixed-case Get", "Get /var/x HTTP/1.1\r\n" + host + "{token}\r\n", "501 Not Implemented"},
        {"a lower-case post", "post /lua/f HTTP/1.1\r\n" + host + "{token}Content-Length: 16\r\n\r\n" + lua,
         "501 Not Implemented"},
        {"PUT", "PUT /var/x HTTP/1.1\r\n" + host + "{token}Content-Length: 0\r\n\r\n", "501 Not Implemented"},
        {"DELETE", "DELETE /var/x HTTP/1.1\r\n" + host + "{token}\r\n", "501 Not Implemented"},
        {"GETX", "GETX /var/x HTTP/1.1\r\n" + host + "{token}\r\n", "501 Not Implemented"},
        {"a method that is no token", "G(T /var/x HTTP/1.1\r\n" + host + "{token}\r\n", "400 Bad Request"},
        // A reader that stops at the NUL sees another header than one that reads past it.
        {"a NUL in a header name", "GET /var/x HTTP/1.1\r\n" + host + "{token}X-A" + nul + "b: 1\r\n\r\n",
         "400 Bad Request"},
        {"a NUL in a header value", "GET /var/x HTTP/1.1\r\n" + host + "{token}X-A: 1" + nul + "2\r\n\r\n",
         "400 Bad Request"},
        {"a NUL in the Host", "GET /var/x HTTP/1.1\r\nHost: 127.0.0.1" + nul + ".evil.example\r\n{token}\r\n",
         "400 Bad Request"},
        {"a NUL in the request line", "GET /var/x" + nul + " HTTP/1.1\r\n" + host + "{token}\r\n",
         "400 Bad Request"},
    };
    // Each case is sent three times: with the right token, with a wrong one of the same length,
    // and with none. The status must be the same every time.
    for (const auto& c : cases) {
        for (const std::string& value :
             {token, std::string("0123456789abcdef0123456789abcdef"), std::string()}) {
            // {token} becomes a whole header line, or nothing in the run without a token. {value}
            // becomes the bare token.
            const std::string tokenLine = value.empty() ? "" : "X-Velorin-Token: " + value + "\r\n";
            std::string request = c.request;
            // Both placeholders are seven characters long, so replace removes exactly that many,
            // and each loop replaces every occurrence.
            for (size_t at; (at = request.find("{token}")) != std::string::npos;)
                request.replace(at, 7, tokenLine);
            for (size_t at; (at = request.find("{value}")) != std::string::npos;)
                request.replace(at, 7, value);
            bool closed = false;
            const std::string response = exchange(request, &closed);
            const std::string which = std::string(c.name) + (value == token  ? ", right token"
                                                             : value.empty() ? ", no token"
                                                                             : ", wrong token");
            EXPECT_EQ(response.rfind("HTTP/1.1 " + std::string(c.status) + "\r\n", 0), 0u)
                << which << ": " << response;
            EXPECT_TRUE(closed) << which;
            // Even with the right token, the refusal has a non-empty body without the token in it.
            EXPECT_NE(responseBody(response), "") << which;
            EXPECT_EQ(responseBody(response).find(token), std::string::npos) << which;
        }
    }
    // The Lua of a refused POST never ran, and the server still answers.
    EXPECT_EQ(responseBody(post("/lua/probe", "function probe() if f then error('f ran') end end")), "");
}

TEST_F(DebugServerTest, IdleAndSlowConnectionsAreCappedAndClosedWhileTheGameRuns) {
    bootServer();
    std::vector<int> idle;
    // Forty connections that never send anything, with a frame after each so the server can accept
    // them.
    for (int i = 0; i < 40; ++i) {
        idle.push_back(connectLoopback(port));
        ASSERT_GE(idle.back(), 0);
        frame();
    }
    // The slow client sends its request line and then nothing more.
    const int slow = connectLoopback(port);
    // The header lines never end, so this request stays incomplete.
    ASSERT_TRUE(sendAll(slow, "GET /var/x HTTP/1.1\r\nHost: local"));
    for (int i = 0; i < 20; ++i) frame();
    // getServer gives the interface pointer, and the cast reaches the count of open actors.
    auto* server = dynamic_cast<CDebugServer*>(core->findModule<CDebugTags>()->getServer().get());
    ASSERT_NE(server, nullptr);
    // However many clients connected, at most MAX_CONNECTIONS of them are held open.
    EXPECT_LE(server->getSocket().getActorCount(), CDebugServer::MAX_CONNECTIONS);

    // Past the lifetime every one of them is closed without an answer, and the server takes requests again.
    platform::headless::advanceTime(CDebugServer::CONNECTION_LIFETIME_MS);
    // Once the headless clock has passed the lifetime, the next frames close each connection, so
    // each read ends with an empty answer and a close.
    for (int client : idle) {
        bool closed = false;
        EXPECT_EQ(readUntilClosed(
                      client, [this] { frame(); }, &closed),
                  "");
        EXPECT_TRUE(closed);
        close(client);
    }
    bool closed = false;
    EXPECT_EQ(readUntilClosed(
                  slow, [this] { frame(); }, &closed),
              "");
    EXPECT_TRUE(closed);
    close(slow);
    // After this clean-up the server answers a new request, and the game has meanwhile reached its
    // stop.
    EXPECT_EQ(responseBody(get("/var/nosuch")), "undefined");
    EXPECT_EQ(core->getStatus(), CVelorin::STATUS_STOP);
}

TEST_F(DebugServerTest, NothingListensInDebugModeZero) {
    // With DebugMode 0 in the ini values, [debug server] starts nothing, so no listener opens and
    // no token file is written.
    CDynamicVariables::getInstance().set("ini.DebugMode", 0);
    bootServer();
    // connectLoopback returns -1 when nothing listens on the port.
    EXPECT_EQ(connectLoopback(port), -1);
    EXPECT_FALSE(std::filesystem::exists(saveDir.path() / "debugserver.token"));
}

TEST_F(DebugServerTest, ModeZeroLaterClosesTheServerAndANewPortReplacesTheOld) {
    // main.iet starts servers on both ports in turn, and the second replaces the first.
    const uint16_t second = freeDebugPort();
    boot({{"main.iet", "[debug server=" + std::to_string(port) +
                           "]\n[debug server=" + std::to_string(second) + "]\n[stop]\n"},
          {"sub.iet", "[debug mode=0]\n[stop]\n"}});
    for (int i = 0; i < 3; ++i) frame();
    // The first port no longer listens. The token is read again because the new server wrote its
    // own.
    EXPECT_EQ(connectLoopback(port), -1);
    port = second;
    std::ifstream(saveDir.path() / "debugserver.token") >> token;
    EXPECT_EQ(responseBody(get("/var/nosuch")), "undefined");

    // The jump runs sub.iet's [debug mode=0], which closes the running server. jump returns false
    // on success.
    ASSERT_FALSE(core->jump("sub.iet", ""));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(connectLoopback(second), -1);
}

// The old server goes with its connections, the asking one included, but only once its poll is over.
TEST_F(DebugServerTest, LuaThatReplacesTheServerEndsItsOwnConnectionSafely) {
    bootServer();
    const uint16_t second = freeDebugPort();
    bool closed = false;
    // From inside a request the old server is serving, the Lua runs a debug tag that starts a
    // server on a second port.
    const std::string body = "function f(e) e:tag({'debug', server='" + std::to_string(second) + "'}) end";
    exchange("POST /lua/f HTTP/1.1\r\nHost: localhost\r\nX-Velorin-Token: " + token +
                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
             &closed);
    // The asking connection is closed along with the old server, and the old port stops listening.
    EXPECT_TRUE(closed);
    EXPECT_EQ(connectLoopback(port), -1);
    port = second;
    frame();  // the new server listens from its first poll on
    EXPECT_EQ(responseBody(get("/var/nosuch")), "undefined");
}

TEST(DebugTargetTest, TargetsSplitIntoRouteAndName) {
    const struct {
        const char* target;
        std::vector<std::string> segments;
    } cases[] = {
        {"", {""}},
        {"/", {""}},
        {"/var/s.bgmvol", {"var", "s.bgmvol"}},
        {"/var/a%20b?token=x", {"var", "a%20b"}},
        {"xvar/y", {"var", "y"}},
    };
    // splitDebugTarget drops the first character whatever it is, cuts the query after ?, leaves
    // percent escapes as they are, and splits on slashes. An empty target or / gives one empty
    // segment.
    for (const auto& c : cases) EXPECT_EQ(splitDebugTarget(c.target), c.segments) << c.target;
    // Loopback means localhost in any case, any 127.x.y.z address, or [::1], each with an optional
    // numeric port.
    for (const char* host :
         {"localhost", "LOCALHOST:8080", "127.0.0.1", "127.9.9.9:1", "[::1]", "[::1]:4000"})
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    // An empty host, a suffix after the name, a port that is not a number, or any other address is
    // not loopback.
    for (const char* host :
         {"", "example.com", "localhost.example", "127.0.0.1:x", "[::2]", "[::1]x", "10.0.0.1"})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

TEST(DebugJsonTest, MultibyteCharactersKeepTheirTrailBytes) {
    const struct {
        int charset;
        std::string text;
        std::string escaped;
    } cases[] = {
        // Shift_JIS 0x95 0x5C is one character whose second byte is no backslash.
        {kCharsetShiftJis, "\x95\x5c\\", "\x95\x5c\\\\"},
        // A lead byte at the end, or before a byte that cannot follow it, stands alone.
        {kCharsetShiftJis, "a\x95", "a\x95"},
        {kCharsetShiftJis, "\x95\"", "\x95\\\""},
        {kCharsetUtf8, "\xc3\xa9\\", "\xc3\xa9\\\\"},
        {kCharsetUtf8, "\xc3\\", "\xc3\\\\"},
        {kCharsetEucJp, "\xa4\xa2\x7f", "\xa4\xa2\x7f"},
    };
    // Only a backslash or a quote outside a multibyte character gains a backslash. The byte 0x7f
    // passes through unchanged.
    for (const auto& c : cases) EXPECT_EQ(jsonEscape(c.text, c.charset), c.escaped) << c.text;
}

}  // namespace
}  // namespace velorin::testing
