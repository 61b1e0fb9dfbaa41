/*
 * Builds the note, in UTF-8, about a line tag that does nothing, and writes it to standard error.
 * The file and tag names are converted from the game's character set. `dropped` picks one of two
 * reasons, and both end with how to make such lines plain text.
 */
#include "script/language/line_tag_notice.h"

#include <cstdio>

#include "platform/system/charset.h"

namespace velorin {

std::string describeUnusedLineTag(const std::string& file, int32_t line, const std::string& name,
                                  bool dropped) {
    std::string text = platform::gameToUtf8(file) + "(" + std::to_string(line) + "): \"" +
                       platform::gameToUtf8(name) + "\" begins a line tag, ";
    text += dropped ? "but tag.ini names no attribute for its values, so the line is skipped"
                    : "but no tag or macro has that name, so the line does nothing";
    text +=
        " (a line that begins with a Latin letter is a line tag; [&linetag allow=0] makes such lines text)";
    return text;
}

void noteUnusedLineTag(const std::string& file, int32_t line, const std::string& name, bool dropped) {
    std::fprintf(stderr, "velorin: %s\n", describeUnusedLineTag(file, line, name, dropped).c_str());
}

}  // namespace velorin
