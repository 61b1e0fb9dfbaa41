// Keyboard, mouse and touch: the key state that getAsyncKeyState reports, the cursor, and the
// messages that user input turns into. The backends report input through the user* functions.
#include <array>
#include <map>
#include <vector>

#include "platform/backend.h"
#include "platform/system/charset.h"
#include "platform/window/input_latch.h"
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace velorin::platform {
namespace detail {
namespace {

// Touch batches wait here until closeTouchInputHandle erases them. Once more than this many are
// held, the lowest handle goes first; handles only grow, so that is the oldest batch, and
// getTouchInputInfo then fails for it.
constexpr size_t kMaxTouchBatches = 256;

struct InputState {
    // As the devices report it (getAsyncKeyState) ...
    std::array<bool, 256> down{};
    std::array<bool, 256> toggled{};
    // ... as the frame's reader has taken it (sampleKeyDown) ...
    std::array<KeyLatch, 256> latches{};
    // ... and as the messages retrieved so far tell it (getKeyState, translateMessage).
    std::array<bool, 256> syncDown{};
    std::array<bool, 256> syncToggled{};
    // Screen coordinates. Pointer moves set it from the window's client origin plus the client
    // point; setCursorPos, mouseEvent and a successful backend query in getCursorPos also set it.
    POINT cursor;
    // The cursor shows while this is zero or more, so it starts visible. Each showCursor(false)
    // lowers it by one and each showCursor(true) raises it by one.
    int cursorCounter = 0;
    // Keyed by the handle posted as WM_TOUCH's lParam.
    std::map<LPARAM, std::vector<TOUCHINPUT>> touchBatches;
    // Starts at 1, so handle 0 never names a batch. resetInputState leaves it alone, so a handle
    // posted before a reset cannot name a later batch.
    LPARAM nextTouchHandle = 1;
    bool textInput = false;
};

InputState& input() {
    static InputState* state = new InputState;  // outlives static destruction (exit hook)
    return *state;
}

// The left-hand key stands for a generic modifier, as a keyboard always reports one side.
int sidedKey(int vk) {
    switch (vk) {
        case VK_SHIFT:
            return VK_LSHIFT;
        case VK_CONTROL:
            return VK_LCONTROL;
        case VK_MENU:
            return VK_LMENU;
        default:
            return vk;
    }
}

// The inverse of sidedKey for the six sided modifiers. For example, VK_RSHIFT gives VK_SHIFT; any
// other key comes back unchanged.
int genericKey(int vk) {
    switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT:
            return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL:
            return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU:
            return VK_MENU;
        default:
            return vk;
    }
}

// Modifiers carry their side in the scan code and the extended-key bit, as on a PC keyboard.
LPARAM sideData(int sided) {
    // The scan code sits in bits 16–23. Left and right Shift differ only in that code (0x2A,
    // 0x36); Ctrl and Alt share one code per key and differ by the extended bit.
    switch (sided) {
        case VK_LSHIFT:
            return LPARAM(0x2A) << 16;
        case VK_RSHIFT:
            return LPARAM(0x36) << 16;
        case VK_LCONTROL:
            return LPARAM(0x1D) << 16;
        case VK_RCONTROL:
            return (LPARAM(0x1D) << 16) | KEYDATA_EXTENDED;
        case VK_LMENU:
            return LPARAM(0x38) << 16;
        case VK_RMENU:
            return (LPARAM(0x38) << 16) | KEYDATA_EXTENDED;
        default:
            return 0;
    }
}

// Each right-hand modifier follows its left-hand one (VK_RSHIFT is VK_LSHIFT + 1).
int sidedFromMessage(int generic, LPARAM data) {
    const int left = sidedKey(generic);
    // A key that is not Shift, Ctrl or Alt passes through unchanged.
    if (left == generic) return generic;
    // For example, VK_SHIFT with data 0x36 << 16 gives VK_LSHIFT + 1, which is VK_RSHIFT.
    // VK_CONTROL without the extended bit gives VK_LCONTROL.
    bool right = generic == VK_SHIFT ? ((data >> 16) & 0xFF) == 0x36 : (data & KEYDATA_EXTENDED) != 0;
    return right ? left + 1 : left;
}

// Sets a key down or up in a state table, keeping the generic modifier as the OR of its sides and
// flipping the lock keys on their press.
void setKey(std::array<bool, 256>& down, std::array<bool, 256>& toggled, int sided, bool isDown) {
    int generic = genericKey(sided);
    bool wasDown = down[sided];
    down[sided] = isDown;
    if (sided != generic) {
        int left = sidedKey(generic);
        // With left Shift released while right Shift is still held, VK_SHIFT stays down.
        down[generic] = down[left] || down[left + 1];
    }
    // Only an up-to-down change flips the lock, so auto-repeated downs of Caps Lock toggle once.
    if (isDown && !wasDown && (generic == VK_CAPITAL || generic == VK_NUMLOCK || generic == VK_SCROLL)) {
        toggled[generic] = !toggled[generic];
    }
}

// Built from the device-state table, not the synced one, because it describes the input at the
// moment it is posted.
WPARAM mouseKeyFlags() {
    const InputState& s = input();
    WPARAM flags = 0;
    if (s.down[VK_LBUTTON]) flags |= MK_LBUTTON;
    if (s.down[VK_RBUTTON]) flags |= MK_RBUTTON;
    if (s.down[VK_MBUTTON]) flags |= MK_MBUTTON;
    if (s.down[VK_SHIFT]) flags |= MK_SHIFT;
    if (s.down[VK_CONTROL]) flags |= MK_CONTROL;
    return flags;
}

// A null or dead target falls back to the foreground window, which may itself be null; callers
// then post nothing.
HWND targetOrForeground(HWND target) {
    if (findWindow(target)) return target;
    return currentForeground();
}

POINT clientPointOfCursor(HWND hwnd) {
    POINT p = input().cursor;
    // Callers pass a live window; for any other the point stays as it is, and nothing is posted.
    (void)screenToClient(hwnd, p);
    return p;
}

// Posts input to a window the caller has just found alive, so the post cannot fail.
void postInput(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)postMessage(target, message, wParam, lParam);
}

// The character of a key on a US keyboard, or -1.
int printableChar(int vk, bool shift, bool caps) {
    // Upper case when exactly one of Shift and Caps Lock is on. For example, 'A' with both on
    // gives 'a'.
    if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? vk : vk - 'A' + 'a';
    // The shifted symbols are indexed by digit. For example, '1' with Shift gives '!'.
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    // Numpad digits ignore Shift.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
    struct Pair {
        int vk;
        char plain;
        char shifted;
    };
    static constexpr Pair kKeys[] = {
        {VK_SPACE, ' ', ' '},     {VK_MULTIPLY, '*', '*'},   {VK_ADD, '+', '+'},
        {VK_SUBTRACT, '-', '-'},  {VK_DECIMAL, '.', '.'},    {VK_DIVIDE, '/', '/'},
        {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
        {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
        {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
        {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
    };
    for (const Pair& p : kKeys) {
        if (p.vk == vk) return shift ? p.shifted : p.plain;
    }
    return -1;
}

}  // namespace

POINT trackedCursor() { return input().cursor; }

// Called as each message is retrieved, so getKeyState and translateMessage see the keys as of the
// message being handled, not as the devices report them now. Key codes 0 and above 255 are skipped
// because the tables hold 256 entries.
void noteRetrieved(const MSG& msg) {
    InputState& s = input();
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            if (msg.wParam == 0 || msg.wParam > 255) break;
            bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
            setKey(s.syncDown, s.syncToggled, sidedFromMessage(static_cast<int>(msg.wParam), msg.lParam),
                   down);
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            s.syncDown[VK_LBUTTON] = msg.message == WM_LBUTTONDOWN;
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            s.syncDown[VK_RBUTTON] = msg.message == WM_RBUTTONDOWN;
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            s.syncDown[VK_MBUTTON] = msg.message == WM_MBUTTONDOWN;
            break;
        default:
            break;
    }
}

// Also drops any composition. nextTouchHandle keeps counting.
void resetInputState() {
    InputState& s = input();
    s.down.fill(false);
    s.toggled.fill(false);
    s.syncDown.fill(false);
    s.syncToggled.fill(false);
    for (KeyLatch& latch : s.latches) latch.reset();
    s.cursor = POINT{};
    s.cursorCounter = 0;
    s.touchBatches.clear();
    s.textInput = false;
    resetInputMethod();
}

void userKey(int vk, bool down, bool textSeparate) {
    // Only codes 1–255 fit the tables.
    if (vk <= 0 || vk > 255) return;
    InputState& s = input();
    int sided = sidedKey(vk);
    int generic = genericKey(sided);
    bool wasDown = s.down[sided];
    bool genericWasDown = s.down[generic];
    setKey(s.down, s.toggled, sided, down);
    // The sided key's latch counts each fresh press. The generic key's latch counts one only when
    // the generic key itself goes from up to down, so pressing right Shift while left Shift is
    // held adds no VK_SHIFT press.
    if (down && !wasDown) s.latches[sided].press();
    if (generic != sided && s.down[generic] && !genericWasDown) s.latches[generic].press();
    HWND target = targetOrForeground(nullptr);
    // The key tables and latches above are updated even when no window can receive the message.
    if (!target) return;
    bool alt = s.down[VK_MENU];
    bool ctrl = s.down[VK_CONTROL];
    // Alt combinations, Alt itself and F10 are system keys; with Ctrl (AltGr) they are not.
    bool sys = !ctrl && (alt || generic == VK_MENU || generic == VK_F10);
    // A repeat count of 1 in the low bits, plus the side data that sidedFromMessage reads back.
    LPARAM data = 1 | sideData(sided);
    if (alt) data |= KEYDATA_ALTDOWN;
    if (down) {
        // A down for a key that was already down is an auto-repeat. A release always carries the
        // previous-state and transition bits.
        if (wasDown) data |= KEYDATA_REPEAT;
    } else {
        data |= KEYDATA_REPEAT | KEYDATA_UP;
    }
    // Printable text for this key comes separately through userText, so translateMessage makes no
    // character from it. Return, Back, Tab, Escape and Ctrl+letter still produce one.
    if (textSeparate) data |= KEYDATA_TEXT_SEPARATE;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The generic code is posted; its side travels only in the lParam.
    postInput(target, message, static_cast<WPARAM>(generic), data);
}

void userText(const std::string& utf8) {
    HWND target = targetOrForeground(nullptr);
    if (!target) return;
    endComposition(target);
    // A composition still in progress is ended first, so its end message comes before the text.
    // Each game-charset byte becomes its own WM_CHAR.
    for (unsigned char byte : utf8ToGame(utf8)) postInput(target, WM_CHAR, byte, 1);
}

void userMouseMove(HWND target, int clientX, int clientY) {
    target = targetOrForeground(target);
    Window* w = findWindow(target);
    if (!w) return;
    POINT origin = clientOrigin(*w);
    input().cursor = POINT{origin.x + clientX, origin.y + clientY};
    // Moves coalesce as on Win32: only the latest position waits in the queue.
    auto& queue = windowSystem().queue;
    // Only a move still last in the queue for the same window is replaced. Any message after it
    // keeps both moves.
    if (!queue.empty() && queue.back().message == WM_MOUSEMOVE && queue.back().hwnd == target) {
        queue.pop_back();
    }
    postInput(target, WM_MOUSEMOVE, mouseKeyFlags(), makeLParam(clientX, clientY));
}

void userMouseButton(HWND target, int button, bool down) {
    static constexpr int kKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    // 0 is the left button, 1 the right and 2 the middle.
    if (button < 0 || button > 2) return;
    InputState& s = input();
    const int key = kKeys[button];
    // The press is latched before the down state is written, so the edge can still be seen.
    if (down && !s.down[key]) s.latches[key].press();
    s.down[key] = down;
    target = targetOrForeground(target);
    if (!target) return;
    // The position comes from the tracked cursor, converted to the target's client area.
    POINT p = clientPointOfCursor(target);
    postInput(target, down ? kDown[button] : kUp[button], mouseKeyFlags(), makeLParam(p.x, p.y));
}

void userWheel(HWND target, int delta) {
    target = targetOrForeground(target);
    if (!target) return;
    // WM_MOUSEWHEEL carries screen coordinates; the button messages carry client ones.
    POINT p = input().cursor;
    postInput(target, WM_MOUSEWHEEL, makeWParam(static_cast<int>(mouseKeyFlags()), delta),
              makeLParam(p.x, p.y));
}

void userWheelNotches(HWND target, int notches) {
    // For example, -3 notches posts three messages of -WHEEL_DELTA each; 0 posts none.
    int step = notches < 0 ? -WHEEL_DELTA : WHEEL_DELTA;
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) userWheel(target, step);
}

namespace {

void postSysCommand(HWND target, WPARAM command, LPARAM lParam) {
    target = targetOrForeground(target);
    if (!target) {
        // A minimised window has no focus but still has its buttons (as on a taskbar).
        auto& windows = windowSystem().windows;
        // Walks the window map in reverse order and takes the first top-level window that is not
        // being destroyed.
        for (auto it = windows.rbegin(); it != windows.rend() && !target; ++it) {
            if (!it->second->parent && !it->second->destroying) target = it->second->handle;
        }
    }
    if (target) postInput(target, WM_SYSCOMMAND, command, lParam);
}

}  // namespace

void userSysCommand(HWND target, WPARAM command) { postSysCommand(target, command, 0); }

// Differs from userSysCommand only by carrying kNativeCommand in lParam instead of 0.
void nativeSysCommand(HWND target, WPARAM command) { postSysCommand(target, command, kNativeCommand); }

void userSizing(HWND target, WPARAM edge, RECT frame) {
    Window* w = findWindow(target);
    // Only top-level windows in their normal state are resized this way.
    if (!w || w->parent || (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) return;
    // The handler may change the frame in place, and it may destroy the window, hence the check
    // that follows.
    sendMessage(target, WM_SIZING, edge, reinterpret_cast<LPARAM>(&frame));
    if (!findWindow(target)) return;
    (void)setWindowPos(target, nullptr, frame.left, frame.top, frame.right - frame.left,
                       frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// No message is sent; only the stored frame is shifted. For example, a client origin of (100,50)
// reported at (110,40) moves the frame by (10,-10).
void nativeMoved(HWND target, int clientScreenX, int clientScreenY) {
    Window* w = findWindow(target);
    if (!w || w->parent || (w->style & WS_MINIMIZE)) return;
    POINT origin = clientOrigin(*w);
    int dx = clientScreenX - origin.x;
    int dy = clientScreenY - origin.y;
    w->frame = RECT{w->frame.left + dx, w->frame.top + dy, w->frame.right + dx, w->frame.bottom + dy};
    if (!(w->style & WS_MAXIMIZE)) w->restoreFrame = w->frame;
}

void nativeResized(HWND target, int clientWidth, int clientHeight) {
    Window* w = findWindow(target);
    if (!w || (w->style & WS_MINIMIZE)) return;
    int width = 0;
    int height = 0;
    clientSize(*w, width, height);
    // An unchanged size sends no WM_SIZE.
    if (width == clientWidth && height == clientHeight) return;
    RECT insets = frameInsets(w->style);
    // The frame keeps its left and top edges and grows by the client size plus the frame insets.
    w->frame.right = w->frame.left + clientWidth + insets.left + insets.right;
    w->frame.bottom = w->frame.top + clientHeight + insets.top + insets.bottom;
    if (!(w->style & WS_MAXIMIZE)) w->restoreFrame = w->frame;
    WPARAM kind = (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    sendMessage(target, WM_SIZE, kind, makeLParam(clientWidth, clientHeight));
}

void userFocus(HWND target, bool gained) {
    WindowSystem& ws = windowSystem();
    Window* w = findWindow(target);
    if (!w) return;
    if (gained) {
        ws.foreground = target;
    } else if (ws.foreground == target) {
        ws.foreground = nullptr;
    }
}

void userTouch(HWND target, const TOUCHINPUT* contacts, size_t count) {
    target = targetOrForeground(target);
    Window* w = findWindow(target);
    // Only windows that registerTouchWindow has marked receive touch.
    if (!w || !w->touch || count == 0) return;
    InputState& s = input();
    LPARAM handle = s.nextTouchHandle++;
    s.touchBatches[handle].assign(contacts, contacts + count);
    while (s.touchBatches.size() > kMaxTouchBatches) s.touchBatches.erase(s.touchBatches.begin());
    // wParam is the contact count; the handle is for getTouchInputInfo.
    postInput(target, WM_TOUCH, count, handle);
}

}  // namespace detail

using namespace detail;

bool translateMessage(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    const InputState& s = input();
    int vk = static_cast<int>(msg.wParam);
    bool shift = s.syncDown[VK_SHIFT];
    bool ctrl = s.syncDown[VK_CONTROL];
    bool alt = s.syncDown[VK_MENU];
    // With Ctrl and Alt both held (AltGr), no character is made.
    if (ctrl && alt) return false;
    int ch = -1;
    switch (vk) {
        case VK_RETURN:
            ch = '\r';
            break;
        case VK_BACK:
            ch = 8;
            break;
        case VK_TAB:
            ch = '\t';
            break;
        case VK_ESCAPE:
            ch = 27;
            break;
        default:
            if (ctrl) {
                // Ctrl+letter gives a control code. For example, Ctrl+C gives 3; Ctrl with any
                // other printable key gives nothing.
                if (vk >= 'A' && vk <= 'Z') ch = vk - 'A' + 1;
            } else if (!(msg.lParam & KEYDATA_TEXT_SEPARATE)) {
                ch = printableChar(vk, shift, s.syncToggled[VK_CAPITAL]);
            }
            break;
    }
    if (ch < 0 || !findWindow(msg.hwnd)) return false;
    // The character is retrieved next, before input queued after its key.
    MSG character = msg;
    character.message = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    character.wParam = static_cast<WPARAM>(ch);
    // The text-separate bit only steered this method and is not passed on.
    character.lParam = msg.lParam & ~KEYDATA_TEXT_SEPARATE;
    windowSystem().queue.push_front(character);
    return true;
}

void setTextInput(bool on) {
    InputState& s = input();
    // An unchanged setting does not reach the backend.
    if (s.textInput == on) return;
    s.textInput = on;
    // A composition lives only as long as the text input it came through.
    if (!on) resetInputMethod();
    backend().textInput(on);
}

bool isTextInputOn() { return input().textInput; }

// For example, from 0 (shown): hide → -1, and the backend hides the cursor; hide → -2, no call;
// show → -1, still hidden. Only crossing zero reaches the backend.
int showCursor(bool show) {
    InputState& s = input();
    bool wasShown = s.cursorCounter >= 0;
    s.cursorCounter += show ? 1 : -1;
    bool shown = s.cursorCounter >= 0;
    if (shown != wasShown) backend().cursorVisible(shown);
    return s.cursorCounter;
}

void getCursorPos(POINT& point) {
    POINT live;
    // When the backend cannot report the position, the last tracked one is returned.
    if (backend().queryCursor(live)) input().cursor = live;
    point = input().cursor;
}

void setCursorPos(int x, int y) {
    input().cursor = POINT{x, y};
    backend().warpCursor(x, y);
}

SHORT getAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    // Only the high "down" bit is ever set.
    return input().down[vk] ? static_cast<SHORT>(0x8000) : 0;
}

bool sampleKeyDown(int vk) {
    if (vk < 0 || vk > 255) return false;
    InputState& s = input();
    // The latch hands out each press once; see KeyLatch.
    return s.latches[vk].sample(s.down[vk]);
}

bool dropKeyPresses(int vk) {
    if (vk < 0 || vk > 255) return false;
    return input().latches[vk].drop();
}

SHORT getKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    const InputState& s = input();
    // High bit for down, low bit for toggled, both taken from the synced tables. For example, Caps
    // Lock toggled on but not held gives 1.
    return static_cast<SHORT>((s.syncDown[vk] ? 0x8000 : 0) | (s.syncToggled[vk] ? 1 : 0));
}

HWND getForegroundWindow() {
    backend();
    return currentForeground();
}

Outcome setForegroundWindow(HWND hwnd) {
    Window* w = findWindow(hwnd);
    while (w && w->parent) w = findWindow(w->parent);
    if (!w) return Outcome::failure();
    windowSystem().foreground = w->handle;
    return Outcome::success();
}

void mouseEvent(DWORD flags, LONG dx, LONG dy, DWORD data) {
    InputState& s = input();
    if (flags & MOUSEEVENTF_MOVE) {
        POINT p = s.cursor;
        if (flags & MOUSEEVENTF_ABSOLUTE) {
            int width = 0;
            int height = 0;
            backend().desktopSize(width, height);
            // Absolute positions run 0–65535 across the desktop. For example, dx 32768 on a
            // 1920-wide desktop gives x 960.
            p.x = static_cast<LONG>(static_cast<int64_t>(dx) * width / 65536);
            p.y = static_cast<LONG>(static_cast<int64_t>(dy) * height / 65536);
        } else {
            p.x += dx;
            p.y += dy;
        }
        setCursorPos(p.x, p.y);
    }
    static constexpr struct {
        DWORD flag;
        int button;
        bool down;
    } kButtons[] = {{MOUSEEVENTF_LEFTDOWN, 0, true},   {MOUSEEVENTF_LEFTUP, 0, false},
                    {MOUSEEVENTF_RIGHTDOWN, 1, true},  {MOUSEEVENTF_RIGHTUP, 1, false},
                    {MOUSEEVENTF_MIDDLEDOWN, 2, true}, {MOUSEEVENTF_MIDDLEUP, 2, false}};
    // The move is applied first, so a button in the same call reports the new position.
    for (const auto& b : kButtons) {
        if (flags & b.flag) userMouseButton(nullptr, b.button, b.down);
    }
    // The cast lets a negative data value mean downward scrolling.
    if (flags & MOUSEEVENTF_WHEEL) userWheel(nullptr, static_cast<int32_t>(data));
}

Outcome getTouchInputInfo(LPARAM handle, UINT count, TOUCHINPUT* inputs) {
    auto& batches = input().touchBatches;
    auto it = batches.find(handle);
    if (it == batches.end() || !inputs) return Outcome::failure();
    // Copies up to the smaller of count and the batch size and leaves the rest of the array
    // untouched. The batch stays until closed.
    for (UINT i = 0; i < count && i < it->second.size(); ++i) inputs[i] = it->second[i];
    return Outcome::success();
}

void closeTouchInputHandle(LPARAM handle) { input().touchBatches.erase(handle); }

Outcome registerTouchWindow(HWND hwnd) {
    Window* w = findWindow(hwnd);
    if (!w) return Outcome::failure();
    w->touch = true;
    return Outcome::success();
}

}  // namespace velorin::platform
