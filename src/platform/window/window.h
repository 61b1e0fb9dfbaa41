#pragma once
// The window system: Win32-shaped windows, classes, properties and a message queue, one
// implementation over every backend. Scripts and the engine see Win32 numbers (messages, styles,
// virtual-key codes), so they are declared here with their Win32 values.
//
// Conventions: a function that can fail returns an Outcome; queries (peekMessage, isWindow,
// isIconic...) return true for "yes". Texts the engine passes (titles, message box texts) are in the
// game's character set.
//
// Everything runs on the program's one thread. Messages are delivered only inside sendMessage,
// dispatchMessage, peekMessage and getMessage (which also pump the backend's native events).
#include <cstdint>
#include <string>

#include "platform/outcome.h"
#include "platform/platform.h"

namespace velorin::platform {

// ---------------------------------------------------------------------------------------------
// Types

using BYTE = uint8_t;
using WORD = uint16_t;
using SHORT = int16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// An opaque window handle. Handles are never reused, so a stale handle stays invalid.
struct WindowHandle;
using HWND = WindowHandle*;

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

// Right and bottom are exclusive, as in Win32.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;  // timeGetTime() when the message was queued
    POINT pt;        // cursor position (screen) when the message was queued
};

// WM_CREATE's lParam points to this record; createParams is createWindow's `param`.
struct CREATESTRUCT {
    void* createParams = nullptr;
    HWND parent = nullptr;
    int x = 0;
    int y = 0;
    int width = 0;  // framed size
    int height = 0;
    DWORD style = 0;
    const char* name = nullptr;
    const char* className = nullptr;
};

// A window-class record. Class names compare case-insensitively (ASCII), as in Win32.
struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    int icon = 0;    // icon resource number; the backends have no resources yet and ignore it
    UINT style = 0;  // CS_* flags, kept for the record
};

// One contact of a WM_TOUCH message; x and y in hundredths of a screen pixel.
struct TOUCHINPUT {
    LONG x = 0;
    LONG y = 0;
    uintptr_t source = 0;
    DWORD id = 0;
    DWORD flags = 0;  // TOUCHEVENTF_*
    DWORD mask = 0;
    DWORD time = 0;
    uintptr_t extraInfo = 0;
    DWORD cxContact = 0;
    DWORD cyContact = 0;
};

// ---------------------------------------------------------------------------------------------
// Messages

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_TOUCH = 0x0240;
constexpr UINT WM_IME_SETCONTEXT = 0x0281;
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr UINT WM_IME_CONTROL = 0x0283;
constexpr UINT WM_IME_COMPOSITIONFULL = 0x0284;
constexpr UINT WM_IME_SELECT = 0x0285;
constexpr UINT WM_IME_CHAR = 0x0286;
constexpr UINT WM_IME_REQUEST = 0x0288;
constexpr UINT WM_IME_KEYDOWN = 0x0290;
constexpr UINT WM_IME_KEYUP = 0x0291;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_SYSCOMMAND wParam (the low four bits are ignored).
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SIZING wParam: the edge being dragged.
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

// Key-message lParam: bits 0-15 repeat count, 16-23 scan code, 24 extended key, 29 Alt held,
// 30 the key was down before, 31 the key is being released.
constexpr LPARAM KEYDATA_EXTENDED = LPARAM(1) << 24;
constexpr LPARAM KEYDATA_ALTDOWN = LPARAM(1) << 29;
constexpr LPARAM KEYDATA_REPEAT = LPARAM(1) << 30;
constexpr LPARAM KEYDATA_UP = LPARAM(1) << 31;
// Bit 25 (reserved in Win32) marks a key message whose printable characters the backend delivers
// itself as WM_CHAR (from the OS's text input); translateMessage then adds only control characters.
constexpr LPARAM KEYDATA_TEXT_SEPARATE = LPARAM(1) << 25;

// Mouse-message wParam flags.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;

// peekMessage flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// ---------------------------------------------------------------------------------------------
// Styles and placement

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_POPUPWINDOW = 0x80880000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// setWindowPos insert-after values.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));

// ---------------------------------------------------------------------------------------------
// Message boxes, metrics, mouse events, touch

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONSTOP = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// getDeviceCaps indexes (of the screen).
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// getSystemMetrics indexes.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CYMENU = 15;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXSIZEFRAME = 32;
constexpr int SM_CYSIZEFRAME = 33;
// The touch screen's abilities: NID_READY (0x80) and NID_MULTI_INPUT (0x40) when the backend has one.
constexpr int SM_DIGITIZER = 94;

constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
constexpr DWORD MOUSEEVENTF_MIDDLEDOWN = 0x0020;
constexpr DWORD MOUSEEVENTF_MIDDLEUP = 0x0040;
constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;

