/*
 * Stages whole-file writes. CStagedFile::open resolves the target in one of two ways: as an OS
 * path against the current directory, or as a name in a parent folder opened beneath the save
 * folder's kept handle. create then makes an exclusive temporary file beside that target, and
 * write appends to it. commit syncs and closes the temporary, hands it to placeFile for the
 * rename, then syncs the directory; discard and the destructor unlink an uncommitted temporary and
 * close an owned folder handle. A process-wide seam counts injectFailure calls so a test can fail
 * the Nth step.
 */
#include "platform/files/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/code_bytes.h"
#include "platform/files/fs.h"
#include "platform/files/save_folder_handle.h"

namespace velorin::platform {
namespace {

// Steps left until the armed failure; zero or less means disarmed. It is shared by every object
// and by create, write and commit alike.
int g_failingStep = 0;
bool g_stepFailed = false;

// Counts one step of the armed seam; true when this step is the one that must fail (errno is then
// set as the OS would for an I/O error).
bool injectFailure() {
    if (g_failingStep <= 0) return false;
    // Example: after failReplaceStep(3), the first call leaves 2 and the second leaves 1; the
    // third reaches 0 and fails. Later calls find 0 and never fail again.
    if (--g_failingStep > 0) return false;
    g_stepFailed = true;
    errno = EIO;
    return true;
}

// Reads errno, so it must run before any other call can change it.
std::string describe(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The directory part of an OS path ("." for a bare name).
std::string directoryOf(const std::string& osPath) {
    const size_t slash = osPath.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a" gives "/" rather than an empty path; "a/b" gives "a".
    return slash == 0 ? "/" : osPath.substr(0, slash);
}

// Makes the rename itself durable. Failing here loses nothing: the file is complete under either
// name, so this is done as far as the file system allows and not reported.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

void failReplaceStep(int step) {
    g_failingStep = step;
    g_stepFailed = false;
}

bool replaceStepFailed() { return g_stepFailed; }

bool replaceStepArmed() { return g_failingStep > 0; }

const char* writtenRefusal(CodeBytes kind) {
    // Any other kind gives null, meaning the bytes are plain data and no refusal applies.
    return kind == CodeBytes::program ? kWritesProgram : kind == CodeBytes::pack ? kWritesPack : nullptr;
}

const char* replacedRefusal(CodeBytes kind) {
    return kind == CodeBytes::program ? kReplacesProgram : kind == CodeBytes::pack ? kReplacesPack : nullptr;
}

std::string temporaryPathBeside(const std::string& target, std::string_view serial) {
    // Example: target "save.dat", process 1234, serial "7" gives "save.dat.tmp-1234-7", which
    // isTemporaryName accepts with process 1234.
    return target + ".tmp-" + std::to_string(getpid()) + "-" + std::string(serial);
}

namespace detail {

bool isTemporaryName(std::string_view name, long& process) {
    const size_t mark = name.rfind(".tmp-");
    // rfind takes the last marker, so a target name that itself holds ".tmp-" still parses; mark 0
    // rejects a name with no target part.
    if (mark == std::string_view::npos || mark == 0) return false;
    std::string_view rest = name.substr(mark + 5);
    const size_t dash = rest.find('-');
    // The id may have at most nine digits, so it cannot overflow a long; an empty serial is
    // rejected. Example: rest "1234-7" has its dash at 4, id 1234, serial "7".
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == rest.size()) return false;
    long id = 0;
    for (const char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') return false;
        id = id * 10 + (c - '0');
    }
    for (const char c : rest.substr(dash + 1)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    }
    process = id;
    return true;
}

Outcome renameSynced(const std::string& fromOsPath, const std::string& toOsPath) {
    // A writer that closed its file without syncing it (a download through stdio) still gets a
    // file that is whole on the disk before its name changes.
    const int fd = ::open(fromOsPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    // The sync above is best effort: a source that cannot be opened is still renamed.
    if (placeFile(AT_FDCWD, fromOsPath, AT_FDCWD, toOsPath).failed()) return Outcome::failure();
    syncDirectory(directoryOf(toOsPath));
    return Outcome::success();
}

Outcome placeFile(int fromDir, const std::string& from, int toDir, const std::string& to,
                  const char** refused) {
    // Written bytes are checked before the file being replaced, so when both are code the reason
    // names the written kind.
    const char* why = writtenRefusal(codeBytesAt(fromDir, from, false));
    if (!why) why = replacedRefusal(codeBytesAt(toDir, to, false));
    if (refused) *refused = why;
    if (why) {
        errno = EPERM;
        return Outcome::failure();
    }
    return Outcome::successIf(::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0);
}

}  // namespace detail

CStagedFile::~CStagedFile() { discard(); }

Outcome CStagedFile::open(const std::string& targetEnginePath, std::string& error, unsigned mode) {
    // Reopening an object first drops any earlier temporary and owned handle.
    discard();
    refusal_ = nullptr;
    const std::string target = toOsPath(targetEnginePath);
    if (target.empty()) {
        error = "empty path";
        return Outcome::failure();
    }
    return create(AT_FDCWD, target, error, mode);
}

Outcome CStagedFile::open(const CGuardedPath& target, std::string& error, unsigned mode) {
    discard();
    refusal_ = nullptr;
    if (!target.inSaveFolder() || !target.isUsable()) {
        error = "only files of the save folder are written";
        return Outcome::failure();
    }
    const int folder = detail::folderHandle(target.folder());
    std::string last;
    const int parent = folder < 0 ? -1 : detail::openParentBeneath(folder, target.relative(), last);
    if (parent < 0) {
        // Only folderHandle sets ESTALE, so errno is read that way only when the folder itself
        // failed.
        error = folder < 0 && errno == ESTALE ? kSaveFolderReplaced
                                              : describe("cannot open the folder of the file");
        return Outcome::failure();
    }
    const Outcome made = create(parent, last, error, mode);
    if (made.failed()) {
        ::close(parent);
    } else {
        ownsFolder_ = true;
    }
    return made;
}

Outcome CStagedFile::create(int folder, const std::string& target, std::string& error, unsigned mode) {
    static std::atomic<unsigned> counter{0};
    // An existing name (EEXIST) moves on to the next serial, at most 16 times; any other error
    // stops. The static counter keeps serials unique across objects and threads of this process.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = temporaryPathBeside(target, std::to_string(counter++));
        if (injectFailure()) break;
        // O_EXCL also refuses a symbolic link of that name, wherever it points.
        const int fd =
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(mode));
        if (fd >= 0) {
            fd_ = fd;
            folder_ = folder;
            target_ = target;
            temporary_ = temporary;
            mendListing(folder, temporary);
            return Outcome::success();
        }
        if (errno != EEXIST) break;
    }
    error = describe("cannot create the temporary file");
    return Outcome::failure();
}

Outcome CStagedFile::write(std::string_view bytes, std::string& error) {
    if (fd_ < 0) {
        error = "no file";
        return Outcome::failure();
    }
    bool failed = injectFailure();
    while (!failed && !bytes.empty()) {
        // Partial writes loop on the rest, EINTR retries, and a zero return counts as ENOSPC so
        // the loop cannot spin forever.
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            failed = true;
        } else if (written == 0) {
            errno = ENOSPC;
            failed = true;
        } else {
            bytes.remove_prefix(static_cast<size_t>(written));
        }
    }
    if (failed) error = describe("write failed");
    return Outcome::failureIf(failed);
}

