// Keyboard, mouse, touch and the input method's composition as messages and key state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/system/charset.h"
#include "platform/window/input_method.h"
#include "platform/window/window.h"

using namespace velorin::platform;
using velorin::platform::testing::HeadlessTest;

using Input = HeadlessTest;

TEST_F(Input, KeysUpdateStateAndReachTheForegroundWindow) {
    HWND hwnd = makeWindow();
    EXPECT_EQ(getForegroundWindow(), hwnd);
    recorder.messages.clear();

    // Right shift sets both its own code and the generic VK_SHIFT, but not left shift.
    headless::injectKey(VK_RSHIFT, true);
    EXPECT_TRUE(getAsyncKeyState(VK_SHIFT) & 0x8000);
    EXPECT_TRUE(getAsyncKeyState(VK_RSHIFT) & 0x8000);
    EXPECT_FALSE(getAsyncKeyState(VK_LSHIFT) & 0x8000);
    headless::injectKey('A', true);
    headless::injectKey('A', true);  // auto-repeat
    headless::injectKey('A', false);
    headless::injectKey(VK_RSHIFT, false);
    // The whole state word is zero after release, not just the high bit.
    EXPECT_EQ(getAsyncKeyState(VK_SHIFT), 0);
    drain();

    // Shift down, A down, its character, A repeated, its character, A up, shift up; shift makes no
    // character, and drain translates each key down.
    std::vector<UINT> expected{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP};
    ASSERT_EQ(recorder.messageIds(), expected);
    // The message carries the generic code even though right shift was injected.
    EXPECT_EQ(recorder.messages[0].wParam, static_cast<WPARAM>(VK_SHIFT));  // the generic code
    EXPECT_FALSE(recorder.messages[1].lParam & KEYDATA_REPEAT);
    EXPECT_TRUE(recorder.messages[3].lParam & KEYDATA_REPEAT);
    // With shift held, the character is the upper-case 'A'.
    EXPECT_EQ(recorder.messages[2].wParam, static_cast<WPARAM>('A'));
    EXPECT_TRUE(recorder.messages[5].lParam & KEYDATA_UP);

    // Caps Lock toggles on its press, for getKeyState once its message was retrieved.
    EXPECT_EQ(getKeyState(VK_CAPITAL) & 1, 0);
    headless::injectKey(VK_CAPITAL, true);
    headless::injectKey(VK_CAPITAL, false);
    EXPECT_EQ(getKeyState(VK_CAPITAL) & 1, 0);
    drain();
    EXPECT_EQ(getKeyState(VK_CAPITAL) & 1, 1);
    // Codes outside 0..255 read as up.
    EXPECT_EQ(getAsyncKeyState(-1), 0);
    EXPECT_EQ(getAsyncKeyState(256), 0);
}

TEST_F(Input, AltMakesSystemKeysButNotWithCtrl) {
    makeWindow();
    recorder.messages.clear();
    headless::injectKey(VK_MENU, true);
    headless::injectKey(VK_RETURN, true);
    headless::injectKey(VK_RETURN, false);
    headless::injectKey(VK_CONTROL, true);
    headless::injectKey('Q', true);
    headless::injectKey(VK_CONTROL, false);
    headless::injectKey(VK_MENU, false);
    headless::injectKey(VK_F10, true);
    drain();
    // With Alt held, Enter gives system key messages and a system character; Ctrl and Q under Alt
    // give plain key downs and no character; Ctrl released while Alt is still held is a system key
    // up, and F10 alone a system key down.
    std::vector<UINT> expected{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR,  WM_SYSKEYUP,  WM_KEYDOWN,
                               WM_KEYDOWN,    WM_SYSKEYUP,   WM_SYSKEYUP, WM_SYSKEYDOWN};
    ASSERT_EQ(recorder.messageIds(), expected);
    EXPECT_TRUE(recorder.messages[1].lParam & KEYDATA_ALTDOWN);
    EXPECT_EQ(recorder.messages[2].wParam, static_cast<WPARAM>('\r'));
}

