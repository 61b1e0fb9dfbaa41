/*
 * Paints the input dialog and the on-screen text field into pictures held in the stage's window
 * objects, redrawing each one only when its owner or revision changes. paint decides every frame
 * whether to remove, keep or redraw each picture. place creates or resizes the layer and surface.
 * drawDialog and drawField fill them through CCanvas, a small software painter over locked 32-bit
 * lines that also measures text. caption lays out the dialog title once per title, width and room,
 * shrinking the type and cutting with an ellipsis so that it fits above the box.
 */
#include "input/tags/input_window_painter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "display/stage.h"
#include "foundation/text.h"
#include "graphics/surface.h"
#include "input/dialog.h"
#include "input/text_field.h"
#include "platform/system/charset.h"
#include "text/char_code.h"

namespace velorin {

namespace {

// Colours as B, G, R, A words.
constexpr uint32_t kFace = 0xFFF0F0F0;
constexpr uint32_t kWindowText = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBorder = 0xFF7A7A7A;
constexpr uint32_t kCaption = 0xFFD77800;
constexpr uint32_t kButton = 0xFFE1E1E1;
constexpr uint32_t kButtonBorder = 0xFFADADAD;
constexpr uint32_t kFocus = 0xFFD77800;
constexpr int kCaptionHeight = 23;
// Where the title starts in the caption bar; it may run to the bar's right end.
constexpr int kCaptionMargin = 6;
constexpr int kDialogFontSize = 20;
// A title too long for the room above and below the box is set in smaller type, down to this.
constexpr int kSmallestTitleSize = 10;
// The caption bar's height besides its lines.
constexpr int kCaptionPadding = kCaptionHeight - kDialogFontSize;
constexpr int kGdiShiftJis = 128;

// Drawing into a locked 32-bit picture, clipped to a rectangle; without a picture it only measures.
class CCanvas {
public:
    CCanvas(CSurface* surface, int charset) : surface_(surface), charset_(charset) {}

    // Clamps to the surface; a rectangle wholly off one side gives right no greater than left, and
    // the max keeps the range empty instead of reversed. Needs a surface: only the measuring
    // canvas has none, and it never fills.
    void fill(int x, int y, int width, int height, uint32_t colour) {
        const int left = std::max(x, 0);
        const int top = std::max(y, 0);
        const int right = std::min(x + width, surface_->getWidth());
        const int bottom = std::min(y + height, surface_->getHeight());
        for (int row = top; row < bottom; ++row) {
            auto* line = reinterpret_cast<uint32_t*>(surface_->getLine(row));
            std::fill(line + left, line + std::max(left, right), colour);
        }
    }

    // Four bands drawn inside the rectangle's edge, so a thickness-2 frame on a 10-wide rectangle
    // covers columns 0, 1, 8 and 9.
    void frame(const CRect& r, int thickness, uint32_t colour) {
        fill(r.getX(), r.getY(), r.getWidth(), thickness, colour);
        fill(r.getX(), r.getY() + r.getHeight() - thickness, r.getWidth(), thickness, colour);
        fill(r.getX(), r.getY(), thickness, r.getHeight(), colour);
        fill(r.getX() + r.getWidth() - thickness, r.getY(), thickness, r.getHeight(), colour);
    }

    // The width the text takes in the font.
    int measure(CFont& font, const std::string& text) { return walk(font, text, 0, 0, 0, nullptr); }

    // Draws the text with its cells' top-left at (x, y), clipped to `clip`; returns the end's x.
    int text(CFont& font, const std::string& text, int x, int y, uint32_t colour, const CRect& clip) {
        return walk(font, text, x, y, colour, &clip);
    }

private:
    // Steps one character at a time: a lead byte takes its trail bytes (cut at the string's end),
    // and the character code comes from those bytes in the canvas charset.
    int walk(CFont& font, const std::string& text, int x, int y, uint32_t colour, const CRect* clip) {
        size_t i = 0;
        while (i < text.size()) {
            int trail = 0;
            if (!isLeadByte(static_cast<unsigned char>(text[i]), &trail, charset_)) trail = 0;
            const size_t length = std::min(text.size() - i, static_cast<size_t>(trail) + 1);
            const uint16_t code = getCharCode(std::string_view(text).substr(i, length), charset_);
            i += length;
            CFont::CGlyph glyph;
            // When getGlyph answers nonzero, nothing is drawn and the pen still moves half the
            // font size (10 pixels at size 20), so the layout keeps going.
            if (font.getGlyph(code, glyph)) {
                x += font.getSize() / 2;
                continue;
            }
            // Without a surface or a clip only the advances are summed, which is how measure gets
            // a width.
            if (surface_ && clip && glyph.bitmap) blend(glyph, x, y, colour, *clip);
            x += glyph.advance;
        }
        return x;
    }

