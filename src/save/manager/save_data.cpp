/*
 * Reads and writes the engine's save files: a scene file on request, plus the global and system
 * files when forced or when the globals are dirty. Every write goes through writeFile, which keeps
 * the name inside the save directory, writes through writeSaveFile and grows a size hint that
 * presizes the next serializer of that kind. A load reads one file and dispatches on its recorded
 * kind; onLoad runs only after that read succeeds. Throughout, true means failure and false
 * success.
 */
#include "save/manager/save_data.h"

#include <limits>
#include <map>
#include <set>

#include "foundation/dynamic_variables.h"
#include "foundation/file_name.h"
#include "save/save_file.h"
#include "script/velorin.h"

namespace velorin {
namespace {

// Field tags of the global files.
constexpr int32_t kTagReadMarks = 1;
constexpr int32_t kTagGlobalVariables = 2;
// Tag 1 again does not clash with the read marks: the system file is a stream of its own.
constexpr int32_t kTagSystemVariables = 1;

using ReadMarks = std::map<std::string, std::set<int32_t>>;
using VariableTexts = std::map<std::string, std::string>;

// Each text is moved out, so texts holds emptied strings afterwards.
void storeTexts(CVelorinVariables& variables, VariableTexts& texts) {
    for (auto& [name, text] : texts) variables.setStringDirect(name, std::move(text));
}

}  // namespace

CSaveData::CSaveData(CVelorin& engine) : engine(engine) {
    // The serializer's extension list is process-wide and never shrinks: one entry serves every
    // save data.
    static const bool registered = [] {
        CSerializer::registerExtension(std::make_shared<CTweenInfoSerializer>());
        return true;
    }();
    (void)registered;
}

// With no name or no Lua it does nothing; a true result from callFunction is an error, which is
// logged and clears the name so that handler never runs again.
void CSaveData::callLuaHandler(int event, const char* label, const std::string& file) {
    std::string& function = engine.luaHandlerNames[event];
    if (function.empty()) return;
    if (!engine.lua) return;
    if (engine.lua->callFunction(function, {{"file", file}})) {
        engine.log(LOG_LEVEL_ERROR, "[Lua] %s %s: %s", label, function.c_str(), engine.lua->getLastError().c_str());
        function.clear();
    }
}

// For example "saves/" gives "saves/a.sav", "saves" gives "saves\a.sav", and an empty SaveDataPath
// leaves the bare name.
std::string CSaveData::pathOf(const std::string& file) {
    const std::string directory = CDynamicVariables::getInstance().getString("SaveDataPath");
    if (directory.empty()) return file;
    const char last = directory.back();
    return last == '\\' || last == '/' ? directory + file : directory + "\\" + file;
}

// The hint doubles until it covers the written length: 4096 with 10000 bytes becomes 8192, then
// 16384. It stops doubling past half the uint32 range, so it cannot wrap.
bool CSaveData::writeFile(const std::string& file, CSerializer& serializer, uint8_t kind, uint32_t& sizeHint) {
    if (!isConfinedRelativePath(file)) {
        engine.log(LOG_LEVEL_ERROR, "save file %s: the name leaves the save directory; not written", file.c_str());
        return true;
    }
    uint32_t length = 0;
    std::string error;
    if (writeSaveFile(pathOf(file), serializer, kind, length, error)) {
        engine.log(LOG_LEVEL_ERROR, "save file %s cannot be written (%s); the previous file stays", file.c_str(),
                   error.c_str());
        return true;
    }
    while (sizeHint < length && sizeHint <= std::numeric_limits<uint32_t>::max() / 2) sizeHint *= 2;
    return false;
}

// An empty file name saves only the globals. A failed scene write does not stop the global save.
void CSaveData::save(const std::string& file, bool withBacklog, bool forceGlobal) {
    CVelorinVariables& variables = engine.getVariables();
    if (file.empty() && !forceGlobal && !variables.isGlobalDirty()) return;
    if (!file.empty()) {
        callLuaHandler(CVelorin::LUA_ON_SAVE, "onSave", file);
        CSerializer serializer(static_cast<int32_t>(sceneSizeHint));
        takeSnapshot(serializer, withBacklog);
        (void)writeFile(file, serializer, SAVE_KIND_SCENE, sceneSizeHint);
    }
    if (forceGlobal || variables.isGlobalDirty()) saveGlobals();
}

void CSaveData::saveGlobals() {
    CVelorinVariables& variables = engine.getVariables();
    CSerializer global(static_cast<int32_t>(globalSizeHint));
    global.save(engine.readMarks, kTagReadMarks);
    variables.savePrefixed(global, "g.", kTagGlobalVariables);
    // A file that could not be written is tried again at the next chance rather than forgotten.
    if (!writeFile(GLOBAL_FILE, global, SAVE_KIND_GLOBAL, globalSizeHint)) variables.setGlobalDirty(false);

    // The system file is written on every call, whether or not the "s." variables changed, and its
    // failure is ignored.
    CSerializer system(static_cast<int32_t>(systemSizeHint));
    variables.savePrefixed(system, "s.", kTagSystemVariables);
    (void)writeFile(SYSTEM_FILE, system, SAVE_KIND_SYSTEM, systemSizeHint);
}

bool CSaveData::load(const std::string& file, bool saveGlobalFirst) {
    // The globals are written before the load so nothing pending is lost.
    if (saveGlobalFirst) save("", false, true);
    // No name (a "load" tag without "file") names no file: the load fails quietly, as for a
    // missing one.
    if (file.empty()) return true;
    if (!isConfinedRelativePath(file)) {
        engine.log(LOG_LEVEL_ERROR, "save file %s: the name leaves the save directory; not read", file.c_str());
        return true;
    }
    CSaveFileContents contents;
    const bool unreadable = readSaveFile(pathOf(file), contents);
    // The header's version is kept even when the rest of the file is unreadable.
    if (contents.version != 0) version = contents.version;
    if (unreadable) return true;
    switch (contents.kind) {
        case SAVE_KIND_SCENE:
            if (loadScene(*contents.serializer)) return true;
            break;
        case SAVE_KIND_GLOBAL:
            if (readGlobal(*contents.serializer)) return true;
            break;
        case SAVE_KIND_SYSTEM:
            if (readSystem(*contents.serializer)) return true;
            break;
        // An unknown kind still counts as a successful load, so onLoad runs.
        default:
            // A kind this engine does not know: nothing in it is meant for it.
            break;
    }
    callLuaHandler(CVelorin::LUA_ON_LOAD, "onLoad", file);
    return false;
}

// Both fields are read before the failure check, so a broken stream changes nothing. Missing read
// marks keep the current ones, while any globals read are still stored.
bool CSaveData::readGlobal(CSerializer& serializer) {
    ReadMarks marks;
    const bool noMarks = serializer.load(marks, kTagReadMarks);
    VariableTexts globals;
    serializer.load(globals, kTagGlobalVariables);
    if (serializer.failed()) return true;
    if (!noMarks) engine.readMarks = std::move(marks);
    storeTexts(engine.getVariables(), globals);
    return false;
}

bool CSaveData::readSystem(CSerializer& serializer) {
    VariableTexts system;
    serializer.load(system, kTagSystemVariables);
    if (serializer.failed()) return true;
    storeTexts(engine.getVariables(), system);
    return false;
}

// Returns true, leaving fonts and tags untouched, when the layer has neither record; otherwise
// both are refilled, and either may come back empty.
bool CSaveData::getMessageTagRecord(const std::string& layer, std::vector<std::string>& fonts,
                                    std::vector<std::string>& tags) {
    const auto text = records.textRecords.find(layer);
    const auto stack = records.fontStackRecords.find(layer);
    if (text == records.textRecords.end() && stack == records.fontStackRecords.end()) return true;
    fonts.clear();
    tags.clear();
    if (stack != records.fontStackRecords.end()) {
        for (const CFontProperty& style : stack->second) fonts.push_back(style.toString());
    }
    if (text != records.textRecords.end()) {
        for (const CScriptBlock& tag : text->second) tags.push_back(tag.toString());
    }
    return false;
}

}  // namespace velorin
