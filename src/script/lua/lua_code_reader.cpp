#include "script/lua/lua_code_reader.h"

#include <cctype>
#include <cstdlib>

#include "script/lua/clua.h"

namespace velorin {
namespace {

// Strings in Lua code longer than a path name nothing the check looks for.
constexpr size_t kMaxLiteralLength = 260;

bool isNameByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The level of a long bracket opening at `at` ("[[", "[==["), or -1.
int longBracketLevel(std::string_view code, size_t at) {
    if (at >= code.size() || code[at] != '[') return -1;
    size_t i = at + 1;
    while (i < code.size() && code[i] == '=') ++i;
    return i < code.size() && code[i] == '[' ? static_cast<int>(i - at - 1) : -1;
}

// Reads Lua source token by token, skipping comments, and knows where strings end.
class CScanner {
public:
    explicit CScanner(std::string_view code) : code_(code) {}

    bool atEnd() { return skipSpace() >= code_.size(); }
    size_t position() const { return at_; }
    char peek() { return skipSpace() < code_.size() ? code_[at_] : '\0'; }
    void advance() { ++at_; }

    // At a quote or a long bracket: reads the string, true when it was one.
    bool readString(std::string& text) {
        skipSpace();
        if (at_ >= code_.size()) return false;
        const char quote = code_[at_];
        if (quote == '"' || quote == '\'') {
            text.clear();
            size_t i = at_ + 1;
            for (; i < code_.size() && code_[i] != quote && code_[i] != '\n'; ++i) {
                if (code_[i] == '\\' && i + 1 < code_.size()) ++i;
                text += code_[i];
            }
            at_ = i < code_.size() ? i + 1 : i;
            return true;
        }
        const int level = longBracketLevel(code_, at_);
        if (level < 0) return false;
        const std::string close = "]" + std::string(level, '=') + "]";
        const size_t start = at_ + level + 2;
        const size_t end = code_.find(close, start);
        text.assign(
            code_.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        at_ = end == std::string_view::npos ? code_.size() : end + close.size();
        return true;
    }

    bool atLongString() { return longBracketLevel(code_, skipSpace()) >= 0; }

    // Reads a name or a number, true when one stands here.
    bool readName(std::string& name) {
        skipSpace();
        const size_t start = at_;
        const bool number = at_ < code_.size() && std::isdigit(static_cast<unsigned char>(code_[at_]));
        while (at_ < code_.size() && (isNameByte(code_[at_]) || (number && code_[at_] == '.'))) ++at_;
        name.assign(code_.substr(start, at_ - start));
        return at_ > start;
    }

    // Skips one token of any kind: a string, a name or number, or one byte.
    void skipToken() {
        std::string ignored;
        if (readString(ignored) || readName(ignored)) return;
        if (at_ < code_.size()) ++at_;
    }

private:
    size_t skipSpace() {
        while (at_ < code_.size()) {
            if (std::isspace(static_cast<unsigned char>(code_[at_]))) {
                ++at_;
            } else if (code_.compare(at_, 2, "--") == 0) {
                const int level = longBracketLevel(code_, at_ + 2);
                if (level >= 0) {
                    const size_t end = code_.find("]" + std::string(level, '=') + "]", at_ + level + 4);
                    at_ = end == std::string_view::npos ? code_.size() : end + level + 2;
                } else {
                    const size_t end = code_.find('\n', at_);
                    at_ = end == std::string_view::npos ? code_.size() : end + 1;
                }
            } else {
                break;
            }
        }
        return at_;
    }

    std::string_view code_;
    size_t at_ = 0;
};

// The attribute text a number literal becomes, or "" when `text` is no number literal.
std::string numberLiteral(const std::string& text) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return "";
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' ? CLua::numberToText(value) : "";
}

// Skips an expression up to the "," ";" or "}" that ends a table field. `value`: the whole value
// when it is one literal (a string, or a number as attribute text), else "$". `absent`: the value is
// nil or a boolean, which never becomes an attribute. Answers how many tokens it read.
int readValue(CScanner& scanner, std::string& value, bool& absent) {
    int depth = 0;
    int tokens = 0;
    std::string text;
    bool literal = false;
    absent = false;
    for (char c = scanner.peek(); c != '\0'; c = scanner.peek()) {
        if (depth == 0 && (c == ',' || c == ';' || c == '}' || c == ')')) break;
        ++tokens;
        literal = false;
        absent = false;
        if (scanner.readString(text)) {
            literal = true;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
            scanner.advance();
        } else if (c == ')' || c == '}' || c == ']') {
            --depth;
            scanner.advance();
        } else if (std::string name; scanner.readName(name)) {
            absent = name == "nil" || name == "true" || name == "false";
            text = numberLiteral(name);
            literal = !text.empty();
        } else {
            scanner.advance();
        }
    }
    if (tokens != 1) absent = false;
    value = tokens == 1 && literal && text.size() <= kMaxLiteralLength ? text : "$";
    return tokens;
}

// Reads a table constructor whose "{" is next; false when the code ends inside it.
bool readTable(CScanner& scanner, CLuaTableLiteral& table) {
    scanner.advance();
    for (;;) {
        const char c = scanner.peek();
        if (c == '\0') return false;
        if (c == '}') {
            scanner.advance();
            return true;
        }
        if (c == ',' || c == ';') {
            scanner.advance();
            continue;
        }
        std::string key;
        bool keyed = false;
        if (c == '[' && !scanner.atLongString()) {
            // ["key"] = value
            scanner.advance();
            std::string text;
            keyed = scanner.readString(text) && scanner.peek() == ']';
            if (keyed) key = text;
            while (scanner.peek() != ']' && scanner.peek() != '\0') scanner.skipToken();
            scanner.advance();
            if (scanner.peek() == '=') scanner.advance();
            keyed = true;
        } else {
            // name = value, or a positional value that begins with a name
            CScanner probe = scanner;
            std::string name;
            if (probe.readName(name) && !std::isdigit(static_cast<unsigned char>(name[0])) &&
                probe.peek() == '=') {
                probe.advance();
                if (probe.peek() != '=') {
                    scanner = probe;
                    key = name;
                    keyed = true;
                }
            }
        }
        std::string value;
        bool absent = false;
        if (readValue(scanner, value, absent) == 0) {
            // A byte no field begins with (a stray ")"): not a table this reader understands.
            return false;
        }
        if (!keyed) {
            table.positional.push_back(value);
        } else if (!key.empty() && !absent) {
            table.named[key] = value;
        }
    }
}

}  // namespace

void forEachLuaString(std::string_view code, const std::function<void(const std::string&)>& visit) {
    CScanner scanner(code);
    std::string text;
    while (!scanner.atEnd()) {
        if (scanner.readString(text)) {
            if (!text.empty() && text.size() <= kMaxLiteralLength) visit(text);
        } else {
            scanner.skipToken();
        }
    }
}

void forEachLuaPassedString(std::string_view code, const std::function<void(const std::string&)>& visit) {
    CScanner scanner(code);
    std::string text;
    // The byte that stands before the current token; none after a name, a number or a string.
    char before = '\0';
    while (!scanner.atEnd()) {
        if (scanner.readString(text)) {
            const char after = scanner.peek();
            const bool opens = before == '(' || before == ',' || before == '{';
            const bool closes = after == ',' || after == ')' || after == '}';
            if (opens && closes && !text.empty() && text.size() <= kMaxLiteralLength) visit(text);
            before = '\0';
        } else if (std::string name; scanner.readName(name)) {
            before = '\0';
        } else {
            before = scanner.peek();
            scanner.advance();
        }
    }
}

void forEachLuaTable(std::string_view code, const std::function<void(const CLuaTableLiteral&)>& visit) {
    CScanner scanner(code);
    std::string text;
    while (!scanner.atEnd()) {
        if (scanner.peek() == '{') {
            CScanner probe = scanner;
            CLuaTableLiteral table;
            if (readTable(probe, table)) visit(table);
            // Into the table, so that the tables inside it are met too.
            scanner.advance();
        } else if (!scanner.readString(text)) {
            scanner.skipToken();
        }
    }
}

void forEachLuaTableCall(std::string_view code, std::string_view method,
                         const std::function<void(const CLuaTableLiteral&)>& visit) {
    CScanner scanner(code);
    std::string name;
    while (!scanner.atEnd()) {
        if (!scanner.readName(name)) {
            scanner.skipToken();
            continue;
        }
        if (name != method) continue;
        bool parenthesis = false;
        if (scanner.peek() == '(') {
            scanner.advance();
            parenthesis = true;
        }
        CLuaTableLiteral table;
        std::string text;
        if (scanner.peek() == '{') {
            if (!readTable(scanner, table)) continue;
        } else if (scanner.readString(text)) {
            // A tag named by a string alone.
            table.positional.push_back(text);
        } else {
            continue;
        }
        if (parenthesis && scanner.peek() != ')') continue;
        visit(table);
    }
}

}  // namespace velorin
