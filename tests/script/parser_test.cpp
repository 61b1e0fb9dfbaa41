#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ini.h"
#include "platform/system/charset.h"
#include "script/language/velorin_parser.h"

using namespace velorin;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

namespace {

// Scripts are written here in UTF-8 and parsed as Shift_JIS.
std::string sjis(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(platform::convertCharset(utf8, "UTF-8", "CP932", out).ok()) << utf8;
    return out;
}

// The charset the blocks under test are in.
int g_charset = 0;

std::string utf8(const std::string& text) {
    return g_charset == 2 ? text : platform::convertCharsetLenient(text, "CP932", "UTF-8", "?");
}

// "line:name key=value ..." with the parser's 0x0B shown as "\v".
std::string show(const CScriptBlock& block) {
    auto visible = [](std::string s) {
        if (!s.empty() && s[0] == '\v') s.replace(0, 1, "\\v");
        return utf8(s);
    };
    std::string out = std::to_string(block.getLine()) + ":" + visible(block.getName());
    for (const auto& [key, value] : block.getAttributes()) {
        // Piece by piece: g++ 12 takes `" " + visible(key)` for an overlapping copy (-Wrestrict).
        out += ' ';
        out += visible(key);
        out += '=';
        out += utf8(value);
    }
    return out;
}

struct Parsed {
    std::vector<std::string> blocks;
    std::map<std::string, int32_t> labels;
    std::vector<std::string> messages;
};

std::shared_ptr<const CIni> tagIni(const std::string& text) {
    auto ini = std::make_shared<CIni>();
    ini->parse(text);
    return ini;
}

// Parses a UTF-8 script as Shift_JIS (or as UTF-8 with charset 2).
Parsed parse(const std::string& script, std::shared_ptr<const CIni> settings = nullptr, int charset = 0) {
    platform::setGameCharset(charset);
    g_charset = charset;
    const std::string bytes = charset == 2 ? script : sjis(script);
    CVelorinParser parser(std::move(settings));
    parser.setText(bytes, charset);
    parser.parse();
    Parsed out;
    for (const CScriptBlock& block : parser.getBlocks()) out.blocks.push_back(show(block));
    for (const auto& [name, index] : parser.getLabels()) out.labels[utf8(name)] = index;
    for (const std::string& message : parser.getMessages()) out.messages.push_back(utf8(message));
    return out;
}

// Parses raw bytes as Shift_JIS, for texts that must reach the parser exactly as written.
std::vector<CScriptBlock> parseBytes(const std::string& bytes) {
    CVelorinParser parser(nullptr);
    parser.setText(bytes, 0);
    parser.parse();
    return std::vector<CScriptBlock>(parser.getBlocks().begin(), parser.getBlocks().end());
}

const char kNoSettings[] =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
const char kNoEntry[] =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
    "不足しているため、無視されます。";

}  // namespace

TEST(Parser, BuildsBlocksWithLinesAndLabels) {
    Parsed p = parse(
        "*start\n"
        "[lyc id=bg file=\"a b.png\"]あい@う\n"
        "[p]\n"
        "*end");
    EXPECT_THAT(p.blocks, ElementsAre("2:lyc file=a b.png id=bg", "2:print data=あい", "2:@",
                                      "2:print data=う", "3:p"));
    EXPECT_THAT(p.labels, UnorderedElementsAre(Pair("start", 0), Pair("end", 5)));
    EXPECT_THAT(p.messages, IsEmpty());
}

TEST(Parser, LabelsAndLineTagsOnlyInTheFirstColumn) {
    Parsed p = parse(
        "*a\n"
        " *b\n"
        "\t*c\n"
        "/**/*d\n"
        "*a\n",
        nullptr);
    // A later label of the same name takes the later place; a space or comment before '*' makes text.
    EXPECT_THAT(p.blocks, ElementsAre("2:print data=*b", "4:print data=*d"));
    EXPECT_THAT(p.labels, UnorderedElementsAre(Pair("a", 2), Pair("c", 1)));
}

