// CVelorin: boot, the fade of a restart and the engine information variables.
#include <cstdio>
#include <cstring>

#include "app/main_window.h"
#include "app/win_main.h"
#include "foundation/dynamic_variables.h"
#include "foundation/os_functions.h"
#include "foundation/text.h"
#include "platform/system/charset.h"
#include "platform/window/window.h"
#include "script/core/velorin.h"

namespace velorin {

namespace {

constexpr int32_t kEngineVersion = 2075;
constexpr int32_t kMinimumSupportVersion = 1103;
constexpr int32_t kSaveDataVersion = 1002;
constexpr int32_t kDefaultVolume = 1000;

const char kCopyright[] =
    "Velorin engine\n"
    "Copyright (c) the Velorin authors\n"
    "Uses zlib, libpng, libjpeg-turbo, libogg, libvorbis, FreeType, Lua and SDL.";

// The build's time stamp in the C asctime form without the line end ("Mon Dec  7 06:15:53 2026"),
// made from the compiler's __DATE__ ("Dec  7 2026") and __TIME__.
std::string buildDate() {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* date = __DATE__;
    int month = 0;
    while (month < 12 && std::strncmp(date, kMonths[month], 3) != 0) ++month;
    int day = 0;
    int year = 0;
    std::sscanf(date + 3, "%d %d", &day, &year);
    // Day of the week by Sakamoto's method (0 Sunday).
    static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = year - (month < 2 ? 1 : 0);
    const int weekday = (y + y / 4 - y / 100 + y / 400 + kOffsets[month % 12] + day) % 7;
    char text[32];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %s %d", kWeekdays[weekday], kMonths[month % 12], day,
                  __TIME__, year);
    return text;
}

}  // namespace

bool CVelorin::boot(bool reset) {
    const std::string& bootScript = settings.bootScript;

    if (toLowerCase(settings.charset) == "utf-8") {
        charset = kCharsetUtf8;
        variables->setCharset(kCharsetUtf8);
    } else {
        charset = kCharsetShiftJis;
    }
    stage->setCharset(charset);
    loader.setCharset(charset);
    platform::setGameCharset(charset);
    // The engine's own texts follow the game's character set from now on.
    convertTexts();
    // The look for the game folder's links starts here, beside the rest of the start, so that the
    // first write does not wait for it.
    (void)getGameScripts();

    hideClickGlyph();
    for (const std::unique_ptr<ITagModule>& module : modules) module->onBoot(reset);

    deferredCalls.clear();
    position.macroFiles = {"macro.iet"};

    readMarks.currentRead = false;

    position.caret = CCaret(bootScript, 0);
    position.callStack.clear();
    position.queuedHandlers.clear();
    position.handlerRunning = false;
    position.handlerUnstarted = false;
    // Every wait of the last game is gone with it: what was to end one closes unseen.
    waits.closeGone();

    saveData->setAutosaveMode(0);
    debugSkipTarget = 0;

    engineLog.takeSettings(settings);

    ports.messages->reset();

    tweens->finishTween(waits.transitionTween);
    waits.transitionTween = 0;
    waits.transitionWait = 0;

    ports.sounds->renewSets(services.makeSoundSet(), services.makeSoundSet());
    // A boot while the avoid screen shows (a load from its handler) must not let the new sounds be heard.
    if (ports.modes->isAvoidScreenShown()) ports.sounds->getSets().setMute(true);

    luaRunner.unbindAll();

    stage->resetLayers();

    if (!reset) {
        // What start-up refused before this log existed (a save folder outside the game).
        const std::string startupLog = CDynamicVariables::getInstance().getString("StartupLog");
        if (!startupLog.empty()) log(LOG_LEVEL_ERROR, "%s", startupLog.c_str());
        for (const char* name : {"s.bgmvol", "s.sevol", "s.videovol", "s.automodewait"})
            variables->setInt(name, kDefaultVolume);
        // A missing file on the very first start is no error: the defaults stay.
        (void)saveData->load("saveg.dat", false);
        (void)saveData->load("system.dat", false);
        setEngineInfoVariables();
    }

    std::string file = bootScript;
    if (loadScript(file)) return true;
    // The caret runs the script under the name it was filed by ("main" may have opened as "main.iet").
    position.caret.file = file;
    return false;
}

void CVelorin::setEngineInfoVariables() {
    const CDynamicVariables& store = CDynamicVariables::getInstance();
    variables->setInt("s.engineversion", kEngineVersion);
    variables->setInt("s.minimumsupportversion", kMinimumSupportVersion);
    variables->setInt("s.savedataversion", kSaveDataVersion);
    variables->setString("s.datapath", store.getString("GameDataPath"));
    variables->setString("s.savepath", store.getString("SaveDataPath"));
    variables->setString("s.copyright", kCopyright);
    variables->setInt("s.status.automode", 0);
    variables->setInt("s.status.commandskip", 0);
    variables->setInt("s.status.controlskip", 0);
    variables->setInt("s.status.alreadyread", 0);
    variables->setString("s.builddate", buildDate());
    int major = 0;
    int minor = 0;
    // An OS whose version cannot be read reports 0.0.
    (void)getWindowsVersion(major, minor);
    variables->setString("s.windowsversion", toString(major) + "." + toString(minor));
    variables->setInt("s.windowstouch", touch->isAvailable() ? 1 : 0);
}

}  // namespace velorin
