/*
 * Sends the packs' report lines to one installed callback. Lines said while none is installed are
 * queued, at most 32 of them, and replayed in order once one is. Removal only works for the owner
 * that installed the current callback.
 */
#include "foundation/pack_report.h"

#include <utility>
#include <vector>

namespace velorin {
namespace {

struct Installed {
    const void* owner = nullptr;
    PackReport report;
    std::vector<std::pair<int, std::string>> waiting;
};

// Lines said before the log exists: enough for a maker to see what is wrong, never unbounded.
constexpr size_t kMaxWaiting = 32;

Installed& installed() {
    static Installed state;
    return state;
}

}  // namespace

void installPackReport(const void* owner, PackReport report) {
    Installed& state = installed();
    state.owner = owner;
    state.report = std::move(report);
    if (!state.report) return;
    // The queue is moved out and emptied before replay, so each waiting line goes out once; an
    // empty report keeps it waiting.
    for (const auto& [level, line] : std::exchange(state.waiting, {})) state.report(level, line);
}

void removePackReport(const void* owner) {
    Installed& state = installed();
    // A report installed later by someone else stays.
    if (state.owner != owner) return;
    state.owner = nullptr;
    state.report = nullptr;
}

void reportFromPacks(int level, const std::string& line) {
    Installed& state = installed();
    if (state.report) {
        state.report(level, line);
    } else if (state.waiting.size() < kMaxWaiting) {
        state.waiting.emplace_back(level, line);
    }
}

}  // namespace velorin
