/*
 * Tests the reader of compiled scripts on byte strings built with VsbWriter. isCompiledScript
 * judges only the header, while readCompiledScript fills a block list and a label map and returns
 * false on success and true on damage. One sample is read whole and also cut at every length,
 * which checks both what it decodes to and that no count or length reads past the input.
 */
#include "script/language/compiled_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "script/vsb_writer.h"

using namespace velorin;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

namespace {

std::string sample() {
    return VsbWriter(7, '\x7f')
        .label("start")
        .block("lyc", 3, {{"id", "1"}, {"file", "a.png"}, {"id", "2"}})
        .u32(2)
        .text("skipped")
        .block("print", -1, {{"data", std::string("x\0y", 3)}})
        .label("again")
        .label("again")
        .u32(0)
        .text("@")
        .u32(4)
        .u32(0)
        .bytes();
}

}  // namespace

TEST(CompiledScript, ReadsBlocksAndLabels) {
    std::vector<CScriptBlock> blocks;
    std::map<std::string, int32_t> labels;
    ASSERT_TRUE(isCompiledScript(sample()));
    ASSERT_FALSE(readCompiledScript(sample(), blocks, labels));
    ASSERT_EQ(blocks.size(), 3u);
    // A repeated key keeps its first value; a text ends at its first 0 byte.
    EXPECT_EQ(blocks[0].getAttributes().size(), 2u);
    EXPECT_EQ(blocks[0].getAttribute("id"), "1");
    EXPECT_EQ(blocks[0].getAttribute("file"), "a.png");
    EXPECT_EQ(blocks[0].getLine(), 3);
    EXPECT_TRUE(blocks[1] == CScriptBlock("print", "data", "x", -1));
    EXPECT_TRUE(blocks[2] == CScriptBlock("@", 4));
    // A label holds the index of the block after it. "start" comes before any block, so it maps to
    // 0. "again" follows two blocks, so it maps to 2, and its repeat adds no second entry.
    EXPECT_THAT(labels, UnorderedElementsAre(Pair("start", 0), Pair("again", 2)));
}

TEST(CompiledScript, LabelAtTheEndPointsAtTheBlockCount) {
    std::vector<CScriptBlock> blocks;
    std::map<std::string, int32_t> labels;
    ASSERT_FALSE(readCompiledScript(VsbWriter(2).block("a", 1, {}).label("end").bytes(), blocks, labels));
    EXPECT_THAT(labels, UnorderedElementsAre(Pair("end", 1)));
}

TEST(CompiledScript, HeaderDecidesWhatIsCompiled) {
    EXPECT_TRUE(isCompiledScript(std::string("VSB\x00\x00", 5)));
    EXPECT_TRUE(isCompiledScript("VSB\x01"));  // its terminating 0 stands in for the fifth byte
    // This has the same fourth byte as the accepted header above but a nonzero fifth byte, so it
    // is refused.
    EXPECT_FALSE(isCompiledScript("VSB\x01\x01\x00\x00\x00\x00"));
    EXPECT_FALSE(isCompiledScript("VSB"));
    EXPECT_FALSE(isCompiledScript("[VSB]"));
}

TEST(CompiledScript, DamagedFilesFailWithoutReadingPastTheEnd) {
    const std::string whole = sample();
    for (size_t size = 0; size < whole.size(); ++size) {
        std::vector<CScriptBlock> blocks;
        std::map<std::string, int32_t> labels;
        // A copy of exactly `size` bytes, so that the sanitizers see any read past it.
        const std::string cut = whole.substr(0, size);
        EXPECT_TRUE(readCompiledScript(cut, blocks, labels)) << size;
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"record count", VsbWriter(0xFFFFFFFF).bytes()},
        {"text length", VsbWriter(1).u32(0).u32(0xFFFFFFFF).bytes()},
        {"text length + 1 wraps", VsbWriter(1).u32(0).u32(0xFFFFFFFF).bytes() + std::string(64, 'x')},
        {"attribute count", VsbWriter(1).u32(0).text("t").u32(1).u32(0x7FFFFFFF).text("k").text("v").bytes()},
    };
    for (const Case& c : cases) {
        std::vector<CScriptBlock> blocks;
        std::map<std::string, int32_t> labels;
        EXPECT_TRUE(readCompiledScript(c.bytes, blocks, labels)) << c.what;
    }
}
