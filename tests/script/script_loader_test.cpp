#include "script/language/script_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"
#include "platform/files/fs.h"
#include "platform/system/charset.h"
#include "script/vsb_writer.h"

using namespace velorin;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

namespace {

struct LogLine {
    int level;
    std::string text;
};

// Records the code it is given; code that contains "error" fails with the message "boom".
class RecordingLua : public ILuaRunner {
public:
    explicit RecordingLua(CScriptLoader& loader) : loader_(loader) {}
    bool runLua(const std::string& code, std::string& error) override {
        runs.push_back(code);
        filedWhileRunning = !loader_.getScripts().empty();
        if (code.find("error") == std::string::npos) return false;
        error = "boom";
        return true;
    }
    std::vector<std::string> runs;
    bool filedWhileRunning = false;

private:
    CScriptLoader& loader_;
};

// Each test runs in a fresh game folder of its own, as the current directory.
class ScriptLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setGameCharset(0);
        previous_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("velorin-loader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(platform::setCurrentDirectory(platform::toEnginePath(dir_.string())).ok());
        clearPackCaches();
        loader_.setLogger([this](int level, const std::string& text) {
            log_.push_back({level, platform::convertCharsetLenient(text, "CP932", "UTF-8", "?")});
        });
        loader_.setLuaRunner(&lua_);
    }
    void TearDown() override {
        EXPECT_TRUE(platform::setCurrentDirectory(platform::toEnginePath(previous_.string())).ok());
        std::filesystem::remove_all(dir_);
        clearPackCaches();
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::vector<std::string> logTexts() const {
        std::vector<std::string> out;
        for (const LogLine& line : log_) out.push_back(std::to_string(line.level) + " " + line.text);
        return out;
    }

    std::filesystem::path previous_;
    std::filesystem::path dir_;
    CScriptLoader loader_;
    RecordingLua lua_{loader_};
    std::vector<LogLine> log_;
};

}  // namespace

TEST_F(ScriptLoaderTest, OpensTheNameWithIetAndFilesItUnderThatName) {
    write("main.iet", "*start\n[a]\n");
    std::string name = "main";
    ASSERT_FALSE(loader_.loadScript(name));
    EXPECT_EQ(name, "main.iet");
    const CScriptFile* file = loader_.find("main.iet");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->blocks.size(), 1u);
    EXPECT_TRUE(file->blocks[0] == CScriptBlock("a", 2));
    EXPECT_THAT(file->labels, UnorderedElementsAre(Pair("start", 0)));

    // Filed once: later loads read nothing, even when the file changed or went.
    std::filesystem::remove(dir_ / "main.iet");
    name = "main";
    EXPECT_FALSE(loader_.loadScript(name));
    EXPECT_EQ(name, "main.iet");
    name = "main.iet";
    EXPECT_FALSE(loader_.loadScript(name));
    EXPECT_EQ(loader_.getScripts().size(), 1u);
}

TEST_F(ScriptLoaderTest, TheGivenNameWinsOverTheNameWithIet) {
    write("a", "[plain]");
    write("a.iet", "[with_extension]");
    std::string name = "a";
    ASSERT_FALSE(loader_.loadScript(name));
    EXPECT_EQ(name, "a");
    EXPECT_EQ(loader_.find("a")->blocks.at(0).getName(), "plain");
}

TEST_F(ScriptLoaderTest, MissingAndEmptyFiles) {
    std::string name = "nothing";
    EXPECT_TRUE(loader_.loadScript(name));
    EXPECT_EQ(name, "nothing");
    EXPECT_TRUE(loader_.getScripts().empty());

    write("empty.iet", "");
    name = "empty.iet";
    ASSERT_FALSE(loader_.loadScript(name));
    EXPECT_TRUE(loader_.find("empty.iet")->blocks.empty());
    EXPECT_TRUE(loader_.find("empty.iet")->labels.empty());
}

