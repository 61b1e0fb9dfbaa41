/*
 * Lays out a message box with an OK button, an optional Cancel button and an optional text field,
 * and handles the window messages that drive it. open sizes the box from the message's lines and
 * the parent's client area, then centres it; onMessage turns keys, typed characters and left
 * clicks into focus moves, typing or a call to close. close hands the result and the field's text
 * to the callback and destroys the dialog unless the callback reopened it. Each change to what the
 * dialog shows bumps revision_, which close also uses to spot a reopen.
 */
#include "input/dialog.h"

#include <algorithm>
#include <utility>

#include "foundation/text.h"
#include "platform/system/clock.h"

namespace velorin {

namespace {

// With kCharWidth, the box is never narrower than 22 x 10 + 20 = 240 pixels, unless the parent is
// narrower.
constexpr int kMinWidestLine = 22;
constexpr int kCharWidth = 10;
constexpr int kLineHeight = 20;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;

// Empty pieces are kept: "a\n\nb" gives three lines, a trailing newline gives a last empty line,
// and an empty message gives one empty line.
std::vector<std::string> splitLines(const std::string& message) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = message.find('\n', start);
        lines.push_back(message.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// The columns a text takes in the dialog's font: a multibyte character is as wide as two bytes.
int textColumns(const std::string& text, int charset) {
    int columns = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        int trail = 0;
        // A lead byte and its trail bytes count as one two-column character; one cut short at the
        // end of the text still counts two.
        if (isLeadByte(static_cast<unsigned char>(text[at]), &trail, charset)) {
            at += static_cast<size_t>(trail);
            columns += 2;
        } else {
            ++columns;
        }
    }
    return columns;
}

}  // namespace

CDialog::~CDialog() { destroy(); }

bool CDialog::open(platform::HWND parent, const std::string& title, const std::string& message,
                   bool withCancel, bool withTextField, Callback callback) {
    // True means failure; a dialog already open is left as it is.
    if (open_) return true;

    CLayout layout;
    layout.lines = splitLines(message);
    int widest = kMinWidestLine;
    // With a text field the message is the field's text, so its lines do not widen the box, though
    // they still add height.
    if (!withTextField) {
        for (const std::string& line : layout.lines) widest = std::max(widest, static_cast<int>(line.size()));
    }
    // For example, a longest line of 30 bytes and 3 lines give 30 x 10 + 20 = 320 by 3 x 20 + 60 =
    // 120; the 60 holds the margins and the button row.
    int width = widest * kCharWidth + 20;
    int height = static_cast<int>(layout.lines.size()) * kLineHeight + 60;

    platform::RECT client;
    if (parent) {
        if (platform::getClientRect(parent, client).failed()) return true;
        // A minimised parent reports an empty client area: it is restored once and measured again;
        // any other empty area fails.
        if (client.right <= 0 || client.bottom <= 0) {
            if (!platform::isIconic(parent)) return true;
            platform::showWindow(parent, platform::SW_RESTORE);
            if (platform::getClientRect(parent, client).failed() || client.right <= 0 || client.bottom <= 0)
                return true;
        }
    } else {
        // Without a parent the box is centred on the screen.
        client.right = platform::getSystemMetrics(platform::SM_CXSCREEN);
        client.bottom = platform::getSystemMetrics(platform::SM_CYSCREEN);
    }
    const int parentWidth = client.right - client.left;
    const int parentHeight = client.bottom - client.top;
    // A box wider or taller than the parent shrinks to it and is marked to scroll that way.
    if (parentWidth < width) {
        width = parentWidth;
        layout.hScroll = true;
    }
    // A title wider than the box widens it, up to the parent's width; what is still wider is
    // wrapped onto more caption lines by the painter. Short titles keep the box as it was.
    width = std::max(width, std::min(parentWidth, textColumns(title, edit_.getCharset()) * kCharWidth + 20));
    if (parentHeight < height) {
        height = parentHeight;
        layout.vScroll = true;
    }

    layout.parentHeight = parentHeight;
    // For example, with a 240-pixel box one button sits at x = 70; with Cancel, OK sits at 10 and
    // Cancel at 130.
    layout.client = CRect((parentWidth - width) / 2, (parentHeight - height) / 2, width, height);
    layout.edit = CRect(10, 10, width - 20, height - 60);
    const int buttonY = height - 40;
    if (withCancel) {
        layout.ok = CRect((width / 2 - kButtonWidth) / 2, buttonY, kButtonWidth, kButtonHeight);
        layout.cancel =
            CRect(width / 2 + (width / 2 - kButtonWidth) / 2, buttonY, kButtonWidth, kButtonHeight);
    } else {
        layout.ok = CRect((width - kButtonWidth) / 2, buttonY, kButtonWidth, kButtonHeight);
    }

    std::string text;
    if (withTextField) {
        text = message;
    } else {
        // Each line, the last included, ends with "\r\n".
        for (const std::string& line : layout.lines) text += line + "\r\n";
    }
    edit_.setText(text);
    layout_ = std::move(layout);
    title_ = title;
    withCancel_ = withCancel;
    withTextField_ = withTextField;
    callback_ = std::move(callback);
    openedAt_ = platform::timeGetTime();
    // Focus starts on the field when there is one, otherwise on OK.
    focus_ = withTextField ? kEditId : kOkId;
    pressed_ = 0;
    open_ = true;
    ++revision_;
    // Text input follows withTextField, so destroy can turn it off by the same flag.
    if (withTextField) platform::setTextInput(true);
    return false;
}

void CDialog::makeRoomAbove(int height) {
    if (!open_) return;
    const CRect& client = layout_.client;
    // One pixel of border lies under the client area.
    const int lowest = std::max(0, layout_.parentHeight - client.getHeight() - 1);
    // The top is pushed down to at least height and then clamped: with y = 240, height 300 gives
    // 300 and height 500 gives 479, while height 200 leaves 240 and returns early.
    const int y = std::min(std::max(client.getY(), height), lowest);
    if (y == client.getY()) return;
    layout_.client = CRect(client.getX(), y, client.getWidth(), client.getHeight());
    ++revision_;
}

void CDialog::destroy() {
    if (!open_) return;
    if (withTextField_) platform::setTextInput(false);
    open_ = false;
    callback_ = nullptr;
    ++revision_;
}

void CDialog::close(int result) {
    // Within kCloseGuardMs of opening, keys and clicks alike cannot close it.
    if (!open_ || platform::timeGetTime() - openedAt_ < kCloseGuardMs) return;
    const std::string text = edit_.getText();
    // The callback may open the next dialog on this object: it runs on a copy, and the dialog is
    // only closed when nothing reopened it.
    Callback callback = callback_;
    const uint32_t revision = revision_;
    if (callback) callback(result, text);
    if (revision_ == revision) destroy();
}

int CDialog::controlAt(platform::LPARAM lParam) const {
    // Controls are placed in the dialog's client area.
    const int x = platform::getXLParam(lParam) - layout_.client.getX();
    const int y = platform::getYLParam(lParam) - layout_.client.getY();
    auto inside = [x, y](const CRect& r) {
        // A rect of zero width matches nothing.
        return r.getWidth() > 0 && x >= r.getX() && x <= r.getRight() && y >= r.getY() && y <= r.getBottom();
    };
    if (inside(layout_.ok)) return kOkId;
    if (withCancel_ && inside(layout_.cancel)) return kCancelId;
    if (withTextField_ && inside(layout_.edit)) return kEditId;
    return 0;
}

void CDialog::moveFocus() {
    // Tab steps from the field to OK, from OK to Cancel or, without Cancel, back to the field, and
    // from anything else to the field.
    switch (focus_) {
        case kEditId:
            focus_ = kOkId;
            break;
        case kOkId:
            focus_ = withCancel_ ? kCancelId : kEditId;
            break;
        default:
            focus_ = kEditId;
            break;
    }
    ++revision_;
}

bool CDialog::onMessage(platform::HWND, platform::UINT message, platform::WPARAM wParam,
                        platform::LPARAM lParam, platform::LRESULT* result) {
    // True passes a message on: every message while closed, and unknown ones while open; handled
    // ones return false with a result of 0.
    if (!open_) return true;
    if (result) *result = 0;
    switch (message) {
        case platform::WM_KEYDOWN:
            switch (static_cast<int>(wParam)) {
                case platform::VK_TAB:
                    moveFocus();
                    break;
                case platform::VK_RETURN:
                    close(1);
                    break;
                case platform::VK_ESCAPE:
                    close(0);
                    break;
                default:
                    break;
            }
            return false;
        case platform::WM_KEYUP:
            return false;
        case platform::WM_CHAR: {
            // Only the low byte is typed; the revision rises only when the field accepts it.
            const auto byte = static_cast<unsigned char>(wParam & 0xFF);
            // Enter, Escape and Tab act through their key messages.
            if (withTextField_ && focus_ == kEditId && byte != 13 && byte != 27 && byte != 9 &&
                edit_.type(byte))
                ++revision_;
            return false;
        }
        case platform::WM_LBUTTONDOWN:
            // The control under the press, or 0 outside all of them, for the release to compare
            // against.
            pressed_ = controlAt(lParam);
            return false;
        case platform::WM_RBUTTONDOWN:
        case platform::WM_MBUTTONDOWN:
        case platform::WM_RBUTTONUP:
        case platform::WM_MBUTTONUP:
            return false;
        case platform::WM_LBUTTONUP: {
            // A control answers a press that began on it. The press that opened the dialog (on a
            // link, say) is let go over it a moment later: that release must neither answer nor
            // take the focus from the text field.
            const int control = std::exchange(pressed_, 0);
            if (control == 0 || controlAt(lParam) != control) return false;
            focus_ = control;
            if (control == kOkId) {
                close(1);
            } else if (control == kCancelId) {
                close(0);
            } else {
                ++revision_;
            }
            return false;
        }
        default:
            return true;
    }
}

}  // namespace velorin
