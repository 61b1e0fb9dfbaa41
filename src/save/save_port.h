#pragma once
// What the engine core asks of the save-data manager (ISaveData), and what the save-data manager
// asks of the engine it saves (ISaveHost).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "save/scene_fields.h"
#include "save/scene_port.h"

namespace velorin {

class CSerializer;

// The save data's own part of a scene.
struct CSaveDataScene {
    // Which automatic saves the script allows: 0 none, 1 at the end of the game, 2 also at every
    // click wait and stop ("autosave.dat"); every boot sets 0.
    int32_t autosaveMode = 0;

    void transfer(CSceneFields& fields) { fields.field("autosaveMode", autosaveMode); }
};

class ISaveData {
public:
    virtual ~ISaveData() = default;
    // Reads a save file ("saveg.dat", "system.dat" or a scene save). True on failure.
    [[nodiscard]] virtual bool load(const std::string& file, bool saveGlobalFirst) = 0;
    // With a file name, a scene save of that name; independently "saveg.dat" and "system.dat" when
    // forced or when the global variables changed since they were last written.
    virtual void save(const std::string& file, bool withBacklog, bool forceGlobal) = 0;
    // The engine state into a serializer, and back (the end of a debug skip).
    virtual void takeSnapshot(CSerializer& serializer, bool withBacklog) = 0;
    virtual void restoreSnapshot(CSerializer& serializer) = 0;
    int getAutosaveMode() const { return scene_.autosaveMode; }
    void setAutosaveMode(int mode) { scene_.autosaveMode = mode; }

protected:
    CSaveDataScene scene_;
};

// Save data that keeps no files.
class CMinimalSaveData : public ISaveData {
public:
    bool load(const std::string&, bool) override { return true; }
    void save(const std::string&, bool, bool) override {}
    void takeSnapshot(CSerializer&, bool) override {}
    void restoreSnapshot(CSerializer&) override {}
};

// The steps of a scene load that the save data takes for every owner, in the layout table's owner
// order, when the engine calls for them.
class ISceneSteps {
public:
    virtual ~ISceneSteps() = default;
    // Every owner takes what was read.
    virtual void commit() = 0;
    // Every owner rebuilds what its state describes (ISceneOwner::rebuildScene).
    virtual void rebuild() = 0;
    // The load is over (ISceneOwner::finishScene).
    virtual void finish() = 0;
};

// What the save data needs of the engine it saves.
class ISaveHost {
public:
    virtual ~ISaveHost() = default;
    // A line in the engine's log at the error level.
    virtual void logSaveError(const std::string& line) = 0;
    // The already-read marks: per script, the indices of the blocks the player has seen.
    virtual std::map<std::string, std::set<int32_t>>& getReadMarks() = 0;
    // The variables whose names start with prefix, written as a map of name and text under tag.
    virtual void saveVariables(CSerializer& serializer, const std::string& prefix, int32_t tag) = 0;
    // Stores read variables, each as its text.
    virtual void storeVariables(std::map<std::string, std::string>& texts) = 0;
    virtual bool isGlobalDirty() const = 0;
    virtual void setGlobalDirty(bool dirty) = 0;
    // The script's handler of a saved or loaded file (its "onSave" or "onLoad" Lua event).
    virtual void onSaveFile(bool loaded, const std::string& file) = 0;
    // The owners of scene state among the engine's parts (the save data itself is not among them).
    virtual std::vector<ISceneOwner*> getSceneOwners() = 0;
    // A read scene, checked as outside data before the load uses it: true, logged, when it names
    // a script that is not the game's.
    [[nodiscard]] virtual bool refuseScene(const CSceneFields& staged) = 0;
    // Boots and restores the scene: drops what may not run from the staged fields, then takes the
    // steps.
    virtual void restoreScene(CSceneFields& staged, ISceneSteps& steps) = 0;
};

}  // namespace velorin