TEST_F(Input, TranslateMakesCharactersOfAUsKeyboard) {
    HWND hwnd = makeWindow();
    struct Case {
        int vk;
        bool shift;
        bool ctrl;
        bool textSeparate;
        int expected;  // -1: no character
    };
    const Case cases[] = {
        {'A', false, false, false, 'a'},
        {'A', true, false, false, 'A'},
        {'1', true, false, false, '!'},
        {'0', false, false, false, '0'},
        {VK_OEM_2, true, false, false, '?'},
        {VK_SPACE, false, false, false, ' '},
        {VK_NUMPAD7, false, false, false, '7'},
        {VK_RETURN, false, false, false, '\r'},
        {VK_BACK, false, false, false, 8},
        {VK_ESCAPE, false, false, false, 27},
        {'C', false, true, false, 3},
        {VK_LEFT, false, false, false, -1},
        {VK_F1, false, false, false, -1},
        // Printable text comes from the OS's text input for such keys; control characters do not.
        {'A', false, false, true, -1},
        {VK_RETURN, false, false, true, '\r'},
    };
    for (const Case& c : cases) {
        if (c.shift) headless::injectKey(VK_SHIFT, true);
        if (c.ctrl) headless::injectKey(VK_CONTROL, true);
        MSG msg;
        // Empties the queue of the modifier messages injected above, so the next peek can only
        // find the character translated from this key.
        while (peekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        MSG key;
        key.hwnd = hwnd;
        key.message = WM_KEYDOWN;
        key.wParam = static_cast<WPARAM>(c.vk);
        // With KEYDATA_TEXT_SEPARATE set, printable characters are left to the separate text
        // input, while Enter still produces '\r'.
        key.lParam = 1 | (c.textSeparate ? KEYDATA_TEXT_SEPARATE : 0);
        // translateMessage returns whether it posted a character.
        EXPECT_EQ(translateMessage(key), c.expected >= 0) << c.vk;
        if (c.expected >= 0 && peekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
            EXPECT_EQ(msg.message, WM_CHAR);
            EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.expected)) << c.vk;
            // The posted character does not carry the separate-text flag on.
            EXPECT_FALSE(msg.lParam & KEYDATA_TEXT_SEPARATE);
        }
        if (c.shift) headless::injectKey(VK_SHIFT, false);
        if (c.ctrl) headless::injectKey(VK_CONTROL, false);
    }
}

TEST_F(Input, TextArrivesInTheGameCharset) {
    makeWindow();
    setGameCharset(0);
    recorder.messages.clear();
    headless::injectText("a\xe3\x81\x82");  // "aあ"
    drain();
    ASSERT_EQ(recorder.messages.size(), 3u);
    EXPECT_EQ(recorder.messages[0].wParam, static_cast<WPARAM>('a'));
    // Under charset 0 the second character arrives as two bytes, each in its own WM_CHAR, after
    // the one-byte 'a'.
    EXPECT_EQ(recorder.messages[1].wParam, 0x82u);
    EXPECT_EQ(recorder.messages[2].wParam, 0xA0u);
}

TEST_F(Input, CompositionCaretAndSelectionAreBytesOfTheGameCharset) {
    makeWindow();
    setTextInput(true);
    struct Case {
        int charset;
        const char* utf8;
        int caret;
        int length;
        const char* text;
        int caretBytes;
        int selectionBytes;
    };
    // "かaな": two three-byte characters in UTF-8, two-byte ones in Shift_JIS.
    const Case cases[] = {
        {2,
         "\xe3\x81\x8b"
         "a\xe3\x81\xaa",
         1, 2,
         "\xe3\x81\x8b"
         "a\xe3\x81\xaa",
         3, 4},
        {0,
         "\xe3\x81\x8b"
         "a\xe3\x81\xaa",
         1, 2,
         "\x82\xa9"
         "a\x82\xc8",
         2, 3},
        {0,
         "\xe3\x81\x8b"
         "a\xe3\x81\xaa",
         2, 0,
         "\x82\xa9"
         "a\x82\xc8",
         3, 0},
        // Below 0 the caret is at the end; a caret or selection past the end stops there.
        {0,
         "\xe3\x81\x8b"
         "a\xe3\x81\xaa",
         -1, 5,
         "\x82\xa9"
         "a\x82\xc8",
         5, 0},
        {2, "ab", 9, 0, "ab", 2, 0},
        {2, "ab", 0, 9, "ab", 0, 2},
    };
    // Caret and length count characters and come back as byte offsets. Charset 2 case: caret 1 is
    // 3 bytes, and 'a' plus the next character is 1 + 3 = 4. Charset 0: caret 1 is 2 bytes,
    // selection 1 + 2 = 3, caret 2 is 2 + 1 = 3. Caret -1 goes to the end at 5, leaving no room
    // for the selection; 9 stops at the end of "ab".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.utf8) + " " + std::to_string(c.caret));
        setGameCharset(c.charset);
        headless::injectComposition(c.utf8, c.caret, c.length);
        const ImeComposition got = getImeComposition();
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.caret, c.caretBytes);
        // The selection starts at the caret in each case here.
        EXPECT_EQ(got.selectionStart, c.caretBytes);
        EXPECT_EQ(got.selectionLength, c.selectionBytes);
    }
    setGameCharset(0);
}

