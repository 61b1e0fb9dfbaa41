// The input script of the headless backend (format in src/platform/headless/README.md).
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless.h"

namespace velorin::platform::headless {
namespace {

using Kind = ScriptEvent::Kind;
using When = ScriptEvent::When;

// Turns input-script text into ScriptEvents. parseInputScript cuts the text into lines, tokenize
// cuts each line into words, parseTime reads the leading time word into the first event's when,
// relative and at fields, and parseAction reads the verb and its arguments, appending one or more
// events. Events after the first on a line are relative to it: a release one turn later, or a
// button zero ms after a mouse move. The first error stops the parse, with the line number in the
// message. keyCodeFromName maps key names and decimal or hex codes to virtual-key codes.
constexpr uint64_t kMaxTime = 0xFFFFFFFFull;
// parseCoordinates refuses anything outside -32767..32767; touch finger IDs reuse this as their
// upper bound.
constexpr int kMaxCoordinate = 32767;
constexpr int kMaxNotches = 100;
constexpr int kMaxCharacters = 10000;

// Each byte goes through unsigned char before toupper, so bytes above 127 stay defined.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits a line into words; a word in double quotation marks may hold blanks, \" and \\.
bool tokenize(const std::string& line, std::vector<std::string>& words, std::string& error) {
    // Returns true on error, as do the other parse helpers here. Example: the words of `10ms text
    // "a \"b\""` are `10ms`, `text` and `"a "b"`. A backslash that ends the line is kept as is and
    // leaves the quotation open.
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        // '#' starts a comment only where a word would begin: `a#b` stays one word and a '#'
        // inside quotes is kept.
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) c = line[i++];
                word += c;
            }
            if (!closed) {
                error = "unterminated quotation";
                return true;
            }
            // The kept mark lets text, compose and screenshot tell a quoted word from a bare one;
            // `""` becomes a lone `"`.
            words.push_back("\"" + word);  // marks the word as quoted
            continue;
        }
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
        words.push_back(word);
    }
    return false;
}

// True when the text is not an optionally signed run of decimal digits or lies outside min..max;
// "+007" gives 7, while "-", "" and "1e3" fail.
bool parseNumber(const std::string& text, int64_t min, int64_t max, int64_t& value) {
    if (text.empty()) return true;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return true;
    for (size_t j = i; j < text.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(text[j]))) return true;
    }
    // Twelve digits at most keeps strtoll far below the int64 range, so it cannot overflow.
    if (text.size() - i > 12) return true;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return value < min || value > max;
}

// "+100ms" gives relative, Ms, 100; "30f" gives absolute, Frame, 30. "ms" is checked before "f".
// "ms", "f" and a bare "500" fail, as they have no digits or no unit.
bool parseTime(const std::string& word, ScriptEvent& e) {
    std::string digits = word;
    e.relative = !digits.empty() && digits[0] == '+';
    if (e.relative) digits.erase(0, 1);
    if (digits.size() > 2 && digits.compare(digits.size() - 2, 2, "ms") == 0) {
        e.when = When::Ms;
        digits.resize(digits.size() - 2);
    } else if (digits.size() > 1 && digits.back() == 'f') {
        e.when = When::Frame;
        digits.pop_back();
    } else {
        return true;
    }
    // parseNumber would accept a sign, so a second sign ("++5ms") or a negative time is refused
    // here.
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') return true;
    int64_t value = 0;
    if (parseNumber(digits, 0, static_cast<int64_t>(kMaxTime), value)) return true;
    e.at = static_cast<uint64_t>(value);
    return false;
}

// Case-insensitive; -1 for any other word, which the mouse parser then reads as a coordinate.
int buttonFromName(const std::string& name) {
    std::string n = upper(name);
    if (n == "LEFT") return 0;
    if (n == "RIGHT") return 1;
    if (n == "MIDDLE") return 2;
    return -1;
}

