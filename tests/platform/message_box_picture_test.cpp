// The message box the platform draws itself: the caller's text in lines that fit the screen, drawn
// glyph for glyph with an installed Japanese face, over buttons that the pointer finds.
#include "platform/window/message_box_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fonts/fonts.h"
#include "platform/fonts/system_font.h"

namespace velorin::platform {
namespace {

constexpr uint32_t kPaper = 0xFFFFFFFF;

std::u32string joined(const std::vector<std::u32string>& lines, const std::u32string& separator) {
    std::u32string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? separator : U"") + lines[i];
    return text;
}

TEST(MessageBoxPicture, TheCallersLinesArriveWhole) {
    auto box = MessageBoxPicture::create(
        "起動スクリプトの読み込みに失敗しました。\r\n\nパス: \\tmp\\game\rlast\ttab", {"OK"}, 1920, 1080);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->lines(), (std::vector<std::u32string>{U"起動スクリプトの読み込みに失敗しました。", U"",
                                                         U"パス: \\tmp\\game", U"last tab"}));
    // Bytes that are not UTF-8 still show where they were.
    box = MessageBoxPicture::create(
        "a\xFF"
        "b",
        {"OK"}, 1920, 1080);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->lines(), std::vector<std::u32string>{U"a\uFFFDb"});
}

// On a narrow screen (a box of at most 250 pixels) long lines wrap after a blank, or between two
// characters where there is none, and nothing of the text is lost.
TEST(MessageBoxPicture, LongLinesWrapToTheScreenWithoutLosingText) {
    struct Case {
        const char* text;
        std::u32string whole;
        std::u32string separator;  // what the wraps took out
    };
    const Case cases[] = {
        {"the quick brown fox jumps over the lazy dog and keeps running far beyond the edge",
         U"the quick brown fox jumps over the lazy dog and keeps running far beyond the edge", U" "},
        {"\\home\\player\\games\\a_very_long_folder_name\\another_long_folder_name\\main.iet",
         U"\\home\\player\\games\\a_very_long_folder_name\\another_long_folder_name\\main.iet", U""},
        {"起動スクリプトの読み込みに失敗しました。起動スクリプトの読み込みに失敗しました。",
         U"起動スクリプトの読み込みに失敗しました。起動スクリプトの読み込みに失敗しました。", U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto box = MessageBoxPicture::create(c.text, {"OK"}, 400, 1080);
        ASSERT_TRUE(box);
        EXPECT_GT(box->lines().size(), 1u);
        EXPECT_LE(box->width(), 250);
        EXPECT_EQ(joined(box->lines(), c.separator), c.whole);
        for (const std::u32string& line : box->lines()) {
            ASSERT_FALSE(line.empty());
            EXPECT_NE(line.front(), U' ');
            EXPECT_NE(line.back(), U' ');
        }
    }
}

TEST(MessageBoxPicture, LinesBeyondTheScreenAreLeftOutAndSaySo) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
    auto box = MessageBoxPicture::create(text, {"OK"}, 800, 600);
    ASSERT_TRUE(box);
    EXPECT_LE(box->height(), 600 * 7 / 8);
    ASSERT_GT(box->lines().size(), 2u);
    EXPECT_LT(box->lines().size(), 100u);
    EXPECT_EQ(box->lines()[0], U"line 0");
    EXPECT_EQ(box->lines().back(), U"\u2026");
}

// The ink of a Japanese character is the glyph of the installed Japanese face, black on white
// where the text begins: the box never draws it through a face that lacks it.
TEST(MessageBoxPicture, EachCharacterIsDrawnWithItsOwnGlyph) {
    FontMatch match;
    ASSERT_TRUE(matchSystemFont("MS UI Gothic", false, false, match).ok());
    EXPECT_EQ(match.family, "IPAPGothic");
    auto font = SystemFont::open("MS UI Gothic", 16, false, false);
    ASSERT_TRUE(font);
    FontFace::Glyph glyph;
    ASSERT_TRUE(font->getFace().render(U'起', glyph).ok());
    ASSERT_GT(glyph.width, 4);
    ASSERT_GT(glyph.rows, 4);
    const std::vector<uint8_t> coverage(glyph.pixels, glyph.pixels + glyph.pitch * glyph.rows);
    const int pitch = glyph.pitch;

    auto box = MessageBoxPicture::create("起", {"OK"}, 1920, 1080);
    ASSERT_TRUE(box);
    const std::vector<uint32_t> pixels = box->draw(-1, -1);
    ASSERT_EQ(pixels.size(), size_t(box->width()) * box->height());
    // The text's part of the box ends where its left edge leaves the paper.
    int textBottom = 0;
    while (textBottom < box->height() && pixels[size_t(textBottom) * box->width()] == kPaper) ++textBottom;
    int left = box->width(), top = textBottom, right = -1, bottom = -1;
    for (int y = 0; y < textBottom; ++y) {
        for (int x = 0; x < box->width(); ++x) {
            if (pixels[size_t(y) * box->width() + x] == kPaper) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, left);
    // The glyph's rows may begin or end with blank ones; its ink is what shows.
    int inkTop = glyph.rows, inkBottom = -1, inkLeft = glyph.width, inkRight = -1;
    for (int y = 0; y < glyph.rows; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            if (coverage[size_t(y) * pitch + x] == 0) continue;
            inkTop = std::min(inkTop, y);
            inkBottom = std::max(inkBottom, y);
            inkLeft = std::min(inkLeft, x);
            inkRight = std::max(inkRight, x);
        }
    }
    ASSERT_EQ(right - left, inkRight - inkLeft);
    ASSERT_EQ(bottom - top, inkBottom - inkTop);
    for (int y = inkTop; y <= inkBottom; ++y) {
        for (int x = inkLeft; x <= inkRight; ++x) {
            const uint32_t pixel = pixels[size_t(top + y - inkTop) * box->width() + (left + x - inkLeft)];
            const uint32_t grey = 255u - coverage[size_t(y) * pitch + x];
            ASSERT_EQ(pixel, 0xFF000000u | grey << 16 | grey << 8 | grey) << x << "," << y;
        }
    }
}

TEST(MessageBoxPicture, ButtonsStandInARowThatThePointerFinds) {
    auto box = MessageBoxPicture::create("Save the game?", {"Yes", "No", "Cancel"}, 1920, 1080);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->buttonCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const RECT r = box->buttonRect(i);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, box->width());
        EXPECT_LE(r.bottom, box->height());
        if (i > 0) {
            EXPECT_GT(r.left, box->buttonRect(i - 1).right);
        }
        EXPECT_EQ(box->buttonAt((r.left + r.right) / 2, (r.top + r.bottom) / 2), int(i));
        EXPECT_EQ(box->buttonAt(r.right, r.top), -1);  // the right edge is outside
    }
    EXPECT_EQ(box->buttonAt(2, 2), -1);
    // The focused button's edge and the pressed button's face show.
    const RECT first = box->buttonRect(0);
    const size_t edge = size_t(first.top + 1) * box->width() + size_t(first.left + 1);
    const size_t face = size_t(first.top + 3) * box->width() + size_t(first.left + 3);
    EXPECT_NE(box->draw(0, -1)[edge], box->draw(1, -1)[edge]);
    EXPECT_NE(box->draw(0, 0)[face], box->draw(0, -1)[face]);
}

}  // namespace
}  // namespace velorin::platform
