#pragma once
// What a file is by its first bytes, whatever it is called: a library or program that a loader maps
// (an ELF object, or a Windows "MZ" executable), or a pack that the lookup reads (any leading folder
// of a name is looked for as a pack file of that name, with or without ".pfs"). No write leaves
// either behind or replaces one, so they are told by their bytes, never by their names.
#include <cstddef>
#include <string>

namespace velorin::platform {

enum class CodeBytes { none, program, pack };

// Whether `head` (the first `count` bytes of a file) starts a pack: "pf" and the digit of its version.
bool isPackHeader(const void* head, std::size_t count);
// What the first `count` bytes of a file make it.
CodeBytes codeBytesOf(const void* head, std::size_t count);
// What the regular file at `enginePath` is (links followed); none when there is no such file.
CodeBytes codeBytesOfFile(const std::string& enginePath);

namespace detail {

// The same for `name` relative to the folder handle `dir` (or an OS path with AT_FDCWD). Without
// `followLink` a link is never opened, so nothing it points at is read: it is no such file.
CodeBytes codeBytesAt(int dir, const std::string& name, bool followLink);

}  // namespace detail

}  // namespace velorin::platform
