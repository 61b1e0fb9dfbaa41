// A page's tags are saved as the engine saves its script tags: each form reads the other's stream.
#include "text/backlog_tag.h"

#include <gtest/gtest.h>

#include "script/language/script_block.h"

namespace velorin {
namespace {

template <class From, class To>
To roundTrip(From from) {
    CSerializer out;
    out.save(from, 5);
    CSerializer in;
    To to;
    EXPECT_FALSE(in.beginRead(out.finish(), 0));
    EXPECT_FALSE(in.load(to, 5));
    return to;
}

TEST(BacklogTagTest, ReadsAndWritesTheScriptTagForm) {
    CScriptBlock block("print", "data", "あ,い", 12);
    block.setAttribute("annotation", "x");
    const auto tag = roundTrip<CScriptBlock, CBacklogTag>(block);
    EXPECT_EQ(tag.name, "print");
    EXPECT_EQ(tag.line, 12);
    EXPECT_EQ(tag.attributes, (CBacklogTag::Attributes{{"annotation", "x"}, {"data", "あ,い"}}));

    const auto back = roundTrip<CBacklogTag, CScriptBlock>(tag);
    EXPECT_EQ(back, block);
}

}  // namespace
}  // namespace velorin