Outcome CStagedFile::commit(std::string& error) {
    if (fd_ < 0) {
        error = "no file";
        return Outcome::failure();
    }
    bool failed = false;
    // An injected failure skips fsync, but the close below still runs.
    if (injectFailure() || ::fsync(fd_) != 0) {
        error = describe("sync failed");
        failed = true;
    }
    // close reports delayed write errors of some file systems; it counts like any other write.
    const bool closeFailed = ::close(fd_) != 0;
    fd_ = -1;
    // A close error is reported only when syncing succeeded, so the first error's message is kept.
    if (!failed && (closeFailed || injectFailure())) {
        error = describe("close failed");
        failed = true;
    }
    if (!failed) forgetListing(folder_, target_);
    if (!failed &&
        (injectFailure() || detail::placeFile(folder_, temporary_, folder_, target_, &refusal_).failed())) {
        // A refusal's fixed reason takes precedence over errno's text.
        error = refusal_ ? refusal_ : describe("rename failed");
        failed = true;
    }
    if (failed) {
        // The temporary still exists after any failure here, so discard unlinks it.
        discard();
        return Outcome::failure();
    }
    // An owned handle is the target's own folder, so it is synced directly; otherwise the
    // directory is reopened by path.
    if (ownsFolder_) {
        (void)::fsync(folder_);
    } else {
        syncDirectory(directoryOf(target_));
    }
    mendListing(folder_, temporary_);
    mendListing(folder_, target_);
    // Cleared so that a later discard or the destructor unlinks nothing once the file is in place.
    temporary_.clear();
    releaseFolder();
    return Outcome::success();
}

void CStagedFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        (void)::unlinkat(folder_, temporary_.c_str(), 0);
        mendListing(folder_, temporary_);
        temporary_.clear();
    }
    releaseFolder();
}

void CStagedFile::releaseFolder() {
    // Only an owned handle is closed; AT_FDCWD makes later names resolve against the current
    // directory.
    if (ownsFolder_) ::close(folder_);
    ownsFolder_ = false;
    folder_ = AT_FDCWD;
}

}  // namespace velorin::platform