TEST_F(Input, CompositionAndCandidatesAreAnnouncedAndACommitEndsThem) {
    makeWindow();
    setGameCharset(2);
    // Without text input nobody composes.
    recorder.messages.clear();
    // Without text input enabled, composition and candidate injections send nothing and leave no
    // composition.
    headless::injectComposition("ka", -1, 0);
    headless::injectCandidates({"x"}, 0);
    drain();
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(getImeComposition().text.empty());

    setTextInput(true);
    headless::injectComposition("ka", -1, 0);
    headless::injectComposition("kan", -1, 0);
    // The first list opens the candidate window and the second changes it.
    headless::injectCandidates({"x", "y"}, 1);
    headless::injectCandidates({"z"}, 3);
    drain();
    const std::vector<UINT> composing{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION,
                                      WM_IME_NOTIFY, WM_IME_NOTIFY};
    EXPECT_EQ(recorder.messageIds(), composing);
    EXPECT_EQ(recorder.messages[1].lParam, GCS_COMPSTR | GCS_CURSORPOS);
    EXPECT_EQ(recorder.messages[3].wParam, IMN_OPENCANDIDATE);
    EXPECT_EQ(recorder.messages[4].wParam, IMN_CHANGECANDIDATE);
    EXPECT_EQ(getImeComposition().text, "kan");
    const ImeCandidateList list = getImeCandidateList();
    EXPECT_EQ(list.candidates, std::vector<std::string>{"z"});
    // Index 3 in a one-item list is out of range and reads as -1.
    EXPECT_EQ(list.selected, -1);  // out of range

    // The committed text closes the list, ends the composition, then types.
    recorder.messages.clear();
    headless::injectText("Z");
    drain();
    const std::vector<UINT> committing{WM_IME_NOTIFY, WM_IME_ENDCOMPOSITION, WM_CHAR};
    EXPECT_EQ(recorder.messageIds(), committing);
    EXPECT_EQ(recorder.messages[0].wParam, IMN_CLOSECANDIDATE);
    EXPECT_TRUE(getImeComposition().text.empty());
    EXPECT_TRUE(getImeCandidateList().candidates.empty());

    // A list opens a composition of its own; an empty list closes it, an empty text ends it (once),
    // and switching text input off forgets one without a word.
    recorder.messages.clear();
    headless::injectCandidates({"a"}, 0);
    headless::injectCandidates({}, 0);
    // Only the first empty composition ends it; the second finds none and sends nothing.
    headless::injectComposition("", 0, 0);
    headless::injectComposition("", 0, 0);
    headless::injectComposition("b", -1, 0);
    // Switching text input off discards the "b" composition without sending a message.
    setTextInput(false);
    drain();
    const std::vector<UINT> closing{WM_IME_STARTCOMPOSITION, WM_IME_NOTIFY,           WM_IME_NOTIFY,
                                    WM_IME_ENDCOMPOSITION,   WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION};
    EXPECT_EQ(recorder.messageIds(), closing);
    EXPECT_EQ(recorder.messages[2].wParam, IMN_CLOSECANDIDATE);
    EXPECT_TRUE(getImeComposition().text.empty());
    setGameCharset(0);
}

