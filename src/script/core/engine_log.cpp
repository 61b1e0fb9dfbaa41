#include "script/core/engine_log.h"

#include <algorithm>
#include <cstdio>

#include "platform/system/charset.h"

namespace velorin {

void CEngineLog::write(int level, size_t depth, const char* format, va_list arguments) {
    if (debugMode == 0 || level > debugLevel) return;
    // A longer message is cut to what the buffer holds, its last byte being the terminator.
    std::vsnprintf(buffer_.data(), buffer_.size(), format, arguments);
    // Deep nesting would otherwise make each line longer than the last, and the log grow with the
    // square of the depth.
    std::string line(std::min(depth, kMaxIndentLevels) * 2, ' ');
    line += buffer_.data();
    line += '\n';
    if (debugMode == 1) {
        writeConsole(line);
    } else if (debugMode == 2) {
        pendingDebuggerText += line;
    }
}

void CEngineLog::writeConsole(const std::string& line) {
    if (console_) {
        console_(line);
        return;
    }
    // The console is the process's standard output; a person reads it in UTF-8.
    const std::string text = platform::gameToUtf8(line);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace velorin
