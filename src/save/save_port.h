#pragma once
// What the engine core asks of the save-data manager.
#include <string>
#include <vector>

namespace velorin {

class CSerializer;
class CLayerTagRecords;
struct CSaveRecords;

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
    // Forgets the records of tags that rebuild layers, message layers and sounds (every boot).
    virtual void clearRecords() = 0;
    // Which automatic saves the script allows: 0 none, 1 at the end of the game, 2 also at every
    // click wait and stop ("autosave.dat"); every boot sets 0.
    int getAutosaveMode() const { return autosaveMode_; }
    void setAutosaveMode(int mode) { autosaveMode_ = mode; }
    // What is recorded to rebuild a message layer's page: its font-style stack (each style's text
    // form, stack order) and its text tags (each tag's text form, in order). True when the layer has
    // no tag record; the lists are then left alone.
    [[nodiscard]] virtual bool getMessageTagRecord(const std::string&, std::vector<std::string>&, std::vector<std::string>&) {
        return true;
    }
    // The per-layer-path tags that rebuild the layer tree after a load, which the layer tags keep up
    // to date; null when this save data keeps none.
    virtual CLayerTagRecords* getLayerTagRecords() { return nullptr; }
    // The records that rebuild the message layers' pages and the sounds after a load, which the text
    // and sound tags keep up to date; null when this save data keeps none.
    virtual CSaveRecords* getSaveRecords() { return nullptr; }

private:
    int autosaveMode_ = 0;
};

// Save data that keeps no files.
class CMinimalSaveData : public ISaveData {
public:
    bool load(const std::string&, bool) override { return true; }
    void save(const std::string&, bool, bool) override {}
    void takeSnapshot(CSerializer&, bool) override {}
    void restoreSnapshot(CSerializer&) override {}
    void clearRecords() override {}
};

}  // namespace velorin