TEST_F(Input, MouseMovesButtonsAndWheel) {
    HWND hwnd = makeWindow();  // client origin at (108, 81)
    recorder.messages.clear();
    headless::injectMouseMove(5, 5);
    // The two moves arrive as one WM_MOUSEMOVE at the last position.
    headless::injectMouseMove(10, 20);  // coalesces with the move before
    headless::injectMouseButton(0, true);
    EXPECT_TRUE(getAsyncKeyState(VK_LBUTTON) & 0x8000);
    headless::injectMouseButton(0, false);
    headless::injectWheel(2);
    // A step of 2 gives two messages of +120 and -1 one of -120, so three wheel messages.
    headless::injectWheel(-1);
    drain();
    std::vector<UINT> expected{WM_MOUSEMOVE,  WM_LBUTTONDOWN, WM_LBUTTONUP,
                               WM_MOUSEWHEEL, WM_MOUSEWHEEL,  WM_MOUSEWHEEL};
    ASSERT_EQ(recorder.messageIds(), expected);
    EXPECT_EQ(getXLParam(recorder.messages[0].lParam), 10);
    EXPECT_EQ(getYLParam(recorder.messages[0].lParam), 20);
    EXPECT_EQ(recorder.messages[1].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(getXLParam(recorder.messages[2].lParam), 10);
    EXPECT_EQ(getWheelDeltaWParam(recorder.messages[3].wParam), 120);
    EXPECT_EQ(getWheelDeltaWParam(recorder.messages[4].wParam), 120);
    EXPECT_EQ(getWheelDeltaWParam(recorder.messages[5].wParam), -120);
    // The client origin (108, 81) plus (10, 20) gives screen point (118, 101).
    EXPECT_EQ(getXLParam(recorder.messages[5].lParam), 118);  // the wheel carries screen coordinates

    POINT cursor;
    getCursorPos(cursor);
    EXPECT_EQ(cursor.x, 118);
    EXPECT_EQ(cursor.y, 101);
    ASSERT_TRUE(screenToClient(hwnd, cursor).ok());
    EXPECT_EQ(cursor.x, 10);

    // An absolute synthetic move spans the desktop with 0..65535 and reaches the window.
    recorder.messages.clear();
    // 32768 / 65536 and 16384 / 65536 of the desktop give (960, 270), so the desktop is 1920 by
    // 1080; the window sees 960 - 108 = 852.
    mouseEvent(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 32768, 16384, 0);
    getCursorPos(cursor);
    EXPECT_EQ(cursor.x, 960);
    EXPECT_EQ(cursor.y, 270);
    drain();
    ASSERT_NE(recorder.last(WM_MOUSEMOVE), nullptr);
    EXPECT_EQ(getXLParam(recorder.last(WM_MOUSEMOVE)->lParam), 960 - 108);
}

TEST_F(Input, TouchReachesOnlyRegisteredWindows) {
    HWND hwnd = makeWindow();
    TOUCHINPUT contact;
    contact.x = 12345;
    contact.y = 6789;
    contact.id = 4;
    contact.flags = TOUCHEVENTF_DOWN;
    headless::injectTouch({contact});
    drain();
    // Before registration the touch is not delivered.
    EXPECT_EQ(recorder.last(WM_TOUCH), nullptr);

    ASSERT_TRUE(registerTouchWindow(hwnd).ok());
    contact.flags = TOUCHEVENTF_MOVE;
    headless::injectTouch({contact, contact});
    drain();
    const auto* touch = recorder.last(WM_TOUCH);
    ASSERT_NE(touch, nullptr);
    // The low word of wParam is the number of contacts in the message.
    EXPECT_EQ(loWord(touch->wParam), 2);
    TOUCHINPUT got[2];
    ASSERT_TRUE(getTouchInputInfo(touch->lParam, 2, got).ok());
    EXPECT_EQ(got[1].x, 12345);
    EXPECT_EQ(got[1].id, 4u);
    EXPECT_EQ(got[1].flags, TOUCHEVENTF_MOVE);
    closeTouchInputHandle(touch->lParam);
    // Once the handle is closed, reading it fails.
    EXPECT_TRUE(getTouchInputInfo(touch->lParam, 2, got).failed());
}

TEST_F(Input, ForegroundFollowsShowingAndDestruction) {
    HWND first = makeWindow();
    HWND second = makeWindow();
    // The newest shown window takes the foreground.
    EXPECT_EQ(getForegroundWindow(), second);
    headless::injectKey('X', true);
    EXPECT_TRUE(destroyWindow(second).ok());
    EXPECT_EQ(getForegroundWindow(), first);
    showWindow(first, SW_MINIMIZE);
    // Destroying returns the foreground to the remaining window; minimizing it leaves none.
    EXPECT_EQ(getForegroundWindow(), nullptr);
    // Input without a foreground window changes the state and reaches nobody.
    recorder.messages.clear();
    headless::injectKey('X', false);
    drain();
    EXPECT_TRUE(recorder.messages.empty());
    // The key up still clears the state, though no window gets a message.
    EXPECT_EQ(getAsyncKeyState('X'), 0);
    showWindow(first, SW_RESTORE);
    EXPECT_EQ(getForegroundWindow(), first);
}

// What the once-per-frame reader sees of presses that came and went between its readings: each
// press is seen down at least once, and two presses always have an up reading between them. Presses
// dropped before a reading are not seen; a key still down is.
TEST_F(Input, SampledKeysKeepEveryPressBetweenReadings) {
    makeWindow();
    struct Case {
        const char* name;
        // Per reading: the events before it ('d' down, 'u' up, 'x' the waiting presses dropped) ...
        std::vector<std::string> events;
        // ... and what the reading says ('D' down, '-' up).
        std::string readings;
    };
    // Two-press case: "dudu" shows D, then up, then the second press, because an up reading must
    // separate two presses. "press dropped while down": the key is still held, so D. "press again
    // after a release, dropped": "udx" leaves the key held, so the second reading is still D.
    const Case cases[] = {
        {"held", {"d", "", "u", ""}, "DD--"},
        {"tap between two readings", {"du", "", ""}, "D--"},
        {"double tap between two readings", {"dudu", "", "", "", ""}, "D-D--"},
        {"release and press again between readings", {"d", "ud", "", "u", ""}, "D-D--"},
        {"taps before two readings in a row", {"", "du", "du", "", ""}, "-D-D-"},
        {"tap dropped", {"dux", "", ""}, "---"},
        {"press dropped while down", {"dx", "u", ""}, "D--"},
        {"press again after a release, dropped", {"d", "udx", "u", ""}, "DD--"},
    };
    for (const Case& c : cases) {
        // Each case runs for a letter, the left mouse button and shift; shift is injected as left
        // shift but read as the generic code.
        for (int vk : {int('A'), int(VK_LBUTTON), int(VK_SHIFT)}) {
            std::string readings;
            for (const std::string& events : c.events) {
                for (char e : events) {
                    if (e == 'x') {
                        (void)dropKeyPresses(vk);
                    } else if (vk == VK_LBUTTON) {
                        headless::injectMouseButton(0, e == 'd');
                    } else {
                        headless::injectKey(vk == VK_SHIFT ? VK_LSHIFT : vk, e == 'd');
                    }
                }
                readings += sampleKeyDown(vk) ? 'D' : '-';
            }
            EXPECT_EQ(readings, c.readings) << c.name << ", key " << vk;
        }
    }
    // The live state is not a reading: it says up after a tap, and leaves the press to the reader.
    headless::injectKey('B', true);
    headless::injectKey('B', false);
    EXPECT_EQ(getAsyncKeyState('B'), 0);
    // The tap is gone from the live state but still waiting for the reader.
    EXPECT_TRUE(sampleKeyDown('B'));
    EXPECT_FALSE(sampleKeyDown(-1));
    EXPECT_FALSE(sampleKeyDown(256));
    // Dropping tells whether a press was waiting.
    headless::injectKey('C', true);
    EXPECT_TRUE(dropKeyPresses('C'));
    // The first drop finds the waiting press and removes it, so the second finds none; a code of
    // 256 finds nothing.
    EXPECT_FALSE(dropKeyPresses('C'));
    EXPECT_FALSE(dropKeyPresses(256));
}
