#pragma once
// The engine log: lines formatted like printf, indented by the call depth, written to the console
// in debug mode 1 and kept for the debugger channel in debug mode 2, up to the level the game's
// settings ask for; and the notes it has already written that are written once per place.
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "foundation/engine_settings.h"

namespace velorin {

// The levels of the engine log: errors, complaints about missing things (a layer), and the trace
// of every tag.
enum LOG_LEVEL : int { LOG_LEVEL_ERROR = 1, LOG_LEVEL_WARNING = 2, LOG_LEVEL_TRACE = 3 };

class CEngineLog {
public:
    // Writes one line of the debug-mode-1 log (game charset, ends with "\n"); empty means the
    // process's standard output, converted to UTF-8.
    using Console = std::function<void(const std::string& line)>;

    explicit CEngineLog(Console console) : console_(std::move(console)) {}
    void setConsole(Console console) { console_ = std::move(console); }

    // One line at `level`, indented by two blanks per level of `depth`, up to kMaxIndentLevels.
    void write(int level, size_t depth, const char* format, va_list arguments);
    // Writes from now on what the game's settings ask for: their debug mode and level.
    void takeSettings(const CEngineSettings& settings) {
        debugMode = settings.debugMode;
        debugLevel = settings.debugLevel;
    }
    // True when a line of that level is written somewhere.
    bool keeps(int level) const { return (debugMode == 1 || debugMode == 2) && level <= debugLevel; }

    // Once per place: each is true the first time it is asked about its place, when the note is to
    // be written, and false from then on.
    // An unknown line tag's place (file and block line), noted on standard error.
    bool firstLineTagNote(const std::string& file, int32_t line) {
        return notedLineTags_.emplace(file, line).second;
    }
    // A handler (as text, or as the place that set it and its tag) whose failed jump or call or
    // unknown tag is logged: a drag handler fails again at every frame of the drag.
    bool firstHandlerNote(const std::string& handler) { return notedHandlers_.insert(handler).second; }
    // The place (file and line) of a jump that left a call open.
    bool firstCallLeftOpenNote(const std::string& file, int32_t line) {
        return notedCallsLeftOpen_.emplace(file, line).second;
    }

    // 0 off, 1 console, 2 debugger channel.
    int debugMode = 0;
    int debugLevel = 0;
    // The debug-mode-2 text of the frame, not yet sent to the debugger.
    std::string pendingDebuggerText;

    static constexpr size_t kMaxIndentLevels = 100;

private:
    void writeConsole(const std::string& line);

    Console console_;
    // One message is at most its size minus one bytes.
    std::array<char, 10240> buffer_{};
    std::set<std::pair<std::string, int32_t>> notedLineTags_;
    std::set<std::string> notedHandlers_;
    std::set<std::pair<std::string, int32_t>> notedCallsLeftOpen_;
};

}  // namespace velorin
