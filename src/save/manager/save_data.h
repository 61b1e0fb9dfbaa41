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
#include <cstdint>
#include <string>
#include <vector>

#include "save/manager/save_records.h"
#include "script/services/save_services.h"

namespace velorin {

class CVelorin;

class CSaveData : public ISaveData {
public:
    static constexpr const char* GLOBAL_FILE = "saveg.dat";
    static constexpr const char* SYSTEM_FILE = "system.dat";

    explicit CSaveData(CVelorin& engine);

    // True on failure: a name outside the save directory, a file that cannot be opened, or one that
    // does not pass the checks. The running state is untouched then.
    [[nodiscard]] bool load(const std::string& file, bool saveGlobalFirst) override;
    void save(const std::string& file, bool withBacklog, bool forceGlobal) override;
    // The scene's contents: not written yet, so scene saves hold an empty stream.
    void takeSnapshot(CSerializer&, bool) override {}
    void restoreSnapshot(CSerializer&) override {}
    void clearRecords() override { records.clear(); }
    bool getMessageTagRecord(const std::string& layer, std::vector<std::string>& fonts,
                             std::vector<std::string>& tags) override;
    CLayerTagRecords* getLayerTagRecords() override { return &records.layerRecords; }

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

private:
    // The path of a save file in the save directory.
    std::string pathOf(const std::string& file) const;
    void saveGlobals();
    // The readers of the global kinds: everything is read before anything is stored. True when the
    // stream is damaged.
    bool readGlobal(CSerializer& serializer);
    bool readSystem(CSerializer& serializer);

    CVelorin& engine;
    CSaveRecords records;
    int32_t version = 0;
    uint32_t sceneSizeHint = 20480;
    uint32_t globalSizeHint = 2048;
    uint32_t systemSizeHint = 10240;
};

}  // namespace velorin