constexpr DWORD TOUCHEVENTF_MOVE = 0x0001;
constexpr DWORD TOUCHEVENTF_DOWN = 0x0002;
constexpr DWORD TOUCHEVENTF_UP = 0x0004;
constexpr DWORD TOUCHEVENTF_PRIMARY = 0x0010;

// ---------------------------------------------------------------------------------------------
// Virtual-key codes

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_KANA = 0x15;
constexpr int VK_JUNJA = 0x17;
constexpr int VK_FINAL = 0x18;
constexpr int VK_KANJI = 0x19;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_CONVERT = 0x1C;
constexpr int VK_NONCONVERT = 0x1D;
constexpr int VK_ACCEPT = 0x1E;
constexpr int VK_MODECHANGE = 0x1F;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A (no names, as in Win32).
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_SLEEP = 0x5F;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F13 = 0x7C;
constexpr int VK_F14 = 0x7D;
constexpr int VK_F15 = 0x7E;
constexpr int VK_F16 = 0x7F;
constexpr int VK_F17 = 0x80;
constexpr int VK_F18 = 0x81;
constexpr int VK_F19 = 0x82;
constexpr int VK_F20 = 0x83;
constexpr int VK_F21 = 0x84;
constexpr int VK_F22 = 0x85;
constexpr int VK_F23 = 0x86;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_BROWSER_BACK = 0xA6;
constexpr int VK_BROWSER_FORWARD = 0xA7;
constexpr int VK_VOLUME_MUTE = 0xAD;
constexpr int VK_VOLUME_DOWN = 0xAE;
constexpr int VK_VOLUME_UP = 0xAF;
constexpr int VK_MEDIA_NEXT_TRACK = 0xB0;
constexpr int VK_MEDIA_PREV_TRACK = 0xB1;
constexpr int VK_MEDIA_STOP = 0xB2;
constexpr int VK_MEDIA_PLAY_PAUSE = 0xB3;
constexpr int VK_OEM_1 = 0xBA;       // ;:
constexpr int VK_OEM_PLUS = 0xBB;    // =+
constexpr int VK_OEM_COMMA = 0xBC;   // ,<
constexpr int VK_OEM_MINUS = 0xBD;   // -_
constexpr int VK_OEM_PERIOD = 0xBE;  // .>
constexpr int VK_OEM_2 = 0xBF;       // /?
constexpr int VK_OEM_3 = 0xC0;       // `~
constexpr int VK_OEM_4 = 0xDB;       // [{
constexpr int VK_OEM_5 = 0xDC;       // \|
constexpr int VK_OEM_6 = 0xDD;       // ]}
constexpr int VK_OEM_7 = 0xDE;       // '"
constexpr int VK_OEM_102 = 0xE2;     // the extra key of 102-key keyboards
constexpr int VK_PROCESSKEY = 0xE5;

// ---------------------------------------------------------------------------------------------
// Word helpers