TEST(Parser, CountsLinesOfCrLfTextsAndKeepsCarriageReturnsOutOfText) {
    Parsed p = parse(
        "[a]\r\n"
        "\r\n"
        "[b k=v\r\n]\r\n"
        "「あ」\r\n"
        "[c q=\"x\r\ny\"]\r\n");
    EXPECT_THAT(p.blocks, ElementsAre("1:a", "4:b k=v", "5:print data=「あ」", "7:c q=x\r\ny"));
}

TEST(Parser, EscapesTakeTheNextCharacterLiterally) {
    Parsed p = parse(
        "[t]a\\@b\\[c\\;d\\\\e\n"
        "\\face alice\n"
        "  \\  あ\n"
        "[t]a@b[u]c\n");
    EXPECT_THAT(p.blocks, ElementsAre("1:t", "1:print data=a@b[c;d\\e", "2:print data=face alice",
                                      // plain leading spaces go; an escaped one keeps itself and the rest
                                      "3:print data=  あ", "4:t", "4:print data=a", "4:@", "4:print data=b",
                                      "4:u", "4:print data=c"));
}

TEST(Parser, ShiftJisTrailBytesAreNeverMarks) {
    // 表 ends in '\\', ァ in '@', ツ in '[' and ド in ']'.
    const std::string bytes = "[t v=\x95\x5c]\x83\x40\x95\x5c\x83\x5b\x83\x5d\n";
    const auto blocks = parseBytes(bytes);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].getAttribute("v"), "\x95\x5c");
    EXPECT_EQ(blocks[1].getAttribute("data"), "\x83\x40\x95\x5c\x83\x5b\x83\x5d");
}

// Text is passed over several characters at a time where it can be: runs of one-byte and two-byte
// characters of every length and at every offset end exactly at the tag or mark after them, and a
// trail byte that looks like one never ends them.
TEST(Parser, LongTextsOfMixedWidthsEndAtTheirStopAtAnyOffset) {
    // ツ ends in '[', 表 in '\\', ァ in '@', ド in ']'; あ is an ordinary kanji-range character.
    const std::string wide[] = {"\x83\x5b", "\x95\x5c", "\x83\x40", "\x83\x5d", "\x82\xa0"};
    for (int before = 0; before < 10; ++before) {
        for (int middle = 0; middle < 12; ++middle) {
            for (int after = 0; after < 10; after += 3) {
                std::string text(size_t(before), 'a');
                for (int i = 0; i < middle; ++i) text += wide[size_t(i + before) % 5];
                text += std::string(size_t(after), 'b');
                SCOPED_TRACE(::testing::Message() << before << " " << middle << " " << after);
                const auto blocks = parseBytes("[t]" + text + "[u]" + text + "@" + text + "\n");
                if (text.empty()) {
                    ASSERT_EQ(blocks.size(), 3u);
                    continue;
                }
                ASSERT_EQ(blocks.size(), 6u);
                EXPECT_EQ(blocks[1].getAttribute("data"), text);
                EXPECT_EQ(blocks[2].getName(), "u");
                EXPECT_EQ(blocks[3].getAttribute("data"), text);
                EXPECT_EQ(blocks[4].getName(), "@");
                EXPECT_EQ(blocks[5].getAttribute("data"), text);
            }
        }
    }
}

TEST(Parser, Utf8TextIsScannedByUtf8Characters) {
    Parsed p = parse("[t]「あ」@い\n", nullptr, 2);
    EXPECT_THAT(p.blocks, ElementsAre("1:t", "1:print data=「あ」", "1:@", "1:print data=い"));
}

TEST(Parser, CommentsOfAllThreeKinds) {
    Parsed p = parse(
        "; a whole line\n"
        "// another\n"
        "[a] /* a block\n"
        "over two lines */[b]\n"
        "[c]text;comment [x]\n"
        "[d]text//comment\n"
        "[e k=v;c]\n");
    // An unquoted value ends at a comment, which runs to the end of its line.
    EXPECT_THAT(p.blocks, ElementsAre("3:a", "4:b", "5:c", "5:print data=text", "6:d", "6:print data=text"));
}

