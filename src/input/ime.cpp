#include "input/ime.h"

namespace velorin {

namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kLastControl = 29;

}  // namespace

CIme::~CIme() { CIme::close(); }

bool CIme::open(std::shared_ptr<IImeLayer> layer, const std::string& text) {
    close();
    opened_ = true;
    layer_ = std::move(layer);
    if (layer_) edit_.setCharset(layer_->getCharset());
    edit_.setText(text);
    textInput_ = true;
    platform::setTextInput(true);
    redraw();
    return false;
}

void CIme::close() {
    opened_ = false;
    finished_ = false;
    inputMethodOpen_ = false;
    edit_.setText("");
    composition_.clear();
    candidates_.clear();
    if (textInput_) platform::setTextInput(false);
    textInput_ = false;
}

void CIme::withdraw() {
    // The layer held only the line: it is cleared before every drawing of it.
    if (isOpen() && layer_) layer_->clearTextNow();
    close();
}

void CIme::redraw() {
    if (!isOpen()) return;
    if (onChange_) onChange_(getText());
    // Without a message layer the line still takes the keys, unseen, so that Enter can end the wait.
    if (!layer_) return;
    layer_->clearTextNow();
    layer_->printText(getText());
    layer_->setUnderline(true);
    layer_->printText(composition_);
    layer_->setUnderline(false);
    if (candidates_.empty()) {
        layer_->printText("_");
        return;
    }
    layer_->newLine();
    for (const std::string& candidate : candidates_)
        layer_->printText(candidate == composition_ ? "[" + candidate + "] " : candidate + " ");
}

void CIme::commit(const std::string& text) {
    if (!isOpen() || text.empty()) return;
    edit_.setText(getText() + text);
    composition_.clear();
    candidates_.clear();
    redraw();
}

void CIme::setComposition(const std::string& text) {
    if (!isOpen() || text.empty()) return;
    composition_ = text;
    redraw();
}

void CIme::setCandidates(std::vector<std::string> candidates, int selected) {
    if (!isOpen() || candidates.empty()) return;
    composition_.clear();
    if (selected >= 0 && static_cast<size_t>(selected) < candidates.size())
        composition_ = candidates[selected];
    candidates_ = std::move(candidates);
    redraw();
}

bool CIme::onMessage(platform::HWND, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam,
                     platform::LRESULT* result) {
    if (!isOpen()) return true;
    if (message == platform::WM_IME_NOTIFY) {
        if (wParam == platform::IMN_OPENCANDIDATE || wParam == platform::IMN_CHANGECANDIDATE) {
            platform::ImeCandidateList list = platform::getImeCandidateList();
            setCandidates(std::move(list.candidates), list.selected);
        } else if (wParam == platform::IMN_CLOSECANDIDATE) {
            closeCandidates();
        } else if (wParam == platform::IMN_SETOPENSTATUS) {
            inputMethodOpen_ = !inputMethodOpen_;
        }
        if (result) *result = 0;
        return false;
    }
    if (message == platform::WM_IME_COMPOSITION) {
        // Committed results come as typed characters; an emptied composition is followed by its end.
        if (lParam & platform::GCS_COMPSTR) setComposition(platform::getImeComposition().text);
        if (result) *result = 0;
        return false;
    }
    if (message == platform::WM_IME_STARTCOMPOSITION || message == platform::WM_IME_ENDCOMPOSITION) {
        composition_.clear();
        candidates_.clear();
        if (message == platform::WM_IME_ENDCOMPOSITION) redraw();
        if (result) *result = 0;
        return false;
    }
    if (message != platform::WM_CHAR) return true;
    if (result) *result = 0;
    const auto byte = static_cast<unsigned char>(wParam & 0xFF);
    if (byte == kBackspace) {
        edit_.type(kBackspace);
        redraw();
        return false;
    }
    if (byte == kEnter) {
        if (onChange_) onChange_(getText());
        // Marked first: the callback may release this object's owner's hold on the next frame.
        finished_ = true;
        if (onEnter_) onEnter_();
        return false;
    }
    // No NUL joins the text: it would end it for every consumer of C strings.
    if (byte <= kLastControl) return false;
    // With the input method on, its characters come as results of the composition instead.
    if (inputMethodOpen_) return true;
    const std::string text = getText() + static_cast<char>(byte);
    edit_.setText(text);
    redraw();
    return false;
}

}  // namespace velorin
