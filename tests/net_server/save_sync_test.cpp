// Save-file synchronisation against a local fake peer: upload, download of a newer copy, nothing for
// equal times, the old file kept through failed downloads, the replies that are refused, and the
// password kept out of the log.
#include "net/save_sync.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "net/http_fixture.h"
#include "net/http_socket.h"
#include "platform/system/charset.h"
#include "script/core_fixture.h"
#include "support/http_test_server.h"
#include "support/pack_game.h"
#include "support/temp_dir.h"

namespace velorin::testing {
namespace {

// The local save's modification time, in seconds; a test makes the server newer or equal by
// answering with this value plus some seconds (e.g. OK,1700000060) or with the value itself.
constexpr int64_t kLocalTime = 1700000000;

// Reads in binary so a NUL or a CRLF comes back as written; a missing file yields an empty string,
// because the stream then reads nothing.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Sets both the access time and the modification time, so the time the sync reads for the local
// file is exactly `seconds`; a failing ASSERT here returns only from this helper, not from the
// test.
void setTime(const std::filesystem::path& path, int64_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

using Replies = std::vector<std::string>;

// Holds a temporary save folder, a fake peer that answers from a scripted list, and the cursor
// `next_`, which tests reset before serving again.
class SaveSyncTest : public ::testing::Test {
protected:
    // A peer that answers its requests with `replies` in turn.
    void serve(Replies replies) {
        replies_ = std::move(replies);
        // The handler captures `this` and reads `replies_` and `next_` on each request, so a test
        // may swap those in place and the running server follows; a request beyond the list gets a
        // 404 instead of reading past the vector.
        server_ = std::make_unique<HttpTestServer>([this](const std::string&) {
            HttpTestServer::Reply reply;
            reply.pieces = {next_ < replies_.size() ? replies_[next_++]
                                                    : HttpTestServer::response("404 Not Found", "")};
            return reply;
        });
    }

    // Each call builds a new CSaveSync rooted in the temp folder; `pass` defaults to "pw", which
    // the upload test expects both in the query and in the form.
    std::string sync(const std::string& file, const std::string& pass = "pw") {
        CSaveSync sync(dir.path().string());
        // Steady-clock milliseconds truncated to 32 bits, with a 1 ms pause between waits, so the
        // sync's own time limits run on real time against the loopback peer.
        sync.setClock([] {
            return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
        });
        sync.setPause([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        // The app name and id hold a space and an ampersand, so the tests can see them
        // percent-encoded in the query (my%20game, player%261) and raw in the form parts.
        return sync.sync({file, server_->url("/sync.php"), "my game", "player&1", pass});
    }

    // Every save sits at sub/data.sav with the time kLocalTime; tests name it "sub\\data.sav",
    // with a backslash as the separator.
    void writeSave(const std::string& bytes) {
        dir.write("sub/data.sav", bytes);
        setTime(dir.path() / "sub/data.sav", kLocalTime);
    }

    static std::string ok(const std::string& body) { return HttpTestServer::response("200 OK", body); }

    TempDir dir;
    std::unique_ptr<HttpTestServer> server_;
    Replies replies_;
    // Index of the next scripted reply; serve() replaces the list but leaves this index as it is.
    size_t next_ = 0;
};

// An info time of 0 is older than kLocalTime, so the sync uploads; the NUL inside the save checks
// that binary bytes reach the form unchanged.
TEST_F(SaveSyncTest, ANewerLocalFileIsUploaded) {
    writeSave(std::string("SAVE\0DATA", 9));
    serve({ok("OK,0"), ok("OK,stored")});
    EXPECT_EQ(sync("sub\\data.sav"), "");
    const std::vector<std::string> requests = server_->requests();
    ASSERT_EQ(requests.size(), 2u);
    // rfind(prefix, 0) == 0 means the request starts with that line; only the base name data.sav
    // goes in `filename`, with no folder.
    EXPECT_EQ(
        requests[0].rfind("GET /sync.php?mode=info&appname=my%20game&id=player%261&pass=pw&filename=data.sav "
                          "HTTP/1.1\r\n",
                          0),
        0u)
        << requests[0];
    const std::string& upload = requests[1];
    EXPECT_EQ(upload.rfind("POST /sync.php HTTP/1.1\r\n", 0), 0u) << upload;
    EXPECT_NE(upload.find("Content-Type: multipart/form-data; boundary="), std::string::npos);
    // Every form field must appear; in the file part's header the path keeps its folder, and its
    // backslash is written doubled.
    for (const std::string& part :
         {std::string("name=\"mode\"\r\n\r\nup\r\n"), std::string("name=\"appname\"\r\n\r\nmy game\r\n"),
          std::string("name=\"id\"\r\n\r\nplayer&1\r\n"), std::string("name=\"pass\"\r\n\r\npw\r\n"),
          std::string("name=\"filename\"\r\n\r\ndata.sav\r\n"),
          "name=\"filetime\"\r\n\r\n" + std::to_string(kLocalTime) + "\r\n",
          "name=\"file\"; filename=\"sub\\\\data.sav\"\r\nContent-Type: "
          "application/octet-stream\r\n\r\nSAVE" +
              std::string(1, '\0') + "DATA\r\n"})
        EXPECT_NE(upload.find(part), std::string::npos) << part;
}

TEST_F(SaveSyncTest, ANewerServerCopyReplacesTheFileAndTheOldOneIsKept) {
    writeSave("old");
    // The server time is 60 s ahead and ends in a CRLF, which the info reply accepts; the second
    // body becomes the file, and the old bytes move to data.sav.bak.
    serve({ok("OK," + std::to_string(kLocalTime + 60) + "\r\n"), ok("new bytes")});
    EXPECT_EQ(sync("sub\\data.sav"), "");
    EXPECT_EQ(readFile(dir.path() / "sub/data.sav"), "new bytes");
    EXPECT_EQ(readFile(dir.path() / "sub/data.sav.bak"), "old");
    ASSERT_EQ(server_->requests().size(), 2u);
    EXPECT_EQ(server_->requests()[1].rfind("GET /sync.php?mode=down&appname=", 0), 0u);

    // A missing local file has the time 0: a server time above it downloads, 0 transfers nothing.
    next_ = 0;
    // Reuses the running server: the handler reads the new list through `this`; "OK,5" is above
    // the time 0 of a missing fresh.sav, so it downloads, and with nothing to keep no .bak is
    // made.
    replies_ = {ok("OK,5"), ok("fresh")};
    EXPECT_EQ(sync("fresh.sav"), "");
    EXPECT_EQ(readFile(dir.path() / "fresh.sav"), "fresh");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fresh.sav.bak"));
}

TEST_F(SaveSyncTest, EqualTimesTransferNothing) {
    writeSave("same");
    // Only the info request is expected; the file is neither sent nor replaced.
    serve({ok("OK," + std::to_string(kLocalTime))});
    EXPECT_EQ(sync("sub\\data.sav"), "");
    EXPECT_EQ(server_->requests().size(), 1u);
    EXPECT_EQ(readFile(dir.path() / "sub/data.sav"), "same");
}

TEST_F(SaveSyncTest, AFailedDownloadLeavesTheOldFile) {
    // One second newer than the save, so every case below goes on to a download.
    const std::string newer = ok("OK," + std::to_string(kLocalTime + 1));
    const struct {
        const char* name;
        std::string reply;
    } cases[] = {
        {"error status", HttpTestServer::response("500 Internal Server Error", "<html>oops</html>")},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b"},
        {"cut inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"},
    };
    for (const auto& c : cases) {
        writeSave("precious");
        // serve() does not reset the cursor, so each case starts it again from the info reply.
        next_ = 0;
        serve({newer, c.reply});
        // Each way the download fails (an error status, a body shorter than its Content-Length, a
        // chunk cut off) gives the same transfer message, in the game's character set.
        EXPECT_EQ(sync("sub\\data.sav"), platform::utf8ToGame(CSaveSync::MESSAGE_TRANSFER)) << c.name;
        EXPECT_EQ(readFile(dir.path() / "sub/data.sav"), "precious") << c.name;
        // Only data.sav may remain in sub: no partial download and no .bak.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "sub"))
            EXPECT_EQ(entry.path().filename(), "data.sav") << c.name << ": a leftover file";
    }
}

// A server copy that never ends is stopped at the download bound: the save file stays as it was and
// nothing is left beside it.
TEST_F(SaveSyncTest, AnEndlessDownloadStopsAtItsBoundAndKeepsTheOldFile) {
    // The limits stay in force for the test's whole scope; 256 << 10 is 262144.
    const DownloadLimits limits(256 << 10, 0);
    writeSave("precious");
    // Info gets a newer time so that a download starts; every other request gets a body with no
    // end.
    server_ = std::make_unique<HttpTestServer>([](const std::string& request) {
        if (request.find("mode=info") != std::string::npos) {
            return HttpTestServer::Reply{{ok("OK," + std::to_string(kLocalTime + 1))}};
        }
        return endlessBody();
    });
    EXPECT_EQ(sync("sub\\data.sav"), platform::utf8ToGame(CSaveSync::MESSAGE_TRANSFER));
    // Exactly two requests: the sync does not try the download again after stopping it.
    EXPECT_EQ(server_->requests().size(), 2u);
    EXPECT_EQ(readFile(dir.path() / "sub/data.sav"), "precious");
    EXPECT_EQ(namesIn(dir.path() / "sub"), std::vector<std::string>{"data.sav"});
}

// Info and upload replies the sync refuses, then two requests refused outright.
TEST_F(SaveSyncTest, RefusedRepliesAndRequests) {
    const std::string bad = platform::utf8ToGame(CSaveSync::MESSAGE_BAD_INFO);
    const std::string badUpload = platform::utf8ToGame(CSaveSync::MESSAGE_BAD_UPLOAD);
    // "NG,<text>,..." yields only the text between the first and second commas; a reply with no
    // time or no text gives the generic message for its stage, and an upload answer of "OK\r\n" is
    // refused though an info time followed by CRLF is accepted.
    const struct {
        const char* name;
        Replies replies;
        std::string result;
    } cases[] = {
        {"NG with a message", {ok("NG,no such player,ignored")}, "no such player"},
        {"OK without a time", {ok("OK")}, bad},
        {"empty info", {ok("")}, bad},
        {"NG alone", {ok("NG")}, bad},
        {"upload NG with a message", {ok("OK,0"), ok("NG,quota")}, "quota"},
        {"upload NG alone", {ok("OK,0"), ok("NG")}, badUpload},
        {"upload OK with a line end", {ok("OK,0"), ok("OK\r\n")}, badUpload},
    };
    // Each case rewrites the save and starts a fresh server, with the cursor back at the first
    // reply.
    for (const auto& c : cases) {
        writeSave("x");
        next_ = 0;
        serve(c.replies);
        EXPECT_EQ(sync("sub\\data.sav"), c.result) << c.name;
    }

    // A file name climbing out of the save folder gives MESSAGE_NO_FILE; an https URL gives
    // MESSAGE_CONNECT.
    CSaveSync refusing(dir.path().string());
    EXPECT_EQ(refusing.sync({"..\\outside.sav", "http://127.0.0.1:1/", "", "", ""}),
              platform::utf8ToGame(CSaveSync::MESSAGE_NO_FILE));
    EXPECT_EQ(refusing.sync({"a.sav", "https://127.0.0.1/sync", "", "", ""}),
              platform::utf8ToGame(CSaveSync::MESSAGE_CONNECT));
}

class UnisonTagTest : public CoreTest {};

TEST_F(UnisonTagTest, FailuresAreLoggedAndStoredWithoutThePassword) {
    TempDir dir;
    // The save folder is the temp dir, so the tag's a.sav resolves inside it.
    CDynamicVariables::getInstance().set("SaveDataPath", dir.path().string());
    HttpTestServer server([](const std::string&) {
        HttpTestServer::Reply reply;
        // The peer's error text itself holds the password, so the check below covers both the
        // request and the message echoed back.
        reply.pieces = {HttpTestServer::response("200 OK", "NG,wrong password s3cret-pw")};
        return reply;
    });
    boot({{"main.iet", "[unison file=a.sav server=\"" + server.url("/sync") +
                           "\" appname=game id=me pass=s3cret-pw]\n[stop]\n"}});
    // Each frame waits up to a millisecond for the server's thread, which a busy machine may run
    // late; a millisecond of the engine clock a frame keeps its time-out far away.
    for (int i = 0; i < 30000 && status() != CVelorin::STATUS_STOP; ++i) frame(1);
    ASSERT_EQ(status(), CVelorin::STATUS_STOP);
    ASSERT_EQ(server.requests().size(), 1u);
    // The masking applies to the log only; the request still carries the password.
    EXPECT_NE(server.requests()[0].find("pass=s3cret-pw"), std::string::npos) << "the peer still gets it";
    bool logged = false;
    // Every log line must lack the password, and one must be the file:line prefix followed by the
    // message with the password shown as ***.
    for (const std::string& line : takeLog()) {
        EXPECT_EQ(line.find("s3cret-pw"), std::string::npos) << line;
        logged = logged || line == "main.iet(1): [unison] wrong password ***";
    }
    EXPECT_TRUE(logged);
    // s.result keeps the peer's message verbatim, password included.
    EXPECT_EQ(core->getVariables().find("s.result")->getString(), "wrong password s3cret-pw");
}

// With the game folder as the save folder (the default), a synchronisation named by a save's
// variables never replaces the game's code, nor keeps its old copy under a name the game's pack
// holds: the tag fails before any request, with its message and one log line naming the file.
TEST_F(UnisonTagTest, ASynchronisationNeverReplacesTheGamesCode) {
    PackOnlyGame game(std::vector<PackEntry>{{"slot.sav.bak", "packed"}});
    game.write("main.iet", "[stop]\n");
    game.write("slot.sav", "local");
    HttpTestServer server([](const std::string&) {
        HttpTestServer::Reply reply;
        // This time is newer than any local file here, so a download would follow if the tag ever
        // sent a request.
        reply.pieces = {HttpTestServer::response("200 OK", "OK,4000000000")};
        return reply;
    });
    struct Case {
        const char* file;
        const char* note;
    };
    const Case cases[] = {
        {"Main.iet", " (Main.iet: the engine runs .iet files as scripts)"},
        {"slot.sav",
         " (slot.sav.bak: a pack of the game holds that name, and a file on disk would be read in its "
         "place)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh core for each case, so s.result and the log come from this case alone.
        core.reset();
        boot({{"main.iet", std::string("[unison file=") + c.file + " server=\"" + server.url("/sync") +
                               "\" appname=game id=me pass=pw]\n[stop]\n"}});
        runUntil(CVelorin::STATUS_STOP);
        // The game's character set is known once the core has booted.
        const std::string message = platform::utf8ToGame(CSaveSync::MESSAGE_NO_FILE);
        EXPECT_EQ(core->getVariables().find("s.result")->getString(), message);
        // Exactly one [unison] line, whose note names the file that blocked the sync and why.
        EXPECT_EQ(takeLogWith("[unison]"),
                  std::vector<std::string>{"main.iet(1): [unison] " + message + c.note});
    }
    // Across both cases no request left the engine, the files kept their bytes, and no .bak or
    // downloaded file appeared.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(readFile(game.path() / "main.iet"), "[stop]\n");
    EXPECT_EQ(readFile(game.path() / "slot.sav"), "local");
    EXPECT_EQ(namesIn(game.path()), (std::vector<std::string>{"main.iet", "root.pfs", "slot.sav"}));
}

// A server that accepts the request and says nothing holds the script, never the frame: frames go on
// in status 8 until the engine clock's time-out ends the exchange with its message, and the script
// then goes on.
TEST_F(UnisonTagTest, FramesKeepComingWhileTheServerIsSilent) {
    TempDir dir;
    CDynamicVariables::getInstance().set("SaveDataPath", dir.path().string());
    HttpTestServer::Reply silent;
    // The peer accepts the request and never answers, so only the exchange time-out ends it.
    silent.hang = true;
    HttpTestServer server([&](const std::string&) { return silent; });
    boot({{"main.iet", "[unison file=a.sav server=\"" + server.url("/sync") +
                           "\" appname=game id=me pass=pw]\n[var name=after data=1]\n[stop]\n"}});
    // Up to 5000 one-millisecond frames until the request reaches the server.
    for (int i = 0; i < 5000 && server.requests().empty(); ++i) frame(1);
    ASSERT_EQ(server.requests().size(), 1u);
    // Thirty more frames: the engine stays in STATUS_HTTP, the next tag has not run (`after` is
    // 0), and s.result is unset or empty.
    for (int i = 0; i < 30; ++i) frame(1);
    EXPECT_EQ(status(), CVelorin::STATUS_HTTP);
    EXPECT_EQ(core->getVariables().getInt("after"), 0);
    const CVariant* result = core->getVariables().find("s.result");
    EXPECT_TRUE(!result || result->getString().empty());

    // A second synchronisation while one runs is refused with a log line and changes nothing.
    takeLog();
    // Runs a second unison tag directly while the first exchange is open; it must add only a log
    // line and leave the status as it is.
    CScriptBlock second("unison", "server", server.url("/other"), 1);
    core->execScriptTag(second, false);
    const std::vector<std::string> refused = takeLog();
    EXPECT_NE(std::find(refused.begin(), refused.end(),
                        platform::utf8ToGame("unisonタグ 前の同期がまだ終わっていません。")),
              refused.end());
    EXPECT_EQ(status(), CVelorin::STATUS_HTTP);

    // One frame that moves the engine clock by the whole exchange time-out ends the silent
    // exchange.
    frame(CHttpSocket::EXCHANGE_TIMEOUT_MS);
    // The script then resumes: `after` becomes 1, s.result holds the transfer message, the log
    // names the line, and there is still a single request.
    EXPECT_TRUE(runUntil(CVelorin::STATUS_STOP));
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
    const std::string message = platform::utf8ToGame(CSaveSync::MESSAGE_TRANSFER);
    EXPECT_EQ(core->getVariables().find("s.result")->getString(), message);
    const std::vector<std::string> log = takeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "main.iet(1): [unison] " + message), log.end());
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace velorin::testing
