#pragma once
// The input method's composition and candidate list, as a window that draws them itself reads them.
// Their changes reach the foreground window as Win32 messages: WM_IME_STARTCOMPOSITION, then
// WM_IME_COMPOSITION (lParam GCS_COMPSTR | GCS_CURSORPOS) for each change of the composition,
// WM_IME_NOTIFY with IMN_OPENCANDIDATE / IMN_CHANGECANDIDATE / IMN_CLOSECANDIDATE for the candidate
// list, and WM_IME_ENDCOMPOSITION when the composition ends. A committed result then arrives as
// typed text (WM_CHAR, one per byte in the game's charset), as every text box already reads it.
//
// The state is the input method's state now (as on Win32, not as it was when a message was
// posted). There is a composition only while text input is on (setTextInput); switching it off
// forgets both.
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace velorin::platform {

// WM_IME_COMPOSITION lParam: what changed.
constexpr LPARAM GCS_COMPSTR = 0x0008;
constexpr LPARAM GCS_CURSORPOS = 0x0080;

// WM_IME_NOTIFY wParam.
constexpr WPARAM IMN_CHANGECANDIDATE = 0x0003;
constexpr WPARAM IMN_CLOSECANDIDATE = 0x0004;
constexpr WPARAM IMN_OPENCANDIDATE = 0x0005;
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008;

struct ImeComposition {
    std::string text;  // game charset; empty when nothing is being composed
    // Byte offsets into `text`: the caret, and the part the input method works on (its selected
    // clause), which may be empty.
    int caret = 0;
    int selectionStart = 0;
    int selectionLength = 0;
};

struct ImeCandidateList {
    std::vector<std::string> candidates;  // game charset, in list order; empty when no list is open
    int selected = -1;                    // index into candidates, or -1
};

ImeComposition getImeComposition();
ImeCandidateList getImeCandidateList();

}  // namespace velorin::platform
