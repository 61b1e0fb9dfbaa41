#pragma once
// CSaveData: the save-data manager. It writes and reads every save file — scene saves (any name, the
// automatic save "autosave.dat" among them), the global data "saveg.dat" (the already-read marks and
// the "g." variables) and the system data "system.dat" (the "s." variables) — and owns the tag
// records that rebuild the screen after a scene load.
//
// Files live in the save directory (the setting "SaveDataPath"); names given by scripts are confined
// to it. Every file is replaced whole through the platform's replaceFile, so a failed or interrupted
// save leaves the previous file as it was; every file is checked whole before a load changes
// anything.
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/serializer.h"
#include "save/manager/save_records.h"
#include "save/save_port.h"

namespace velorin {

class CCaret;
class CVelorin;
struct CSceneState;
class IMessageLayerScene;

class CSaveData : public ISaveData {
public:
    // Writes and reads the entries of the message layers' tween lists.
    class CTweenInfoSerializer : public ISerializerExtension {
    public:
        bool save(CSerializer& serializer, const std::any& value) override;
        bool load(CSerializer& serializer, const std::any& value) override;
    };

    static constexpr const char* GLOBAL_FILE = "saveg.dat";
    static constexpr const char* SYSTEM_FILE = "system.dat";

    explicit CSaveData(CVelorin& engine);

    // True on failure: no name, a name outside the save directory (logged), a file that cannot be
    // opened, or one that does not pass the checks. The running state is untouched then.
    [[nodiscard]] bool load(const std::string& file, bool saveGlobalFirst) override;
    void save(const std::string& file, bool withBacklog, bool forceGlobal) override;
    // The scene: the script position, the modes and handlers, the message layers' settings, the
    // records, the key configuration and the variables. A restore reboots the engine and rebuilds
    // the screen and the sound by replaying the records; a stream that does not read whole changes
    // nothing (logged).
    void takeSnapshot(CSerializer& serializer, bool withBacklog) override;
    void restoreSnapshot(CSerializer& serializer) override;
    void clearRecords() override { records.clear(); }
    bool getMessageTagRecord(const std::string& layer, std::vector<std::string>& fonts,
                             std::vector<std::string>& tags) override;
    CLayerTagRecords* getLayerTagRecords() override { return &records.layerRecords; }
    CSaveRecords* getSaveRecords() override { return &records; }

    // Finishes the serializer and writes it as the file of that kind; a size hint that the stream
    // outgrew doubles until it holds it. True on failure, which is logged at level 1 (the old file
    // stays).
    bool writeFile(const std::string& file, CSerializer& serializer, uint8_t kind, uint32_t& sizeHint);

    CSaveRecords& getRecords() { return records; }
    // The version of the file read last (0 before any).
    int32_t getVersion() const { return version; }
    uint32_t getSceneSizeHint() const { return sceneSizeHint; }
    uint32_t getGlobalSizeHint() const { return globalSizeHint; }
    uint32_t getSystemSizeHint() const { return systemSizeHint; }

    // The path of a save file (or a screenshot) in the save directory.
    static std::string pathOf(const std::string& file);

private:
    void saveGlobals();
    // The readers of the global kinds: everything is read before anything is stored. True when the
    // stream is damaged.
    bool readGlobal(CSerializer& serializer);
    bool readSystem(CSerializer& serializer);
    // A scene file: read whole, then applied. True when the stream is damaged (nothing changed).
    bool loadScene(CSerializer& serializer);
    void applyScene(CSceneState& state);
    // Call-stack positions whose script changed since the save move to the identical block.
    void repairCallStack();
    void logRepairFailed(const CCaret& frame);
    // Rebuilds the message layers: their module's state, the page-start rules, each page's text
    // and window, then the current layer again.
    void replayMessageLayers(const CSceneState& state, IMessageLayerScene& layers);
    void replayLayerRecords();
    // The music, then the looping effects; a sound that does not start again loses its record.
    void replaySoundRecords();
    // Runs a recorded tag as a replay; a tag that this kind of record never holds is logged and
    // skipped.
    void replayRecord(const CScriptBlock& tag, bool allowed, const char* kind);
    // The "onSave" or "onLoad" Lua handler with the file's name; a failing one is logged and
    // dropped.
    void callLuaHandler(int event, const char* label, const std::string& file);

    CVelorin& engine;
    CSaveRecords records;
    int32_t version = 0;
    uint32_t sceneSizeHint = 20480;
    uint32_t globalSizeHint = 2048;
    uint32_t systemSizeHint = 10240;
};

}  // namespace velorin
