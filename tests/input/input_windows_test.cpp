// The text field and the dialog: their geometry, keys and guards on the headless clock, the tags
// that open them in the engine core, and their pictures on the stage.
#include "input/tags/input_windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "display/layer.h"
#include "engine/engine_stage.h"
#include "foundation/dynamic_variables.h"
#include "foundation/text.h"
#include "graphics/surface.h"
#include "input/dialog.h"
#include "input/input.h"
#include "input/line_edit.h"
#include "input/tags/input_window_painter.h"
#include "input/tags/input_window_tags.h"
#include "input/text_field.h"
#include "input_fixture.h"
#include "script/core_fixture.h"

namespace velorin::testing {
namespace {

using namespace platform;

// Sends a key down (and the character translateMessage would add) straight to a window's hook.
template <class Window>
void typeKey(Window& window, int vk, int character = 0) {
    // The hooks run with a null window handle and a null result pointer, so no real window is
    // needed. A character of 0 sends only the key down, with no WM_CHAR after it.
    window.onMessage(nullptr, WM_KEYDOWN, static_cast<WPARAM>(vk), 0, nullptr);
    if (character) window.onMessage(nullptr, WM_CHAR, static_cast<WPARAM>(character), 0, nullptr);
}

// Sends each byte as its own WM_CHAR, so a multibyte character arrives as several messages in a
// row. Reading the bytes as unsigned char keeps bytes above 0x7F from turning into negative WPARAM
// values.
template <class Window>
void typeText(Window& window, const std::string& bytes) {
    for (unsigned char c : bytes) window.onMessage(nullptr, WM_CHAR, c, 0, nullptr);
}

// Backspace must take off one whole character of the edit's charset, never a single byte of it.
// head(n) gives the longest run of whole characters that fits in n bytes.
TEST(LineEdit, BackspaceTakesWholeCharactersAndHeadCutsBetweenThem) {
    struct Case {
        int charset;
        std::string text;
        std::string afterBackspace;
    };
    // The empty case checks that a backspace on empty text leaves it empty and does not fail.
    const Case cases[] = {
        {kCharsetShiftJis, "a\x93\xfa\x96\x7b", "a\x93\xfa"},  // 日本: the last two bytes go
        {kCharsetShiftJis, "\x83\x5c", ""},                    // ソ: its trail byte is '\'
        {kCharsetShiftJis, "ab\x93", "ab"},                    // a lead byte cut short: one character
        {kCharsetUtf8, "x\xe3\x81\x82", "x"},                  // あ: three bytes
        {kCharsetUtf8, "", ""},
    };
    // Each case gets a fresh edit, so no case depends on the text another case left behind.
    for (const Case& c : cases) {
        CLineEdit edit(c.charset);
        edit.setText(c.text);
        // 8 is the backspace character. Its return value is not checked here; only the text that
        // remains is.
        edit.type(8);
        EXPECT_EQ(edit.getText(), c.afterBackspace) << c.text;
    }
    CLineEdit edit(kCharsetShiftJis);
    edit.setText("a\x93\xfa\x96\x7b");
    // The text is 'a' followed by two characters of two bytes each. A cut at 4 bytes would split
    // the second character, so it stops at 3 bytes; a cut at 3 ends exactly on that boundary and
    // gives the same result.
    EXPECT_EQ(edit.head(4), "a\x93\xfa");
    EXPECT_EQ(edit.head(3), "a\x93\xfa");
    // A cut at 2 would split the first two-byte character, so only "a" is left.
    EXPECT_EQ(edit.head(2), "a");
    // Control characters are not text.
    for (unsigned char control : {1, 9, 13, 27, 127}) EXPECT_FALSE(edit.type(control));
}

// The fixture gives the tests their 640 x 480 test window, the headless clock that later() moves
// on, and isTextInputOn().
class InputWindows : public HeadlessInputTest {};

// show returns false on success. Enter typed within the first second after the field first appears
// is swallowed. Every character typed reports the text as it stood before that character was
// applied.
TEST_F(InputWindows, TextFieldSwallowsEnterInItsFirstSecondAndReportsTheTextBeforeEachCharacter) {
    std::vector<std::string> changes;
    int enters = 0;
    {
        CTextField field(kCharsetUtf8);
        field.setOnChange([&](const std::string& text) { changes.push_back(text); });
        field.setOnEnter([&] { ++enters; });
        EXPECT_FALSE(isTextInputOn());
        // Showing the field turns text input on, and it stays on until the field is destroyed at
        // the end of the block.
        ASSERT_FALSE(field.show(10, 20, 200, 30, "ab"));
        EXPECT_TRUE(isTextInputOn());
        typeText(field, "c");
        // Only 500 ms have passed since the first show, so the Enter that follows is swallowed.
        later(500);
        typeText(field, "\r");
        EXPECT_EQ(enters, 0);
        // Moved and resized: the text stays.
        ASSERT_FALSE(field.show(15, 25, 300, 40, ""));
        EXPECT_EQ(field.getX(), 15);
        EXPECT_EQ(field.getHeight(), 40);
        // The clock now stands 1100 ms after the first show but only 600 ms after the second.
        // Enter counts here, so calling show again does not restart the guard.
        later(600);
        typeText(field, "d\r");
        EXPECT_EQ(enters, 1);
        EXPECT_EQ(field.getText(), "abcd");
        // Keys and other messages go on to the window.
        EXPECT_TRUE(field.onMessage(nullptr, WM_KEYDOWN, VK_RETURN, 0, nullptr));
    }
    // There are four reports, one for each character typed (c, Enter, d, Enter), and each gives
    // the text from before that character. Enter's report after c is therefore "abc". The second
    // show neither reports nor clears the text.
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abc", "abc", "abcd"}));
    // With the field destroyed when its block closed, text input is off again.
    EXPECT_FALSE(isTextInputOn());
}

// Text that is too long is cut to at most 1023 bytes, and the cut never splits a character.
TEST_F(InputWindows, TextFieldGivesAtMost1023BytesOfWholeCharacters) {
    CTextField ascii(kCharsetUtf8);
    // 2000 single-byte characters are cut to the 1023-byte limit exactly.
    ASSERT_FALSE(ascii.show(0, 0, 10, 10, std::string(2000, 'x')));
    EXPECT_EQ(ascii.getText(), std::string(1023, 'x'));
    CTextField wide(kCharsetShiftJis);
    std::string twoByte;
    for (int i = 0; i < 1000; ++i) twoByte += "\x82\xa0";
    // 1000 two-byte characters make 2000 bytes. Keeping 1023 bytes would split the 512th
    // character, so only 511 characters are kept, which is 1022 bytes.
    ASSERT_FALSE(wide.show(0, 0, 10, 10, twoByte));
    EXPECT_EQ(wide.getText().size(), 1022u);
}

// Each case checks the dialog's client rect inside the parent, its OK and Cancel rects relative to
// the client, the number of message lines, and where the focus starts.
TEST_F(InputWindows, DialogGeometryFollowsTheMessageAndTheParent) {
    struct Case {
        const char* name;
        std::string message;
        bool cancel;
        bool textField;
        CRect client;  // in the 640 x 480 client area of the test window
        CRect ok;
        CRect cancelButton;
        size_t lines;
    };
    const std::string forty(40, 'm');
    // At 10 px a column plus 20 px, with 22 columns at least, ten bytes give a width of 240 px,
    // and x = (640 - 240) / 2 = 200. One line is 80 px high, so y = (480 - 80) / 2 = 200. Forty
    // columns give 420 px and x = 110. Three lines are 120 px high, 20 px for each extra line, so
    // y = 180. A lone OK button sits at (width - 100) / 2, which is 70 or 160. With Cancel, OK
    // sits at 10 and Cancel at 130.
    const Case cases[] = {
        {"one line of 10 bytes", "0123456789", false, false, CRect(200, 200, 240, 80), CRect(70, 40, 100, 30),
         CRect(), 1},
        {"three lines, the longest 40 bytes", "a\n" + forty + "\nb", false, false, CRect(110, 180, 420, 120),
         CRect(160, 80, 100, 30), CRect(), 3},
        {"a question", "ok?", true, false, CRect(200, 200, 240, 80), CRect(10, 40, 100, 30),
         CRect(130, 40, 100, 30), 1},
        {"a prompt keeps 22 columns whatever its text", forty, true, true, CRect(200, 200, 240, 80),
         CRect(10, 40, 100, 30), CRect(130, 40, 100, 30), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDialog dialog;
        // The parent is the fixture's window. A null callback is accepted when no answer is
        // wanted.
        ASSERT_FALSE(dialog.open(window, "title", c.message, c.cancel, c.textField, nullptr));
        const CDialog::CLayout& layout = dialog.getLayout();
        EXPECT_EQ(layout.client.getX(), c.client.getX());
        EXPECT_EQ(layout.client.getY(), c.client.getY());
        EXPECT_EQ(layout.client.getWidth(), c.client.getWidth());
        EXPECT_EQ(layout.client.getHeight(), c.client.getHeight());
        // In every case the edit area is 20 px narrower and 60 px shorter than the client, which
        // leaves 20 px of height for each line.
        EXPECT_EQ(layout.edit.getWidth(), c.client.getWidth() - 20);
        EXPECT_EQ(layout.edit.getHeight(), c.client.getHeight() - 60);
        EXPECT_EQ(layout.ok.getX(), c.ok.getX());
        EXPECT_EQ(layout.ok.getY(), c.ok.getY());
        // Without Cancel, the layout's cancel rect matches a default CRect in x and width.
        EXPECT_EQ(layout.cancel.getX(), c.cancelButton.getX());
        EXPECT_EQ(layout.cancel.getWidth(), c.cancelButton.getWidth());
        EXPECT_EQ(layout.lines.size(), c.lines);
        // A dialog with a text field starts with the focus on the field; any other dialog starts
        // on OK.
        EXPECT_EQ(dialog.getFocus(), c.textField ? CDialog::kEditId : CDialog::kOkId);
        EXPECT_FALSE(layout.hScroll || layout.vScroll);
        // One dialog at a time.
        EXPECT_TRUE(dialog.open(window, "again", "x", false, false, nullptr));
    }
}

// The client width is the widest of the title, the message and the 22-column minimum, each at 10
// px a column plus 20 px, and it is never wider than the parent. The dialog stays centred.
TEST_F(InputWindows, ATitleWiderThanTheBoxWidensItUpToTheParentWithoutScrolling) {
    // Ten pixels a column, a multibyte character two columns; 22 columns and 20 pixels at least.
    const std::string kana = "\xE3\x81\x82";
    // Three bytes here make one character, and that character counts as two columns.
    const struct {
        const char* name;
        std::string title;
        bool textField;
        int width;
    } cases[] = {
        {"a short title", std::string(22, 't'), true, 240},
        {"30 columns", std::string(30, 't'), true, 320},
        {"15 characters of three bytes",
         [&] {
             // Fifteen such characters are 45 bytes but only 30 columns, which gives 30 * 10 + 20
             // = 320 px, the same width as 30 plain columns.
             std::string title;
             for (int i = 0; i < 15; ++i) title += kana;
             return title;
         }(),
         false, 320},
        {"wider than the parent", std::string(100, 't'), false, 640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDialog dialog(2);
        ASSERT_FALSE(dialog.open(window, c.title, "x", false, c.textField, nullptr));
        EXPECT_EQ(dialog.getLayout().client.getWidth(), c.width);
        // For the title of 100 columns, 1020 px is cut to the parent's 640 px, so x is 0 and OK
        // sits at (640 - 100) / 2 = 270. The title is cut without adding a scroll bar.
        EXPECT_EQ(dialog.getLayout().client.getX(), (640 - c.width) / 2);
        EXPECT_EQ(dialog.getLayout().edit.getWidth(), c.width - 20);
        EXPECT_EQ(dialog.getLayout().ok.getX(), (c.width - 100) / 2);
        EXPECT_FALSE(dialog.getLayout().hScroll);
    }
}

TEST_F(InputWindows, ADialogMovesDownForItsCaptionButNotOffTheBottom) {
    // A one-line box of 80 pixels centred at y 200 in the 480 pixels of the test window; one
    // pixel of border lies under it, so its lowest place is 399.
    const struct {
        const char* name;
        int above;
        int y;
    } cases[] = {
        {"room enough above", 63, 200},
        {"a caption taller than the room above", 300, 300},
        {"a caption taller than the window allows", 450, 399},
    };
    // The box starts with 200 px above it. Asking for 63 px leaves it where it is. Asking for 300
    // px moves it down to y 300. Asking for 450 px would push it past the bottom, so it stops at
    // 480 - 80 - 1 = 399. Its height never changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDialog dialog;
        ASSERT_FALSE(dialog.open(window, "t", "x", false, false, nullptr));
        const uint32_t revision = dialog.getRevision();
        dialog.makeRoomAbove(c.above);
        EXPECT_EQ(dialog.getLayout().client.getY(), c.y);
        EXPECT_EQ(dialog.getLayout().client.getHeight(), 80);
        // The revision changes only when the box actually moves, so an unchanged layout is not
        // reported as new.
        EXPECT_EQ(dialog.getRevision() != revision, c.y != 200);
    }
}

// The 30-column first line needs 320 px and the three lines need 120 px, but the parent is only
// 200 x 50. Both sizes are cut to the parent, and both scroll bars appear.
TEST_F(InputWindows, DialogLargerThanTheParentIsCutToItAndScrolls) {
    const HWND small =
        createWindow("InputTestWindow", "small", WS_POPUP | WS_VISIBLE, 0, 0, 200, 50, nullptr, nullptr);
    ASSERT_NE(small, nullptr);
    CDialog dialog;
    ASSERT_FALSE(dialog.open(small, "t", std::string(30, 'x') + "\na\nb", false, false, nullptr));
    EXPECT_EQ(dialog.getLayout().client.getWidth(), 200);
    EXPECT_EQ(dialog.getLayout().client.getHeight(), 50);
    EXPECT_TRUE(dialog.getLayout().hScroll);
    EXPECT_TRUE(dialog.getLayout().vScroll);
}

// While the guard lasts, Enter and Escape are ignored and the dialog stays open, but the field
// still takes text. Tab moves the focus from the field to OK, then to Cancel, then back to the
// field.
TEST_F(InputWindows, DialogAnswersOnlyAfterItsGuardAndCyclesTheFocusWithTab) {
    std::vector<std::string> answers;
    auto record = [&](int result, const std::string& text) {
        answers.push_back(std::to_string(result) + " " + text);
    };
    CDialog dialog(kCharsetUtf8);
    ASSERT_FALSE(dialog.open(window, "t", "ab", true, true, record));
    EXPECT_TRUE(isTextInputOn());
    // The "c" is added to the "ab" the field opened with. The Tab characters that follow add
    // nothing, because control characters are not text.
    typeText(dialog, "c");
    typeKey(dialog, VK_RETURN, 13);
    typeKey(dialog, VK_ESCAPE, 27);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(dialog.isOpen());
    std::vector<int> focus;
    for (int i = 0; i < 3; ++i) {
        typeKey(dialog, VK_TAB, 9);
        focus.push_back(dialog.getFocus());
    }
    EXPECT_EQ(focus, (std::vector<int>{CDialog::kOkId, CDialog::kCancelId, CDialog::kEditId}));
    // Once the guard is over, Enter with the focus on the field answers 1 with the field's text,
    // closes the dialog and turns text input off.
    later(500);
    typeKey(dialog, VK_RETURN, 13);
    EXPECT_EQ(answers, (std::vector<std::string>{"1 abc"}));
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_FALSE(isTextInputOn());
    // Closed, it lets every message go on.
    EXPECT_TRUE(dialog.onMessage(nullptr, WM_KEYDOWN, VK_RETURN, 0, nullptr));

    // Without Cancel, Tab goes from OK back to the message; Escape answers 0 with the message's text.
    ASSERT_FALSE(dialog.open(window, "t", "one\ntwo", false, false, record));
    // The same object can open again after it closes. Without a text field, the message itself
    // takes the focus after OK.
    typeKey(dialog, VK_TAB, 9);
    EXPECT_EQ(dialog.getFocus(), CDialog::kEditId);
    // Keys typed while the message has the focus do not change the text that is reported.
    typeText(dialog, "typed into a message");
    later(600);
    typeKey(dialog, VK_ESCAPE, 27);
    // Escape answers 0. The reported text is the message with each line ended by "\r\n", so
    // "one\ntwo" becomes "one\r\ntwo\r\n".
    EXPECT_EQ(answers.back(), "0 one\r\ntwo\r\n");
}

// A click is a press and a release 5 px inside a control. Its point is in the parent's client
// coordinates: the dialog's client origin plus the control's offset.
TEST_F(InputWindows, DialogButtonsAnswerToAClick) {
    std::vector<int> results;
    CDialog dialog;
    ASSERT_FALSE(dialog.open(window, "t", "sure?", true, false,
                             [&](int result, const std::string&) { results.push_back(result); }));
    later(600);
    const CDialog::CLayout& layout = dialog.getLayout();
    auto clickAt = [&](const CRect& control) {
        const int x = layout.client.getX() + control.getX() + 5;
        const int y = layout.client.getY() + control.getY() + 5;
        dialog.onMessage(nullptr, WM_LBUTTONDOWN, 0, makeLParam(x, y), nullptr);
        dialog.onMessage(nullptr, WM_LBUTTONUP, 0, makeLParam(x, y), nullptr);
    };
    // A point far outside the dialog hits no control, so nothing answers.
    clickAt(CRect(-100, -100, 1, 1));  // outside: nothing
    EXPECT_TRUE(results.empty());
    // Cancel answers 0 and closes the dialog, so it has to be opened again before OK can be
    // clicked.
    clickAt(layout.cancel);
    ASSERT_FALSE(dialog.open(window, "t", "sure?", true, false,
                             [&](int result, const std::string&) { results.push_back(result); }));
    later(600);
    clickAt(dialog.getLayout().ok);
    // Cancel answered 0 and then OK answered 1, in the order they were clicked.
    EXPECT_EQ(results, (std::vector<int>{0, 1}));
}

// A button answers only when the press both began and ended on it. A release without a press, or
// one that ends on the other button, does nothing and leaves the focus where it was.
TEST_F(InputWindows, AButtonAnswersOnlyAPressThatBeganOnIt) {
    std::vector<std::string> answers;
    CDialog dialog(kCharsetUtf8);
    ASSERT_FALSE(dialog.open(window, "t", "", true, true, [&](int result, const std::string& text) {
        answers.push_back(std::to_string(result) + " " + text);
    }));
    const CDialog::CLayout& layout = dialog.getLayout();
    auto at = [&](const CRect& control) {
        return makeLParam(layout.client.getX() + control.getX() + 5,
                          layout.client.getY() + control.getY() + 5);
    };
    // The press that opened the dialog went down elsewhere; it is let go over OK, then over Cancel
    // once the guard is over: neither answers, and the field keeps the focus and the keys.
    dialog.onMessage(nullptr, WM_LBUTTONUP, 0, at(layout.ok), nullptr);
    // One release comes during the guard and one after it. Neither counts, because no press began
    // on a button.
    later(600);
    dialog.onMessage(nullptr, WM_LBUTTONUP, 0, at(layout.cancel), nullptr);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(dialog.getFocus(), CDialog::kEditId);
    // The field still has the focus, so "Ann" goes into it.
    typeText(dialog, "Ann");
    // Down on OK, up on Cancel (and the other way): nothing.
    for (const auto& [down, up] :
         {std::pair{layout.ok, layout.cancel}, std::pair{layout.cancel, layout.ok}}) {
        // A press and release on different buttons must not answer, and must not take the focus
        // away from the field either.
        dialog.onMessage(nullptr, WM_LBUTTONDOWN, 0, at(down), nullptr);
        dialog.onMessage(nullptr, WM_LBUTTONUP, 0, at(up), nullptr);
    }
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(dialog.getFocus(), CDialog::kEditId);
    typeText(dialog, "e");
    typeKey(dialog, VK_RETURN, 13);
    // Enter with the field focused answers 1 with everything typed, including the "e" added after
    // the failed clicks.
    EXPECT_EQ(answers, (std::vector<std::string>{"1 Anne"}));

    // A press that began on the field gives it the focus back from a button.
    ASSERT_FALSE(dialog.open(window, "t", "", true, true, [&](int result, const std::string& text) {
        answers.push_back(std::to_string(result) + " " + text);
    }));
    later(600);
    // Tab moves the focus from the field to OK.
    typeKey(dialog, VK_TAB, 9);
    EXPECT_EQ(dialog.getFocus(), CDialog::kOkId);
    // A press that begins and ends on the field gives the focus back to it, so "Bo" is typed into
    // the field.
    dialog.onMessage(nullptr, WM_LBUTTONDOWN, 0, at(dialog.getLayout().edit), nullptr);
    dialog.onMessage(nullptr, WM_LBUTTONUP, 0, at(dialog.getLayout().edit), nullptr);
    EXPECT_EQ(dialog.getFocus(), CDialog::kEditId);
    typeText(dialog, "Bo");
    dialog.onMessage(nullptr, WM_LBUTTONDOWN, 0, at(dialog.getLayout().cancel), nullptr);
    dialog.onMessage(nullptr, WM_LBUTTONUP, 0, at(dialog.getLayout().cancel), nullptr);
    // Cancel answers 0 but still reports the field's text.
    EXPECT_EQ(answers.back(), "0 Bo");
}

// The painter puts one picture on the stage for each live window, the dialog first and the field
// second, and takes a picture away once its window is gone.
TEST_F(InputWindows, PicturesAppearOverTheStageAndGoWithTheirWindows) {
    // The singleton is rebuilt and given the client size before the input and the stage are
    // created, since both are created after these values are set.
    CDynamicVariables::releaseInstance();
    CDynamicVariables::getInstance().set("ini.Width", kClientWidth);
    CDynamicVariables::getInstance().set("ini.Height", kClientHeight);
    CInput input(window);
    std::shared_ptr<CStage> stage = makeEngineStage(window);
    CStage& display = *stage;
    {
        CInputWindowPainter painter(display);
        CDialog dialog;
        CTextField field;
        ASSERT_FALSE(dialog.open(window, "t", "hello", true, false, nullptr));
        ASSERT_FALSE(field.show(5, 6, 100, 20, "abc"));
        painter.paint(&dialog, &field);
        ASSERT_EQ(display.windowObjects.size(), 2u);
        auto dialogLayer = std::dynamic_pointer_cast<CLayer>(display.windowObjects[0]);
        ASSERT_TRUE(dialogLayer && dialogLayer->getSurface());
        // The picture holds the border and the caption bar around the client area.
        EXPECT_EQ(dialogLayer->getX(), dialog.getLayout().client.getX() - 1);
        EXPECT_EQ(dialogLayer->getSurface()->getWidth(), dialog.getLayout().client.getWidth() + 2);
        const CRect ok = dialog.getLayout().ok;
        // The pixel sits 3 px inside the OK button. The client area starts 1 px in from the left
        // edge and 24 px down from the top, which covers the border and the caption bar. The pixel
        // at x 5 in the same row is the dialog's face, and the two must differ.
        const uint32_t button =
            dialogLayer->getSurface()->getPixel(CPoint(1 + ok.getX() + 3, 24 + ok.getY() + 3));
        const uint32_t face = dialogLayer->getSurface()->getPixel(CPoint(5, 24 + ok.getY() + 3));
        EXPECT_NE(button, face);
        auto fieldLayer = std::dynamic_pointer_cast<CLayer>(display.windowObjects[1]);
        ASSERT_TRUE(fieldLayer);
        // The field's picture keeps the place and the size it was shown with.
        EXPECT_EQ(fieldLayer->getX(), 5);
        EXPECT_EQ(fieldLayer->getSurface()->getHeight(), 20);
        display.draw();

        // Once the dialog is destroyed, it has no picture on the next paint. With no field passed
        // in, the stage holds no window objects at all.
        dialog.destroy();
        painter.paint(&dialog, nullptr);
        EXPECT_TRUE(display.windowObjects.empty());
        // Passing the field again brings back its picture alone.
        painter.paint(&dialog, &field);
        EXPECT_EQ(display.windowObjects.size(), 1u);
    }
    // Once the painter, the dialog and the field leave scope, the stage holds no window objects.
    EXPECT_TRUE(display.windowObjects.empty());
}

// The tags in the engine core.
class InputWindowTags : public CoreTest {
protected:
    // Finds the input window tags module in the core and returns its engine dialog. The result of
    // findModule is used without a check.
    CEngineDialog& dialog() { return core->findModule<CInputWindowTags>()->getDialog(); }
};

// The dialog tag holds the script in STATUS_DIALOG for as many frames as it stays open. On Enter
// it stores 1 in varname and the field's text, cut to textfieldsize characters, in textfield. The
// script goes on at the next frame.
TEST_F(InputWindowTags, DialogWaitsInStatus9AndStoresTheAnswerAndTheShortenedText) {
    boot({{"main.iet",
           "[dialog title=t message=\"\" varname=ok textfield=name textfieldsize=3]\n[var name=after "
           "data=1]\n[exit]\n"}});
    frame();
    ASSERT_EQ(status(), CVelorin::STATUS_DIALOG);
    ASSERT_TRUE(dialog().dialog.isOpen());
    // This is four characters of three bytes each, 12 bytes in all.
    typeText(dialog().dialog, "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88");  // あいうえ
    // Forty frames pass without an answer, and the status does not change.
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(status(), CVelorin::STATUS_DIALOG);
    typeKey(dialog().dialog, VK_RETURN, 13);
    EXPECT_EQ(core->getVariables().getInt("ok"), 1);
    // textfieldsize=3 keeps the first three characters, 9 bytes, not 3 bytes.
    EXPECT_EQ(core->getVariables().getString("name"), "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86");
    frame();
    // The variables were set at the moment Enter was typed. The line after the tag runs only on
    // the frame after that.
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
}

// When the dialog object is already open, the tag cannot open its own dialog. It stores 0 in
// varname, overwriting the 5, and the script goes on.
TEST_F(InputWindowTags, ADialogThatCannotOpenEndsAsCancelled) {
    boot(
        {{"main.iet",
          "[var name=ok data=5]\n[dialog title=t message=m varname=ok]\n[var name=after data=1]\n[exit]\n"}});
    // Another dialog holds the object: this one cannot open.
    ASSERT_FALSE(dialog().dialog.open(nullptr, "busy", "", false, false, nullptr));
    // Two frames are enough to run the tag and the line after it.
    frame();
    frame();
    EXPECT_EQ(core->getVariables().getInt("ok"), 0);
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
}

// A window button pressed during a dialog closes the dialog, and the script goes to the
// window-button handler's label.
TEST_F(InputWindowTags, AWindowButtonClosesTheDialogForTheScriptsHandler) {
    boot({{"main.iet", "[dialog title=t message=m]\n[exit]\n*closing\n[var name=closing data=1]\n[exit]\n"}});
    frame();
    ASSERT_EQ(status(), CVelorin::STATUS_DIALOG);
    modes().setHandlerBlock(IModes::HANDLER_WINDOWBUTTON, CScriptBlock("seton", "label", "closing", 0));
    // onWindowButton returns true and closes the dialog right away. The handler runs on the next
    // frame.
    EXPECT_TRUE(core->onWindowButton(0));
    EXPECT_FALSE(dialog().dialog.isOpen());
    frame();
    EXPECT_EQ(core->getVariables().getInt("closing"), 1);
}

// The field tag places a text field at the script's coordinates scaled to the screen. Enter stores
// the default text plus what was typed in varname, and the script goes on.
TEST_F(InputWindowTags, ImeFieldIsPlacedThroughTheScreenScaleAndEndsOnEnter) {
    boot({{"main.iet",
           "[ime type=field left=10 top=20 width=100 height=30 varname=typed default=x]\n"
           "[var name=after data=1]\n[ime]\n[exit]\n"}});
    frame();
    ASSERT_EQ(status(), CVelorin::STATUS_WAIT);
    auto* field = dynamic_cast<CEngineTextField*>(core->getInputWindows().textField.get());
    ASSERT_NE(field, nullptr);
    // The fake stage's scale is 1.5 with an offset of 10 on x.
    EXPECT_EQ(field->field.getX(), 25);
    EXPECT_EQ(field->field.getY(), 30);
    EXPECT_EQ(field->field.getWidth(), 150);
    EXPECT_EQ(field->field.getHeight(), 45);
    // Seventy frames pass before typing, so the Enter below is not swallowed.
    for (int i = 0; i < 70; ++i) frame();
    typeText(field->field, "yz\r");
    // The typed "yz" is added after the default "x".
    EXPECT_EQ(core->getVariables().getString("typed"), "xyz");
    frame();
    frame();
    // After two frames the field is gone and the line after the tag has run.
    EXPECT_EQ(core->getInputWindows().textField, nullptr);
    EXPECT_EQ(core->getVariables().getInt("after"), 1);
    // Then the in-engine line: without a message layer (the fake stage) it is typed unseen and
    // Enter still ends the wait.
    ASSERT_EQ(status(), CVelorin::STATUS_WAIT);
    // An ime tag without type opens the in-engine line instead of a window field.
    auto* line = dynamic_cast<CEngineImeLine*>(core->getInputWindows().imeLine.get());
    ASSERT_NE(line, nullptr);
    typeText(line->ime, "q\r");
    // Enter ends the wait as soon as it is typed, before the next frame runs. The line itself is
    // released on that next frame.
    EXPECT_NE(status(), CVelorin::STATUS_WAIT);
    frame();
    EXPECT_EQ(core->getInputWindows().imeLine, nullptr);
    EXPECT_EQ(status(), CVelorin::STATUS_END);
}

}  // namespace
}  // namespace velorin::testing