// A lead byte takes the bytes after it whole, even where they make no valid character: a line break
// or closing marker it takes neither ends a comment nor counts as a line.
TEST(Parser, CommentsEndOnlyAtCharacterStarts) {
    struct Case {
        int charset;
        std::string bytes;
        std::vector<std::string> blocks;
    };
    const Case cases[] = {
        {0, "[a]\n; x\x81\n[b]\n[c]", {"1:a", "3:c"}},
        {0, "[a]/* \x81\n */[b]", {"1:a", "1:b"}},
        {2, "[a]/* \xe3*/ [b] */[c]", {"1:a", "1:c"}},
        {2, "[a]// \xe3\n\n[b]\n[c]", {"1:a", "2:c"}},
        {2, "[a]/*\xe3\n\n*/[b]\n[c]", {"1:a", "1:b", "2:c"}},
        // A block comment the text ends in leaves the parser at a line start after its line breaks.
        {0, "[&autoinsert target=linehead command=\"[h]\"]/* x\n\n", {"3:h", "3:print data="}},
    };
    for (const Case& c : cases) {
        platform::setGameCharset(c.charset);
        g_charset = c.charset;
        CVelorinParser parser(nullptr);
        parser.setText(c.bytes, c.charset);
        parser.parse();
        std::vector<std::string> blocks;
        for (const CScriptBlock& block : parser.getBlocks()) blocks.push_back(show(block));
        EXPECT_EQ(blocks, c.blocks) << c.bytes;
    }
}

TEST(Parser, BlankLinesAreLinesOfTabsAndCarriageReturnsOnly) {
    Parsed p = parse(
        "[&autoinsert target=blankline command=\"[blank]\"]\n"
        "; only a comment\n"
        "\t\r\n"
        "\n"
        " \n");
    // The line with a space is text (only spaces: no block), not a blank line.
    EXPECT_THAT(p.blocks, ElementsAre("3:blank", "4:blank"));
}

TEST(Parser, TagAttributes) {
    struct Case {
        const char* script;
        std::vector<std::string> blocks;
    };
    const Case cases[] = {
        {"[t a b=c d]", {"1:t 0=a 1=d b=c"}},
        {"[t x=\"q]uote ;x\" y=z]", {"1:t x=q]uote ;x y=z"}},
        {"[t x=a]b", {"1:t x=a", "1:print data=b"}},
        {"[t k=\"a\\\"b\"]", {"1:t k=a\"b"}},
        {"[t k=v k=w]", {"1:t k=w"}},
        {"[t a 0=b]", {"1:t 0=b"}},
        {"[t 0=b a]", {"1:t 0=a"}},
        {"[t \"p q\" k=\"v\"]", {"1:t 0=\"p 1=q\" k=v"}},
        {"[t\n  k = v\n  pos\n]", {"4:t 0=pos k=v"}},
        {"[t k=\"multi\nline\"]", {"2:t k=multi\nline"}},
        {"[t k=]", {"1:t k="}},
        {"[ ]", {}},
        {"[t k=\"open", {}},
        {"[t k=v", {}},
        {"[]", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.script).blocks, c.blocks) << c.script;
}

TEST(Parser, MessageTextOnePrintPerLine) {
    Parsed p = parse(
        "[t]  あい  \n"
        "　全角\n"
        "[t]   \n");
    // Only ASCII spaces lead off; trailing ones stay; a line of spaces gives nothing.
    EXPECT_THAT(p.blocks, ElementsAre("1:t", "1:print data=あい  ", "2:print data=　全角", "3:t"));
}

TEST(Parser, TheLastLineWithoutLineBreakStillEndsInText) {
    EXPECT_THAT(parse("[a]\n;comment").blocks, ElementsAre("1:a", "2:print data="));
    EXPECT_THAT(parse("[a]\n\t").blocks, ElementsAre("1:a", "2:print data="));
    EXPECT_THAT(parse("[a]\n").blocks, ElementsAre("1:a"));
    EXPECT_THAT(parse("").blocks, IsEmpty());
}

