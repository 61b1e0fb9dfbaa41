/*
 * Parses INI text into a map of sections, each a map of keys to values, with a byte-driven state
 * machine. Multibyte characters of the chosen character set are copied whole, so their trail bytes
 * are never taken for '[', '=', ';', '\\' or blanks. Lookups go through find, and the integer and
 * boolean getters turn the found text into numbers with toInt.
 */
#include "foundation/ini.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/text.h"

namespace velorin {
namespace {

// LineStart skips blanks until the line shows what it is; SectionName runs to ']', Key to '=',
// Value and Comment to LF.
enum class State { LineStart, SectionName, Key, Value, Comment };

bool isBlank(char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' '; }

// The C library's decimal conversion, saturated to 32 bits so that a huge number in a
// settings file cannot overflow.
int32_t toInt(const std::string& text) {
    // strtoll reads leading blanks, a sign and digits, and gives 0 when there are none ("abc"
    // reads 0); the clamps then map "3000000000" to 2147483647.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

CIni::CIni() = default;

CIni::~CIni() = default;

void CIni::setCharsetKind(int kind) { kind_ = kind; }

int CIni::getCharsetKind() const { return kind_; }

void CIni::parse(const std::string& input) {
    sections_.clear();
    const char* text = input.c_str();
    // Editors on other systems save INI files with a UTF-8 byte-order mark; left in place it
    // would swallow the first section header into a key.
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
    const size_t end = std::strlen(text);

    State state = State::LineStart;
    std::string section;
    std::string key;
    std::string value;
    Section table;
    // Trims both parts before storing, so " a = 1 " becomes key "a" with value "1"; a key repeated
    // in a section keeps its last value.
    auto storeEntry = [&] {
        table[trim(key)] = trim(value);
        key.clear();
        value.clear();
    };
    // Copies the table under the current name, replacing any earlier section of that name. It runs
    // on every '[' and once more at the end, so the empty-named section is always present after a
    // parse, even when it has no keys.
    auto storeSection = [&] { sections_[section] = table; };

    size_t i = 0;
    while (i < end) {
        int trail = 0;
        if (isLeadByte(static_cast<unsigned char>(text[i]), &trail, kind_)) {
            const size_t len = 1 + static_cast<size_t>(trail);
            // A character cut off by the end of the text stops the scan; whatever key came before
            // it is still stored after the loop.
            if (len > end - i) break;  // cut off by the end of the text
            const std::string ch(text + i, len);
            i += len;
            switch (state) {
                case State::LineStart:
                    key += ch;
                    state = State::Key;
                    break;
                case State::SectionName:
                    section += ch;
                    break;
                case State::Key:
                    key += ch;
                    break;
                case State::Value:
                    value += ch;
                    break;
                case State::Comment:
                    break;
            }
            continue;
        }

        const char c = text[i++];
        switch (state) {
            case State::LineStart:
                // '[' opens a section only at the start of a line; the previous section's table is
                // stored before it is cleared.
                if (c == '[') {
                    storeSection();
                    section.clear();
                    table.clear();
                    state = State::SectionName;
                } else if (c == ';') {
                    state = State::Comment;
                } else if (!isBlank(c)) {
                    key += c;
                    state = State::Key;
                }
                break;
            case State::SectionName:
            case State::Key: {
                std::string& target = state == State::Key ? key : section;
                if (state == State::SectionName && c == ']') {
                    state = State::LineStart;
                } else if (state == State::Key && c == '=') {
                    state = State::Value;
                } else if (c == '\\') {
                    if (i >= end) break;  // a trailing escape ends the scan (the loop sees i == end)
                    target += text[i++];
                } else if (c != '\r') {
                    target += c;
                }
                break;
            }
            case State::Value:
                // A value runs to the end of its line with no escapes or comments, so ';' and '\\'
                // stay part of it.
                if (c == '\n') {
                    storeEntry();
                    state = State::LineStart;
                } else if (c != '\r') {
                    value += c;
                }
                break;
            case State::Comment:
                if (c == '\n') state = State::LineStart;
                break;
        }
    }

    // A last line without LF still stores its entry; a key that never reached '=' is stored with
    // an empty value.
    if (!key.empty()) storeEntry();
    storeSection();
}

// The returned pointer points into sections_ and stays valid only until the next parse.
const std::string* CIni::find(const std::string& section, const std::string& key) const {
    const auto s = sections_.find(section);
    if (s == sections_.end()) return nullptr;
    const auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

std::string CIni::getString(const std::string& section, const std::string& key) const {
    const std::string* value = find(section, key);
    return value ? *value : std::string();
}

std::string CIni::getString(const std::string& section, const std::string& key,
                            const std::string& defaultValue) const {
    const std::string* value = find(section, key);
    return value ? *value : defaultValue;
}

int32_t CIni::getInt(const std::string& section, const std::string& key) const {
    return getInt(section, key, 0);
}

int32_t CIni::getInt(const std::string& section, const std::string& key, int32_t defaultValue) const {
    const std::string value = getString(section, key);
    // A value that is present but empty counts as absent and yields the default.
    return value.empty() ? defaultValue : toInt(value);
}

bool CIni::getBool(const std::string& section, const std::string& key) const {
    return getBool(section, key, false);
}

bool CIni::getBool(const std::string& section, const std::string& key, bool defaultValue) const {
    const std::string value = getString(section, key);
    // Non-numeric text reads as 0 through toInt, so "yes" and "true" give false.
    return value.empty() ? defaultValue : toInt(value) != 0;
}

std::string CIni::trim(const std::string& text) const {
    const size_t end = text.size();
    size_t begin = 0;
    while (begin < end && isBlank(text[begin])) ++begin;
    // Walk by characters so that a trail byte is never taken for a blank.
    size_t runStart = end;
    // runStart marks where the current run of trailing blanks begins and is reset by any other
    // byte or multibyte character: for "a b  " it ends at 3 and the result is "a b".
    size_t pos = begin;
    while (pos < end) {
        int trail = 0;
        if (isLeadByte(static_cast<unsigned char>(text[pos]), &trail, kind_)) {
            runStart = end;
            pos += 1 + static_cast<size_t>(trail);
            continue;
        }
        if (isBlank(text[pos])) {
            if (runStart == end) runStart = pos;
        } else {
            runStart = end;
        }
        ++pos;
    }
    return text.substr(begin, runStart - begin);
}

}  // namespace velorin
