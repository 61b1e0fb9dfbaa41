#pragma once
// Paths in the one form they are compared in: where the OS finally reaches them, whatever the
// spelling ("save", "./save", "save/.", "x/../save", an absolute path, a symbolic link). A bool here
// answers the question its function asks (true is yes, or done); a path that may fail is optional.
#include <optional>
#include <string>
#include <vector>

namespace velorin::platform {

// The path as the OS reaches it, in engine form: absolute (a relative path is taken from the current
// directory), lexically normal (no "." or ".." levels, no doubled or trailing separators), and with
// every symbolic link followed in the deepest part of it that exists; the levels below that part, not
// made yet, follow as written. `followLinks` false gives the lexical form alone. "" for "" and for a
// path that cannot be converted.
std::string resolvePath(const std::string& enginePath, bool followLinks = true);

// Where `path` lies in `folder` (both as resolvePath gives them): the rest of the path below it in
// engine form, "" for the folder itself, none when it lies elsewhere. Decided by the folders' identity
// (device and inode) where the folder exists, so that another spelling of it (a file system that
// ignores case, a bind mount) is the same folder; by the texts where it does not exist yet.
std::optional<std::string> pathBelow(const std::string& path, const std::string& folder);
// True when `path` is `folder` or lies below it, as pathBelow decides.
bool isSameOrBelow(const std::string& path, const std::string& folder);

namespace detail {

// The same on OS paths, for the rest of this layer.
std::string absoluteOsPath(const std::string& osPath);
bool isSameOrBelowOs(const std::string& path, const std::string& folder);
std::optional<std::string> pathBelowOs(const std::string& path, const std::string& folder);
// Every link followed (realpath), or "" when the path cannot be resolved.
std::string realOsPath(const std::string& osPath);
// The components of an OS path, without empty and "." levels, in `out`; false when one is "..".
bool osComponents(const std::string& path, std::vector<std::string>& out);

}  // namespace detail

// The folder (engine form) as an absolute OS path with every link followed; "" when it is not there.
std::string realFolder(const std::string& enginePath);
// The OS form of `relative` (engine form) below the folder (engine form): UTF-8, '/' separators, each
// existing component in the case the disk has it, no empty or "." levels. Empty when it does not
// convert, holds a ".." level or names no file.
std::optional<std::string> osPathBelow(const std::string& folder, const std::string& relative);
// Walks the OS path `relative` below `base` (engine form) as the OS would, the links on the way
// followed, and tells whether it reaches `folderReal` (as realFolder gives it) or a place below it: the
// rest of the path below that folder in `rest` ("" for the folder itself). False when it never does.
bool reachesFolder(const std::string& base, const std::string& relative, const std::string& folderReal,
                   std::string& rest);

// The places `name` (engine form, relative to `folder`) leads to through links, as
// platform/files/link_search.h resolves them: those in the folder relative to it (as realFolder gives
// it) in engine form, the others as absolute engine paths. Both empty when no link leads it elsewhere.
struct CLinkTargets {
    std::vector<std::string> inside;
    std::vector<std::string> outside;
};
CLinkTargets linkTargets(const std::string& folder, const std::string& name);

}  // namespace velorin::platform