TEST(Parser, TextEndsAtTheFirstZeroByte) {
    const auto blocks = parseBytes(std::string("[a]\0[b]", 7));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].getName(), "a");
}

TEST(Parser, LineTagsWithoutSettings) {
    Parsed p = parse(
        "face alice,24\n"
        "cm\n"
        " face alice\n"
        "cm");
    EXPECT_THAT(p.blocks, ElementsAre("3:cm", "3:print data=face alice", "4:cm"));
    EXPECT_THAT(p.messages, ElementsAre(std::string("(2): ") + kNoSettings));
}

TEST(Parser, LineTagsNamedByTagSettings) {
    auto ini = tagIni("[face]\n0=name\n1=size\n");
    Parsed lf = parse(
        "[x]\n"
        "\n"
        "face alice,24\n"
        "\tface  bob ;not a comment\t,12\n"
        "face a,b,c\n"
        "cm\n",
        ini);
    // The line break is consumed before the block is made: a line tag carries the next line.
    EXPECT_THAT(lf.blocks, ElementsAre("1:x", "4:face name=alice size=24",
                                       "5:face name=bob ;not a comment\t size=12", "7:cm"));
    EXPECT_THAT(lf.messages, ElementsAre(std::string("(6): ") + kNoEntry));

    Parsed crlf = parse("[x]\r\n\r\nface alice,24\r\ncm\r\n", ini);
    // Values end at the carriage return (own line); a name alone ends at the line break (next line).
    EXPECT_THAT(crlf.blocks, ElementsAre("1:x", "3:face name=alice size=24", "5:cm"));
}

TEST(Parser, IfElseifElseCompileIntoJumps) {
    Parsed p = parse("[if exp=a]A[elseif exp=b]B[else]C[/if]D");
    EXPECT_THAT(p.blocks, ElementsAre("1:if \\vindex=3 exp=a", "1:print data=A", "0:\\vgoto \\vindex=7",
                                      "1:elseif \\vindex=6 exp=b", "1:print data=B", "0:\\vgoto \\vindex=7",
                                      "1:print data=C", "1:print data=D"));
    EXPECT_THAT(p.messages, IsEmpty());
    // The parser's own target replaces one the script wrote.
    EXPECT_THAT(parse("[if \vindex=9 exp=a]A[/if]").blocks,
                ElementsAre("1:if \\vindex=2 exp=a", "1:print data=A"));
}

TEST(Parser, NestedLoopsAndIfs) {
    Parsed p = parse(
        "[loop exp=1]\n"
        "[if exp=x][loop exp=2]\n"
        "[/loop][else]\n"
        "[/if][/loop]\n");
    EXPECT_THAT(p.blocks,
                ElementsAre("1:loop \\vindex=6 exp=1", "2:if \\vindex=5 exp=x", "2:loop \\vindex=4 exp=2",
                            "0:\\vgoto \\vindex=2", "0:\\vgoto \\vindex=5", "0:\\vgoto \\vindex=0"));
}

TEST(Parser, MisplacedControlTagsAreReportedAndLeftOut) {
    Parsed p = parse(
        "[else]\n"
        "[elseif]\n"
        "[/if]\n"
        "[/loop]\n"
        "[if][else][else]\n"
        "[elseif][/if]x\n");
    EXPECT_THAT(p.blocks, ElementsAre("5:if \\vindex=2", "0:\\vgoto \\vindex=2", "6:print data=x"));
    EXPECT_THAT(p.messages, ElementsAre("(1): else に対応する if が見つかりません。",
                                        "(2): elseif に対応する if が見つかりません。",
                                        "(3): /if に対応する if が見つかりません。",
                                        "(4): /loop に対応する loop が見つかりません。",
                                        "(5): else の次に else がきています。",
                                        "(6): else の次に elseif がきています。"));
}