// A pack answers only an entry's exact letters: a script named in others does not open, and one
// level-2 line names the entry the name gives (the name completed with ".iet" when only that gives
// one). A name no pack gives in any letters says nothing beyond the failure.
TEST_F(ScriptLoaderTest, AScriptNamedInOtherLettersThanAPacksEntryNamesTheEntry) {
    ASSERT_FALSE(
        velorin::testing::writeBytes("root.pfs", velorin::testing::buildPack({{"side1.iet", "[a]"}})));
    const std::string tail =
        "\" of \"root.pfs\" in letters only, so it does not open: entries are matched by "
        "their exact letters; write the name in the entry's letters";
    const struct {
        const char* name;
        std::vector<std::string> said;
    } cases[] = {
        {"SIDE1.IET", {"2 script \"SIDE1.IET\" differs from the entry \"side1.iet" + tail}},
        {"Side1", {"2 script \"Side1.iet\" differs from the entry \"side1.iet" + tail}},
        {"side2.iet", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        std::string name = c.name;
        EXPECT_TRUE(loader_.loadScript(name));
        EXPECT_EQ(logTexts(), c.said);
    }
    std::string name = "side1";
    log_.clear();
    ASSERT_FALSE(loader_.loadScript(name));
    EXPECT_EQ(name, "side1.iet");
    EXPECT_THAT(log_, IsEmpty());
}

// A script saved as UTF-8 in a game whose scripts are Shift_JIS loads and shows garbled text: one
// level-1 line names the file and the first line that is not plain ASCII. Scripts in the game's own
// character set, and plain ASCII, say nothing.
TEST_F(ScriptLoaderTest, AUtf8ScriptInAShiftJisGameIsNamed) {
    std::string sjisText;
    ASSERT_TRUE(platform::convertCharset("[t]\n\nこんにちは\n", "UTF-8", "CP932", sjisText).ok());
    const std::string named =
        "1 %s: the script is UTF-8, but without CHARSET=utf-8 in system.ini the game reads it as "
        "Shift_JIS and its text shows garbled";
    struct Case {
        const char* name;
        std::string bytes;
        int charset;
        std::string line;  // "" for none; %s stands for "<file>(<line>)"
    };
    const Case cases[] = {
        {"utf8.iet", "[t]\n\nこんにちは\n", 0, "utf8.iet(3)"},
        {"bom.iet", "\xEF\xBB\xBF[t]\n", 0, "bom.iet(1)"},
        {"sjis.iet", sjisText, 0, ""},
        {"ascii.iet", "[t]\nhello\n", 0, ""},
        {"game_utf8.iet", "[t]\n\nこんにちは\n", 2, ""},
    };
    for (const Case& c : cases) {
        write(c.name, c.bytes);
        loader_.setCharset(c.charset);
        log_.clear();
        std::string name = c.name;
        ASSERT_FALSE(loader_.loadScript(name)) << c.name;
        std::vector<std::string> expected;
        if (!c.line.empty()) {
            std::string line = named;
            line.replace(line.find("%s"), 2, c.line);
            expected.push_back(line);
        }
        EXPECT_EQ(logTexts(), expected) << c.name;
    }
}

TEST_F(ScriptLoaderTest, RunsLuaBlocksAndKeepsThemWithoutTheirCode) {
    write("s.iet", "[t]\n[lua]\nok()\n[/lua]\n[lua]error()[/lua]\n[else]\n");
    std::string name = "s.iet";
    ASSERT_FALSE(loader_.loadScript(name));
    EXPECT_THAT(lua_.runs, ElementsAre("\nok()\n", "error()"));
    EXPECT_FALSE(lua_.filedWhileRunning);
    const auto& blocks = loader_.find("s.iet")->blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(blocks[1] == CScriptBlock("lua", "script", "", 4));
    EXPECT_TRUE(blocks[2] == CScriptBlock("lua", "script", "", 5));
    // The Lua errors come first, then the parser's messages, each behind the file name.
    EXPECT_THAT(logTexts(),
                ElementsAre("1 s.iet(5): [Lua] boom", "1 s.iet(6): else に対応する if が見つかりません。"));
}

TEST_F(ScriptLoaderTest, ACommentThatBeginsInsideALineOfTextIsNamedOnce) {
    // Line by line: text with a ";" or "//" in it loses the rest of the line, its "@" too; comment
    // lines of their own, comments after a tag or a click mark, and escaped markers are meant.
    write("s.iet",
          "[&linetag allow=0]\n"                      // 1
          "; a comment line\n"                        // 2
          "Wait; then go on.@\n"                      // 3
          "[rp] ; after a tag\n"                      // 4
          "Done.@ // after a click mark\n"            // 5
          "See http://example.com for more.@\n"       // 6
          "Semicolon\\; kept, slashes \\// kept.@\n"  // 7
          "\t; a comment after a tab\n"               // 8
          "Tabbed\t; note\n"                          // 9
          "[r]text [l] then; rest [r]\n");            // 10
    std::string name = "s.iet";
    ASSERT_FALSE(loader_.loadScript(name));
    const std::string tail =
        " inside a line of text begins a comment: the rest of the line is not read, "
        "any \"@\" or tag in it too (write ";
    EXPECT_THAT(logTexts(), ElementsAre("2 s.iet(3): \";\"" + tail + "\"\\;\" to show it as text)",
                                        "2 s.iet(6): \"//\"" + tail + "\"\\/\\/\" to show it as text)",
                                        "2 s.iet(9): \";\"" + tail + "\"\\;\" to show it as text)",
                                        "2 s.iet(10): \";\"" + tail + "\"\\;\" to show it as text)"));
    // What the comments took is gone, as before: only the "@"s of lines 5 and 7 make blocks.
    int clickWaits = 0;
    for (const CScriptBlockView block : loader_.find("s.iet")->blocks) clickWaits += block.getName() == "@";
    EXPECT_EQ(clickWaits, 2);
}

TEST_F(ScriptLoaderTest, LineTagsReadTagIniFromTheGameFolder) {
    write("s.iet", "face alice,24\n");
    std::string name = "s.iet";
    ASSERT_FALSE(loader_.loadScript(name));
    EXPECT_TRUE(loader_.find("s.iet")->blocks.empty());
    EXPECT_THAT(
        logTexts(),
        ElementsAre(
            "1 s.iet(2): スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、"
            "無視されます。"));

    // "tag.ini" is read again for every file.
    write("tag.ini", "[face]\r\n0=name\r\n1=size\r\n");
    write("t.iet", "face alice,24\n");
    name = "t.iet";
    ASSERT_FALSE(loader_.loadScript(name));
    const auto& blocks = loader_.find("t.iet")->blocks;
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].getAttribute("name"), "alice");
    EXPECT_EQ(blocks[0].getAttribute("size"), "24");
}

