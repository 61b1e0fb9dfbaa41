// Generated lines of brackets, kinsoku characters, words and ruby groups, printed into narrow areas
// page after page as the text tags do: whatever the text and the area, every page that fills shows
// a character that no page before it showed, so a click always advances, and the pages together
// show the whole text once, in order.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <sstream>

#include "text_layer_fixture.h"

namespace velorin {
namespace {

using Style = CTextLayer::CProperty;

struct Token {
    std::string text;  // UTF-8; "\n" breaks the line
    std::string ruby;
    int source = -1;  // index in the generated line; -1 for text printed again after a page
};

using Shown = std::vector<std::pair<std::string, std::string>>;

const char* const kPlain[] = {"あ", "い", "う", "か", "漢", "字", "ab", "word", "x", "1", " "};
const char* const kNoStart[] = {"、", "。", "」", "』", "）", "！", "？", "!", ")"};
const char* const kNoEnd[] = {"「", "『", "（", "(", "[", "【"};
const std::pair<const char*, const char*> kRuby[] = {
    {"漢字", "かんじ"}, {"日", "にちにち"}, {"「", "か"}, {"」", "こ"}};

template <class T, size_t N>
const T& pick(const T (&items)[N], std::mt19937& random) {
    return items[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

int roll(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::vector<Token> generateLine(std::mt19937& random) {
    std::vector<Token> line;
    const int length = roll(random, 1, 40);
    for (int i = 0; i < length; ++i) {
        const int kind = roll(random, 0, 99);
        Token token;
        if (kind < 35) {
            token.text = pick(kPlain, random);
        } else if (kind < 60) {
            token.text = pick(kNoStart, random);
        } else if (kind < 85) {
            token.text = pick(kNoEnd, random);
        } else if (kind < 97) {
            token.text = pick(kRuby, random).first;
            token.ruby = pick(kRuby, random).second;
        } else {
            token.text = "\n";
        }
        token.source = int(line.size());
        line.push_back(token);
    }
    return line;
}

class PageProgressTest : public testing::TextLayerTest {
protected:
    // Sets up a random area and rules; a description of them for failures.
    std::string configure(std::mt19937& random) {
        layer = makeLayer();
        Style& s = style();
        s.width = roll(random, 2, 10) * 24 + roll(random, 0, 1) * roll(random, 0, 23);
        s.height = roll(random, 0, 1) ? roll(random, 1, 4) * 24 : roll(random, 20, 130);
        s.hung = roll(random, 0, 1) != 0;
        s.align = roll(random, 0, 3);
        std::map<std::string, std::string> pairs;
        if (roll(random, 0, 3) > 0) pairs[testing::sjis("「")] = testing::sjis("」");
        if (roll(random, 0, 1)) pairs[testing::sjis("（")] = testing::sjis("）");
        if (roll(random, 0, 1)) pairs["("] = ")";
        if (roll(random, 0, 2) == 0) pairs[testing::sjis("『")] = testing::sjis("』");
        const int32_t range = roll(random, -1, 2);
        const bool nesting = roll(random, 0, 1) != 0;
        layer->setIndent(pairs, range, nesting);
        const bool custom = roll(random, 0, 4) == 0;
        // Rules of a maker's own: a closer that may not end a line, an opener that may end one.
        if (custom)
            layer->setKinsoku({testing::sjis("。"), testing::sjis("」")},
                              {testing::sjis("『"), testing::sjis("」")});
        std::ostringstream text;
        text << "area " << s.width << " x " << s.height << " hung " << s.hung << " align " << s.align
             << " pairs " << pairs.size() << " range " << range << " nesting " << nesting
             << " custom kinsoku " << custom;
        return text.str();
    }

    // The character blocks of the page, in reading order.
    Shown pageBlocks() const {
        Shown page;
        for (const CTextLayer::LinePtr& line : layer->getLines()) {
            for (const CTextLayer::BlockPtr& block : line->getBlocks()) {
                if (block->getBaseChars().empty() && block->getRubyChars().empty()) continue;
                page.emplace_back(block->getText(), block->getRubyText());
            }
        }
        return page;
    }

    // Prints the line as the text tags do: on a full page the page is shown, cleared and the text
    // goes on from the refused block. With release, blocks the full page carried off are printed
    // again from their text (as when the page's record ends with them) instead of placed by the
    // layer itself. Checks that every full page showed a block (or took a line break) and returns
    // what the pages showed; dropped collects the blocks refused as too big for the area.
    Shown printPaged(const std::vector<Token>& line, bool release, std::set<int>& dropped) {
        std::deque<Token> pending(line.begin(), line.end());
        Shown shown;
        bool brokeLine = false;
        size_t pages = 0;
        while (!pending.empty()) {
            const Token token = pending.front();
            style().rubysize = token.ruby.empty() ? 0 : 8;
            const int32_t result = layer->putText(testing::sjis(token.text), testing::sjis(token.ruby));
            if (result == CTextLayer::PUT_TOO_WIDE) {
                EXPECT_GE(token.source, 0) << "a block placed before is refused as too big";
                dropped.insert(token.source);
            } else if (result == CTextLayer::PUT_PAGE_FULL) {
                const Shown page = pageBlocks();
                EXPECT_TRUE(!page.empty() || brokeLine)
                    << "page " << pages << " filled without showing anything";
                if (page.empty() && !brokeLine) return shown;
                shown.insert(shown.end(), page.begin(), page.end());
                if (release && layer->getCarriedBlockCount() > 0) {
                    const auto& carried = layer->getCarriedBlocks();
                    for (auto it = carried.rbegin(); it != carried.rend(); ++it) {
                        const std::string text =
                            platform::convertCharsetLenient((*it)->getText(), "CP932", "UTF-8", "?");
                        const std::string ruby =
                            platform::convertCharsetLenient((*it)->getRubyText(), "CP932", "UTF-8", "?");
                        pending.push_front({text, ruby, -1});
                    }
                    layer->releaseCarriedBlocks();
                }
                layer->clearTextNow();
                brokeLine = false;
                // Every page takes at least one block of the line.
                if (++pages > line.size()) {
                    ADD_FAILURE() << "more pages than blocks";
                    return shown;
                }
                continue;
            } else if (token.text == "\n") {
                brokeLine = true;
            }
            pending.pop_front();
        }
        const Shown last = pageBlocks();
        shown.insert(shown.end(), last.begin(), last.end());
        return shown;
    }
};

TEST_F(PageProgressTest, EveryClickShowsNewTextAndThePagesShowItAll) {
    std::mt19937 random(54);
    for (int n = 0; n < 3000; ++n) {
        const std::string rules = configure(random);
        const std::vector<Token> line = generateLine(random);
        const bool release = roll(random, 0, 1) != 0;
        std::string written;
        for (const Token& token : line)
            written += token.ruby.empty() ? token.text : "[" + token.text + "/" + token.ruby + "]";
        SCOPED_TRACE("case " + std::to_string(n) + ": " + rules + (release ? " printed again" : "") + "\n" +
                     written);

        std::set<int> dropped;
        const Shown shown = printPaged(line, release, dropped);
        Shown expected;
        for (const Token& token : line) {
            if (token.text == "\n" || dropped.count(token.source)) continue;
            expected.emplace_back(testing::sjis(token.text), testing::sjis(token.ruby));
        }
        ASSERT_EQ(shown, expected);
        // Every block fits the width: only a block taller than the area is too big for it.
        for (int source : dropped) ASSERT_LT(style().height, line[size_t(source)].ruby.empty() ? 24 : 32);
    }
}

}  // namespace
}  // namespace velorin