    void blend(const CFont::CGlyph& glyph, int x, int y, uint32_t colour, const CRect& clip) {
        // The drawable area is the clip intersected with the surface.
        const int left = std::max({0, clip.getX()});
        const int top = std::max({0, clip.getY()});
        const int right = std::min(surface_->getWidth(), clip.getX() + clip.getWidth());
        const int bottom = std::min(surface_->getHeight(), clip.getY() + clip.getHeight());
        for (int gy = 0; gy < glyph.height; ++gy) {
            const int py = y + glyph.top + gy;
            if (py < top || py >= bottom) continue;
            const uint8_t* source = glyph.bitmap + static_cast<ptrdiff_t>(gy) * glyph.pitch;
            auto* line = reinterpret_cast<uint8_t*>(surface_->getLine(py));
            for (int gx = 0; gx < glyph.width; ++gx) {
                const int px = x + glyph.left + gx;
                if (px < left || px >= right) continue;
                // Coverage is the alpha byte of a four-byte glyph pixel, or the single byte
                // otherwise.
                const int alpha = glyph.bytesPerPixel == 4 ? source[gx * 4 + 3] : source[gx];
                if (alpha == 0) continue;
                uint8_t* pixel = line + px * 4;
                for (int c = 0; c < 3; ++c) {
                    const int ink = static_cast<int>((colour >> (8 * c)) & 0xFF);
                    // Each of the three colour channels moves towards the ink by the coverage
                    // fraction. For example, pixel 240, ink 0 and alpha 128 give 240 + (-30720 /
                    // 255) = 240 - 120 = 120. The fourth byte is left as it is.
                    pixel[c] = static_cast<uint8_t>(pixel[c] + (ink - pixel[c]) * alpha / 255);
                }
            }
        }
    }