// Also checks the word count: exactly two words from `at` and nothing after them, so "mouse move
// 10" and "mouse move 1 2 3" both fail.
bool parseCoordinates(const std::vector<std::string>& w, size_t at, int& x, int& y) {
    int64_t vx = 0;
    int64_t vy = 0;
    if (w.size() != at + 2 || parseNumber(w[at], -kMaxCoordinate, kMaxCoordinate, vx) ||
        parseNumber(w[at + 1], -kMaxCoordinate, kMaxCoordinate, vy)) {
        return true;
    }
    x = static_cast<int>(vx);
    y = static_cast<int>(vy);
    return false;
}

// Turns one line's action into events; the first takes the line's time, the others follow it.
bool parseAction(const std::vector<std::string>& w, ScriptEvent first, std::vector<ScriptEvent>& out,
                 std::string& error) {
    // An event that follows the previous one by one main-loop turn, so the frame between sees it.
    auto nextTurn = [&](Kind kind, int a) {
        ScriptEvent e = first;
        e.when = When::Frame;
        e.relative = true;
        e.at = 1;
        e.kind = kind;
        e.a = a;
        e.b = 0;
        return e;
    };
    // A relative zero-ms event is due as soon as the one before it fires, so the backend's pump
    // delivers both in the same call.
    auto immediately = [&](Kind kind, int a, int b) {
        ScriptEvent e = first;
        e.relative = true;
        e.when = When::Ms;
        e.at = 0;
        e.kind = kind;
        e.a = a;
        e.b = b;
        return e;
    };
    // parseInputScript has already made sure there are at least two words.
    const std::string verb = w[1];
    if (verb == "key") {
        if (w.size() != 4) {
            error = "key needs down, up or press and a key";
            return true;
        }
        int vk = keyCodeFromName(w[3]);
        if (vk < 0) {
            error = "unknown key \"" + w[3] + "\"";
            return true;
        }
        first.a = vk;
        // "100ms key press A" gives KeyDown 65 at 100 ms, then KeyUp 65 one turn after that
        // KeyDown fires.
        if (w[2] == "down" || w[2] == "up") {
            first.kind = w[2] == "down" ? Kind::KeyDown : Kind::KeyUp;
            out.push_back(first);
        } else if (w[2] == "press") {
            first.kind = Kind::KeyDown;
            out.push_back(first);
            out.push_back(nextTurn(Kind::KeyUp, vk));
        } else {
            error = "key needs down, up or press";
            return true;
        }
        return false;
    }
    if (verb == "mouse") {
        if (w.size() < 3) {
            error = "mouse needs move, down, up or click";
            return true;
        }
        const std::string& how = w[2];
        if (how == "move") {
            first.kind = Kind::MouseMove;
            if (parseCoordinates(w, 3, first.a, first.b)) {
                error = "mouse move needs X and Y";
                return true;
            }
            out.push_back(first);
            return false;
        }
        if (how != "down" && how != "up" && how != "click") {
            error = "mouse needs move, down, up or click";
            return true;
        }
        size_t at = 3;
        int button = 0;
        // The button defaults to 0 (left). Example: "mouse click right 10 20" gives MouseMove
        // 10,20 at the line's time, MouseDown 1 at once, then MouseUp 1 a turn later.
        if (w.size() > at && buttonFromName(w[at]) >= 0) button = buttonFromName(w[at++]);
        // Any words left after the button must be exactly X and Y, so "mouse click 10" is an
        // error.
        bool moves = w.size() > at;
        int x = 0;
        int y = 0;
        if (moves && parseCoordinates(w, at, x, y)) {
            error = "mouse " + how + " takes an optional button (left, right, middle) and X Y";
            return true;
        }
        // The button event takes the line's time, or follows the move at once.
        auto buttonEvent = [&](Kind kind) {
            if (moves) return immediately(kind, button, 0);
            ScriptEvent e = first;
            e.kind = kind;
            e.a = button;
            return e;
        };
        if (moves) {
            first.kind = Kind::MouseMove;
            first.a = x;
            first.b = y;
            out.push_back(first);
        }
        if (how == "click" || how == "down") out.push_back(buttonEvent(Kind::MouseDown));
        if (how == "click") out.push_back(nextTurn(Kind::MouseUp, button));
        if (how == "up") out.push_back(buttonEvent(Kind::MouseUp));
        return false;
    }
    if (verb == "wheel") {
        int64_t notches = 0;
        // The count must lie in -100..100; zero is refused as it would move nothing.
        if (w.size() != 3 || parseNumber(w[2], -kMaxNotches, kMaxNotches, notches) || notches == 0) {
            error = "wheel needs a non-zero number of notches (positive: away from the user)";
            return true;
        }
        first.kind = Kind::Wheel;
        first.a = static_cast<int>(notches);
        out.push_back(first);
        return false;
    }
    if (verb == "text") {
        // The word must carry tokenize's quote mark, so bare text is refused; substr(1) drops the
        // mark.
        if (w.size() != 3 || w[2].empty() || w[2][0] != '"') {
            error = "text needs one text in double quotation marks";
            return true;
        }
        first.kind = Kind::Text;
        first.text = w[2].substr(1);
        out.push_back(first);
        return false;
    }
    if (verb == "compose") {
        // When omitted, the caret is -1 and the length 0; given values must lie in 0..10000.
        int64_t caret = -1;
        int64_t length = 0;
        if (w.size() < 3 || w.size() > 5 || w[2].empty() || w[2][0] != '"' ||
            (w.size() > 3 && parseNumber(w[3], 0, kMaxCharacters, caret)) ||
            (w.size() > 4 && parseNumber(w[4], 0, kMaxCharacters, length))) {
            error = "compose needs one text in double quotation marks, then an optional CARET and LENGTH";
            return true;
        }
        first.kind = Kind::Compose;
        first.text = w[2].substr(1);
        first.a = static_cast<int>(caret);
        first.b = static_cast<int>(length);
        out.push_back(first);
        return false;
    }
    if (verb == "candidates") {
        first.kind = Kind::Candidates;
        if (w.size() == 3 && w[2] == "close") {
            first.a = -1;
            out.push_back(first);
            return false;
        }
        int64_t selected = 0;
        // With entries in words 3 to size-1 there are size-3 of them, so size-4 is the last index.
        // "candidates 1 "a" "b"" allows -1..1 and selects "b". Bare entries are taken as written.
        if (w.size() < 4 || parseNumber(w[2], -1, static_cast<int64_t>(w.size()) - 4, selected)) {
            error = "candidates needs close, or SELECTED (an entry's index, -1 for none) and the entries";
            return true;
        }
        first.a = static_cast<int>(selected);
        for (size_t i = 3; i < w.size(); ++i)
            first.candidates.push_back(!w[i].empty() && w[i][0] == '"' ? w[i].substr(1) : w[i]);
        out.push_back(first);
        return false;
    }
    // Each of these verbs takes no argument and becomes a SysCommand event carrying the SC_ code.
    static constexpr struct {
        const char* name;
        WPARAM command;
    } kButtons[] = {
        {"close", SC_CLOSE}, {"maximize", SC_MAXIMIZE}, {"minimize", SC_MINIMIZE}, {"restore", SC_RESTORE}};
    for (const auto& b : kButtons) {
        if (verb != b.name) continue;
        if (w.size() != 2) {
            error = verb + " takes nothing more";
            return true;
        }
        first.kind = Kind::SysCommand;
        first.a = static_cast<int>(b.command);
        out.push_back(first);
        return false;
    }
    if (verb == "touch") {
        static constexpr struct {
            const char* name;
            Kind kind;
        } kPhases[] = {{"down", Kind::TouchDown}, {"move", Kind::TouchMove}, {"up", Kind::TouchUp}};
        int64_t id = -1;
        bool known = false;
        for (const auto& phase : kPhases) {
            // A phase matches only on exactly six words (time, touch, phase, ID, X, Y), so any
            // other count gives the same error. The short-circuit on !known also keeps w[3] from
            // being read past the end.
            if (w.size() == 6 && w[2] == phase.name) {
                first.kind = phase.kind;
                known = true;
            }
        }
        // Finger IDs lie in 0..32767.
        if (!known || parseNumber(w[3], 0, kMaxCoordinate, id) || parseCoordinates(w, 4, first.a, first.b)) {
            error = "touch needs down, move or up, a finger ID (0 or more) and X Y";
            return true;
        }
        first.c = static_cast<int>(id);
        out.push_back(first);
        return false;
    }
    if (verb == "resize") {
        first.kind = Kind::Resize;
        // The size is the client area; the backend adds the window's frame insets when it delivers
        // the event.
        if (parseCoordinates(w, 2, first.a, first.b) || first.a <= 0 || first.b <= 0) {
            error = "resize needs a client WIDTH and HEIGHT above 0";
            return true;
        }
        out.push_back(first);
        return false;
    }
    if (verb == "screenshot") {
        // Screenshots are PNG files: another name is a slip that would otherwise go unnoticed.
        std::string file = w.size() == 3 ? w[2] : std::string();
        if (!file.empty() && file[0] == '"') file.erase(0, 1);
        // "shot.PNG" passes the case-insensitive check; ".png" alone fails, since at least one
        // character must come before it.
        const bool png = file.size() > 4 && upper(file.substr(file.size() - 4)) == ".PNG";
        // A quoted name can hold a NUL byte, and the path would be cut short there once passed on
        // as a C string.
        if (w.size() != 3 || !png || file.find('\0') != std::string::npos) {
            error = "screenshot needs one FILE ending in .png";
            return true;
        }
        first.kind = Kind::Screenshot;
        first.text = file;
        out.push_back(first);
        return false;
    }
    error = "unknown action \"" + verb + "\"";
    return true;
}

}  // namespace

