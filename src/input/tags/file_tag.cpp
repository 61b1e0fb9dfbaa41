// The "file" tag: copies of game data into the save folder, deletions there, and the pack caches.
// Both ends of a copy and a deletion go through the file guard: names may come from a save's variables.
#include <string>
#include <vector>

#include "foundation/file_guard.h"
#include "foundation/pack_file.h"
#include "input/tags/system_tags.h"
#include "platform/files/fs.h"
#include "platform/files/staged_file.h"

namespace velorin {

namespace {

constexpr size_t kCopyBlock = 1048576;

}  // namespace

void CSystemTags::tagFile(CScriptBlock& tag, bool) {
    const std::string& command = tag.getAttribute("command");
    if (command == "copy") {
        copyFile(tag);
    } else if (command == "delete") {
        deleteFile(tag);
    } else if (command == "clear_cache") {
        clearPackCaches();
    }
}

void CSystemTags::copyFile(const CScriptBlock& tag) {
    const char* script = context_.getCaret().file.c_str();
    const CFileRoots roots = CFileRoots::fromSettings();
    // A source outside the game's data and the save folder is never read: what a game copies may
    // come from variables a save brought.
    const std::string& sourceGiven = tag.getAttribute("src");
    const char* unreadable = nullptr;
    const std::optional<platform::CGuardedPath> sourcePath =
        CFileGuard::readPath(roots, sourceGiven, &unreadable);
    CVelorinPackFile source;
    if (!sourcePath || source.open(*sourcePath)) {
        const std::string note = sourcePath ? std::string() : refusalNote(sourceGiven, unreadable);
        context_.log(LOG_LEVEL_ERROR, "%s(%d): %s%s", script, tag.getLine(), texts_.sourceNotFound.c_str(),
                     note.c_str());
        return;
    }
    const std::string& name = tag.getAttribute("dst");
    const char* refused = nullptr;
    const std::optional<platform::CGuardedPath> target = CFileGuard::writePath(roots, name, &refused);
    // The copy is written beside the target and renamed over it, so no half-written file is left.
    platform::CStagedFile out;
    std::string error;
    if (!target || platform::createParentDirectories(*target).failed() || out.open(*target, error).failed()) {
        const std::string note = refused ? refusalNote(name, refused) : std::string();
        context_.log(LOG_LEVEL_ERROR, "%s(%d): %s%s", script, tag.getLine(),
                     texts_.cannotCreateTarget.c_str(), note.c_str());
        return;
    }
    bool failed = false;
    const long size = source.getSize();
    if (size < 0) failed = true;
    std::vector<char> buffer(size > 0 ? kCopyBlock : 0);
    size_t left = size > 0 ? static_cast<size_t>(size) : 0;
    while (!failed && left > 0) {
        const size_t block = left < kCopyBlock ? left : kCopyBlock;
        failed =
            source.read(buffer.data(), block) != block || out.write({buffer.data(), block}, error).failed();
        left -= block;
    }
    // A copy whose bytes make a library or program is refused where it would be put in place.
    if (failed || out.commit(error).failed())
        logTag(tag, texts_.copyFailed + (out.refusal() ? refusalNote(name, out.refusal()) : std::string()));
}

void CSystemTags::deleteFile(const CScriptBlock& tag) {
    const CFileRoots roots = CFileRoots::fromSettings();
    const std::string& name = tag.getAttribute("target");
    const char* refused = nullptr;
    const std::optional<platform::CGuardedPath> target = CFileGuard::writePath(roots, name, &refused);
    if (!target) {
        logTag(tag, texts_.notDeleted + refusalNote(name, refused));
        return;
    }
    // A file that cannot be deleted is not reported.
    (void)platform::removeFile(*target);
}

}  // namespace velorin
