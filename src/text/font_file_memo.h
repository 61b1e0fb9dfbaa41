#pragma once
// What a font found when it looked for its files by name, kept while nothing can have changed the
// answer: a page that switches between its base size and its ruby size opens the same names again
// and again, and each look-up goes through the file guard, the disk and the packs. Everything is
// forgotten when the engine changes the file system or forgets its look-ups (a write, a copy, a
// download, packs cleared), when the game or save folder changes, or the game's character set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

namespace velorin {

// When the answers were found; stale() tells whether that still holds and moves it to now.
class CFontFileStamp {
public:
    bool stale();

private:
    uint64_t changes_ = 0;
    int charset_ = -1;
    std::string game_;
    std::string save_;
};

template <class Found>
class CFontFileMemo {
public:
    // What the last look-up of `name` found; null when there is none that still holds.
    const Found* find(const std::string& name) {
        if (stamp_.stale()) found_.clear();
        auto at = found_.find(name);
        return at == found_.end() ? nullptr : &at->second;
    }
    // Call after find, with what a look-up found.
    void remember(const std::string& name, Found found) {
        // A game names a few faces and sizes; one that computes names without end only refills this.
        if (found_.size() >= kMaxNames) found_.clear();
        found_.insert_or_assign(name, std::move(found));
    }

private:
    static constexpr size_t kMaxNames = 16;
    CFontFileStamp stamp_;
    std::unordered_map<std::string, Found> found_;
};

}  // namespace velorin
