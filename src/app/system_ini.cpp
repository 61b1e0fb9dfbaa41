/*
 * Reads system.ini through the pack file class into a CIni, writes a default for each "ini."
 * setting into the shared settings store, and then lets the "WINDOWS" section overwrite them
 * through the key table. The order matters: the defaults must be in the store before
 * applyIniSettings runs, because each key takes the store's current value as its fallback.
 */
#include "app/system_ini.h"

#include <cstdint>
#include <vector>

#include "foundation/dynamic_variables.h"
#include "foundation/ini.h"
#include "foundation/pack_file.h"
#include "foundation/text.h"
#include "foundation/unicode.h"

namespace velorin {

namespace {

// Both the first value of the size settings and the fallback when system.ini gives a size of zero
// or below.
constexpr int32_t kDefaultWidth = 800;
constexpr int32_t kDefaultHeight = 600;

}  // namespace

// Each entry's kind picks which CIni getter reads it; systemIniKeys hands out this same table, in
// this order.
constexpr CSystemIniKey kKeys[] = {
    {"WIDTH", "ini.Width", CSystemIniKey::INT},
    {"HEIGHT", "ini.Height", CSystemIniKey::INT},
    {"SIDECUT", "ini.SideCut", CSystemIniKey::BOOL},
    {"SIDE_PICTURE", "ini.SidePicture", CSystemIniKey::TEXT},
    {"SURFACE_CACHE_SIZE", "ini.SurfaceCacheSize", CSystemIniKey::INT},
    {"FONT_CACHE_SIZE", "ini.FontCacheSize", CSystemIniKey::INT},
    {"BOOT", "ini.Boot", CSystemIniKey::TEXT},
    {"CHARSET", "ini.Charset", CSystemIniKey::TEXT},
    {"DEBUG_MODE", "ini.DebugMode", CSystemIniKey::INT},
    {"DEBUG_LEVEL", "ini.DebugLevel", CSystemIniKey::INT},
    {"SCREEN_SAVER", "ini.ScreenSaver", CSystemIniKey::BOOL},
    {"SCREEN_SAVER_TITLE", "ini.ScreenSaverTitle", CSystemIniKey::TEXT},
    {"SAVEPATH", "ini.SavePath", CSystemIniKey::TEXT},
    {"SAVEPATH_CSIDL", "ini.SavePathCSIDL", CSystemIniKey::INT},
    {"FRAMELESS", "ini.Frameless", CSystemIniKey::BOOL},
    {"RESIZABLE", "ini.Resizable", CSystemIniKey::BOOL},
    {"FIXED_ASPECT_RATIO", "ini.FixedAspectRatio", CSystemIniKey::BOOL},
    {"FORCE_SOFTWARE_RENDER", "ini.ForceSoftwareRender", CSystemIniKey::BOOL},
};

std::span<const CSystemIniKey> systemIniKeys() { return kKeys; }

void applyIniSettings(CDynamicVariables& store, const CIni& ini, const std::string& section) {
    for (const CSystemIniKey& entry : kKeys) {
        switch (entry.kind) {
            case CSystemIniKey::INT:
                // A key missing from the section keeps the value the store already holds, so the
                // defaults written in loadSystemIni survive.
                store.set(entry.setting, ini.getInt(section, entry.key, store.getInt(entry.setting)));
                break;
            case CSystemIniKey::BOOL:
                store.set(entry.setting, ini.getBool(section, entry.key, store.getBool(entry.setting)));
                break;
            case CSystemIniKey::TEXT:
                store.set(entry.setting, ini.getString(section, entry.key, store.getString(entry.setting)));
                break;
        }
    }

    // A window of no size cannot be created; a value that is not a positive number (including
    // one that is not a number at all) is taken as a slip and the default size is used.
    if (store.getInt("ini.Width") <= 0) store.set("ini.Width", kDefaultWidth);
    if (store.getInt("ini.Height") <= 0) store.set("ini.Height", kDefaultHeight);
}

CEngineSettings loadSystemIni() {
    CIni ini;
    CVelorinPackFile file;
    // The pack file's open returns false on success; on failure the CIni stays empty and only the
    // defaults apply.
    if (!file.open("system.ini")) {
        const long size = file.getSize();
        // One byte more than the file size so that buffer[got] is always in range: a 10-byte file
        // gets 11 bytes, and even a short read leaves room for the end mark. An empty file gets a
        // single byte.
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) + 1 : 1, '\0');
        const std::size_t got = size > 0 ? file.read(buffer.data(), static_cast<std::size_t>(size)) : 0;
        buffer[got] = '\0';
        file.close();

        // Parsing stops at the first zero byte, so any text after an embedded NUL is ignored.
        std::size_t length = 0;
        while (length < got && buffer[length] != '\0') ++length;
        // CIni itself steps over a byte-order mark; here it only tells the charset.
        if (looksLikeUtf8(buffer.data(), length)) ini.setCharsetKind(kCharsetUtf8);
        ini.parse(std::string(buffer.data(), length));
    }

    CDynamicVariables& store = CDynamicVariables::getInstance();
    store.set("ini.SideCut", false);
    store.set("ini.SidePicture", "");
    store.set("ini.SurfaceCacheSize", 0);
    store.set("ini.Boot", "main.iet");
    store.set("ini.Charset", "Shift_JIS");
    store.set("ini.DebugMode", 0);
    store.set("ini.DebugLevel", 0);
    store.set("ini.Width", kDefaultWidth);
    store.set("ini.Height", kDefaultHeight);
    store.set("ini.ScreenSaver", false);
    store.set("ini.ScreenSaverTitle", "");
    store.set("ini.SavePath", "");
    store.set("ini.SavePathCSIDL", -1);
    store.set("ini.Frameless", false);
    store.set("ini.Resizable", false);
    store.set("ini.FixedAspectRatio", false);
    store.set("ini.ForceSoftwareRender", false);

    // Only the "WINDOWS" section is read; keys in other sections never reach the store.
    applyIniSettings(store, ini, "WINDOWS");
    // The typed settings also carry any command-line switches already in the store, not only the
    // "ini." values.
    return CEngineSettings::fromStore(store);
}

}  // namespace velorin
