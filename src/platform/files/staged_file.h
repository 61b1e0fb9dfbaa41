#pragma once
// Whole-file writes that never leave a half-written target behind: the bytes go to a new file beside
// the target under a unique temporary name, created exclusively (never an existing file or a link
// planted under that name), and only a complete, synced file is renamed over the target. Saves,
// screenshots, layer images, file copies and private files are written this way; downloads use the
// same temporary names (temporaryPathBeside) and the same synced rename (renameFile).
#include <fcntl.h>

#include <string>
#include <string_view>

#include "platform/files/code_bytes.h"
#include "platform/files/guarded_path.h"

namespace velorin::platform {

class CStagedFile {
public:
    CStagedFile() = default;
    CStagedFile(const CStagedFile&) = delete;
    CStagedFile& operator=(const CStagedFile&) = delete;
    // A file that was not committed is removed.
    ~CStagedFile();

    // Creates the new file beside the target (engine form, one of the engine's own names: fs.h; its
    // directory must exist) with `mode` less the umask. A failure gives a short reason in `error`.
    [[nodiscard]] Outcome open(const std::string& targetEnginePath, std::string& error, unsigned mode = 0666);
    // The same for a file of the save folder named by a script, a save or a peer: the new file is made
    // in the target's folder, reached through the save folder's handle, and renamed in that folder.
    [[nodiscard]] Outcome open(const CGuardedPath& target, std::string& error, unsigned mode = 0666);
    // Appends the bytes.
    [[nodiscard]] Outcome write(std::string_view bytes, std::string& error);
    // Syncs the new file to the disk, closes it and renames it over the target (the directory is
    // synced afterwards as far as it can be). A failure leaves the target its old content and removes
    // the new file.
    [[nodiscard]] Outcome commit(std::string& error);
    // Closes and removes the new file (nothing once committed).
    void discard();
    // After a commit that was refused because of what the file is (writtenRefusal or
    // replacedRefusal): why; null otherwise.
    const char* refusal() const { return refusal_; }

private:
    // Makes the new file beside `target` (a name relative to `folder`, or an OS path with AT_FDCWD).
    [[nodiscard]] Outcome create(int folder, const std::string& target, std::string& error, unsigned mode);
    void releaseFolder();

    int fd_ = -1;
    // The folder the names below are relative to: a handle this object owns, or AT_FDCWD.
    int folder_ = AT_FDCWD;
    bool ownsFolder_ = false;
    std::string target_;     // OS form
    std::string temporary_;  // OS form
    const char* refusal_ = nullptr;
};

// Why a write did not put its file in place: no write ever leaves a library, a program or a pack
// behind, whatever the file is called (a plug-in's loader may find a library by a name without
// ".so", the lookup reads a pack by the name of any leading folder: "dlc" for "dlc/start.iet"), nor
// puts another file in the place of one.
inline constexpr const char* kWritesProgram =
    "the bytes written make a native library or program, which no write leaves";
inline constexpr const char* kReplacesProgram =
    "it is a native library or program, which only the game's own files replace";
inline constexpr const char* kWritesPack =
    "the bytes written make a pack, whose scripts the engine would run, which no write leaves";
inline constexpr const char* kReplacesPack =
    "it is a pack of the game's files, which only the game's own files replace";
// The reason for written bytes of that kind, and for an existing file of that kind in the target's
// place; null for data.
const char* writtenRefusal(CodeBytes kind);
const char* replacedRefusal(CodeBytes kind);

// The engine's temporary name for a file that this process writes beside `target` (either form):
// "<target>.tmp-<process id>-<serial>", where the serial is lower-case letters and digits. Names of
// this form in the save directory are removed at start when their process is gone.
std::string temporaryPathBeside(const std::string& target, std::string_view serial);

namespace detail {

// True when the file name (no directory) is one of temporaryPathBeside's; `process` is then its id.
bool isTemporaryName(std::string_view name, long& process);
// Syncs the file's bytes to the disk (as far as it can be opened for that), renames it over the
// target, and syncs the target's directory: a file renamed into place never turns up empty after a
// crash. Fails when the rename fails (errno tells why) or is refused as placeFile refuses it.
[[nodiscard]] Outcome renameSynced(const std::string& fromOsPath, const std::string& toOsPath);
// The one step that puts a written file in place, which every writer takes: renames `from` over `to`
// (names relative to folder handles, or OS paths with AT_FDCWD), unless the file's first bytes make
// it an executable object (ELF or MZ) or a pack, or the file it would replace is one. Both are looked
// at right before the rename and never through a link. A refusal leaves both files as they were and
// says why in `refused` (writtenRefusal or replacedRefusal), an OS failure sets errno.
[[nodiscard]] Outcome placeFile(int fromDir, const std::string& from, int toDir, const std::string& to,
                                const char** refused = nullptr);

}  // namespace detail

}  // namespace velorin::platform