TEST_F(ScriptLoaderTest, CompiledFiles) {
    const std::string vsb = VsbWriter(2, '\x09').block("lua", 2, {{"script", "error()"}}).label("L").bytes();
    write("c.iet", vsb);
    std::string name = "c";
    ASSERT_FALSE(loader_.loadScript(name));
    EXPECT_THAT(lua_.runs, ElementsAre("error()"));
    const CScriptFile* file = loader_.find("c.iet");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->blocks.size(), 1u);
    EXPECT_TRUE(file->blocks[0] == CScriptBlock("lua", "script", "", 2));
    EXPECT_THAT(file->labels, UnorderedElementsAre(Pair("L", 1)));
    EXPECT_THAT(logTexts(), ElementsAre("1 c.iet(2): [Lua] boom"));

    // A damaged compiled file is not filed.
    log_.clear();
    write("d.iet", vsb.substr(0, vsb.size() - 3));
    name = "d.iet";
    EXPECT_TRUE(loader_.loadScript(name));
    EXPECT_EQ(loader_.find("d.iet"), nullptr);
    EXPECT_THAT(logTexts(),
                ElementsAre("1 d.iet: コンパイル済みスクリプトが壊れているため、読み込めません。"));

    // A fifth byte other than 0 makes it script text.
    write("e.iet", "VSB1x\n");
    name = "e.iet";
    ASSERT_FALSE(loader_.loadScript(name));
    EXPECT_EQ(loader_.find("e.iet")->blocks.at(0).getName(), "VSB1x");
}
