#include "foundation/file_guard.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "foundation/code_names.h"
#include "foundation/dynamic_variables.h"
#include "foundation/file_name.h"
#include "foundation/name_key.h"
#include "foundation/os_functions.h"
#include "foundation/pack_file.h"
#include "foundation/text.h"
#include "platform/files/fs.h"
#include "platform/files/resolved_path.h"
#include "platform/files/save_directory.h"
#include "platform/files/staged_file.h"
#include "platform/system/charset.h"

namespace velorin {

namespace {

constexpr const char* kLeavesSaveFolder = "the name leaves the save directory";
constexpr const char* kScript = "the engine runs .iet files as scripts";
constexpr const char* kSettings = "the engine reads .ini files as settings";
constexpr const char* kLua = "the engine runs .lua files as code";
constexpr const char* kPack = "the engine reads .pfs files and numbered patch volumes as packs";
constexpr const char* kPlugin = "the engine loads .dll and .so files as native plug-ins";
constexpr const char* kProgram = "it is the game's program or root pack";
constexpr const char* kPacked =
    "a pack of the game holds that name, and a file on disk would be read in its place";
constexpr const char* kScriptName =
    "the script loader would open it for the game's script of that name with .iet";
constexpr const char* kPackName = "a pack of the game has that name with .pfs and would be read from it";
constexpr const char* kControl = "the name holds a NUL or another control character";
constexpr const char* kNoConvert = "the name does not convert to a file name";
constexpr const char* kNoSaveFolder = "the save folder cannot be made";
constexpr const char* kSaveCode = "a file of the save folder never runs as the game's code";
constexpr const char* kTrailingDot =
    "the name ends in a dot or a space, which some file systems drop from the name they make";
constexpr const char* kCodeFolder = "a folder it would make takes a name the engine loads as code";

bool holdsControl(const std::string& name) {
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) return true;
    }
    return false;
}

// Whether the name's last character is a separator: a trail byte 0x5C belongs to its character.
bool endsInSeparator(const std::string& name) { return !name.empty() && nameLevels(name).back().empty(); }

std::string withoutTrailingSeparators(std::string folder) {
    while (folder.size() > 1 && endsInSeparator(folder)) folder.pop_back();
    return folder;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const std::string base = withoutTrailingSeparators(folder);
    return endsInSeparator(base) ? base + name : base + "\\" + name;
}

// The rest of `name` below `folder` when the name starts with the folder's levels as written (either
// separator between them), compared by characters; null when it does not, or names the folder itself.
std::optional<std::string> restBelow(const std::string& name, const std::string& folder) {
    const std::vector<std::string> levels = nameLevels(name);
    const std::vector<std::string> folderLevels = nameLevels(folder);
    if (levels.size() <= folderLevels.size() ||
        !std::equal(folderLevels.begin(), folderLevels.end(), levels.begin()))
        return std::nullopt;
    std::string rest = levels[folderLevels.size()];
    for (size_t i = folderLevels.size() + 1; i < levels.size(); ++i) rest += "\\" + levels[i];
    return rest;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The levels of a name as the OS takes them, split by characters: empty and "." levels dropped
// ("x.iet" for "x.iet\\" and "x.iet/.", "sub" and "x" for "sub//x" and "sub/./x").
std::vector<std::string> osLevels(const std::string& name) {
    std::vector<std::string> levels = nameLevels(name);
    levels.erase(std::remove_if(levels.begin(), levels.end(),
                                [](const std::string& level) { return level.empty() || level == "."; }),
                 levels.end());
    return levels;
}

// Whether a file or folder made under that name may come out under another: FAT and exFAT drop a
// trailing dot or space, so "chap.iet." would land as "chap.iet". Neither byte is ever a trail byte.
bool endsInDotOrSpace(const std::string& level) {
    return !level.empty() && (level.back() == '.' || level.back() == ' ');
}

// Whether ".so" or ".dll" is any extension of the name: the dynamic linker loads a versioned
// "libx.so.1.0" as readily as "x.so", and a plug-in's libraries go by such names.
bool namesNativeCode(const std::string& fileName) {
    for (size_t dot = fileName.find('.'); dot != std::string::npos;) {
        const size_t next = fileName.find('.', dot + 1);
        const std::string extension = fileName.substr(dot + 1, next - dot - 1);
        if (extension == "so" || extension == "dll") return true;
        dot = next;
    }
    return false;
}

// The reason files of this kind are never written, by the extensions of the file name alone (as
// nameKey gives it: letters in lower case).
const char* codeByExtension(const std::string& fileName) {
    const std::string extension = CFileName(fileName).getExtension();
    if (extension == "iet") return kScript;
    if (extension == "ini") return kSettings;
    if (extension == "lua") return kLua;
    if (extension == "pfs" ||
        (extension.size() == 3 && isDigit(extension[0]) && isDigit(extension[1]) && isDigit(extension[2])))
        return kPack;
    if (namesNativeCode(fileName)) return kPlugin;
    return nullptr;
}

// Where a path leads on disk, in the one form paths are compared in ("" is the current directory).
std::string resolved(const std::string& path) { return platform::resolvePath(path.empty() ? "." : path); }

// Whether the save folder (an OS path, as saveFolderPath gives it) is the game folder or holds it: every
// write into it may land among the game's files, which makes it the game's data as a whole.
bool holdsGame(const std::string& save, const std::string& game) {
    const std::string real = platform::realFolder(game);
    return !real.empty() && platform::detail::pathBelowOs(real, save).has_value();
}

// Whether the game's data (its folder, then its packs) has the file, relative to the game folder.
bool gameHas(const CFileRoots& roots, const std::string& relative) {
    return platform::isRegularFile(joined(roots.game, relative)) || packsHold(relative);
}

// Why a write of `levels` (as osLevels gives them) would make a file or folder under a name other
// than its own, or a folder of a code name ("x.iet/..png" makes a folder "x.iet"). Folders that are
// there already are the game's or the player's, and the write makes none of them.
const char* whyMadeNames(const CFileRoots& roots, const std::vector<std::string>& levels) {
    if (levels.empty()) return kLeavesSaveFolder;
    if (endsInDotOrSpace(levels.back())) return kTrailingDot;
    std::string folder = withoutTrailingSeparators(roots.save);
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
        folder = joined(folder, levels[i]);
        if (platform::isDirectory(folder)) continue;
        if (endsInDotOrSpace(levels[i])) return kTrailingDot;
        if (whyCodeByExtension(levels[i])) return kCodeFolder;
    }
    return nullptr;
}

}  // namespace

