/*
 * Lays out a message over a row of buttons once, then paints it into a pixel buffer whenever
 * asked. create decodes the UTF-8 text and labels, renders each character they need into glyphs_,
 * sizes the buttons, wraps and cuts the text, and places everything. The font is a local of create
 * and is released when it returns, so textWidth, wrap and drawText work only from the cached
 * glyphs. draw repaints the whole box on each call, with focus and press passed in, and buttonAt
 * hit-tests the rectangles that create laid out.
 */
#include "platform/window/message_box_picture.h"

#include <algorithm>

#include "platform/fonts/system_font.h"
#include "platform/system/charset.h"

namespace velorin::platform {
namespace {

constexpr int kCellHeight = 16;
// The 4 spare pixels of each line are split by draw, 2 above the cell and 2 below.
constexpr int kLineHeight = kCellHeight + 4;
constexpr int kMargin = 16;
constexpr int kMinWidth = 240;
// 26 pixels: draw places the 16-pixel label cell 5 pixels below the button's top.
constexpr int kButtonHeight = kCellHeight + 10;
constexpr int kButtonMinWidth = 80;
constexpr int kButtonPadding = 16;
constexpr int kButtonGap = 8;
// With this padding above and below, the button strip is 26 + 2 * 12 = 50 pixels high.
constexpr int kStripPadding = 12;
constexpr char32_t kEllipsis = U'\u2026';

// Every colour has a full top byte, and so does everything blend writes, so the picture is opaque
// throughout.
constexpr uint32_t kPaper = 0xFFFFFFFF;
constexpr uint32_t kStrip = 0xFFF0F0F0;
constexpr uint32_t kInk = 0xFF000000;
constexpr uint32_t kButtonFace = 0xFFE1E1E1;
constexpr uint32_t kButtonEdge = 0xFFADADAD;
constexpr uint32_t kPressedFace = 0xFFCCE4F7;
constexpr uint32_t kPressedEdge = 0xFF005499;
constexpr uint32_t kFocusEdge = 0xFF0078D7;

// Code points of UTF-8 text; bytes that do not decode become U+FFFD. Tabs become blanks, other
// control characters (line ends aside) draw nothing and are dropped.
std::u32string decode(const std::string& utf8) {
    // Converted to four-byte little-endian units, so the loop below can rebuild each code point
    // from its bytes whatever the host's byte order.
    const std::string wide = convertCharsetLenient(utf8, "UTF-8", "UTF-32LE", std::string("\xFD\xFF\0\0", 4));
    std::u32string out;
    out.reserve(wide.size() / 4);
    // `i + 4 <= size` stops at the last whole unit, so a trailing partial unit is skipped.
    for (size_t i = 0; i + 4 <= wide.size(); i += 4) {
        auto c =
            static_cast<char32_t>(static_cast<uint8_t>(wide[i]) | static_cast<uint8_t>(wide[i + 1]) << 8 |
                                  static_cast<uint8_t>(wide[i + 2]) << 16 |
                                  static_cast<uint32_t>(static_cast<uint8_t>(wide[i + 3])) << 24);
        if (c == U'\t') c = U' ';
        // Line ends are kept because create splits paragraphs at them.
        if (c < 0x20 && c != U'\n' && c != U'\r') continue;
        out.push_back(c);
    }
    return out;
}

// `over` laid on `under` with `alpha` (0 to 255) of coverage.
uint32_t blend(uint32_t under, uint32_t over, int alpha) {
    // The alpha byte is set here and the loop mixes only the three lower bytes.
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const int u = static_cast<int>(under >> shift & 0xFF);
        const int o = static_cast<int>(over >> shift & 0xFF);
        // The +127 rounds to nearest: under 255, over 0 and alpha 128 give (255 * 127 + 127) / 255
        // = 127.
        out |= static_cast<uint32_t>((u * (255 - alpha) + o * alpha + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

std::unique_ptr<MessageBoxPicture> MessageBoxPicture::create(const std::string& text,
                                                             const std::vector<std::string>& labels,
                                                             int screenWidth, int screenHeight) {
    // The face of the system's own dialogs, which our aliases give a proportional Japanese face; a
    // system without it gets fontconfig's best face for Japanese text.
    std::unique_ptr<SystemFont> font = SystemFont::open("MS UI Gothic", kCellHeight, false, false);
    // Nothing can be drawn without a face, so the caller gets no box.
    if (!font) return nullptr;
    // Plain new, because the constructor is private and make_unique cannot reach it.
    std::unique_ptr<MessageBoxPicture> box(new MessageBoxPicture);
    FontFace& face = font->getFace();
    // Kept so that draw can turn a line's top into a baseline after the font is gone.
    box->ascent_ = face.getAscent();
    const std::u32string body = decode(text);
    std::vector<std::u32string> labelTexts;
    for (const std::string& label : labels) labelTexts.push_back(decode(label));
    // Each character is rendered once; a character the face cannot render takes no room.
    auto keep = [&](const std::u32string& characters) {
        for (const char32_t c : characters) {
            // The entry is made before rendering. A character that fails to render therefore stays
            // in glyphs_ with zero advance and no coverage, and it is never tried again.
            if (box->glyphs_.count(c)) continue;
            Glyph& kept = box->glyphs_[c];
            FontFace::Glyph glyph;
            if (face.render(c, glyph).failed()) continue;
            kept.width = glyph.width;
            kept.rows = glyph.rows;
            kept.left = glyph.left;
            kept.top = glyph.top;
            kept.advance = glyph.advance;
            kept.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows));
            for (int y = 0; y < glyph.rows; ++y) {
                // Each row is copied out of the face's pitched buffer and packed to `width` bytes,
                // dropping any padding past the glyph.
                std::copy_n(glyph.pixels + static_cast<size_t>(y) * static_cast<size_t>(glyph.pitch),
                            glyph.width,
                            kept.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
            }
        }
    };
    keep(body);
    // The ellipsis is cached even when the text lacks it, because cutting may put it on the last
    // line.
    keep(std::u32string(1, kEllipsis));
    for (const std::u32string& label : labelTexts) keep(label);

    int rowWidth = 0;
    for (const std::u32string& label : labelTexts) {
        Button button;
        button.label = label;
        // rect.right holds only the button's width until the placement loop below. A 40-pixel
        // label gives max(80, 40 + 32) = 80.
        button.rect.right = std::max(kButtonMinWidth, box->textWidth(label) + 2 * kButtonPadding);
        // Gaps fall only between buttons: three 80-pixel buttons make 80 + 88 + 88 = 256.
        rowWidth += button.rect.right + (box->buttons_.empty() ? 0 : kButtonGap);
        box->buttons_.push_back(button);
    }
    // This is the width that lines wrap to. On a 1024-pixel screen it is at least 640, leaving 608
    // pixels for text.
    const int widest = std::max({kMinWidth, screenWidth * 5 / 8, rowWidth + 2 * kMargin});

    size_t start = 0;
    for (;;) {
        // Each segment between line ends is wrapped on its own. An empty segment still yields one
        // empty line, so blank lines survive.
        const size_t end = body.find_first_of(U"\r\n", start);
        box->wrap(body.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start),
                  widest - 2 * kMargin);
        if (end == std::u32string::npos) break;
        // "\r\n" counts as one break. A lone "\r" or "\n" counts as one each, so "\n\r" gives two
        // breaks.
        start = end + (body.compare(end, 2, U"\r\n") == 0 ? 2 : 1);
    }
    const int stripHeight = kButtonHeight + 2 * kStripPadding;
    // On a 768-pixel screen this is (672 - 32 - 50) / 20 = 29 lines. It never drops below 1.
    const int fitting = std::max(1, (screenHeight * 7 / 8 - 2 * kMargin - stripHeight) / kLineHeight);
    if (box->lines_.size() > static_cast<size_t>(fitting)) {
        box->lines_.resize(static_cast<size_t>(fitting));
        // The whole last kept line is replaced by the ellipsis, not just its end.
        box->lines_.back() = std::u32string(1, kEllipsis);
    }

    int textWidth = 0;
    for (const std::u32string& line : box->lines_) textWidth = std::max(textWidth, box->textWidth(line));
    // The box takes the width of its widest line, not the wrap width, so short texts give a
    // narrower box.
    box->width_ = std::max({kMinWidth, textWidth + 2 * kMargin, rowWidth + 2 * kMargin});
    box->stripTop_ = 2 * kMargin + static_cast<int>(box->lines_.size()) * kLineHeight;
    box->height_ = box->stripTop_ + stripHeight;
    // The buttons stand at the right of their row, in the order given.
    int x = box->width_ - kMargin - rowWidth;
    for (Button& button : box->buttons_) {
        // The width is read back before the rectangle overwrites it.
        const LONG width = button.rect.right;
        button.rect = RECT{x, box->stripTop_ + kStripPadding, x + width,
                           box->stripTop_ + kStripPadding + kButtonHeight};
        x += width + kButtonGap;
    }
    return box;
}

int MessageBoxPicture::advanceOf(char32_t c) const {
    auto found = glyphs_.find(c);
    return found == glyphs_.end() ? 0 : found->second.advance;
}

int MessageBoxPicture::textWidth(const std::u32string& text) const {
    int width = 0;
    for (const char32_t c : text) width += advanceOf(c);
    return width;
}

// Greedy: characters are taken until the next would pass `limit`. If that stop falls inside a
// word, the line is cut back to its last blank. With 10-pixel characters and limit 50, "aaa bbb"
// stops at the second b and is cut at index 3, giving "aaa" and then "bbb".
void MessageBoxPicture::wrap(const std::u32string& paragraph, int limit) {
    size_t start = 0;
    do {
        int width = 0;
        size_t end = start;
        size_t blank = std::u32string::npos;
        for (; end < paragraph.size(); ++end) {
            const int advance = advanceOf(paragraph[end]);
            // A line holds one character at least, however wide.
            if (width + advance > limit && end > start) break;
            if (paragraph[end] == U' ') blank = end;
            width += advance;
        }
        size_t cut = end;
        // A blank at `start` would leave an empty line, so it does not count. The blank at the cut
        // goes to neither line.
        if (end < paragraph.size() && paragraph[end] != U' ' && blank != std::u32string::npos &&
            blank > start) {
            cut = blank;
        }
        lines_.push_back(paragraph.substr(start, cut - start));
        start = cut;
        // The blanks where a line wrapped are not carried to the next one.
        while (start < paragraph.size() && paragraph[start] == U' ') ++start;
    } while (start < paragraph.size());
}

int MessageBoxPicture::buttonAt(int x, int y) const {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const RECT& r = buttons_[i].rect;
        // Edges are half-open, so a point on a right or bottom edge lies outside. The first match
        // in label order wins.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
    }
    return -1;
}

void MessageBoxPicture::fill(std::vector<uint32_t>& pixels, const RECT& rect, uint32_t colour) const {
    // Rectangles are clipped to the box, so partly outside ones are safe to fill.
    for (int y = std::max<int>(0, rect.top); y < std::min<int>(height_, rect.bottom); ++y) {
        for (int x = std::max<int>(0, rect.left); x < std::min<int>(width_, rect.right); ++x) {
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = colour;
        }
    }
}

void MessageBoxPicture::drawText(std::vector<uint32_t>& pixels, const std::u32string& text, int x,
                                 int baseline) const {
    for (const char32_t c : text) {
        auto found = glyphs_.find(c);
        // Only characters never cached are skipped here. A failed one is cached with zero advance
        // and draws nothing.
        if (found == glyphs_.end()) continue;
        const Glyph& glyph = found->second;
        for (int row = 0; row < glyph.rows; ++row) {
            // `top` counts up from the baseline, so row 0 sits `top` pixels above it.
            const int y = baseline - glyph.top + row;
            if (y < 0 || y >= height_) continue;
            for (int column = 0; column < glyph.width; ++column) {
                const int px = x + glyph.left + column;
                if (px < 0 || px >= width_) continue;
                uint32_t& pixel =
                    pixels[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(px)];
                // Ink is blended by the glyph's coverage over what is already there, so
                // antialiased edges mix with the button face or the paper.
                pixel = blend(pixel, kInk, glyph.coverage[static_cast<size_t>(row) * glyph.width + column]);
            }
        }
        x += glyph.advance;
    }
}

std::vector<uint32_t> MessageBoxPicture::draw(int focused, int pressed) const {
    std::vector<uint32_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_), kPaper);
    fill(pixels, RECT{0, stripTop_, width_, height_}, kStrip);
    // (20 - 16) / 2 = 2 pixels above each cell. Each baseline is that plus the ascent below the
    // line's top.
    const int lead = (kLineHeight - kCellHeight) / 2;
    for (size_t i = 0; i < lines_.size(); ++i) {
        drawText(pixels, lines_[i], kMargin, kMargin + static_cast<int>(i) * kLineHeight + lead + ascent_);
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Button& button = buttons_[i];
        const RECT& r = button.rect;
        const bool down = static_cast<int>(i) == pressed;
        // The edge colour fills the whole button and the face is then inset over it. A pressed
        // button takes the pressed edge even when focused, while the edge width follows focus
        // alone.
        fill(pixels, r, down ? kPressedEdge : static_cast<int>(i) == focused ? kFocusEdge : kButtonEdge);
        // A focused button has an edge two pixels wide.
        const int edge = static_cast<int>(i) == focused ? 2 : 1;
        fill(pixels, RECT{r.left + edge, r.top + edge, r.right - edge, r.bottom - edge},
             down ? kPressedFace : kButtonFace);
        const int x = r.left + (r.right - r.left - textWidth(button.label)) / 2;
        // The label's cell starts (26 - 16) / 2 = 5 pixels below the button's top.
        drawText(pixels, button.label, x, r.top + (kButtonHeight - kCellHeight) / 2 + ascent_);
    }
    return pixels;
}

}  // namespace velorin::platform