TEST(Parser, ControlTagsLeftOpenJumpToTheEndOfTheFile) {
    Parsed p = parse(
        "[if exp=a]\n"
        "[elseif exp=b]\n"
        "[loop]\n"
        "x\n");
    EXPECT_THAT(p.blocks, ElementsAre("1:if \\vindex=2 exp=a", "0:\\vgoto \\vindex=5",
                                      "2:elseif \\vindex=5 exp=b", "3:loop \\vindex=5", "5:x"));
    EXPECT_THAT(p.messages, ElementsAre("(1): if に対応する /if が見つかりません。",
                                        "(3): loop に対応する /loop が見つかりません。"));
}

// A tag left open swallows what follows it without a word from the scan; the parser names the
// tag's line and where the slip shows. What the scan reads stays as it was.
TEST(Parser, TagsLeftOpenAreReportedWhereTheyOpen) {
    struct Case {
        const char* script;
        std::vector<std::string> blocks;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        // The next line's tag ends up among the attributes.
        {"[wait time=1\n[l]\n次へ\n",
         {"2:wait 0=[l time=1", "3:print data=次へ"},
         {"(1): \"[wait\" has no \"]\" before the \"[\" on line 2: what stands between is read as its "
          "attributes"}},
        // A line of text and then a tag with attributes of its own.
        {"あ\n[wait time=1\nこんにちは\n[font size=3]\n",
         {"1:print data=あ", "4:wait 0=こんにちは 1=[font size=3 time=1"},
         {"(2): \"[wait\" has no \"]\" before the \"[\" on line 4: what stands between is read as its "
          "attributes"}},
        {"[wait time=1\nthe rest\n",
         {},
         {"(1): \"[wait\" is never closed with \"]\": the rest of the file is read into it and dropped"}},
        {"あ\n[print data=\"Hello]\n[l]\nmore\n",
         {"1:print data=あ"},
         {"(2): \"[print\" opens a quoted value on line 2 that is never closed: the rest of the file is "
          "read into it and dropped"}},
        {"[t k=v\n  l=\"w\n",
         {},
         {"(1): \"[t\" opens a quoted value on line 2 that is never closed: the "
          "rest of the file is read into it and dropped"}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.script);
        EXPECT_EQ(p.blocks, c.blocks) << c.script;
        EXPECT_EQ(p.messages, c.messages) << c.script;
    }
}

// Brackets where they belong say nothing: in quotes, escaped, as a Shift_JIS trail byte, in text,
// and tags written over several lines.
TEST(Parser, TagsClosedAsWrittenSayNothing) {
    const char* const scripts[] = {
        "[t k=\"a[b]c\"]\n",
        "[t k=\"multi\n[line]\"]\n",
        "[t k=a\\[b]\n",
        // ゼ ends in the byte of '['.
        "[t k=ゼ l=\"ゼ\"]\n",
        "[lyc id=a\n     file=b.png\n     ]\n",
        "[t]text \\[not a tag]\n",
        "[lua]\nlocal t = {}\nt[1] = \"[\"\n[/lua]\n",
        "[t ; a comment [with a bracket\n k=v]\n",
    };
    for (const char* script : scripts) EXPECT_THAT(parse(script).messages, IsEmpty()) << script;
}

TEST(Parser, LuaCodeIsCutOutRaw) {
    Parsed p = parse(
        "[t]\n"
        "[lua]\n"
        "local s = \"[x] ; // \\\\\"\r\n"
        "[/lua]*after\n"
        "[u]");
    EXPECT_THAT(p.blocks, ElementsAre("1:t", "4:lua script=\nlocal s = \"[x] ; // \\\\\"\r\n", "5:u"));
    // "[/lua]" at the start of a line leaves the parser at a line start: '*' right after it is a label.
    EXPECT_THAT(p.labels, UnorderedElementsAre(Pair("after", 2)));

    EXPECT_THAT(parse("[lua]code\n[t]").blocks, ElementsAre("2:lua"));
    // "[/lua]" counts only at a character start: here its '[' is the trail byte of a kanji.
    const auto blocks = parseBytes("[lua]x\x83[/lua][/lua]");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].getAttribute("script"), "x\x83[/lua]");
}