const char* whyCodeByExtension(const std::string& fileName) { return codeByExtension(nameKey(fileName)); }

CFileRoots CFileRoots::fromSettings() {
    const CDynamicVariables& settings = CDynamicVariables::getInstance();
    return {settings.getString("GameDataPath"), settings.getString("SaveDataPath")};
}

const char* refuseWrite(const CFileRoots& roots, const std::string& name) {
    if (holdsControl(name)) return kControl;
    if (!isConfinedRelativePath(name)) return kLeavesSaveFolder;
    const std::vector<std::string> levels = osLevels(name);
    if (levels.empty()) return kLeavesSaveFolder;
    if (const char* why = whyCodeByExtension(levels.back())) return why;
    if (const char* why = whyMadeNames(roots, levels)) return why;

    // Compared where the names lead on disk, so that case, links and either separator change nothing.
    const std::string target = resolved(joined(roots.save, name));
    const std::string game = resolved(roots.game);
    // By the folders' identity: another spelling of the game folder (letters on a file system that
    // ignores case, a bind mount) is the game folder.
    const std::optional<std::string> inGameAt =
        game.empty() ? std::nullopt : platform::pathBelow(target, game);
    const bool inGame = inGameAt.has_value();
    // A library or program loads whatever its name says, through a link of the game or a loader's
    // own lookup, and a pack is read under the name of any leading folder: their bytes decide. Only a
    // file of the game or the save folder is opened to tell: a link handed over in the save folder
    // may lead anywhere, and the write replaces the link.
    if (inGame || platform::isSameOrBelow(target, resolved(roots.save))) {
        if (const char* why = platform::replacedRefusal(platform::codeBytesOfFile(target))) return why;
    }
    const std::string program = CDynamicVariables::getInstance().getString("ApplicationPath");
    for (const std::string& own : {rootPackPath, program}) {
        if (!own.empty() && platform::pathBelow(target, resolved(own)) == std::string()) return kProgram;
    }
    // A save folder apart may be where a code name of the game leads through a link.
    if (!inGame) return codeNames().whyLinkedTo(target);
    // Only a file inside the game folder is found where the game's data is looked up.
    const std::string& relative = *inGameAt;
    if (relative.empty()) return nullptr;
    if (packsHold(relative)) return kPacked;
    if (gameHas(roots, relative + ".iet")) return kScriptName;
    if (const char* why = codeNames().whyCode(relative)) return why;
    if (platform::isRegularFile(joined(roots.game, relative + ".pfs"))) return kPackName;
    return nullptr;
}

