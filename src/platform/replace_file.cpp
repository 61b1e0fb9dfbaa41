// Whole-file replacement through a synced file beside the target and a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fs.h"

namespace velorin::platform {
namespace {

int g_failingStep = 0;
bool g_stepFailed = false;

// Counts one step of the armed seam; true when this step is the one that must fail (errno is then
// set as the OS would for an I/O error).
bool injectFailure() {
    if (g_failingStep <= 0) return false;
    if (--g_failingStep > 0) return false;
    g_stepFailed = true;
    errno = EIO;
    return true;
}

std::string describe(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The directory part of an OS path ("." for a bare name).
std::string directoryOf(const std::string& osPath) {
    const size_t slash = osPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : osPath.substr(0, slash);
}

// Creates a new file beside the target (same directory: the rename never crosses file systems);
// -1 when none can be made.
int createBeside(const std::string& osPath, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = osPath + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        if (injectFailure()) return -1;
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes all of the bytes, resuming after short writes and signals. True on failure.
bool writeAll(int fd, std::string_view bytes) {
    if (injectFailure()) return true;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return true;
        }
        if (written == 0) {
            errno = ENOSPC;
            return true;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return false;
}

// Makes the rename itself durable. Failing here loses nothing: the file is complete under either
// name, so this is done as far as the file system allows and not reported.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// True when the file already holds exactly these bytes; its modification time is then set to now,
// as a replacement would have set it (the time may be shown as a save's time). Games write their
// global variables at every exit, mostly unchanged: this spares the flush to the disk, which takes
// longer than the rest of a headless run. Never while a failure is armed, which tests the write.
bool alreadyHolds(const std::string& osPath, std::initializer_list<std::string_view> parts) {
    if (g_failingStep > 0) return false;
    const int fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t total = 0;
    for (std::string_view part : parts) total += part.size();
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) == total;
    std::vector<char> buffer;
    for (auto part = parts.begin(); same && part != parts.end(); ++part) {
        buffer.resize(part->size());
        size_t done = 0;
        while (same && done < buffer.size()) {
            const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (got < 0 && errno == EINTR) continue;
            same = got > 0;
            if (same) done += static_cast<size_t>(got);
        }
        same = same && std::memcmp(buffer.data(), part->data(), part->size()) == 0;
    }
    char extra = 0;
    same = same && ::read(fd, &extra, 1) == 0;
    // A time that cannot be set leaves the replacement to do it.
    same = same && ::futimens(fd, nullptr) == 0;
    ::close(fd);
    return same;
}

}  // namespace

void failReplaceStep(int step) {
    g_failingStep = step;
    g_stepFailed = false;
}

bool replaceStepFailed() { return g_stepFailed; }

bool replaceFile(const std::string& enginePath, std::initializer_list<std::string_view> parts, std::string& error) {
    const std::string osPath = toOsPath(enginePath);
    if (osPath.empty()) {
        error = "empty path";
        return true;
    }
    if (alreadyHolds(osPath, parts)) return false;
    std::string tempPath;
    const int fd = createBeside(osPath, tempPath);
    if (fd < 0) {
        error = describe("cannot create the temporary file");
        return true;
    }
    bool failed = false;
    for (std::string_view part : parts) {
        if (writeAll(fd, part)) {
            error = describe("write failed");
            failed = true;
            break;
        }
    }
    if (!failed && (injectFailure() || ::fsync(fd) != 0)) {
        error = describe("sync failed");
        failed = true;
    }
    // close reports delayed write errors of some file systems; it counts like any other write.
    const bool closeFailed = ::close(fd) != 0;
    if (!failed && (closeFailed || injectFailure())) {
        error = describe("close failed");
        failed = true;
    }
    if (!failed && (injectFailure() || std::rename(tempPath.c_str(), osPath.c_str()) != 0)) {
        error = describe("rename failed");
        failed = true;
    }
    if (failed) {
        std::remove(tempPath.c_str());
    } else {
        syncDirectory(directoryOf(osPath));
    }
    clearPathCache();
    return failed;
}

}  // namespace velorin::platform