constexpr WORD loWord(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD hiWord(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LPARAM makeLParam(int lo, int hi) {
    return static_cast<LPARAM>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr WPARAM makeWParam(int lo, int hi) {
    return static_cast<WPARAM>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Signed coordinates of mouse messages.
constexpr int getXLParam(LPARAM l) { return static_cast<SHORT>(loWord(static_cast<uintptr_t>(l))); }
constexpr int getYLParam(LPARAM l) { return static_cast<SHORT>(hiWord(static_cast<uintptr_t>(l))); }
// WM_MOUSEWHEEL's delta: +120 per notch away from the user, -120 towards.
constexpr int getWheelDeltaWParam(WPARAM w) { return static_cast<SHORT>(hiWord(w)); }

// ---------------------------------------------------------------------------------------------
// Window classes and windows

// Fails without a name or procedure, or when a class of that name exists.
[[nodiscard]] Outcome registerClass(const WindowClass& windowClass);
// Fails for an unknown class, or while windows of the class exist.
[[nodiscard]] Outcome unregisterClass(const std::string& name);

// Creates a window of `className`. x, y is the framed window's top-left corner (for a WS_CHILD
// window, relative to the parent's client area), width and height the framed size (adjustWindowRect
// turns a client size into it). Sends WM_CREATE with a CREATESTRUCT whose createParams is `param`;
// a WM_CREATE answer of -1 destroys the window again. WS_VISIBLE shows it at once (as SW_SHOW).
// Returns nullptr on failure (unknown class, invalid parent, an edge beyond the coordinate range,
// native window failed).
HWND createWindow(const std::string& className, const std::string& title, DWORD style, int x, int y,
                  int width, int height, HWND parent, void* param);
// Sends WM_DESTROY to the window and then to its children (each destroyed in turn), drops its
// properties and its queued messages. Fails for what is not a window, or one already being destroyed.
[[nodiscard]] Outcome destroyWindow(HWND hwnd);
bool isWindow(HWND hwnd);
HWND getParent(HWND hwnd);

// Window properties (the shell keeps its window object under "core").
[[nodiscard]] Outcome setProp(HWND hwnd, const std::string& name, void* data);
void* getProp(HWND hwnd, const std::string& name);     // nullptr when absent
void* removeProp(HWND hwnd, const std::string& name);  // the removed value, or nullptr

// Shows, hides, minimises, maximises or restores (SW_*). A change of the minimised or maximised
// state sends WM_SIZE (SIZE_MINIMIZED, SIZE_MAXIMIZED, SIZE_RESTORED). Returns whether the window
// was visible before.
bool showWindow(HWND hwnd, int command);
bool isWindowVisible(HWND hwnd);
bool isIconic(HWND hwnd);  // minimised
bool isZoomed(HWND hwnd);  // maximised

// The framed rectangle in screen coordinates; the client rectangle at (0, 0). Each fails for what is
// not a window.
[[nodiscard]] Outcome getWindowRect(HWND hwnd, RECT& rect);
[[nodiscard]] Outcome getClientRect(HWND hwnd, RECT& rect);
// The framed rectangle that the window has when neither minimised nor maximised, where a restore
// puts it (screen coordinates).
[[nodiscard]] Outcome getRestoredWindowRect(HWND hwnd, RECT& rect);
// The client area in the coordinates that its mouse messages and the cursor's client position use:
// the client rectangle, except where a window shows frames drawn at another size than its own (the
// sdl backend's software frames, scaled to fit): there, the frame's points under its corners, which
// lie beyond the frame where bars show beside it.
[[nodiscard]] Outcome getClientInputRect(HWND hwnd, RECT& rect);
[[nodiscard]] Outcome clientToScreen(HWND hwnd, POINT& point);
[[nodiscard]] Outcome screenToClient(HWND hwnd, POINT& point);

// GWL_STYLE or GWL_EXSTYLE. Setting the style records it (WS_VISIBLE, WS_MINIMIZE and WS_MAXIMIZE
// included, as in Win32); the native window follows at the next setWindowPos or showWindow.
// Returns the previous value (0 for an invalid window or index).
LONG getWindowLong(HWND hwnd, int index);
LONG setWindowLong(HWND hwnd, int index, LONG value);

// Moves and sizes the framed window (SWP_* flags; insertAfter HWND_TOPMOST or HWND_NOTOPMOST
// changes the topmost state unless SWP_NOZORDER). Sends WM_SIZE when the client size changes.
// Fails for what is not a window, or an edge beyond the coordinate range; nothing changes then.
[[nodiscard]] Outcome setWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height,
                                   UINT flags);

[[nodiscard]] Outcome setWindowText(HWND hwnd, const std::string& text);  // game charset
std::string getWindowText(HWND hwnd);

// Grows a client rectangle into the framed rectangle of `style`. Frame metrics are fixed: a
// caption 23 pixels high (WS_CAPTION), a sizing border of 8 pixels (WS_THICKFRAME), else a fixed
// frame of 3 pixels (WS_DLGFRAME) or a 1-pixel border (WS_BORDER); a menu adds 20 at the top.
// WS_POPUP without those bits has no frame.
void adjustWindowRect(RECT& rect, DWORD style, bool menu);

int getDeviceCaps(int index);     // HORZRES, VERTRES (the desktop size), BITSPIXEL, LOGPIXELSX/Y
int getSystemMetrics(int index);  // SM_*; 0 for unknown indexes

// ---------------------------------------------------------------------------------------------
// Messages

// Queues a message for `hwnd` (nullptr: a message for the thread, which dispatchMessage ignores).
// Fails when hwnd is not a window.
[[nodiscard]] Outcome postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once; 0 when hwnd is not a window.
LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT (wParam = exitCode) is retrieved once the queue holds no other message.
void postQuitMessage(int exitCode);
// Pumps native events, then looks for a message matching the filter (hwnd: that window or its
// children, nullptr: any; min..max inclusive, 0 and 0: any). Returns true when one was found and
// stored in `msg` (removed with PM_REMOVE). Messages of destroyed windows are dropped unseen.
bool peekMessage(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT flags);
// Waits for a message and removes it: 0 for WM_QUIT, -1 for an invalid filter window, else 1.
// The headless backend has nothing to wait for when no scripted input remains: it then reports
// that on stderr and answers as for WM_QUIT, so that a wait never hangs.
int getMessage(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax);
// WM_KEYDOWN (WM_SYSKEYDOWN) of a character key posts WM_CHAR (WM_SYSCHAR), US layout with Shift
// and Caps Lock, Ctrl+letter as 1..26, Return 13, Backspace 8, Tab 9, Escape 27. Returns true when
// it posted a character.
bool translateMessage(const MSG& msg);
// Calls the procedure of msg.hwnd; 0 for thread messages and invalid windows.
LRESULT dispatchMessage(const MSG& msg);
// The default processing: WM_CLOSE destroys the window; WM_SYSKEYDOWN with VK_F4 sends
// WM_SYSCOMMAND SC_CLOSE; WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE, SC_MINIMIZE / SC_MAXIMIZE /
// SC_RESTORE minimise, maximise or restore the window (and so send WM_SIZE); everything else 0.
LRESULT defWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Shows a message box (text and caption in the game's charset; MB_* flags) and returns the button
// (IDOK...). Headless: writes "caption: text" to stderr and returns IDOK (IDYES for yes/no boxes).
int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags);

// ---------------------------------------------------------------------------------------------
// Cursor, keyboard and mouse state

// Adds 1 (show) or subtracts 1 (hide) from the display counter and returns the new value; the
// cursor shows while the counter is 0 or more. It starts at 0.
int showCursor(bool show);
void getCursorPos(POINT& point);  // screen coordinates
void setCursorPos(int x, int y);  // the window under it gets WM_MOUSEMOVE
// High bit (0x8000 as SHORT) set while the key is down, for keys and mouse buttons (VK_LBUTTON...).
// The generic VK_SHIFT/VK_CONTROL/VK_MENU are down while either side is. This is the state the
// input pumped so far reported.
SHORT getAsyncKeyState(int vk);
// The key as a reader that looks once per frame must see it: down while it is down, and also at
// the first reading after a press that was released before that reading, so a quick tap is never
// missed; a second press between two readings comes at a later reading, after one that sees the
// key up. Each call is a reading: the engine's frame update is the one caller.
bool sampleKeyDown(int vk);
// Forgets the key's presses that no reading has taken yet, because a window of the engine took them
// (the input dialog); true when there was one. The next reading sees the key as it is.
bool dropKeyPresses(int vk);
// The key state as the messages retrieved so far tell it (high bit: down), plus the low bit: the
// toggle state (Caps Lock, Num Lock, Scroll Lock). translateMessage reads Shift from it.
SHORT getKeyState(int vk);
// The active top-level window (the one keyboard input goes to), or nullptr.
HWND getForegroundWindow();
[[nodiscard]] Outcome setForegroundWindow(HWND hwnd);
// Synthesises mouse input; with MOUSEEVENTF_ABSOLUTE, dx and dy are 0..65535 across the desktop.
void mouseEvent(DWORD flags, LONG dx, LONG dy, DWORD data);

// The OS's text input (input method, composed text as WM_CHAR) on or off; off at start, when keys
// type through translateMessage's US layout. Text boxes switch it on while they have the keys.
void setTextInput(bool on);
bool isTextInputOn();

// WM_TOUCH: lParam is a handle to the message's contacts, valid until closeTouchInputHandle or
// until the next message is retrieved. Fails for an unknown handle.
[[nodiscard]] Outcome getTouchInputInfo(LPARAM handle, UINT count, TOUCHINPUT* inputs);
void closeTouchInputHandle(LPARAM handle);
// Enables WM_TOUCH for a window (off by default); fails for what is not a window.
[[nodiscard]] Outcome registerTouchWindow(HWND hwnd);

// ---------------------------------------------------------------------------------------------
// Frames

// Shows a software-rendered frame in the window's client area: `bgra` points to `height` rows of
// `width` pixels, each the bytes B, G, R, A in memory, top row first, rows `pitchBytes` apart. The
// sdl backend scales it to the client area; the headless backend keeps a copy (headless.h).
void presentFrame(HWND hwnd, const uint32_t* bgra, int width, int height, int pitchBytes);

// The window's next frame written in place rather than copied by presentFrame: pixels for `height`
// rows of `width` (laid out as presentFrame reads them, rows `pitchBytes` apart) that the caller
// fills, from any threads, before showFramePixels shows them. Null when the backend keeps no such
// pixels (the sdl backend); presentFrame is then the way.
uint32_t* lockFramePixels(HWND hwnd, int width, int height, int& pitchBytes);
// Shows what was written since lockFramePixels.
void showFramePixels(HWND hwnd);
// False while nothing of the window can be seen as the window system shows it now: it is minimised
// (the native window may be minimised before its record hears of it, or while a script holds the
// minimise button). Its frames can wait: the first one drawn after it shows again is the picture as
// it is then. A window that others cover counts as seen, and so does one that has shown no frame yet,
// since that frame is what maps it; a child window answers as its top-level window.
bool isWindowSeen(HWND hwnd);
// True once after the window lost the frame it showed (it was uncovered and the system kept no
// copy of it). A renderer that draws straight into the window shows its last frame again then, even
// when it has nothing new to show.
bool takeFrameLost(HWND hwnd);

}  // namespace velorin::platform
