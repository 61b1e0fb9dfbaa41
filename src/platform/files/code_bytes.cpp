/*
 * Tells what a file is by its first bytes: an ELF or MZ program, a pack, or neither. A path goes
 * through toOsPath and is opened without blocking. Only a regular file's first SELFMAG bytes are
 * read, by pread, and codeBytesOf judges them.
 */
#include "platform/files/code_bytes.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/files/fs.h"

namespace velorin::platform {

bool isPackHeader(const void* head, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(head);
    // Example: a head of "pf3" is a pack; "pfx" is not, and neither is a two-byte head.
    return count >= 3 && bytes[0] == 'p' && bytes[1] == 'f' && bytes[2] >= '0' && bytes[2] <= '9';
}

CodeBytes codeBytesOf(const void* head, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(head);
    // A program may carry a pack after its own bytes: it is a program first.
    if ((count >= SELFMAG && std::memcmp(bytes, ELFMAG, SELFMAG) == 0) ||
        (count >= 2 && bytes[0] == 'M' && bytes[1] == 'Z'))
        return CodeBytes::program;
    return isPackHeader(head, count) ? CodeBytes::pack : CodeBytes::none;
}

CodeBytes codeBytesOfFile(const std::string& enginePath) {
    const std::string osPath = enginePath.empty() ? std::string() : toOsPath(enginePath);
    // An empty path, or one that toOsPath makes empty, is none without a system call.
    return osPath.empty() ? CodeBytes::none : detail::codeBytesAt(AT_FDCWD, osPath, true);
}

namespace detail {

CodeBytes codeBytesAt(int dir, const std::string& name, bool followLink) {
    const int fd = ::openat(dir, name.c_str(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return CodeBytes::none;
    struct stat st {};
    unsigned char head[SELFMAG] = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A FIFO or device is never read: O_NONBLOCK keeps the open from waiting, and the fstat check
    // drops it here.
    const ssize_t count = regular ? ::pread(fd, head, sizeof head, 0) : 0;
    ::close(fd);
    return count > 0 ? codeBytesOf(head, static_cast<std::size_t>(count)) : CodeBytes::none;
}

}  // namespace detail

}  // namespace velorin::platform