    CSurface* surface_;
    int charset_;
};

// Moves a rectangle without resizing it; this turns client-relative control rectangles into
// picture coordinates.
CRect offset(const CRect& r, int dx, int dy) {
    return CRect(r.getX() + dx, r.getY() + dy, r.getWidth(), r.getHeight());
}

// The title in lines no wider than `width`: broken after the last blank that fits, or between
// characters in a word longer than a line. Every character is shown.
std::vector<std::string> wrapTitle(CCanvas& canvas, CFont& font, const std::string& title, int width,
                                   int charset) {
    // For example, with room for "ab cd" but not "ab cde", reading "e" pushes "ab" and carries
    // "cde" into the next line.
    std::vector<std::string> lines;
    std::string line;
    for (size_t at = 0; at < title.size();) {
        int trail = 0;
        if (!isLeadByte(static_cast<unsigned char>(title[at]), &trail, charset)) trail = 0;
        const size_t length = std::min(title.size() - at, static_cast<size_t>(trail) + 1);
        const std::string character = title.substr(at, length);
        at += length;
        // An empty line always takes the character, so a character wider than the line still gets
        // a line of its own and the loop always advances.
        if (line.empty() || canvas.measure(font, line + character) <= width) {
            line += character;
            continue;
        }
        const size_t blank = line.rfind(' ');
        // A blank at position 0, or a blank as the overflowing character, does not split there:
        // the full line is pushed, and a blank that would start the next line is dropped.
        if (blank != std::string::npos && blank > 0 && character != " ") {
            lines.push_back(line.substr(0, blank));
            line = line.substr(blank + 1) + character;
        } else {
            lines.push_back(line);
            line = character == " " ? "" : character;
        }
    }
    // The last line is pushed even when empty, so an empty title gives one empty line.
    lines.push_back(line);
    return lines;
}

// The longest start of `line` that fits `width` with "..." after it, and the "...".
std::string cutWithEllipsis(CCanvas& canvas, CFont& font, const std::string& line, int width, int charset) {
    const std::string ellipsis = "...";
    std::string kept;
    // The kept start grows one whole character at a time while it plus the ellipsis fits; if not
    // even the first character fits, only "..." is returned.
    for (size_t at = 0; at < line.size();) {
        int trail = 0;
        if (!isLeadByte(static_cast<unsigned char>(line[at]), &trail, charset)) trail = 0;
        const size_t length = std::min(line.size() - at, static_cast<size_t>(trail) + 1);
        if (canvas.measure(font, line.substr(0, at + length) + ellipsis) > width) break;
        at += length;
        kept = line.substr(0, at);
    }
    return kept + ellipsis;
}

}  // namespace

CInputWindowPainter::CInputWindowPainter(CStage& stage) : stage_(stage) {}

CInputWindowPainter::~CInputWindowPainter() {
    remove(dialogPicture_);
    remove(fieldPicture_);
}

// Takes the layer off the stage and drops both layer and surface; clearing owner makes the next
// paint redraw into a freshly placed picture.
void CInputWindowPainter::remove(CPicture& picture) {
    if (!picture.layer) return;
    std::erase(stage_.windowObjects, picture.layer);
    picture.layer.reset();
    picture.surface.reset();
    picture.owner = nullptr;
}

// The layer joins the stage only after both layer and surface exist. A surface of another size is
// re-created, and a nonzero result from create removes the picture, so nothing half-made stays on
// the stage.
CSurface* CInputWindowPainter::place(CPicture& picture, int x, int y, int width, int height) {
    std::shared_ptr<IGraphicsRenderer> renderer = stage_.getRenderer();
    if (!renderer || width <= 0 || height <= 0) return nullptr;
    if (!picture.layer) {
        picture.layer = renderer->createLayer();
        picture.surface = renderer->createSurface();
        if (!picture.layer || !picture.surface) {
            picture.layer.reset();
            return nullptr;
        }
        stage_.windowObjects.push_back(picture.layer);
    }
    if (picture.surface->getWidth() != width || picture.surface->getHeight() != height) {
        if (picture.surface->create(width, height, ISurface::PIXEL_BITS_32, 0)) {
            remove(picture);
            return nullptr;
        }
    }
    picture.layer->setSurface(picture.surface);
    picture.layer->setX(x);
    picture.layer->setY(y);
    // Both flags are set on every place: the content is about to be redrawn, and the position may
    // have moved.
    picture.layer->addDirtyFlags(DIRTY_CONTENT | DIRTY_MATRIX);
    return picture.surface.get();
}

CFont& CInputWindowPainter::font(CSystemFont& font, uint8_t& openSize, const std::string& face, int size) {
    // The size is clamped to 1..255 (300 becomes 255, 0 becomes 1). The font is reopened only when
    // that differs from the size this font object last opened, so the title, dialog and field
    // fonts keep their own sizes.
    const auto wanted = static_cast<uint8_t>(std::clamp(size, 1, 255));
    if (openSize != wanted) {
        (void)font.open(platform::utf8ToGame(face), kGdiShiftJis, wanted, false, false, false);
        openSize = wanted;
    }
    // The encoding is set on every call, whether or not the font was reopened.
    font.setEncoding(platform::gameCharset());
    return font;
}

// Called every frame: a closed dialog or hidden field loses its picture; otherwise it is redrawn
// only when the object or its revision differs from the one drawn last.
void CInputWindowPainter::paint(const CDialog* dialog, const CTextField* field) {
    if (!dialog || !dialog->isOpen()) {
        remove(dialogPicture_);
    } else if (dialogPicture_.owner != dialog || dialogPicture_.revision != dialog->getRevision()) {
        drawDialog(*dialog);
    }
    if (!field || !field->isShown()) {
        remove(fieldPicture_);
    } else if (fieldPicture_.owner != field || fieldPicture_.revision != field->getRevision()) {
        drawField(*field);
    }
}

// The caption bar's height plus one row for the top border line.
int CInputWindowPainter::getCaptionRoom(const CDialog& dialog) { return caption(dialog).height + 1; }

const CInputWindowPainter::CCaption& CInputWindowPainter::caption(const CDialog& dialog) {
    const CDialog::CLayout& layout = dialog.getLayout();
    // The bar spans the client width plus the two border pixels.
    const int width = layout.client.getWidth() + 2;
    // What the main window has besides the client area and the top and bottom borders.
    const int room = layout.parentHeight - layout.client.getHeight() - 2;
    // The stored layout is reused when title, width and room match; a layout with fontSize 0 is
    // never reused.
    if (caption_.title == dialog.getTitle() && caption_.width == width && caption_.room == room &&
        caption_.fontSize != 0)
        return caption_;
    const int charset = platform::gameCharset();
    // The title starts at the margin and may run up to the right border pixel.
    const int lineWidth = width - 1 - kCaptionMargin;
    CCanvas measurer(nullptr, charset);
    CCaption laid;
    laid.title = dialog.getTitle();
    laid.width = width;
    laid.room = room;
    // A title wider than the bar takes more lines; one taller than the room is set smaller, so
    // that the whole of it stays on the screen.
    for (int size = kDialogFontSize; size >= kSmallestTitleSize; size -= 2) {
        CFont& text = font(titleFont_, titleFontSize_, "Tahoma", size);
        laid.fontSize = size;
        laid.lines = wrapTitle(measurer, text, laid.title, lineWidth, charset);
        // kCaptionPadding is 3. For example, with room 50 a two-line title at size 20 needs 43 and
        // fits; if it wraps to three lines, sizes 18 (57) and 16 (51) are too tall and 14 (45)
        // fits.
        if (kCaptionPadding + static_cast<int>(laid.lines.size()) * size <= room) break;
    }
    // Still too tall in the smallest type: the lines that fit, the last one ending in "...".
    const int fitting = std::max(1, (room - kCaptionPadding) / laid.fontSize);
    // fitting is at least one: room 20 at size 10 gives (20 - 3) / 10 = 1 line, which ends in an
    // ellipsis when the wrap gave more.
    if (static_cast<int>(laid.lines.size()) > fitting) {
        laid.lines.resize(static_cast<size_t>(fitting));
        CFont& text = font(titleFont_, titleFontSize_, "Tahoma", laid.fontSize);
        // Only the last kept line is cut; the lines after it are already dropped.
        laid.lines.back() = cutWithEllipsis(measurer, text, laid.lines.back(), lineWidth, charset);
    }
    // The bar's height follows the kept lines: two lines at size 16 give 3 + 32 = 35.
    laid.height = kCaptionPadding + static_cast<int>(laid.lines.size()) * laid.fontSize;
    caption_ = std::move(laid);
    return caption_;
}

void CInputWindowPainter::drawDialog(const CDialog& dialog) {
    const CDialog::CLayout& layout = dialog.getLayout();
    const int charset = platform::gameCharset();
    // A one-pixel border and the caption bar around the client area; the bar grows upwards, so the
    // controls stay where the dialog put them (the dialog made room for it above).
    const int width = layout.client.getWidth() + 2;
    const CCaption& title = caption(dialog);
    CFont& titleText = font(titleFont_, titleFontSize_, "Tahoma", title.fontSize);
    // The title and the body use separate font objects, so changing the title size never reopens
    // the body font.
    CFont& text = font(dialogFont_, dialogFontSize_, "Tahoma", kDialogFontSize);
    const int captionHeight = title.height;
    const int height = layout.client.getHeight() + captionHeight + 2;
    // The picture starts one border pixel plus the caption height above the client's top-left, so
    // the client area lands where the dialog laid it out.
    CSurface* surface = place(dialogPicture_, layout.client.getX() - 1,
                              layout.client.getY() - captionHeight - 1, width, height);
    if (!surface) return;
    dialogPicture_.owner = &dialog;
    dialogPicture_.revision = dialog.getRevision();

    // The canvas writes straight into the locked lines; commitPixels runs before unlock.
    surface->lock();
    CCanvas canvas(surface, charset);
    canvas.fill(0, 0, width, height, kFace);
    canvas.frame(CRect(0, 0, width, height), 1, kBorder);
    canvas.fill(1, 1, width - 2, captionHeight, kCaption);
    for (size_t i = 0; i < title.lines.size(); ++i) {
        // Title lines start two pixels down, step by the title size, and are clipped to the bar.
        canvas.text(titleText, title.lines[i], kCaptionMargin, 2 + static_cast<int>(i) * title.fontSize,
                    kWhite, CRect(1, 1, width - 2, captionHeight));
    }

    // Control positions are relative to the client area.
    const int cx = 1;
    const int cy = 1 + captionHeight;
    const CRect edit = offset(layout.edit, cx, cy);
    if (dialog.hasTextField()) {
        canvas.fill(edit.getX(), edit.getY(), edit.getWidth(), edit.getHeight(), kWhite);
        canvas.frame(edit, 1, dialog.getFocus() == CDialog::kEditId ? kFocus : kBorder);
        const CRect inside(edit.getX() + 3, edit.getY() + 1, edit.getWidth() - 6, edit.getHeight() - 2);
        // The end of a long text stays in sight.
        const int textWidth = canvas.measure(text, dialog.getText());
        // A text wider than the inside less two pixels is shifted left by the excess, so its end
        // and the caret stay visible: text 300 wide in a 200-wide inside starts 102 pixels left of
        // it.
        const int start = inside.getX() - std::max(0, textWidth - inside.getWidth() + 2);
        const int end = canvas.text(text, dialog.getText(), start, inside.getY(), kWindowText, inside);
        // The caret is a one-pixel bar at the text's end, drawn only while the edit box has focus.
        if (dialog.getFocus() == CDialog::kEditId)
            canvas.fill(end, inside.getY() + 1, 1, kDialogFontSize - 2, kWindowText);
    } else {
        // Without a text field, the edit rectangle shows the dialog's message lines, one every
        // kDialogFontSize pixels, clipped to it.
        for (size_t i = 0; i < layout.lines.size(); ++i) {
            canvas.text(text, layout.lines[i], edit.getX(),
                        edit.getY() + static_cast<int>(i) * kDialogFontSize, kWindowText, edit);
        }
    }

    // The label is centred in its rectangle; a focused button gets a two-pixel frame in the focus
    // colour.
    auto button = [&](const CRect& place, const std::string& label, bool focused) {
        const CRect r = offset(place, cx, cy);
        canvas.fill(r.getX(), r.getY(), r.getWidth(), r.getHeight(), kButton);
        canvas.frame(r, focused ? 2 : 1, focused ? kFocus : kButtonBorder);
        const int labelWidth = canvas.measure(text, label);
        canvas.text(text, label, r.getX() + (r.getWidth() - labelWidth) / 2,
                    r.getY() + (r.getHeight() - kDialogFontSize) / 2, kWindowText, r);
    };
    button(layout.ok, "OK", dialog.getFocus() == CDialog::kOkId);
    if (dialog.hasCancel()) button(layout.cancel, "Cancel", dialog.getFocus() == CDialog::kCancelId);
    surface->commitPixels();
    surface->unlock();
}

void CInputWindowPainter::drawField(const CTextField& field) {
    // The picture takes the field's own rectangle, so a field of zero width or height gets none
    // and is not drawn.
    CSurface* surface = place(fieldPicture_, field.getX(), field.getY(), field.getWidth(), field.getHeight());
    if (!surface) return;
    fieldPicture_.owner = &field;
    fieldPicture_.revision = field.getRevision();
    const int height = field.getHeight();
    // The type size follows the field: the height less 4, at least 1.
    CFont& text = font(fieldFont_, fieldFontSize_, "ＭＳ ゴシック", std::max(1, height - 4));
    surface->lock();
    CCanvas canvas(surface, platform::gameCharset());
    canvas.fill(0, 0, field.getWidth(), height, kWhite);
    canvas.frame(CRect(0, 0, field.getWidth(), height), 1, kBorder);
    const CRect inside(2, 2, field.getWidth() - 4, height - 4);
    const std::string shown = field.getText();
    const int textWidth = canvas.measure(text, shown);
    // The same scrolling as in the dialog's edit box keeps the end of a long text in view.
    const int start = inside.getX() - std::max(0, textWidth - inside.getWidth() + 2);
    const int end = canvas.text(text, shown, start, inside.getY(), kWindowText, inside);
    // The field's caret is drawn at the text's end on every redraw, over the full inside height.
    canvas.fill(end, inside.getY(), 1, inside.getHeight(), kWindowText);
    surface->commitPixels();
    surface->unlock();
}

}  // namespace velorin
