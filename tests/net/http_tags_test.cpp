// The httpget and httppost tags on the real engine core, against the local test server.
#include "net/tags/http_tags.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "net/http_fixture.h"
#include "script/core_fixture.h"
#include "support/http_test_server.h"
#include "support/pack_game.h"
#include "support/temp_dir.h"

using namespace velorin;
using namespace velorin::testing;
using Reply = HttpTestServer::Reply;

namespace {

class HttpTagsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        CDynamicVariables::getInstance().set("SaveDataPath", platform::toEnginePath(saveDir.path().string()));
    }

    // Boots a game whose first tag is `tag`; its handler label "done" marks that it ran.
    void bootWith(const std::string& tag) {
        boot({{"main.iet",
               tag + "\n[var name=after data=1]\n[stop]\n*done\n[var name=handled data=1]\n[stop]\n"}});
    }

    // Frames with a real pause between them, as a game would run, until the script has left status
    // 8 and stopped (in the handler, or after the tag when the handler cannot run).
    void runRequest() {
        for (int i = 0; i < 5000 && status() != CVelorin::STATUS_STOP; ++i) {
            frame(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(status(), CVelorin::STATUS_STOP);
    }

    int code() { return core->getVariables().getInt("c"); }
    std::string data() { return core->getVariables().getString("d"); }
    static std::string attributes(const std::string& url) {
        return "url=\"" + url + "\" varname_code=c varname_data=d label=done";
    }
    // The game's texts are UTF-8 here.
    static std::string failure(const char* message, const char* pair) { return std::string(message) + pair; }
    // A download to `name` that is refused before any request: the start failure's code and text,
    // and the handler runs.
    void expectRefusedDownload(const std::string& url, const std::string& name) {
        SCOPED_TRACE(name);
        core.reset();
        bootWith("[httpget " + attributes(url) + " filename=\"" + name + "\"]");
        runRequest();
        EXPECT_EQ(code(), -1);
        EXPECT_EQ(data(), failure("ドメインが見つからないか、不正なURLです", "(0,0)"));
        EXPECT_EQ(core->getVariables().getInt("handled"), 1);
    }

    TempDir saveDir;
};

}  // namespace

