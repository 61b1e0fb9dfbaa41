// Windows, the message queue and the default processing.
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <limits>

#include "headless_fixture.h"
#include "platform/system/charset.h"

using namespace velorin::platform;
using velorin::platform::testing::HeadlessTest;

using WindowSystem = HeadlessTest;

// The quit request is posted second, but the final getMessage shows it is delivered only after the
// three ordinary messages are gone. Its exit code 7 then arrives in wParam.
TEST_F(WindowSystem, QueueDeliversInOrderAndQuitOnlyWhenEmpty) {
    HWND hwnd = makeWindow();
    ASSERT_TRUE(postMessage(hwnd, WM_USER + 1, 1, 0).ok());
    postQuitMessage(7);
    ASSERT_TRUE(postMessage(hwnd, WM_USER + 2, 2, 0).ok());
    ASSERT_TRUE(postMessage(nullptr, WM_USER + 3, 3, 0).ok());  // a thread message

    MSG msg;
    // Peeking without removing leaves the message at the front.
    ASSERT_TRUE(peekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    ASSERT_TRUE(peekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);

    // A range filter skips earlier messages without losing them.
    ASSERT_TRUE(peekMessage(msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    // Taking WM_USER + 2 out of order leaves WM_USER + 1 and WM_USER + 3 queued, so the next
    // getMessage still yields WM_USER + 1 first.
    EXPECT_EQ(msg.wParam, 2u);

    ASSERT_EQ(getMessage(msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_EQ(msg.hwnd, hwnd);
    // The recorder is cleared first so that its single entry can only be the dispatched message.
    // This shows dispatchMessage runs the window's procedure before returning.
    recorder.messages.clear();
    dispatchMessage(msg);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].message, WM_USER + 1u);

    ASSERT_EQ(getMessage(msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER + 3u);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(dispatchMessage(msg), 0);  // thread messages reach no procedure

    // With nothing else queued, getMessage returns 0 for the pending quit rather than 1. A message
    // loop that runs while the result is positive stops here.
    ASSERT_EQ(getMessage(msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    // WM_QUIT comes once.
    EXPECT_FALSE(peekMessage(msg, nullptr, 0, 0, PM_REMOVE));
}

// Filtering by window a returns the message posted to a's child. It never returns the one posted
// to b, which stays queued.
TEST_F(WindowSystem, WindowFilterMatchesTheWindowAndItsChildren) {
    HWND a = makeWindow();
    HWND b = makeWindow();
    HWND child = createWindow("TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(postMessage(b, WM_USER, 0, 0).ok());
    ASSERT_TRUE(postMessage(child, WM_USER, 1, 0).ok());
    MSG msg;
    ASSERT_TRUE(peekMessage(msg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, child);
    EXPECT_FALSE(peekMessage(msg, a, 0, 0, PM_REMOVE));
    // A handle that names no window makes getMessage return -1 instead of 0 or blocking.
    EXPECT_EQ(getMessage(msg, reinterpret_cast<HWND>(intptr_t(12345)), 0, 0), -1);
}

TEST_F(WindowSystem, MessagesOfADestroyedWindowAreDropped) {
    HWND gone = makeWindow();
    HWND stays = makeWindow();
    ASSERT_TRUE(postMessage(gone, WM_USER, 1, 0).ok());
    ASSERT_TRUE(postMessage(stays, WM_USER, 2, 0).ok());
    ASSERT_TRUE(postMessage(gone, WM_USER, 3, 0).ok());
    MSG stale;
    // stale is a copy of the front message, taken before the destroy. Dispatching it afterwards
    // must reach no procedure.
    ASSERT_TRUE(peekMessage(stale, nullptr, 0, 0, PM_NOREMOVE));
    // Destroying gone also discards both messages still queued for it, so only the one for stays
    // remains.
    ASSERT_TRUE(destroyWindow(gone).ok());
    EXPECT_FALSE(isWindow(gone));
    // A second destroy of the same handle reports failure.
    EXPECT_TRUE(destroyWindow(gone).failed());

    MSG msg;
    ASSERT_TRUE(peekMessage(msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, stays);
    EXPECT_FALSE(peekMessage(msg, nullptr, 0, 0, PM_REMOVE));

    // After the destroy, every way of addressing gone does nothing: posting fails, sending and
    // dispatching return 0, and the recorder stays empty.
    recorder.messages.clear();
    EXPECT_TRUE(postMessage(gone, WM_USER, 0, 0).failed());
    EXPECT_EQ(sendMessage(gone, WM_USER, 0, 0), 0);
    EXPECT_EQ(dispatchMessage(stale), 0);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(getProp(gone, "core"), nullptr);
    // Handles are never reused, so the stale one cannot name a new window.
    HWND fresh = makeWindow();
    EXPECT_NE(fresh, gone);
    EXPECT_FALSE(isWindow(gone));
}

TEST_F(WindowSystem, CreationSendsTheParamAndMinusOneFailsIt) {
    int token = 0;
    void* seen = nullptr;
    // The handler answers WM_CREATE with 0 only when createParams is the address of token, and
    // with -1 otherwise. The second creation below is therefore refused from inside the procedure.
    recorder.handler = [&](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_CREATE) return false;
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        seen = cs->createParams;
        result = seen == &token ? 0 : -1;
        return true;
    };
    HWND hwnd =
        createWindow("testwindow", "t", WS_POPUP, 0, 0, 50, 40, nullptr, &token);  // class names ignore case
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(seen, &token);
    // WS_POPUP without WS_VISIBLE leaves the new window hidden.
    EXPECT_FALSE(isWindowVisible(hwnd));

    recorder.messages.clear();
    int other = 0;
    // The -1 from WM_CREATE makes createWindow return null, and the half-made window still
    // receives WM_DESTROY. Exactly those two messages are recorded.
    EXPECT_EQ(createWindow("TestWindow", "t", WS_POPUP, 0, 0, 50, 40, nullptr, &other), nullptr);
    EXPECT_EQ(recorder.messageIds(), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));

    // An unregistered class name fails creation.
    EXPECT_EQ(createWindow("NoSuchClass", "t", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr), nullptr);
    // A WS_CHILD window without a parent also fails creation.
    EXPECT_EQ(createWindow("TestWindow", "t", WS_CHILD, 0, 0, 5, 5, nullptr, nullptr), nullptr);
}

TEST_F(WindowSystem, ClassesAndProperties) {
    WindowClass again;
    again.name = "TESTWINDOW";
    again.proc = velorin::platform::testing::recordingProc;
    EXPECT_TRUE(registerClass(again).failed());  // exists, whatever the case
    HWND hwnd = makeWindow();
    EXPECT_TRUE(unregisterClass("TestWindow").failed());  // a window of it still exists

    int core = 0;
    EXPECT_TRUE(setProp(hwnd, "core", &core).ok());
    EXPECT_EQ(getProp(hwnd, "core"), &core);
    EXPECT_EQ(getProp(hwnd, "other"), nullptr);
    // removeProp hands back the stored pointer, and afterwards the name reads as absent.
    EXPECT_EQ(removeProp(hwnd, "core"), &core);
    EXPECT_EQ(getProp(hwnd, "core"), nullptr);

    EXPECT_TRUE(destroyWindow(hwnd).ok());
    // Once its last window is gone the class can be unregistered, and only once.
    EXPECT_TRUE(unregisterClass("TestWindow").ok());
    EXPECT_TRUE(unregisterClass("TestWindow").failed());
}

TEST_F(WindowSystem, DestroyingAParentDestroysItsChildrenAfterIt) {
    HWND parent = makeWindow();
    HWND child = createWindow("TestWindow", "", WS_CHILD | WS_VISIBLE, 5, 6, 10, 10, parent, nullptr);
    recorder.messages.clear();
    EXPECT_TRUE(destroyWindow(parent).ok());
    // Each window gets one recorded message, the parent's before its child's.
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0].hwnd, parent);
    EXPECT_EQ(recorder.messages[1].hwnd, child);
    EXPECT_FALSE(isWindow(child));
}

TEST_F(WindowSystem, AltF4ClosesThroughSysCommandAndClose) {
    HWND hwnd = makeWindow();
    recorder.messages.clear();
    // Both key-downs arrive as WM_SYSKEYDOWN because Alt is held. Alt+F4 then becomes
    // WM_SYSCOMMAND with SC_CLOSE, that becomes WM_CLOSE, and the window ends with WM_DESTROY.
    headless::injectKey(VK_MENU, true);
    headless::injectKey(VK_F4, true);
    drain();
    EXPECT_FALSE(isWindow(hwnd));
    std::vector<UINT> ids = recorder.messageIds();
    std::vector<UINT> expected{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(recorder.messages[1].wParam, static_cast<WPARAM>(VK_F4));
    EXPECT_EQ(recorder.messages[2].wParam, SC_CLOSE);
}

TEST_F(WindowSystem, AWindowThatAnswersCloseItselfStays) {
    HWND hwnd = makeWindow();
    // Handling WM_CLOSE itself with result 0 keeps the destroy from happening, so the window
    // survives and no WM_DESTROY is recorded.
    recorder.handler = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        result = 0;
        return message == WM_CLOSE;
    };
    headless::injectSysCommand(SC_CLOSE);
    drain();
    EXPECT_TRUE(isWindow(hwnd));
    EXPECT_NE(recorder.last(WM_CLOSE), nullptr);
    EXPECT_EQ(recorder.last(WM_DESTROY), nullptr);
}

TEST_F(WindowSystem, WindowButtonsGiveSizeMessages) {
    // The desktop size is read at startup, which is why restart() follows the change to
    // VELORIN_DESKTOP.
    setenv("VELORIN_DESKTOP", "1024x768", 1);
    restart();
    HWND hwnd = makeWindow(640, 480);
    RECT normal;
    // normal holds the frame from before maximising, for comparison once the window is restored.
    ASSERT_TRUE(getWindowRect(hwnd, normal).ok());

    headless::injectSysCommand(SC_MAXIMIZE);
    drain();
    ASSERT_NE(recorder.last(WM_SIZE), nullptr);
    EXPECT_EQ(recorder.last(WM_SIZE)->wParam, SIZE_MAXIMIZED);
    // The client area fills the desktop below the 23-pixel caption.
    EXPECT_EQ(recorder.last(WM_SIZE)->lParam, makeLParam(1024, 768 - 23));
    EXPECT_TRUE(isZoomed(hwnd));
    // Client (0, 0) maps to screen (0, 23). The maximised client sits directly under the caption,
    // with no side border.
    POINT origin{0, 0};
    ASSERT_TRUE(clientToScreen(hwnd, origin).ok());
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 23);

    EXPECT_TRUE(isWindowSeen(hwnd));

    // Nothing of a minimised window is seen, nor of the windows inside it.
    HWND child = createWindow("TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hwnd, nullptr);
    headless::injectSysCommand(SC_MINIMIZE);
    drain();
    EXPECT_EQ(recorder.last(WM_SIZE)->wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(isIconic(hwnd));
    EXPECT_FALSE(isZoomed(hwnd));
    EXPECT_FALSE(isWindowSeen(hwnd));
    EXPECT_FALSE(isWindowSeen(child));

    // Restoring a window minimised from maximised returns it to maximised, then to normal.
    headless::injectSysCommand(SC_RESTORE);
    drain();
    EXPECT_EQ(recorder.last(WM_SIZE)->wParam, SIZE_MAXIMIZED);
    EXPECT_TRUE(isWindowSeen(hwnd));
    EXPECT_TRUE(isWindowSeen(child));
    // The second restore brings back the 640 x 480 client and the frame's former left and bottom
    // edges.
    headless::injectSysCommand(SC_RESTORE);
    drain();
    EXPECT_EQ(recorder.last(WM_SIZE)->wParam, SIZE_RESTORED);
    EXPECT_EQ(recorder.last(WM_SIZE)->lParam, makeLParam(640, 480));
    RECT back;
    ASSERT_TRUE(getWindowRect(hwnd, back).ok());
    EXPECT_EQ(back.left, normal.left);
    EXPECT_EQ(back.bottom, normal.bottom);
}

TEST_F(WindowSystem, SizingRectangleEditedByTheWindowIsApplied) {
    HWND hwnd = makeWindow(400, 300);
    // Keeps the client area 4:3 while the right edge is dragged.
    recorder.handler = [](HWND, UINT message, WPARAM edge, LPARAM lParam, LRESULT& result) {
        if (message != WM_SIZING) return false;
        EXPECT_EQ(edge, WMSZ_RIGHT);
        auto* r = reinterpret_cast<RECT*>(lParam);
        int clientWidth = r->right - r->left - 16;
        r->bottom = r->top + clientWidth * 3 / 4 + 31 + 8;
        result = 1;
        return true;
    };
    RECT frame;
    ASSERT_TRUE(getWindowRect(hwnd, frame).ok());
    RECT dragged = frame;
    dragged.right += 400;
    headless::injectSizing(hwnd, WMSZ_RIGHT, dragged);

    RECT after;
    ASSERT_TRUE(getWindowRect(hwnd, after).ok());
    // The right edge is the dragged one and the top is unchanged. The bottom the handler chose is
    // what yields the 800 x 600 client below.
    EXPECT_EQ(after.right, dragged.right);
    EXPECT_EQ(after.top, frame.top);
    RECT client;
    ASSERT_TRUE(getClientRect(hwnd, client).ok());
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    ASSERT_NE(recorder.last(WM_SIZE), nullptr);
    EXPECT_EQ(recorder.last(WM_SIZE)->lParam, makeLParam(800, 600));
}

TEST_F(WindowSystem, FrameMetricsOfStyles) {
    struct Case {
        DWORD style;
        bool menu;
        RECT expected;
    };
    // For WS_OVERLAPPEDWINDOW, an 800 x 600 client grows by 8 on the left, right and bottom and by
    // 31 on top. A menu adds 20 more on top (-51). WS_BORDER adds 1 on every side, and the caption
    // style without sizing border adds 3 at the sides and bottom and 26 on top.
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, false, {-8, -31, 808, 608}},
        {0x00CA0000 /* caption, system menu, minimise box */, false, {-3, -26, 803, 603}},
        {WS_POPUP, false, {0, 0, 800, 600}},
        {WS_POPUP | WS_BORDER, false, {-1, -1, 801, 601}},
        {WS_OVERLAPPEDWINDOW, true, {-8, -51, 808, 608}},
    };
    for (const Case& c : cases) {
        RECT r{0, 0, 800, 600};
        adjustWindowRect(r, c.style, c.menu);
        // std::hex prints the failing style in hexadecimal beside the mismatch.
        EXPECT_EQ(r.left, c.expected.left) << std::hex << c.style;
        EXPECT_EQ(r.top, c.expected.top) << std::hex << c.style;
        EXPECT_EQ(r.right, c.expected.right) << std::hex << c.style;
        EXPECT_EQ(r.bottom, c.expected.bottom) << std::hex << c.style;
    }
    EXPECT_EQ(getSystemMetrics(SM_CYCAPTION), 23);
    EXPECT_EQ(getSystemMetrics(SM_SWAPBUTTON), 0);
}

TEST_F(WindowSystem, GeometryFollowsPositionStyleAndParent) {
    HWND hwnd = makeWindow(800, 600);  // framed at (100, 50)
    RECT client;
    ASSERT_TRUE(getClientRect(hwnd, client).ok());
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    // Screen x is the frame's left 100 plus the border 8 plus client x 10. Screen y is 50 plus 31
    // plus client y 20.
    POINT p{10, 20};
    ASSERT_TRUE(clientToScreen(hwnd, p).ok());
    EXPECT_EQ(p.x, 100 + 8 + 10);
    EXPECT_EQ(p.y, 50 + 31 + 20);
    ASSERT_TRUE(screenToClient(hwnd, p).ok());
    EXPECT_EQ(p.x, 10);

    HWND child = createWindow("TestWindow", "", WS_CHILD | WS_VISIBLE, 30, 40, 100, 20, hwnd, nullptr);
    RECT childFrame;
    ASSERT_TRUE(getWindowRect(child, childFrame).ok());
    // A child's position is relative to its parent's client area. Its frame therefore starts at
    // the parent's client origin (108, 81) plus (30, 40).
    EXPECT_EQ(childFrame.left, 100 + 8 + 30);
    EXPECT_EQ(childFrame.top, 50 + 31 + 40);
    EXPECT_EQ(getParent(child), hwnd);

    // The shell's switch to full screen: a popup style, then topmost at the desktop's size.
    recorder.messages.clear();
    setWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_CLIPCHILDREN));
    EXPECT_FALSE(isWindowVisible(hwnd));  // the style carries the visibility, as on Win32
    // SWP_SHOWWINDOW makes the window visible again, and HWND_TOPMOST sets WS_EX_TOPMOST in the
    // extended style.
    ASSERT_TRUE(
        setWindowPos(hwnd, HWND_TOPMOST, 0, 0, 1920, 1080, SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOCOPYBITS)
            .ok());
    EXPECT_TRUE(isWindowVisible(hwnd));
    EXPECT_TRUE(getWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ASSERT_NE(recorder.last(WM_SIZE), nullptr);
    // The popup style has no frame, so the client is the whole 1920 x 1080 rectangle passed in.
    EXPECT_EQ(recorder.last(WM_SIZE)->wParam, SIZE_RESTORED);
    EXPECT_EQ(recorder.last(WM_SIZE)->lParam, makeLParam(1920, 1080));

    // Moving only sends no WM_SIZE.
    recorder.messages.clear();
    // HWND_NOTOPMOST clears WS_EX_TOPMOST again.
    ASSERT_TRUE(setWindowPos(hwnd, HWND_NOTOPMOST, 5, 5, 0, 0, SWP_NOSIZE).ok());
    EXPECT_EQ(recorder.last(WM_SIZE), nullptr);
    EXPECT_FALSE(getWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // A handle that names no window makes setWindowPos fail.
    EXPECT_TRUE(setWindowPos(reinterpret_cast<HWND>(intptr_t(8)), nullptr, 0, 0, 1, 1, 0).failed());
}

TEST_F(WindowSystem, FramesBeyondTheCoordinateRangeAreRefused) {
    constexpr int kMax = std::numeric_limits<int>::max();
    // An edge at exactly the largest coordinate is still a frame; one past it would wrap.
    EXPECT_NE(createWindow("TestWindow", "", WS_POPUP, kMax - 100, 0, 100, 100, nullptr, nullptr), nullptr);
    // kMax - 100 + 101 is past the largest int, so creation returns null. The same holds for y 1
    // with height kMax.
    EXPECT_EQ(createWindow("TestWindow", "", WS_POPUP, kMax - 100, 0, 101, 100, nullptr, nullptr), nullptr);
    EXPECT_EQ(createWindow("TestWindow", "", WS_POPUP, 0, 1, 100, kMax, nullptr, nullptr), nullptr);

    HWND hwnd = makeWindow(800, 600);
    RECT before;
    ASSERT_TRUE(getWindowRect(hwnd, before).ok());
    const struct {
        int x, y, width, height;
        UINT flags;
    } refused[] = {
        {0, 0, kMax, 10, SWP_NOMOVE},      // the kept position plus the new width
        {kMax - 10, 0, 0, 0, SWP_NOSIZE},  // the new position plus the kept width
        {10, kMax, 10, 1, 0},
    };
    // Each refused call must leave the frame exactly as it was before.
    for (const auto& r : refused) {
        EXPECT_TRUE(setWindowPos(hwnd, nullptr, r.x, r.y, r.width, r.height, r.flags | SWP_NOZORDER).failed())
            << r.x;
        RECT after;
        ASSERT_TRUE(getWindowRect(hwnd, after).ok());
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.right, before.right);
        EXPECT_EQ(after.bottom, before.bottom);
    }
}

TEST_F(WindowSystem, DesktopSizeComesFromTheEnvironment) {
    // The starting desktop is 1920 x 1080.
    EXPECT_EQ(getDeviceCaps(HORZRES), 1920);
    EXPECT_EQ(getDeviceCaps(VERTRES), 1080);
    struct Case {
        const char* value;
        int width;
        int height;
    };
    // A missing height, a zero side and a third field each fall back to 1920 x 1080.
    for (const Case& c :
         {Case{"1280x1024", 1280, 1024}, Case{"1024x768", 1024, 768}, Case{"800x", 1920, 1080},
          Case{"0x600", 1920, 1080}, Case{"1024x768x2", 1920, 1080}}) {
        setenv("VELORIN_DESKTOP", c.value, 1);
        shutdown();
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(startup(Backend::Headless).ok());
        EXPECT_EQ(getDeviceCaps(HORZRES), c.width) << c.value;
        EXPECT_EQ(getDeviceCaps(VERTRES), c.height) << c.value;
        std::string err = ::testing::internal::GetCapturedStderr();
        // Stderr output is expected exactly for the values that fell back. A rejected value is
        // reported, while an accepted one is silent.
        EXPECT_EQ(err.empty(), c.width != 1920) << c.value;
    }
}

TEST_F(WindowSystem, MessageBoxWritesCaptionAndTextAsUtf8) {
    // Charset 0 selects the conversion that turns the caption and text bytes into the UTF-8
    // expected below.
    setGameCharset(0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(messageBox(nullptr, "\x82\xa0 text", "\x8b\x4e\x93\xae", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(messageBox(nullptr, "only text", "", MB_OK), IDOK);
    // MB_YESNO answers IDYES without waiting for input. Each box writes one line: caption, colon
    // and text, or the text alone when the caption is empty.
    EXPECT_EQ(messageBox(nullptr, "sure?", "q", MB_YESNO), IDYES);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "\xe8\xb5\xb7\xe5\x8b\x95: \xe3\x81\x82 text\nonly text\nq: sure?\n");  // 起動: あ text
}

TEST_F(WindowSystem, GetMessageDoesNotHangWhenNoInputCanCome) {
    makeWindow();
    MSG msg;
    ::testing::internal::CaptureStderr();
    // With a window but no source of input, getMessage returns 0 with WM_QUIT instead of waiting.
    // It writes a line starting "velorin: " to stderr.
    EXPECT_EQ(getMessage(msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("velorin: "), std::string::npos);
}

TEST_F(WindowSystem, TitleAndCursorCounter) {
    HWND hwnd = makeWindow();
    // makeWindow gives its window the title "test".
    EXPECT_EQ(getWindowText(hwnd), "test");
    EXPECT_TRUE(setWindowText(hwnd, "caption").ok());
    EXPECT_EQ(getWindowText(hwnd), "caption");
    // showCursor returns the counter after the change: each false lowers it by one and each true
    // raises it by one, starting from 0.
    EXPECT_EQ(showCursor(false), -1);
    EXPECT_EQ(showCursor(false), -2);
    EXPECT_EQ(showCursor(true), -1);
    EXPECT_EQ(showCursor(true), 0);
}
