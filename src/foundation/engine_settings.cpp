/*
 * Copies each "ini." setting of the store into its typed field, and sets softwareSwitch when the
 * command-line map holds the key "fsr", whatever its value.
 */
#include "foundation/engine_settings.h"

#include "foundation/dynamic_variables.h"

namespace velorin {

CEngineSettings CEngineSettings::fromStore(const CDynamicVariables& store) {
    // Every field is overwritten from the store, so the struct's defaults do not survive: a store
    // without "ini.Width" gives width 0, not 800, and one without "ini.SavePathCSIDL" gives 0, not
    // -1.
    CEngineSettings s;
    s.width = store.getInt("ini.Width");
    s.height = store.getInt("ini.Height");
    s.sideCut = store.getBool("ini.SideCut");
    s.sidePicture = store.getString("ini.SidePicture");
    s.surfaceCacheSize = store.getInt("ini.SurfaceCacheSize");
    s.fontCacheSize = store.getInt("ini.FontCacheSize");
    s.bootScript = store.getString("ini.Boot");
    s.charset = store.getString("ini.Charset");
    s.debugMode = store.getInt("ini.DebugMode");
    s.debugLevel = store.getInt("ini.DebugLevel");
    s.screenSaver = store.getBool("ini.ScreenSaver");
    s.screenSaverTitle = store.getString("ini.ScreenSaverTitle");
    s.savePath = store.getString("ini.SavePath");
    s.savePathCsidl = store.getInt("ini.SavePathCSIDL");
    s.frameless = store.getBool("ini.Frameless");
    s.resizable = store.getBool("ini.Resizable");
    s.fixedAspectRatio = store.getBool("ini.FixedAspectRatio");
    s.forceSoftwareRender = store.getBool("ini.ForceSoftwareRender");
    s.softwareSwitch = store.getMap("ApplicationArguments").count("fsr") > 0;
    return s;
}

}  // namespace velorin
