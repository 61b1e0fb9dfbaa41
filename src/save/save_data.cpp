#include "save/save_data.h"

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "foundation/file_guard.h"
#include "foundation/file_name.h"
#include "save/save_file.h"
#include "save/scene_layout.h"

namespace velorin {
namespace {

// Field tags of the global files.
constexpr int32_t kTagReadMarks = 1;
constexpr int32_t kTagGlobalVariables = 2;
constexpr int32_t kTagSystemVariables = 1;

using ReadMarks = std::map<std::string, std::set<int32_t>>;
using VariableTexts = std::map<std::string, std::string>;

// Every owner's step of a load, in the layout table's owner order.
class CSceneSteps : public ISceneSteps {
public:
    CSceneSteps(std::vector<ISceneOwner*> owners, std::vector<std::unique_ptr<ISceneStage>>& stages)
        : owners_(std::move(owners)), stages_(stages) {}

    void commit() override {
        for (std::unique_ptr<ISceneStage>& stage : stages_) stage->commit();
    }
    void rebuild() override {
        for (ISceneOwner* owner : owners_) owner->rebuildScene();
    }
    void finish() override {
        for (ISceneOwner* owner : owners_) owner->finishScene();
    }

private:
    std::vector<ISceneOwner*> owners_;
    std::vector<std::unique_ptr<ISceneStage>>& stages_;
};

}  // namespace

void CSaveData::logError(const char* format, ...) {
    // Whole, however long a name in it is: the reason follows the name.
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    host_.logSaveError(line);
}

bool CSaveData::writeFile(const std::string& file, CSerializer& serializer, uint8_t kind,
                          uint32_t& sizeHint) {
    // A scene save's name comes from a script (or a save's variables) and is judged; the global
    // files are the engine's own names. Both are written through the save folder's one handle.
    const char* refused = nullptr;
    const CFileRoots roots = CFileRoots::fromSettings();
    const std::optional<platform::CGuardedPath> guarded = kind == SAVE_KIND_SCENE
                                                              ? CFileGuard::writePath(roots, file, &refused)
                                                              : CFileGuard::savedPath(roots, file, &refused);
    if (!guarded) {
        logError("save file %s: %s; not written", shownName(file).c_str(), refused ? refused : "refused");
        return true;
    }
    uint32_t length = 0;
    std::string error;
    if (writeSaveFile(*guarded, serializer, kind, length, error)) {
        logError("save file %s cannot be written (%s); the previous file stays", file.c_str(), error.c_str());
        return true;
    }
    while (sizeHint < length && sizeHint <= std::numeric_limits<uint32_t>::max() / 2) sizeHint *= 2;
    return false;
}

void CSaveData::save(const std::string& file, bool withBacklog, bool forceGlobal) {
    if (file.empty() && !forceGlobal && !host_.isGlobalDirty()) return;
    if (!file.empty()) {
        host_.onSaveFile(false, file);
        CSerializer serializer(static_cast<int32_t>(sceneSizeHint_));
        takeSnapshot(serializer, withBacklog);
        (void)writeFile(file, serializer, SAVE_KIND_SCENE, sceneSizeHint_);
    }
    if (forceGlobal || host_.isGlobalDirty()) saveGlobals();
}

void CSaveData::saveGlobals() {
    CSerializer global(static_cast<int32_t>(globalSizeHint_));
    global.save(host_.getReadMarks(), kTagReadMarks);
    host_.saveVariables(global, "g.", kTagGlobalVariables);
    // A file that could not be written is tried again at the next chance rather than forgotten.
    if (!writeFile(GLOBAL_FILE, global, SAVE_KIND_GLOBAL, globalSizeHint_)) host_.setGlobalDirty(false);

    CSerializer system(static_cast<int32_t>(systemSizeHint_));
    host_.saveVariables(system, "s.", kTagSystemVariables);
    (void)writeFile(SYSTEM_FILE, system, SAVE_KIND_SYSTEM, systemSizeHint_);
}

bool CSaveData::load(const std::string& file, bool saveGlobalFirst) {
    if (saveGlobalFirst) save("", false, true);
    // No name (a "load" tag without "file") names no file: the load fails quietly, as for a
    // missing one.
    if (file.empty()) return true;
    const char* refused = nullptr;
    const std::optional<platform::CGuardedPath> path =
        CFileGuard::savedPath(CFileRoots::fromSettings(), file, &refused);
    if (!path) {
        logError("save file %s: %s; not read", shownName(file).c_str(), refused);
        return true;
    }
    CSaveFileContents contents;
    const bool unreadable = readSaveFile(*path, contents);
    if (contents.version != 0) version_ = contents.version;
    // A missing file fails quietly (a first start has none); any other failure says why.
    const auto fail = [&](const char* why) {
        logError("save file %s is not loaded: %s; the game goes on as it was", file.c_str(), why);
        return true;
    };
    if (unreadable) return *contents.failure ? fail(contents.failure) : true;
    switch (contents.kind) {
        case SAVE_KIND_SCENE:
            if (loadScene(*contents.serializer)) return true;
            break;
        case SAVE_KIND_GLOBAL:
            if (readGlobal(*contents.serializer)) return fail("the global data is damaged");
            break;
        case SAVE_KIND_SYSTEM:
            if (readSystem(*contents.serializer)) return fail("the system data is damaged");
            break;
        default:
            // A kind this engine does not know: nothing in it is meant for it.
            break;
    }
    host_.onSaveFile(true, file);
    return false;
}

bool CSaveData::readGlobal(CSerializer& serializer) {
    ReadMarks marks;
    const bool noMarks = serializer.load(marks, kTagReadMarks);
    VariableTexts globals;
    serializer.load(globals, kTagGlobalVariables);
    if (serializer.failed()) return true;
    if (!noMarks) host_.getReadMarks() = std::move(marks);
    host_.storeVariables(globals);
    return false;
}

bool CSaveData::readSystem(CSerializer& serializer) {
    VariableTexts system;
    serializer.load(system, kTagSystemVariables);
    if (serializer.failed()) return true;
    host_.storeVariables(system);
    return false;
}

std::vector<ISceneOwner*> CSaveData::sceneOwners() {
    std::vector<ISceneOwner*> found = host_.getSceneOwners();
    found.push_back(this);
    // The table's owner order: a load rebuilds and finishes them in it.
    std::vector<ISceneOwner*> ordered;
    for (std::string_view name : getSceneOwners()) {
        for (ISceneOwner* owner : found) {
            if (owner->getSceneOwner() == name) ordered.push_back(owner);
        }
    }
    return ordered;
}

void CSaveData::takeSnapshot(CSerializer& serializer, bool withBacklog) {
    CSceneFields fields;
    for (ISceneOwner* owner : sceneOwners()) owner->transferScene(fields);
    writeScene(serializer, fields, withBacklog);
}

void CSaveData::restoreSnapshot(CSerializer& serializer) {
    if (loadScene(serializer))
        logError("save data: the scene does not read back; the game goes on as it was");
}

bool CSaveData::loadScene(CSerializer& serializer) {
    std::vector<ISceneOwner*> owners = sceneOwners();
    std::vector<std::unique_ptr<ISceneStage>> stages;
    CSceneFields staged;
    for (ISceneOwner* owner : owners) {
        stages.push_back(owner->stageScene());
        stages.back()->transfer(staged);
    }
    if (readScene(serializer, staged)) {
        logError("save data: the scene is damaged or lacks the records every save holds; not loaded");
        return true;
    }
    if (host_.refuseScene(staged)) return true;
    CSceneSteps steps(std::move(owners), stages);
    host_.restoreScene(staged, steps);
    return false;
}

}  // namespace velorin