TEST(Parser, BlankLineCommandAfterLuaEndAtLineStart) {
    Parsed p = parse(
        "[&autoinsert target=blankline command=\"[b]\"]\n"
        "[lua]\n"
        "[/lua]\n"
        "\n"
        "[t]\n");
    EXPECT_THAT(p.blocks, ElementsAre("3:lua script=\n", "3:b", "4:b", "5:t"));
}

TEST(Parser, LinetagDirective) {
    auto ini = tagIni("[face]\n0=name\n");
    EXPECT_THAT(parse("[&linetag allow=0]\nface a\n", ini).blocks, ElementsAre("2:print data=face a"));
    EXPECT_THAT(parse("[&linetag]\nface a\n", ini).blocks, ElementsAre("2:print data=face a"));
    EXPECT_THAT(parse("[&linetag allow=1 prefix=#]\n#face a\nface b\n*l\n", ini).blocks,
                ElementsAre("3:face name=a", "3:print data=face b"));
    EXPECT_THAT(parse("[&linetag allow=0][&linetag allow=1]\nface a\n", ini).blocks,
                ElementsAre("3:face name=a"));
    // A line tag named with '&' is a directive, so line tags can switch themselves off.
    EXPECT_THAT(parse("&linetag\nface a\n", ini).blocks, ElementsAre("2:print data=face a"));
}

TEST(Parser, ScpsupportInsertsAfterLineEnds) {
    Parsed p = parse(
        "[&scpsupport mode=add char=」 command=@]\n"
        "[&scpsupport mode=addsp char=」 command=r]\n"
        "[&scpsupport mode=add command=p]\n"
        "「あ」\n"
        "い\n"
        "[&scpsupport]\n"
        "う\n"
        "[&scpsupport mode=bad]\n"
        "[&scpsupport command=x]\n");
    EXPECT_THAT(p.blocks, ElementsAre("4:print data=「あ」", "4:@", "4:r", "5:print data=い", "5:p",
                                      "7:print data=う"));
    EXPECT_THAT(p.messages, ElementsAre("(8): &scpsupport modeパラメータが不正です。",
                                        "(9): &scpsupport modeパラメータが不正です。"));
}

TEST(Parser, AutoinsertCommandsAreNotInsertedIntoThemselves) {
    Parsed p = parse(
        "[&autoinsert target=linehead command=\"\\\\head\"]\n"
        "[&autoinsert target=lineend command=\"[end]\"]\n"
        "あ\n"
        "[&autoinsert target=linehead][&autoinsert target=other command=x]\n"
        "い\n");
    // The inserted "\\head" starts a line of text itself, yet no second line-head command follows.
    EXPECT_THAT(p.blocks,
                ElementsAre("3:print data=head", "3:print data=あ", "3:end", "5:print data=い", "5:end"));
}

TEST(Parser, UnknownDirectivesAreReported) {
    Parsed p = parse("\n[&nothing a=1]x");
    EXPECT_THAT(p.blocks, ElementsAre("2:print data=x"));
    EXPECT_THAT(p.messages,
                ElementsAre("(2): 未知のプリプロセッサ &nothing が見つかりました。無視されます。"));
}

namespace {

// A parser that reads every attribute the general way, to hold the simple-attribute reading against.
class GeneralParser : public CVelorinParser {
public:
    GeneralParser() : CVelorinParser(nullptr) { simpleAttributes_ = false; }
};

// Every block (line, name, attributes), label and message, as exact bytes.
std::string dump(CVelorinParser& parser, const std::string& bytes, int charset) {
    parser.setText(bytes, charset);
    parser.parse();
    std::string out;
    for (const CScriptBlock& block : parser.getBlocks()) {
        out += std::to_string(block.getLine()) + ":" + block.getName();
        // Each text after its length, so that no byte in a key or value can pass for a separator.
        block.forEachAttribute([&](std::string_view key, std::string_view value) {
            for (std::string_view part : {key, value})
                out.append(" " + std::to_string(part.size()) + ":").append(part);
        });
        out += "\n";
    }
    for (const auto& [name, index] : parser.getLabels())
        out += "*" + name + "=" + std::to_string(index) + "\n";
    for (const std::string& message : parser.getMessages()) out += "!" + message + "\n";
    return out;
}

void expectSameAsGeneral(const std::string& bytes, int charset) {
    CVelorinParser simple(nullptr);
    GeneralParser general;
    EXPECT_EQ(dump(simple, bytes, charset), dump(general, bytes, charset))
        << "charset " << charset << ": " << bytes;
}

}  // namespace

