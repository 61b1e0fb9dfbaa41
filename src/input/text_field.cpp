/*
 * Implements the engine-drawn text field. show stores the rectangle and turns the system's text
 * input on at its first call, onMessage feeds WM_CHAR bytes to the line editor, and the destructor
 * turns text input off again once the field has been shown.
 */
#include "input/text_field.h"

#include "platform/system/clock.h"

namespace velorin {

namespace {

constexpr unsigned char kEnter = 13;

}  // namespace

CTextField::~CTextField() {
    // Balances the setTextInput(true) of the first show; a field that was never shown leaves text
    // input alone.
    if (shown_) platform::setTextInput(false);
}

bool CTextField::show(int x, int y, int width, int height, const std::string& text) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    if (!shown_) {
        shown_ = true;
        createdAt_ = platform::timeGetTime();
        platform::setTextInput(true);
    }
    if (!text.empty()) edit_.setText(text);
    ++revision_;
    return false;
}

std::string CTextField::getText() const { return edit_.head(kTextLimit); }

bool CTextField::onMessage(platform::HWND, platform::UINT message, platform::WPARAM wParam, platform::LPARAM,
                           platform::LRESULT* result) {
    // Returning true passes the message on to other handlers.
    if (!shown_ || message != platform::WM_CHAR) return true;
    if (result) *result = 0;
    const auto byte = static_cast<unsigned char>(wParam & 0xFF);
    // The text before this character: the engine stores it as it stands.
    if (onChange_) onChange_(getText());
    if (byte == kEnter) {
        // The unsigned difference survives a wrap of the millisecond clock: createdAt_ 4294967000
        // and now 500 give 796, which is under 1000, so this Enter is ignored.
        if (onEnter_ && platform::timeGetTime() - createdAt_ > kEnterGuardMs) onEnter_();
        return false;
    }
    // The revision moves only when the line editor reports that the byte changed the text.
    if (edit_.type(byte)) ++revision_;
    return false;
}

}  // namespace velorin
