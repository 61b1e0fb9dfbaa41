#include "foundation/file_guard.h"

#include "foundation/code_names.h"
#include "foundation/dynamic_variables.h"
#include "foundation/file_name.h"
#include "foundation/pack_file.h"
#include "foundation/text.h"
#include "platform/fs.h"
#include "platform/resolved_path.h"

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

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string withoutTrailingSeparators(std::string folder) {
    while (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
    return folder;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const std::string base = withoutTrailingSeparators(folder);
    return isSeparator(base.back()) ? base + name : base + "\\" + name;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The reason files of this kind are never written, by the extension of the file name alone.
const char* codeByExtension(const std::string& fileName) {
    const std::string extension = toLowerCase(CFileName(fileName).getExtension());
    if (extension == "iet") return kScript;
    if (extension == "ini") return kSettings;
    if (extension == "lua") return kLua;
    if (extension == "pfs" ||
        (extension.size() == 3 && isDigit(extension[0]) && isDigit(extension[1]) && isDigit(extension[2])))
        return kPack;
    if (extension == "dll" || extension == "so") return kPlugin;
    return nullptr;
}

// Where a path leads on disk, in the one form paths are compared in ("" is the current directory).
std::string resolved(const std::string& path) { return platform::resolvePath(path.empty() ? "." : path); }

// Whether the game's data (its folder, then its packs) has the file, relative to the game folder.
bool gameHas(const CFileRoots& roots, const std::string& relative) {
    return platform::isRegularFile(joined(roots.game, relative)) || packsHold(relative);
}

}  // namespace

CFileRoots CFileRoots::fromSettings() {
    const CDynamicVariables& settings = CDynamicVariables::getInstance();
    return {settings.getString("GameDataPath"), settings.getString("SaveDataPath")};
}

const char* refuseWrite(const CFileRoots& roots, const std::string& name) {
    if (!isConfinedRelativePath(name)) return kLeavesSaveFolder;
    std::string last = name;
    const size_t separator = last.find_last_of("\\/");
    if (separator != std::string::npos) last = last.substr(separator + 1);
    if (const char* why = codeByExtension(last)) return why;

    // Compared where the names lead on disk, so that case, links and either separator change nothing.
    const std::string target = resolved(joined(roots.save, name));
    const std::string program = CDynamicVariables::getInstance().getString("ApplicationPath");
    for (const std::string& own : {rootPackPath, program}) {
        if (!own.empty() && resolved(own) == target) return kProgram;
    }
    // Only a file inside the game folder is found where the game's data is looked up.
    const std::string game = resolved(roots.game);
    if (game.empty() || target == game || !platform::isSameOrBelow(target, game)) return nullptr;
    const std::string relative = target.substr(isSeparator(game.back()) ? game.size() : game.size() + 1);
    if (packsHold(relative)) return kPacked;
    if (gameHas(roots, relative + ".iet")) return kScriptName;
    if (const char* why = codeNames().whyCode(relative)) return why;
    if (platform::isRegularFile(joined(roots.game, relative + ".pfs"))) return kPackName;
    return nullptr;
}

std::string writablePath(const CFileRoots& roots, const std::string& name, const char** why) {
    const char* refused = refuseWrite(roots, name);
    if (why) *why = refused;
    return refused ? std::string() : joined(roots.save, name);
}

std::string refusalNote(const std::string& name, const char* why) {
    return " (" + name + ": " + (why ? why : "refused") + ")";
}

ReadSource readablePath(const CFileRoots& roots, const std::string& name, std::string& path) {
    path.clear();
    if (isConfinedRelativePath(name)) {
        path = name;
        return ReadSource::GAME_DATA;
    }
    const std::string folder = withoutTrailingSeparators(roots.save);
    if (folder.empty() || name.size() <= folder.size() + 1 || !isSeparator(name[folder.size()]))
        return ReadSource::REFUSED;
    for (size_t i = 0; i < folder.size(); ++i) {
        if (name[i] != folder[i] && !(isSeparator(name[i]) && isSeparator(folder[i])))
            return ReadSource::REFUSED;
    }
    const std::string rest = name.substr(folder.size() + 1);
    if (!isConfinedRelativePath(rest)) return ReadSource::REFUSED;
    path = joined(folder, rest);
    return ReadSource::SAVE_FOLDER;
}

}  // namespace velorin
