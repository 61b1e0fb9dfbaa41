#pragma once
// What a font's look-ups by name found, kept while nothing can have changed the answer: a page that
// switches between its base size and its ruby size asks for the same names again and again, and each
// look-up goes through the file guard, the disk and the packs. Meant for names that no file answered:
// everything is forgotten when a folder the look-ups listed changes, whichever process changed it
// (platform::fileSystemChanges), when the engine forgets its look-ups (packs cleared), when the game
// or save folder changes, or the game's character set. A file that was found may be rewritten in
// place without any of that: what it gave is to be checked by its own stamp, not kept here.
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
