#include "app/command_line.h"

#include <cstddef>

namespace velorin {

namespace {

// The scan treats the text as NUL-terminated: an embedded NUL ends it like the end does.
struct Scanner {
    const std::string& text;
    std::size_t pos = 0;

    char at() const { return pos < text.size() ? text[pos] : '\0'; }
    void skipBlanks() {
        while (at() == ' ') ++pos;
    }
};

bool isSwitchMark(char c) { return c == '/' || c == '-'; }

}  // namespace

void parseCommandLine(const std::string& commandLine, std::map<std::string, std::string>& out) {
    Scanner s{commandLine};
    int plainWords = 0;
    while (s.at() != '\0') {
        s.skipBlanks();
        std::string key;
        if (isSwitchMark(s.at())) {
            ++s.pos;
            while (s.at() != '\0' && s.at() != ' ') key += s.text[s.pos++];
            if (s.at() == ' ') {
                s.skipBlanks();
                if (isSwitchMark(s.at())) {
                    // The next word is a switch of its own, so this one has no value.
                    out[key].clear();
                    continue;
                }
            }
        } else {
            key = std::to_string(plainWords++);
        }

        char closing = ' ';
        if (s.at() == '"' || s.at() == '\'') {
            closing = s.at();
            ++s.pos;
        }
        std::string value;
        while (s.at() != '\0' && s.at() != closing) value += s.text[s.pos++];
        if (s.at() == closing) {
            ++s.pos;
            s.skipBlanks();
        }
        out[key] = value;
    }
}

}  // namespace velorin
