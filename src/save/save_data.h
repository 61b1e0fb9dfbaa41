#pragma once
// CSaveData: the save-data manager. It writes and reads every save file — scene saves (any name, the
// automatic save "autosave.dat" among them), the global data "saveg.dat" (the already-read marks and
// the "g." variables) and the system data "system.dat" (the "s." variables).
//
// Files live in the save directory (the setting "SaveDataPath"); names given by scripts are confined
// to it and never name the game's code or settings (foundation/file_guard.h). Every file is replaced
// whole through the platform's replaceFile, so a failed or interrupted save leaves the previous file
// as it was; every file is checked whole before a load changes anything. A scene is written from, and read
// into, the fields its owners bind (save/scene_layout.h): the engine's parts and the save data itself, which
// keeps the autosave mode.
#include <cstdint>
#include <string>

#include "foundation/serializer.h"
#include "save/save_port.h"

namespace velorin {

class CSaveData : public ISaveData, public ISceneOwner {
public:
    static constexpr const char* GLOBAL_FILE = "saveg.dat";
    static constexpr const char* SYSTEM_FILE = "system.dat";

    explicit CSaveData(ISaveHost& host) : host_(host) {}

    // True on failure: no name, a name outside the save directory (logged), a file that cannot be
    // opened, or one that does not pass the checks. The running state is untouched then.
    [[nodiscard]] bool load(const std::string& file, bool saveGlobalFirst) override;
    void save(const std::string& file, bool withBacklog, bool forceGlobal) override;
    // The scene: every owner's fields. A restore reboots the engine and rebuilds the screen and the
    // sound from what the owners read; a stream that does not read whole, or that the engine
    // refuses, changes nothing (logged).
    void takeSnapshot(CSerializer& serializer, bool withBacklog) override;
    void restoreSnapshot(CSerializer& serializer) override;

    // ---- the save data's own part of a scene (ISceneOwner) ----
    std::string_view getSceneOwner() const override { return "save"; }
    void transferScene(CSceneFields& fields) override { scene_.transfer(fields); }
    std::unique_ptr<ISceneStage> stageScene() override {
        return std::make_unique<CStagedScene<CSaveDataScene>>(scene_);
    }

    // Finishes the serializer and writes it as the file of that kind; a size hint that the stream
    // outgrew doubles until it holds it. A scene file's name (a script's) must pass the file guard.
    // True on failure, which is logged at level 1 (the old file stays).
    bool writeFile(const std::string& file, CSerializer& serializer, uint8_t kind, uint32_t& sizeHint);

    // The version of the file read last (0 before any).
    int32_t getVersion() const { return version_; }
    uint32_t getSceneSizeHint() const { return sceneSizeHint_; }
    uint32_t getGlobalSizeHint() const { return globalSizeHint_; }
    uint32_t getSystemSizeHint() const { return systemSizeHint_; }

    // Every owner of scene state in the layout table's owner order: the engine's parts and the
    // save data.
    std::vector<ISceneOwner*> sceneOwners();

private:
    void saveGlobals();
    // The readers of the global kinds: everything is read before anything is stored. True when the
    // stream is damaged.
    bool readGlobal(CSerializer& serializer);
    bool readSystem(CSerializer& serializer);
    // A scene file: read whole into the owners' stages, checked, then restored. True when the
    // stream is damaged or refused (nothing changed).
    bool loadScene(CSerializer& serializer);
    void logError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    ISaveHost& host_;
    int32_t version_ = 0;
    uint32_t sceneSizeHint_ = 20480;
    uint32_t globalSizeHint_ = 2048;
    uint32_t systemSizeHint_ = 10240;
};

}  // namespace velorin
