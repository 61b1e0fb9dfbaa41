#pragma once
// The symbolic links of a folder tree and where they lead, looked at as the system resolves them. The
// write guard takes what is found here as the whole truth about a game's links, so a look that did not
// see everything says so instead of answering with part of it.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace velorin::platform {

// Far more entries than any game folder holds; a tree past it is not looked at to its end.
constexpr size_t kMaxFolderEntries = 5000000;
// The bound the looks below take: kMaxFolderEntries, unless a test lowers it to see a look that
// passes it.
size_t folderEntryBound();
void setFolderEntryBound(size_t bound);

enum class EntryKind { folder, link, other };
// Called for each entry below the folder (its OS path relative to it); for a folder, whether to look
// inside it.
using VisitEntry = std::function<bool(const std::string& relative, EntryKind kind)>;

// Visits every entry below the absolute OS folder `osFolder`, never following a link. The folders are
// read one at a time from a list of their paths, so a deep tree costs no more open files than a flat
// one. A folder that cannot be read is passed by and the look goes on; one that is gone (removed while
// the look ran) holds nothing. What was not seen: "" when everything was, else the first folder that
// could not be read and why (with the count of others), or folderEntryBound() passed, at which the
// look ends. Safe on any thread: it touches nothing but the disk.
std::string visitBelow(const std::string& osFolder, const VisitEntry& visit);

// Every symbolic link below an absolute OS folder, relative to it in OS form.
struct CLinkSearch {
    std::vector<std::string> links;
    // As visitBelow: "" when the search saw every entry.
    std::string failure;
};
CLinkSearch searchLinks(const std::string& osFolder);

// Where the OS path `relative` below the real folder `osRoot` leads, resolved one level at a time as
// the system resolves it: each link met on the way (its own place) and, last, the place the name ends
// at, all as absolute OS paths. A ".." after a linked folder goes up from where the link led; levels
// that do not exist yet are taken as the plain folders a write would make, so a target is named
// even where its folder is missing. Empty when no link is met.
std::vector<std::string> placesReached(const std::string& osRoot, const std::string& relative);

}  // namespace velorin::platform