std::optional<platform::CGuardedPath> CFileGuard::writePath(const CFileRoots& roots, const std::string& name,
                                                            const char** why) {
    const char* refused = refuseWrite(roots, name);
    std::string folder;
    std::optional<std::string> relative;
    if (!refused && !(relative = platform::osPathBelow(roots.save, name))) refused = kNoConvert;
    if (!refused) {
        folder = platform::saveFolderPath(roots.save);
        if (folder.empty() && createDirectories(roots.save.empty() ? "." : roots.save).ok())
            folder = platform::saveFolderPath(roots.save);
        if (folder.empty()) refused = kNoSaveFolder;
    }
    if (why) *why = refused;
    if (refused) return std::nullopt;
    return platform::CGuardedPath(true, std::move(folder), std::move(*relative));
}

std::optional<platform::CGuardedPath> CFileGuard::savedPath(const CFileRoots& roots, const std::string& name,
                                                            const char** why) {
    const char* refused = holdsControl(name)              ? kControl
                          : !isConfinedRelativePath(name) ? kLeavesSaveFolder
                                                          : nullptr;
    std::optional<std::string> relative;
    if (!refused && !(relative = platform::osPathBelow(roots.save, name))) refused = kNoConvert;
    if (why) *why = refused;
    if (refused) return std::nullopt;
    // A save folder that is not there yet holds no file: every call on the path then fails.
    return platform::CGuardedPath(true, platform::saveFolderPath(roots.save), std::move(*relative));
}

std::optional<platform::CGuardedPath> CFileGuard::readPath(const CFileRoots& roots, const std::string& name,
                                                           const char** why) {
    const char* refused = kReadRefused;
    const auto judged = [&]() -> std::optional<platform::CGuardedPath> {
        if (holdsControl(name)) {
            refused = kControl;
            return std::nullopt;
        }
        const std::optional<std::string> osName = platform::toOsName(name);
        if (!osName) {
            refused = kNoConvert;
            return std::nullopt;
        }
        const std::string& converted = *osName;
        const std::string save = platform::saveFolderPath(roots.save);
        if (isConfinedRelativePath(name)) {
            // A folder of the game that is the save folder, or leads there, holds what players copy
            // beside a save, and its links are theirs: the kernel keeps such a read in the save folder.
            // A save folder that is the game folder or holds it is the game's data itself.
            std::string rest;
            if (save.empty() || holdsGame(save, roots.game) ||
                !platform::reachesFolder(roots.game, converted, save, rest))
                return platform::CGuardedPath(false, std::string(), name);
            if (rest.empty()) return std::nullopt;
            return platform::CGuardedPath(true, save, std::move(rest));
        }
        const std::string folder = withoutTrailingSeparators(roots.save);
        const std::optional<std::string> rest = restBelow(name, folder);
        if (save.empty() || folder.empty() || !rest) return std::nullopt;
        const std::string& below = *rest;
        std::optional<std::string> relative;
        if (!isConfinedRelativePath(below) || !(relative = platform::osPathBelow(roots.save, below)))
            return std::nullopt;
        return platform::CGuardedPath(true, save, std::move(*relative));
    };
    std::optional<platform::CGuardedPath> path = judged();
    if (why) *why = path ? nullptr : refused;
    return path;
}

std::optional<platform::CGuardedPath> CFileGuard::codePath(const CFileRoots& roots, const std::string& name,
                                                           const char** why) {
    std::optional<platform::CGuardedPath> path = readPath(roots, name, why);
    if (!path || !path->inSaveFolder()) return path;
    if (why) *why = kSaveCode;
    return std::nullopt;
}

std::string shownName(const std::string& name) {
    // A log line cuts what is too long for it: a name's start tells the maker which it is, and the
    // reason after it must fit.
    constexpr size_t kShownBytes = 1024;
    size_t end = 0;
    while (end < name.size()) {
        const size_t length = nameCharacterLength(name, end, platform::gameCharset());
        if (end + length > kShownBytes) break;
        end += length;
    }
    std::string shown;
    for (const char c : std::string_view(name).substr(0, end)) {
        if (static_cast<unsigned char>(c) >= 0x20) {
            shown.push_back(c);
            continue;
        }
        static const char kDigits[] = "0123456789abcdef";
        shown += "\\x";
        shown.push_back(kDigits[(static_cast<unsigned char>(c) >> 4) & 0xf]);
        shown.push_back(kDigits[c & 0xf]);
    }
    if (end < name.size()) shown += "... (" + std::to_string(name.size()) + " bytes)";
    return shown;
}

std::string refusalNote(const std::string& name, const char* why) {
    return " (" + shownName(name) + ": " + (why ? why : "refused") + ")";
}

}  // namespace velorin
