// The "file" tag: copies of game data into the save folder, deletions there, and the pack caches.
#include <string>
#include <vector>

#include "foundation/dynamic_variables.h"
#include "foundation/file_name.h"
#include "foundation/os_functions.h"
#include "foundation/pack_file.h"
#include "input/tags/system_tags.h"
#include "platform/fs.h"
#include "platform/staged_file.h"

namespace velorin {

namespace {

constexpr size_t kCopyBlock = 1048576;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string CSystemTags::sourcePath(const std::string& saveFolder, const std::string& name) {
    // Game data: a path inside the game, read from its folder or its packs.
    if (isConfinedRelativePath(name)) return name;
    // A file of the save folder, named with the folder's own path (as "s.savepath" gives it).
    std::string folder = saveFolder;
    while (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
    if (folder.empty() || name.size() <= folder.size() + 1 || !isSeparator(name[folder.size()])) return "";
    for (size_t i = 0; i < folder.size(); ++i) {
        if (name[i] != folder[i] && !(isSeparator(name[i]) && isSeparator(folder[i]))) return "";
    }
    return savePath(folder, name.substr(folder.size() + 1));
}

std::string CSystemTags::savePath(const std::string& saveFolder, const std::string& name) {
    if (saveFolder.empty() || !isConfinedRelativePath(name)) return "";
    std::string folder = saveFolder;
    while (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
    return folder + "\\" + name;
}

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
    const std::string& saveFolder = CDynamicVariables::getInstance().getString("SaveDataPath");
    // A source outside the game's data and the save folder is never read: what a game copies may
    // come from variables a save brought.
    const std::string sourceName = sourcePath(saveFolder, tag.getAttribute("src"));
    CVelorinPackFile source;
    if (sourceName.empty() || source.open(sourceName.c_str())) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): %s", script, tag.getLine(), texts_.sourceNotFound.c_str());
        return;
    }
    const std::string target = savePath(saveFolder, tag.getAttribute("dst"));
    // The copy is written beside the target and renamed over it, so no half-written file is left.
    platform::CStagedFile out;
    std::string error;
    if (target.empty() || createParentDirectories(target) || out.open(target, error)) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): %s", script, tag.getLine(), texts_.cannotCreateTarget.c_str());
        return;
    }
    bool failed = false;
    const long size = source.getSize();
    if (size < 0) failed = true;
    std::vector<char> buffer(size > 0 ? kCopyBlock : 0);
    size_t left = size > 0 ? static_cast<size_t>(size) : 0;
    while (!failed && left > 0) {
        const size_t block = left < kCopyBlock ? left : kCopyBlock;
        failed = source.read(buffer.data(), block) != block || out.write({buffer.data(), block}, error);
        left -= block;
    }
    if (failed || out.commit(error)) logTag(tag, texts_.copyFailed);
}

void CSystemTags::deleteFile(const CScriptBlock& tag) {
    const std::string target =
        savePath(CDynamicVariables::getInstance().getString("SaveDataPath"), tag.getAttribute("target"));
    if (target.empty()) {
        logTag(tag, texts_.outsideSaveFolder);
        return;
    }
    // A file that cannot be deleted is not reported.
    (void)platform::removeFile(target);
}

}  // namespace velorin