// Case-insensitive, with an optional VK_ prefix. Order matters: a single letter or digit gives its
// character code ('A' 65, '7' 55) before decimal codes are tried, so "7" is the digit key and not
// code 7, and "F" alone is the F key. -1 for anything unknown.
int keyCodeFromName(const std::string& name) {
    std::string n = upper(name);
    if (n.rfind("VK_", 0) == 0) n.erase(0, 3);
    if (n.size() == 1 &&
        (std::isupper(static_cast<unsigned char>(n[0])) || std::isdigit(static_cast<unsigned char>(n[0])))) {
        return n[0];
    }
    if (n.size() > 2 && n[0] == '0' && n[1] == 'X') {
        char* end = nullptr;
        long value = std::strtol(n.c_str() + 2, &end, 16);
        // *end == 0 requires every character after 0x to be a hex digit; "0x41" gives 65, while
        // "0x0" and "0x100" fail.
        return (*end == 0 && value > 0 && value < 256) ? static_cast<int>(value) : -1;
    }
    int64_t number = 0;
    // Decimal codes 1..255 with two or more digits, such as "65"; single digits were taken above.
    if (!parseNumber(n, 1, 255, number)) return static_cast<int>(number);
    if (n.size() >= 2 && n[0] == 'F') {
        int64_t f = 0;
        // "F12" gives VK_F1 + 11; "F0" and "F25" fall through to the names and end as -1.
        if (!parseNumber(n.substr(1), 1, 24, f)) return VK_F1 + static_cast<int>(f) - 1;
    }
    if (n.rfind("NUMPAD", 0) == 0 && n.size() == 7 && std::isdigit(static_cast<unsigned char>(n[6]))) {
        return VK_NUMPAD0 + (n[6] - '0');
    }
    static constexpr struct {
        const char* name;
        int vk;
    } kNames[] = {
        {"BACK", VK_BACK},
        {"BACKSPACE", VK_BACK},
        {"TAB", VK_TAB},
        {"CLEAR", VK_CLEAR},
        {"RETURN", VK_RETURN},
        {"ENTER", VK_RETURN},
        {"SHIFT", VK_SHIFT},
        {"CONTROL", VK_CONTROL},
        {"CTRL", VK_CONTROL},
        {"MENU", VK_MENU},
        {"ALT", VK_MENU},
        {"PAUSE", VK_PAUSE},
        {"CAPITAL", VK_CAPITAL},
        {"CAPSLOCK", VK_CAPITAL},
        {"KANA", VK_KANA},
        {"KANJI", VK_KANJI},
        {"ESCAPE", VK_ESCAPE},
        {"ESC", VK_ESCAPE},
        {"CONVERT", VK_CONVERT},
        {"NONCONVERT", VK_NONCONVERT},
        {"SPACE", VK_SPACE},
        {"PRIOR", VK_PRIOR},
        {"PAGEUP", VK_PRIOR},
        {"NEXT", VK_NEXT},
        {"PAGEDOWN", VK_NEXT},
        {"END", VK_END},
        {"HOME", VK_HOME},
        {"LEFT", VK_LEFT},
        {"UP", VK_UP},
        {"RIGHT", VK_RIGHT},
        {"DOWN", VK_DOWN},
        {"SNAPSHOT", VK_SNAPSHOT},
        {"INSERT", VK_INSERT},
        {"DELETE", VK_DELETE},
        {"LWIN", VK_LWIN},
        {"RWIN", VK_RWIN},
        {"APPS", VK_APPS},
        {"MULTIPLY", VK_MULTIPLY},
        {"ADD", VK_ADD},
        {"SUBTRACT", VK_SUBTRACT},
        {"DECIMAL", VK_DECIMAL},
        {"DIVIDE", VK_DIVIDE},
        {"NUMLOCK", VK_NUMLOCK},
        {"SCROLL", VK_SCROLL},
        {"LSHIFT", VK_LSHIFT},
        {"RSHIFT", VK_RSHIFT},
        {"LCONTROL", VK_LCONTROL},
        {"RCONTROL", VK_RCONTROL},
        {"LMENU", VK_LMENU},
        {"RMENU", VK_RMENU},
        {"OEM_1", VK_OEM_1},
        {"OEM_PLUS", VK_OEM_PLUS},
        {"OEM_COMMA", VK_OEM_COMMA},
        {"OEM_MINUS", VK_OEM_MINUS},
        {"OEM_PERIOD", VK_OEM_PERIOD},
        {"OEM_2", VK_OEM_2},
        {"OEM_3", VK_OEM_3},
        {"OEM_4", VK_OEM_4},
        {"OEM_5", VK_OEM_5},
        {"OEM_6", VK_OEM_6},
        {"OEM_7", VK_OEM_7},
        {"OEM_102", VK_OEM_102},
    };
    // LEFT and RIGHT here are the arrow keys; mouse buttons are matched separately by
    // buttonFromName.
    for (const auto& k : kNames) {
        if (n == k.name) return k.vk;
    }
    return -1;
}

// Events are cleared first, so on failure the vector holds only the events of the lines before the
// bad one.
Outcome parseInputScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error) {
    events.clear();
    size_t start = 0;
    int lineNumber = 0;
    // The <= also parses a last line that lacks a newline. Text ending in '\n' yields one empty
    // final line, which is skipped, and empty text succeeds with no events. A trailing '\r' counts
    // as a blank to tokenize.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        std::vector<std::string> words;
        std::string why;
        if (tokenize(line, words, why)) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return Outcome::failure();
        }
        if (words.empty()) continue;
        ScriptEvent first;
        first.line = lineNumber;
        // Every non-empty line must open with a time word; the error message shows the four
        // accepted forms.
        if (parseTime(words[0], first)) {
            error = "line " + std::to_string(lineNumber) + ": \"" + words[0] +
                    "\" is not a time (500ms, 30f, +100ms, +2f)";
            return Outcome::failure();
        }
        if (words.size() < 2) {
            error = "line " + std::to_string(lineNumber) + ": no action";
            return Outcome::failure();
        }
        if (parseAction(words, first, events, why)) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return Outcome::failure();
        }
    }
    return Outcome::success();
}

}  // namespace velorin::platform::headless
