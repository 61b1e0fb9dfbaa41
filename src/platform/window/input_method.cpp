// The input method's composition and candidate list: what the backends report of them, kept for
// the queries of input_method.h and announced to the foreground window as messages.
#include "platform/window/input_method.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/system/charset.h"
#include "platform/window/window_system.h"

namespace velorin::platform {
namespace detail {
namespace {

struct ImeState {
    bool composing = false;
    ImeComposition composition;
    ImeCandidateList list;
};

ImeState& imeState() {
    static ImeState* state = new ImeState;  // outlives static destruction (exit hook)
    return *state;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int utf8Length(const std::string& text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

// The length in the game's charset of the first `chars` characters of a UTF-8 text.
int gameLengthOfPrefix(const std::string& utf8, int chars) {
    size_t end = 0;
    for (int n = 0; n < chars && end < utf8.size(); ++n) {
        ++end;
        while (end < utf8.size() && isContinuation(utf8[end])) ++end;
    }
    return static_cast<int>(utf8ToGame(utf8.substr(0, end)).size());
}

// Only a window that has the keys while text input is on hears of compositions.
HWND compositionTarget() { return isTextInputOn() ? currentForeground() : nullptr; }

void post(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)postMessage(target, message, wParam, lParam);
}

void startComposition(HWND target) {
    ImeState& s = imeState();
    if (s.composing) return;
    s.composing = true;
    post(target, WM_IME_STARTCOMPOSITION, 0, 0);
}

}  // namespace

void endComposition(HWND target) {
    ImeState& s = imeState();
    if (!s.composing) return;
    if (!s.list.candidates.empty()) post(target, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    s = ImeState{};
    post(target, WM_IME_ENDCOMPOSITION, 0, 0);
}

void userComposition(const std::string& utf8, int caret, int selectionLength) {
    HWND target = compositionTarget();
    if (!target) return;
    if (utf8.empty()) {
        endComposition(target);
        return;
    }
    startComposition(target);
    const int chars = utf8Length(utf8);
    caret = caret < 0 ? chars : std::min(caret, chars);
    selectionLength = std::clamp(selectionLength, 0, chars - caret);
    ImeComposition& c = imeState().composition;
    c.text = utf8ToGame(utf8);
    c.caret = gameLengthOfPrefix(utf8, caret);
    c.selectionStart = c.caret;
    c.selectionLength = gameLengthOfPrefix(utf8, caret + selectionLength) - c.caret;
    post(target, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
}

void userCandidates(const std::vector<std::string>& utf8, int selected) {
    HWND target = compositionTarget();
    if (!target) return;
    ImeCandidateList& list = imeState().list;
    const bool wasOpen = !list.candidates.empty();
    if (utf8.empty()) {
        if (wasOpen) post(target, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
        list = ImeCandidateList{};
        return;
    }
    // A candidate list belongs to a composition.
    startComposition(target);
    list.candidates.clear();
    for (const std::string& candidate : utf8) list.candidates.push_back(utf8ToGame(candidate));
    list.selected = selected >= 0 && static_cast<size_t>(selected) < utf8.size() ? selected : -1;
    post(target, WM_IME_NOTIFY, wasOpen ? IMN_CHANGECANDIDATE : IMN_OPENCANDIDATE, 1);
}

void resetInputMethod() { imeState() = ImeState{}; }

}  // namespace detail

ImeComposition getImeComposition() { return detail::imeState().composition; }

ImeCandidateList getImeCandidateList() { return detail::imeState().list; }

}  // namespace velorin::platform