TEST(Parser, SimpleAttributesReadAsTheGeneralReadingDoes) {
    // Shift_JIS: 表 ends in '\\', ァ in '@', ツ in '[', ド in ']'; a lone lead byte ends the last texts.
    const std::string kanji = "\x95\x5c\x83\x40\x83\x5b\x83\x5d";
    const std::string cases[] = {
        "[t k=v]",
        "[t k=\"v\"]",
        "[t a=1 b=\"2\" c=3]x\n",
        "[t k=v ]",
        "[t k=\"v\"  ]",
        "[t k=v\n]",
        "[t k=v\nl=w]\n",
        "[t k=\"a]b\" l=c]",
        "[t k=\"a=b\" l=\"\"]",
        "[t k=\"a;b//c/*d\tx\"]",
        "[t k=\"a\\\"b\"]",
        "[t k=\"a\nb\"]",
        "[t k=\"open",
        "[t k=\"open\n",
        "[t k=v",
        "[t k=",
        "[t k=]",
        "[t k= v]",
        "[t k =v]",
        "[t k=\nv]",
        "[t =v k=w]",
        "[t k==v]",
        "[t k=a\\]b]",
        "[t k=a\tb]",
        "[t k=a/b]",
        "[t k=a//b]\nx",
        "[t k=a/*c*/b]",
        "[t k=a;b]\nx",
        "[t k=a\"b c=\"d e\"]",
        "[t a\"b=c]",
        "[t pos k=v pos2]",
        "[t k=v pos]",
        "[t k=v k=w]",
        "[t k=\"" + kanji + "\"]",
        "[t k=" + kanji + "]",
        "[t k=" + kanji + " l=\"" + kanji + "\"]",
        "[t k=\x95",
        "[t k=\"\x95",
        "[t k=\"\x95\"]",
        "[t \x95\x5c=v]",
        "[t k=v]\n[u l=w]@\n",
        "*label\n[if exp=\"f.a==1\"]a[elseif exp=f.b]b[else]c[/if]\n",
        "[&autoinsert target=lineend command=\"[end]\"]\na\n",
        "[t k=v\r\n]\r\n",
        "[t k=v\r]",
        "[t]",
        "[t",
        "[t\n]",
        "[t\tk=v]",
        "[ t k=v]",
        "[t/u k=v]",
        "[t//c\n]",
        "[t;c\n]",
        "[t/*c*/k=v]",
        "[t\\]u]",
        "[t@u]",
        "[t=u]",
        "[\x95\x5c k=v]",
        "[t\x95\x5c]",
        "[t k=v][u][v w=\"x\"]\n",
    };
    for (const std::string& bytes : cases) {
        expectSameAsGeneral(bytes, 0);
        expectSameAsGeneral(bytes, 2);
    }

    // Mixes of the pieces the cases above are made of, tag after tag.
    const std::string pieces[] = {"k",          "key_2",      "=",
                                  "\"",         " ",          "  ",
                                  "\n",         "\t",         "\r",
                                  "]",          "[t ",        "\\",
                                  "v",          "0x1f",       "/",
                                  "//",         "/*",         "*/",
                                  ";",          "@",          "a b",
                                  kanji,        "\x95",       "\xe3\x81\x82",
                                  " k=v",       " k=\"v w\"", " key_2=\"" + kanji + "\"",
                                  " k=" + kanji};
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int script = 0; script < 2000; ++script) {
        std::string bytes = next() % 4 ? "[t " : "[";
        const uint32_t count = 2 + next() % 12;
        for (uint32_t i = 0; i < count; ++i) bytes += pieces[next() % std::size(pieces)];
        if (next() % 2) bytes += "]";
        expectSameAsGeneral(bytes, static_cast<int>(next() % 2) * 2);
    }
}
