// Finding a saved script position again after its script changed: the block nearest the saved index
// that equals the copy taken at the save, whatever lines and blocks an edit put above it.
#include "script/guard/position_repair.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "script/language/velorin_parser.h"

namespace velorin {
namespace {

CScriptBlockList parse(const std::string& script) {
    CVelorinParser parser(nullptr);
    parser.setText(script, 2);
    parser.parse();
    return parser.getBlocks();
}

struct FindCase {
    const char* name;
    std::string saved;
    std::string changed;
    size_t savedIndex;
    std::optional<size_t> expected;
};

// Printed as its name, not as the bytes of the row, which hold the addresses of its strings.
void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }

class FindSavedBlockTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindSavedBlockTest, FindsTheEqualBlockNearestTheSavedIndex) {
    const FindCase& param = GetParam();
    const CScriptBlockList saved = parse(param.saved);
    ASSERT_LT(param.savedIndex, saved.size());
    const CScriptBlock copy = saved[param.savedIndex];
    EXPECT_EQ(findSavedBlock(parse(param.changed), copy, param.savedIndex), param.expected);
}

// A save screen: the save is block 5, and the position after it block 6, "[jump label=close]".
const std::string kSaveScreen =
    "*pick\n[var name=t.slot data=\"$t.slot + 1\"]\n[if estimate=\"$t.slot < 1\"]\n[jump label=pick]\n[/if]\n"
    "[takess]\n[savess file=slot]\n[save file=slot.dat]\n[jump label=close]\n*close\n[return]\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FindSavedBlockTest,
    testing::Values(
        FindCase{"Unchanged", kSaveScreen, kSaveScreen, 6, 6},
        // The lines move, the blocks do not.
        FindCase{"CommentLinesAbove", kSaveScreen, "; one\n; two\n; three\n; four\n" + kSaveScreen, 6, 6},
        // Four blocks above put the old index on "[jump label=pick]", the two of an "if" and its
        // tag (the "/if" is none) on the "savess".
        FindCase{"FourTagLinesAbove", kSaveScreen,
                 "[wait time=1]\n[wait time=1]\n[wait time=1]\n[wait time=1]\n" + kSaveScreen, 6, 10},
        FindCase{"IfBlockAbove", kSaveScreen,
                 "[if estimate=\"$f.none == 1\"]\n[sceout]\n[/if]\n" + kSaveScreen, 6, 8},
        // The same tag stands earlier in the file too: the nearer one is taken, not the first.
        FindCase{"SameTagEarlierInTheFile", "[return]\n[a]\n[b]\n[return]\n",
                 "[return]\n[x]\n[a]\n[b]\n[return]\n", 3, 4},
        FindCase{"TieGoesToTheEarlier", "[a]\n[b]\n[c]\n", "[b]\n[x]\n[b]\n", 1, 0},
        FindCase{"TagRemoved", "[a]\n[b]\n[c]\n", "[a]\n[c]\n", 1, std::nullopt},
        FindCase{"AttributeChanged", "[a]\n[b n=1]\n", "[a]\n[b n=2]\n", 1, std::nullopt},
        // Tags removed above the position leave its index past the end: the search runs from the
        // end, so of two equal blocks the later, nearer one is taken.
        FindCase{"SavedIndexPastTheEnd", "[a]\n[b]\n[c]\n", "[c]\n", 2, 0},
        FindCase{"PastTheEndTakesTheNearestEqual", "[c]\n[a]\n[b]\n[c]\n[d]\n", "[c]\n[c]\n[d]\n", 3, 1},
        FindCase{"PastTheEndWithoutAnEqualBlock", "[a]\n[b]\n[c]\n", "[a]\n", 2, std::nullopt},
        FindCase{"PastTheEndOfAnEmptyFile", "[a]\n[b]\n", "", 1, std::nullopt},
        // An "if" keeps the distance to its target when blocks come above both.
        FindCase{"ParserJumpTargetsMoveWithTheirBlock", "[a]\n[if estimate=1]\n[b]\n[/if]\n[c]\n",
                 "[x]\n[x]\n[a]\n[if estimate=1]\n[b]\n[/if]\n[c]\n", 1, 3},
        FindCase{"ParserJumpTargetElsewhere", "[a]\n[if estimate=1]\n[b]\n[/if]\n[c]\n",
                 "[a]\n[if estimate=1]\n[b]\n[x]\n[/if]\n[c]\n", 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velorin