TEST_F(HttpTagsTest, GetStoresTheCodeAndTheBodyThenRunsTheHandler) {
    HttpTestServer server([](const std::string&) {
        return Reply{{HttpTestServer::response("200 OK", std::string("hello\0hidden", 12))}};
    });
    bootWith("[httpget " + attributes(server.url("/a/./b?x=1#top")) +
             " header_key0=X-One header_value0=1 header_key2=X-Two header_value2=2]");
    runRequest();
    EXPECT_EQ(code(), 200);
    EXPECT_EQ(data(), "hello");  // up to the NUL
    EXPECT_EQ(core->getVariables().getInt("handled"), 1);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind(
                  "GET /a/b?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n", 0),
              0u);
    EXPECT_NE(requests[0].find("X-One: 1\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].find("X-Two"), std::string::npos);  // index 1 is missing
}

TEST_F(HttpTagsTest, PostSendsAFormUrlencodedOrMultipart) {
    HttpTestServer server(
        [](const std::string&) { return Reply{{HttpTestServer::response("201 Created", "ok")}}; });
    bootWith("[httppost " + attributes(server.url("/form")) +
             " key0=name0 value0=\"a b&c\" key1=name1 value1=text1]");
    runRequest();
    EXPECT_EQ(code(), 201);
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string urlencoded = server.requests()[0];
    EXPECT_NE(urlencoded.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(urlencoded.find("Content-Length: 23\r\n"), std::string::npos);
    EXPECT_EQ(urlencoded.substr(urlencoded.size() - 27), "\r\n\r\nname0=a b&c&name1=text1");

    const std::filesystem::path file = saveDir.write("up.bin", std::string("\x01\0\x02", 3));
    std::string scriptPath;  // the engine path, its backslashes escaped for the script
    for (char c : platform::toEnginePath(file.string()))
        scriptPath += c == '\\' ? std::string(2, c) : std::string(1, c);
    core.reset();
    bootWith("[httppost " + attributes(server.url("/form")) +
             " key0=n0 value0=v0 key1=n1 key2=\"n\\\"2\" file2=\"" + scriptPath +
             "\" key3=n3 file3=missing.bin]");
    runRequest();
    EXPECT_EQ(code(), 201);
    ASSERT_EQ(server.requests().size(), 2u);
    const std::string multipart = server.requests()[1];
    const size_t type = multipart.find("Content-Type: multipart/form-data; boundary=");
    ASSERT_NE(type, std::string::npos);
    const std::string boundary = multipart.substr(type + 44, multipart.find("\r\n", type) - type - 44);
    EXPECT_GE(boundary.size(), 24u);
    const std::string d = "--" + boundary;
    const std::string body =
        d + "\r\nContent-Disposition: form-data; name=\"n0\"\r\n\r\nv0\r\n" + d +
        "\r\nContent-Disposition: form-data; name=\"n\\\"2\"; filename=\"up.bin\"\r\n\r\n" +
        std::string("\x01\0\x02", 3) + "\r\n" + d + "--\r\n";
    EXPECT_EQ(multipart.substr(multipart.size() - body.size()), body);
    // The key without a value or a file and the missing file are logged and left out.
    const std::vector<std::string> log = takeLog();
    auto logged = [&](const std::string& text) {
        for (const std::string& line : log) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(logged(platform::utf8ToGame(
        "httppostタグ key1パラメータに対応する value1パラメータまたは file1パラメータがありません。")));
    EXPECT_TRUE(
        logged(platform::utf8ToGame("httppostタグ file3パラメータで指定されたファイルが見つかりません。")));
}

TEST_F(HttpTagsTest, FailuresEndInANegativeCodeAndTheErrorPair) {
    struct Case {
        std::string url;
        int code;
        std::string data;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(HttpTestServer::closedPort()) + "/", -2,
         failure("サーバとの通信に失敗しました", "(298,10061)")},
        {"https://127.0.0.1/", -1, failure("ドメインが見つからないか、不正なURLです", "(0,0)")},
        {"http://no-such-host.invalid/", -1, failure("ドメインが見つからないか、不正なURLです", "(115,")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        core.reset();
        bootWith("[httpget " + attributes(c.url) + "]");
        runRequest();
        EXPECT_EQ(code(), c.code);
        EXPECT_EQ(data().substr(0, c.data.size()), c.data);
        EXPECT_EQ(core->getVariables().getInt("handled"), 1);
    }
}

TEST_F(HttpTagsTest, DownloadsGoToTheSaveFolderOnlyWhenComplete) {
    Reply reply{{HttpTestServer::response("200 OK", "file body")}};
    HttpTestServer server([&](const std::string&) { return reply; });
    bootWith("[httpget " + attributes(server.url("/f")) + " filename=got.txt]");
    runRequest();
    EXPECT_EQ(code(), 200);
    EXPECT_EQ(data(), "");
    std::ifstream in(saveDir.path() / "got.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "file body");

    reply.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\ncut"};
    core.reset();
    bootWith("[httpget " + attributes(server.url("/f")) + " filename=cut.txt]");
    runRequest();
    EXPECT_EQ(code(), -3);
    EXPECT_EQ(data(), failure("サーバからの受信に失敗しました", "(164,0)"));
    EXPECT_FALSE(std::filesystem::exists(saveDir.path() / "cut.txt"));
    EXPECT_FALSE(std::filesystem::exists(saveDir.path() / "cut.txt.download"));

    for (const char* name : {"..\\\\out.txt", "/tmp/out.txt", "c:out.txt", "a/../../out.txt"})
        expectRefusedDownload(server.url("/f"), name);
    EXPECT_EQ(server.requests().size(), 2u);  // the refused names were never requested
}

// A download into a folder that is not there fails as a failed receive does, and a line of its own
// says why: no folder is made for it.
TEST_F(HttpTagsTest, ADownloadIntoAMissingFolderSaysSo) {
    HttpTestServer server(
        [](const std::string&) { return Reply{{HttpTestServer::response("200 OK", "file body")}}; });
    for (const char* name : {"nowhere/got.txt", "nowhere/deeper/got.txt"}) {
        SCOPED_TRACE(name);
        core.reset();
        bootWith("[httpget " + attributes(server.url("/f")) + " filename=" + name + "]");
        runRequest();
        EXPECT_EQ(code(), -3);
        const std::vector<std::string> lines = takeLogWith("filenameパラメータ");
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find(CHttpSocket::kNoFolder), std::string::npos) << lines[0];
        EXPECT_FALSE(std::filesystem::exists(saveDir.path() / "nowhere"));
    }
    // Into a folder that is there, the same download lands.
    std::filesystem::create_directory(saveDir.path() / "somewhere");
    core.reset();
    bootWith("[httpget " + attributes(server.url("/f")) + " filename=somewhere/got.txt]");
    runRequest();
    EXPECT_EQ(code(), 200);
    EXPECT_TRUE(takeLogWith("filenameパラメータ").empty());
    EXPECT_TRUE(std::filesystem::exists(saveDir.path() / "somewhere" / "got.txt"));
}

// A pack-only game whose save folder is the game folder (the default): a download named by a save's
// variables never lands on the game's code, settings or plug-ins, nor beside the pack under a name the
// pack holds, where the game's own next jump would read it instead of the pack's.
TEST_F(HttpTagsTest, DownloadsNeverReplaceTheGamesCodeOrShadowItsPack) {
    PackOnlyGame game({{"chapter.iet", "[stop]"}, {"data\\bg.png", "png"}});
    game.write("main.iet", "[stop]\n");
    HttpTestServer server(
        [](const std::string&) { return Reply{{HttpTestServer::response("200 OK", "[jump]")}}; });
    for (const char* name :
         {"main.iet", "Chapter.IET", "chapter", "data/bg.png", "plug.so", "libplug.dll", "tag.ini"}) {
        expectRefusedDownload(server.url("/f"), name);
        const std::vector<std::string> refusals = takeLogWith("filenameパラメータ");
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].rfind("httpgetタグ filenameパラメータのファイルには書き込めません。 (" +
                                        std::string(name) + ": ",
                                    0),
                  0u)
            << refusals[0];
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(namesIn(game.path()), (std::vector<std::string>{"main.iet", "root.pfs"}));
    std::ifstream script(game.path() / "main.iet");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(script), {}), "[stop]\n");

    // A game's own download still lands where it asks (into a folder that is there: none is made).
    std::filesystem::create_directory(game.path() / "dl");
    core.reset();
    bootWith("[httpget " + attributes(server.url("/f")) + " filename=dl/x.png]");
    runRequest();
    EXPECT_EQ(code(), 200);
    EXPECT_TRUE(std::filesystem::exists(game.path() / "dl" / "x.png"));
}

