#pragma once
// The engine's settings, typed: what system.ini and the command line say about the window, the
// stage and the engine. Filled once at start-up and handed to the window, the stage and the core,
// so that none of them reads the settings store by name. The store keeps the "ini." names for
// scripts.
#include <cstdint>
#include <string>

namespace velorin {

class CDynamicVariables;

struct CEngineSettings {
    // The stage (the game's logical screen) and the window's client area, in pixels.
    int32_t width = 800;
    int32_t height = 600;
    // Fill the window and cut the stage at two sides, rather than show bars.
    bool sideCut = false;
    // Tiled in the bars; empty for plain black.
    std::string sidePicture;
    // Bytes the surface cache may hold (0: no limit); the font cache's size.
    int32_t surfaceCacheSize = 0;
    int32_t fontCacheSize = 0;
    std::string bootScript = "main.iet";
    std::string charset = "Shift_JIS";
    int32_t debugMode = 0;
    int32_t debugLevel = 0;
    bool screenSaver = false;
    std::string screenSaverTitle;
    std::string savePath;
    // The special folder the save path is below; -1: the game folder.
    int32_t savePathCsidl = -1;
    bool frameless = false;
    bool resizable = false;
    bool fixedAspectRatio = false;
    // The setting FORCE_SOFTWARE_RENDER.
    bool forceSoftwareRender = false;
    // The command-line switch "fsr".
    bool softwareSwitch = false;

    // The one answer to "was the software renderer asked for": the switch or the setting.
    bool isSoftwareRequested() const { return softwareSwitch || forceSoftwareRender; }

    bool operator==(const CEngineSettings&) const = default;

    // The "ini." settings and the switches in "ApplicationArguments" of store, as they stand; a
    // setting the store does not hold reads as the store's empty value (0, false, "").
    static CEngineSettings fromStore(const CDynamicVariables& store);
};

}  // namespace velorin
