// The in-engine input line: its editing and what it prints into the layer.
#include "input/ime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "input_fixture.h"
#include "platform/headless.h"
#include "platform/system/charset.h"

namespace velorin::testing {
namespace {

using platform::WM_CHAR;
using platform::WM_IME_NOTIFY;

// Records the page as text: underlined runs in <u>...</u>, new lines as "|".
class CFakeLayer : public IImeLayer {
public:
    explicit CFakeLayer(int charset) : charset_(charset) {}
    int getCharset() const override { return charset_; }
    void clearTextNow() override {
        page.clear();
        ++clears;
    }
    void printText(const std::string& text) override {
        if (text.empty()) return;
        page += underline_ ? "<u>" + text + "</u>" : text;
    }
    void setUnderline(bool on) override { underline_ = on; }
    void newLine() override { page += "|"; }

    std::string page;
    int clears = 0;

private:
    int charset_;
    bool underline_ = false;
};

class Ime : public HeadlessInputTest {
protected:
    void open(const std::string& text, int charset = kCharsetUtf8) {
        layer = std::make_shared<CFakeLayer>(charset);
        ime.open(layer, text);
        ime.setOnChange([this](const std::string& t) { changes.push_back(t); });
        ime.setOnEnter([this] { ++enters; });
    }
    // True when every byte was consumed.
    bool type(const std::string& bytes) {
        bool consumed = true;
        for (unsigned char c : bytes) consumed = !ime.onMessage(nullptr, WM_CHAR, c, 0, nullptr) && consumed;
        return consumed;
    }

    CIme ime;
    std::shared_ptr<CFakeLayer> layer;
    std::vector<std::string> changes;
    int enters = 0;
};

TEST_F(Ime, TypingEditsTheTextAndRedrawsTheLine) {
    struct Case {
        int charset;
        std::string start;
        std::string typed;
        std::string text;
    };
    const Case cases[] = {
        {kCharsetUtf8, "", "ab", "ab"},
        // Backspace takes a whole multibyte character, and on an empty text leaves it empty.
        {kCharsetUtf8, "a\xE6\x97\xA5", "\b", "a"},
        {kCharsetUtf8, "", "\b\bx", "x"},
        {kCharsetShiftJis, "a\x83\x5C", "\b", "a"},
        // Control characters other than Backspace and Enter, NUL among them, type nothing; bytes
        // from 30 up are taken as they come.
        {kCharsetUtf8, "a", std::string("\x1B\x01\t", 3) + std::string(1, '\0'), "a"},
        {kCharsetShiftJis, "", "\x1E\x82\xA0", "\x1E\x82\xA0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + "|" + c.typed);
        open(c.start, c.charset);
        EXPECT_TRUE(type(c.typed));
        EXPECT_EQ(ime.getText(), c.text);
        EXPECT_EQ(layer->page, c.text + "_");
    }
}

TEST_F(Ime, EnterReportsTheTextEndsTheInputAndIgnoresWhatFollows) {
    open("ab");
    EXPECT_EQ(layer->page, "ab_");
    type("c\r");
    EXPECT_EQ(changes, (std::vector<std::string>{"abc", "abc"}));
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(ime.isFinished());
    // Finished: messages go on untouched and nothing is drawn.
    const int clears = layer->clears;
    EXPECT_FALSE(type("d\b\r"));
    EXPECT_EQ(ime.getText(), "abc");
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(layer->clears, clears);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(Ime, CompositionAndCandidatesAreDrawnAfterTheText) {
    open("a");
    ime.setComposition("ka");
    EXPECT_EQ(layer->page, "a<u>ka</u>_");
    ime.setCandidates({"x", "y", "z"}, 1);
    // The selected candidate is the composition, underlined; no cursor while the list shows.
    EXPECT_EQ(layer->page, "a<u>y</u>|x [y] z ");
    ime.commit("y");
    EXPECT_EQ(ime.getText(), "ay");
    EXPECT_EQ(layer->page, "ay_");
    // Empty results and lists change nothing.
    ime.commit("");
    ime.setCandidates({}, 0);
    EXPECT_EQ(layer->page, "ay_");
    EXPECT_EQ(changes.back(), "ay");
}

// The input method's state as the platform announces it, handed over as the main window's hook does.
TEST_F(Ime, TheInputMethodsCompositionAndCandidatesReachTheLine) {
    platform::setGameCharset(kCharsetUtf8);
    open("a");
    auto deliver = [this] {
        platform::MSG msg;
        while (platform::peekMessage(msg, nullptr, 0, 0, platform::PM_REMOVE))
            ime.onMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam, nullptr);
    };
    const std::string kan = "\xe7\xbc\xb6";    // 缶
    const std::string kanji = "\xe6\xbc\xa2";  // 漢
    platform::headless::injectComposition("ka", -1, 0);
    platform::headless::injectComposition("kan", 1, 1);
    deliver();
    EXPECT_EQ(layer->page, "a<u>kan</u>_");
    platform::headless::injectCandidates({kan, kanji}, 1);
    deliver();
    EXPECT_EQ(layer->page, "a<u>" + kanji + "</u>|" + kan + " [" + kanji + "] ");
    platform::headless::injectCandidates({kan, kanji}, 0);
    deliver();
    EXPECT_EQ(layer->page, "a<u>" + kan + "</u>|[" + kan + "] " + kanji + " ");
    // The committed text replaces composition and list; the line reported only committed text.
    platform::headless::injectText(kan);
    deliver();
    EXPECT_EQ(layer->page, "a" + kan + "_");
    EXPECT_EQ(ime.getText(), "a" + kan);
    for (const std::string& change : changes) EXPECT_EQ(change.find("kan"), std::string::npos) << change;
    // A composition given up leaves the text as it was.
    platform::headless::injectComposition("x", -1, 0);
    platform::headless::injectComposition("", 0, 0);
    deliver();
    EXPECT_EQ(layer->page, "a" + kan + "_");
    // A closed line has switched text input off: no composition reaches anyone.
    ime.close();
    platform::headless::injectComposition("y", -1, 0);
    platform::MSG msg;
    EXPECT_FALSE(platform::peekMessage(msg, nullptr, 0, 0, platform::PM_REMOVE));
    platform::setGameCharset(kCharsetShiftJis);
}

TEST_F(Ime, WithTheInputMethodOnTypedBytesGoOn) {
    open("");
    ASSERT_FALSE(ime.onMessage(nullptr, WM_IME_NOTIFY, platform::IMN_SETOPENSTATUS, 0, nullptr));
    EXPECT_TRUE(ime.isInputMethodOpen());
    EXPECT_FALSE(type("ab"));
    EXPECT_EQ(ime.getText(), "");
    // Backspace and Enter still act; a second notification switches it off again.
    ime.onMessage(nullptr, WM_IME_NOTIFY, platform::IMN_SETOPENSTATUS, 0, nullptr);
    EXPECT_TRUE(type("c"));
    EXPECT_EQ(ime.getText(), "c");
}

TEST_F(Ime, WithoutALayerTheLineIsTypedUnseenAndAnOpenStartsAfresh) {
    ime.open(nullptr, "x");
    ime.setOnChange([this](const std::string& t) { changes.push_back(t); });
    EXPECT_TRUE(type("y\b z"));
    EXPECT_EQ(changes.back(), "x z");
    open("new");
    EXPECT_EQ(ime.getText(), "new");
    EXPECT_FALSE(ime.isInputMethodOpen());
    ime.close();
    EXPECT_EQ(ime.getText(), "");
    EXPECT_FALSE(ime.isOpen());
}

}  // namespace
}  // namespace velorin::testing