// A file field reads the game's data or a file of the save folder, never another file a save's
// variables name: the field is left out with one log line, and the request goes on.
TEST_F(HttpTagsTest, PostSendsNoFileFromOutsideTheGameAndTheSaveFolder) {
    HttpTestServer server(
        [](const std::string&) { return Reply{{HttpTestServer::response("201 Created", "ok")}}; });
    bootWith("[httppost " + attributes(server.url("/form")) +
             " key0=a file0=/etc/passwd key1=b file1=../x.txt key2=c value2=v]");
    runRequest();
    EXPECT_EQ(code(), 201);
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string request = server.requests()[0];
    EXPECT_EQ(request.substr(request.size() - 7), "\r\n\r\nc=v");
    const std::vector<std::string> refusals = takeLogWith("送れません");
    const std::string why = ": it is neither the game's data nor a file of the save folder)";
    EXPECT_EQ(refusals,
              (std::vector<std::string>{
                  "httppostタグ file0パラメータで指定されたファイルは送れません。 (/etc/passwd" + why,
                  "httppostタグ file1パラメータで指定されたファイルは送れません。 (../x.txt" + why,
              }));
}

// A server that never stops sending fills no disk: past its bound the download fails as a broken
// transfer does, and the file it was to replace stays as it was.
TEST_F(HttpTagsTest, AnEndlessDownloadStopsAtItsBoundAndKeepsTheOldFile) {
    const DownloadLimits limits(256 << 10, 0);
    HttpTestServer server([](const std::string&) { return endlessBody(); });
    std::ofstream(saveDir.path() / "got.txt") << "old";
    bootWith("[httpget " + attributes(server.url("/f")) + " filename=got.txt]");
    runRequest();
    EXPECT_EQ(code(), -3);
    EXPECT_EQ(data(), failure("サーバからの受信に失敗しました", "(367,0)"));
    EXPECT_EQ(core->getVariables().getInt("handled"), 1);
    std::ifstream in(saveDir.path() / "got.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_EQ(namesIn(saveDir.path()), std::vector<std::string>{"got.txt"});
}

TEST_F(HttpTagsTest, CancelTimeOutAndASecondTagWhileOneRuns) {
    Reply silent;
    silent.hang = true;
    HttpTestServer server([&](const std::string&) { return silent; });
    bootWith("[httpget " + attributes(server.url("/slow")) + "]");
    frame(1);
    ASSERT_EQ(status(), CVelorin::STATUS_HTTP);

    // A second request while one runs is logged and changes nothing.
    CScriptBlock second("httpget", "url", server.url("/other"), 0);
    core->findModule<CHttpTags>()->tagHttp(second, false);
    EXPECT_FALSE(takeLog().empty());
    EXPECT_EQ(status(), CVelorin::STATUS_HTTP);

    core->getVariables().setInt("s.http.cancel", 1);
    frame(1);
    EXPECT_NE(status(), CVelorin::STATUS_HTTP);
    EXPECT_EQ(core->getVariables().getString("c"), "");
    EXPECT_EQ(core->getVariables().getInt("handled"), 0);

    // The engine clock ends a request that gets no answer after a minute.
    core.reset();
    bootWith("[httpget " + attributes(server.url("/slow")) + "]");
    for (int i = 0; i < 200 && status() != CVelorin::STATUS_HTTP; ++i) frame(1);
    for (int i = 0; i < 100 && status() == CVelorin::STATUS_HTTP; ++i) {
        frame(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(code(), -3);
    EXPECT_EQ(data(), failure("サーバからの受信に失敗しました", "(456,10060)"));
}

TEST_F(HttpTagsTest, UnsafeHeadersOrFieldsAreRefusedAndCredentialsNeverLogged) {
    HttpTestServer server(
        [](const std::string&) { return Reply{{HttpTestServer::response("200 OK", "ok")}}; });
    bootWith("[httpget " + attributes(server.url("/secret")) +
             " header_key0=authorization header_value0=\"Bearer s3cret\" header_key1=X-Plain "
             "header_value1=shown]");
    runRequest();
    EXPECT_EQ(code(), 200);
    bool masked = false;
    for (const std::string& line : takeLog()) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        masked = masked || (line.find("header_value0=\"***\"") != std::string::npos &&
                            line.find("header_value1=\"shown\"") != std::string::npos);
    }
    EXPECT_TRUE(masked);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].find("authorization: Bearer s3cret\r\n"), std::string::npos);

    const std::pair<std::string, std::string> refused[] = {
        {"header_value0", "1\r\nX-Evil: 1"},
        {"header_key0", "X\nY"},
        {"value0", std::string("a\0b", 3)},
        // Header names that are no tokens: the request could not be sent as written.
        {"header_key0", "X Y"},
        {"header_key0", "X:Y"},
        {"header_key0", ""},
        {"header_key0", "\x83\x5c"}};
    for (const auto& [key, value] : refused) {
        SCOPED_TRACE(key);
        CScriptBlock tag("httppost", "url", server.url("/x"), 0);
        tag.setAttribute("varname_code", "c");
        tag.setAttribute("varname_data", "d");
        tag.setAttribute("header_key0", "X-A");
        tag.setAttribute("header_value0", "1");
        tag.setAttribute("key0", "k");
        tag.setAttribute("value0", "v");
        tag.setAttribute(key, value);
        core->findModule<CHttpTags>()->tagHttp(tag, false);
        EXPECT_EQ(code(), -1);
        EXPECT_EQ(data(), failure("ドメインが見つからないか、不正なURLです", "(0,0)"));
        const std::vector<std::string> log = takeLog();
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find(key + "パラメータ"), std::string::npos);
        frame(1);
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

// An HTTP tag whose handler is the tag itself sends its request once more for the event, and that
// second request, being the handler, ends with its result: no third request, no jump to its label.
TEST_F(HttpTagsTest, AHandlerThatIsAnHttpTagRunsOncePerEvent) {
    HttpTestServer server(
        [](const std::string&) { return Reply{{HttpTestServer::response("200 OK", "ok")}}; });
    for (const char* target : {"", "label=done "}) {
        SCOPED_TRACE(target);
        core.reset();
        const size_t before = server.requests().size();
        bootWith("[httpget url=\"" + server.url("/again") + "\" varname_code=c varname_data=d " + target +
                 "handler=httpget]");
        runRequest();
        for (int i = 0; i < 50; ++i) {
            frame(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(server.requests().size() - before, 2u);
        EXPECT_EQ(status(), CVelorin::STATUS_STOP);
        EXPECT_EQ(code(), 200);
        EXPECT_TRUE(core->getCallStack().empty());
    }
}
