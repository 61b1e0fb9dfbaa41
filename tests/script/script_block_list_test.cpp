/*
 * Tests that CScriptBlockList, the block sequence CVelorinParser produces, keeps its blocks
 * readable after the source text is gone, sets attributes per block, and reads like a standard
 * container. The helper parses Shift_JIS text with no tag settings and takes the parser's block
 * list before the parser goes out of scope.
 */
#include "script/language/script_block_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "script/language/velorin_parser.h"

using namespace velorin;

namespace {

CScriptBlockList parsed(const std::string& text) {
    CVelorinParser parser(nullptr);
    parser.setText(text, 0);
    parser.parse();
    return std::move(parser.getBlocks());
}

}  // namespace

// The blocks hold their texts themselves: a copy of a text the parser only viewed, a share of one
// given to keep.
TEST(ScriptBlockList, BlocksOutliveTheirText) {
    auto text = std::make_unique<std::string>("[lyc id=1 file=\"a b\"]hello@\n");
    const CScriptBlockList copied = parsed(*text);
    auto shared = std::make_shared<const std::string>(*text);
    CVelorinParser parser(nullptr);
    parser.setText(shared, 0);
    parser.parse();
    const CScriptBlockList kept = std::move(parser.getBlocks());
    // Overwriting and freeing the first text, then dropping the shared one, leaves the blocks as
    // the only holders of their strings, so any view into the old buffers would show 'x' bytes or
    // freed memory.
    text->assign(text->size(), 'x');
    text.reset();
    shared.reset();
    CScriptBlock lyc("lyc", "file", "a b", 1);
    lyc.setAttribute("id", "1");
    // Expected blocks are lyc, a print of "hello", and '@'.
    for (const CScriptBlockList* blocks : {&copied, &kept}) {
        ASSERT_EQ(blocks->size(), 3u);
        EXPECT_TRUE((*blocks)[0] == lyc);
        EXPECT_EQ((*blocks)[0].getAttribute("id"), "1");
        EXPECT_EQ(CScriptBlock((*blocks)[1]).toString(), "print,data,hello");
        EXPECT_EQ(blocks->back().getName(), "@");
    }
}

TEST(ScriptBlockList, SettingAnAttributeKeepsKeyOrderAndTheOtherBlocks) {
    CScriptBlockList blocks = parsed("[t b=2 d=4][u x=1]");
    // Keys come out sorted whatever order they were set in, "d" is overwritten in place, and the
    // empty value for "e" still appears.
    blocks.setAttribute(0, "d", "four");
    blocks.setAttribute(0, "c", "3");
    blocks.setAttribute(0, "a", "1");
    blocks.setAttribute(0, "e", "");
    EXPECT_EQ(CScriptBlock(blocks[0]).toString(), "t,a,1,b,2,c,3,d,four,e,");
    EXPECT_EQ(CScriptBlock(blocks[1]).toString(), "u,x,1");
    blocks.setLine(1, 0);
    EXPECT_EQ(blocks[1].getLine(), 0);
}

TEST(ScriptBlockList, ReadsAsASequenceOfBlocks) {
    CScriptBlockList blocks = parsed("[a]\n[b k=v]\n[a]\n");
    CScriptBlock built("c", "k", "v,w", 7);
    built.setAttribute("j", "");
    blocks.push_back(built);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_TRUE(blocks[3] == built);
    EXPECT_EQ(std::find(blocks.begin(), blocks.end(), CScriptBlock("b", "k", "v", 2)) - blocks.begin(), 1);
    EXPECT_EQ(std::find(blocks.begin(), blocks.end(), CScriptBlock("a", 3)) - blocks.begin(), 2);
    EXPECT_EQ(std::find(blocks.begin(), blocks.end(), CScriptBlock("a", 4)), blocks.end());
    // at() checks bounds: index 4 of four blocks throws.
    EXPECT_THROW((void)blocks.at(4), std::out_of_range);
    EXPECT_FALSE(blocks[0].hasAttribute("k"));
    // A missing attribute reads as an empty string.
    EXPECT_EQ(blocks[0].getAttribute("k"), "");
}
