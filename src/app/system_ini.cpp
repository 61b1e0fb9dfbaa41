#include "app/system_ini.h"

#include <cstdint>
#include <vector>

#include "foundation/dynamic_variables.h"
#include "foundation/ini.h"
#include "foundation/pack_file.h"
#include "foundation/text.h"

namespace velorin {

namespace {

constexpr int32_t kDefaultWidth = 800;
constexpr int32_t kDefaultHeight = 600;

const char kBom[] = "\xEF\xBB\xBF";

bool startsWithBom(const char* text, std::size_t length) {
    return length >= 3 && text[0] == kBom[0] && text[1] == kBom[1] && text[2] == kBom[2];
}

// Length of the valid UTF-8 sequence at text[i] (1 for ASCII), 0 when it is not valid:
// overlong forms, surrogates and code points above U+10FFFF are rejected.
std::size_t utf8SequenceLength(const unsigned char* text, std::size_t i, std::size_t length) {
    const unsigned char lead = text[i];
    if (lead < 0x80) return 1;
    std::size_t count;
    uint32_t min;
    uint32_t cp;
    if ((lead & 0xE0) == 0xC0) {
        count = 2, min = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3, min = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (length - i < count) return 0;
    for (std::size_t k = 1; k < count; ++k) {
        const unsigned char trail = text[i + k];
        if ((trail & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (trail & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return count;
}

}  // namespace

bool looksLikeUtf8(const char* text, std::size_t length) {
    if (startsWithBom(text, length)) return true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    bool multibyte = false;
    for (std::size_t i = 0; i < length;) {
        const std::size_t n = utf8SequenceLength(bytes, i, length);
        if (n == 0) return false;
        if (n > 1) multibyte = true;
        i += n;
    }
    return multibyte;
}

void applyIniSettings(CDynamicVariables& store, const CIni& ini, const std::string& section) {
    auto readInt = [&](const char* key, const char* setting) {
        store.set(setting, ini.getInt(section, key, store.getInt(setting)));
    };
    auto readBool = [&](const char* key, const char* setting) {
        store.set(setting, ini.getBool(section, key, store.getBool(setting)));
    };
    auto readText = [&](const char* key, const char* setting) {
        store.set(setting, ini.getString(section, key, store.getString(setting)));
    };
    readInt("WIDTH", "ini.Width");
    readInt("HEIGHT", "ini.Height");
    readBool("SIDECUT", "ini.SideCut");
    readText("SIDE_PICTURE", "ini.SidePicture");
    readInt("SURFACE_CACHE_SIZE", "ini.SurfaceCacheSize");
    readInt("FONT_CACHE_SIZE", "ini.FontCacheSize");
    readText("BOOT", "ini.Boot");
    readText("CHARSET", "ini.Charset");
    readInt("DEBUG_MODE", "ini.DebugMode");
    readInt("DEBUG_LEVEL", "ini.DebugLevel");
    readBool("SCREEN_SAVER", "ini.ScreenSaver");
    readText("SCREEN_SAVER_TITLE", "ini.ScreenSaverTitle");
    readText("SAVEPATH", "ini.SavePath");
    readInt("SAVEPATH_CSIDL", "ini.SavePathCSIDL");
    readBool("FRAMELESS", "ini.Frameless");
    readBool("RESIZABLE", "ini.Resizable");
    readBool("FIXED_ASPECT_RATIO", "ini.FixedAspectRatio");
    readBool("FORCE_SOFTWARE_RENDER", "ini.ForceSoftwareRender");

    // A window of no size cannot be created; a value that is not a positive number (including
    // one that is not a number at all) is taken as a slip and the default size is used.
    if (store.getInt("ini.Width") <= 0) store.set("ini.Width", kDefaultWidth);
    if (store.getInt("ini.Height") <= 0) store.set("ini.Height", kDefaultHeight);
}

CEngineSettings loadSystemIni() {
    CIni ini;
    CVelorinPackFile file;
    if (!file.open("system.ini")) {
        const long size = file.getSize();
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) + 1 : 1, '\0');
        const std::size_t got = size > 0 ? file.read(buffer.data(), static_cast<std::size_t>(size)) : 0;
        buffer[got] = '\0';
        file.close();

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

    applyIniSettings(store, ini, "WINDOWS");
    return CEngineSettings::fromStore(store);
}

}  // namespace velorin
