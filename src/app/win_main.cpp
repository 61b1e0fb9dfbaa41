#include "app/win_main.h"

#include <cstdio>
#include <map>
#include <memory>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/startup_message.h"
#include "app/system_ini.h"
#include "display/tween_registry.h"
#include "foundation/dynamic_variables.h"
#include "foundation/file.h"
#include "foundation/file_name.h"
#include "foundation/os_functions.h"
#include "foundation/pack_file.h"
#include "foundation/timer.h"
#include "platform/charset.h"
#include "platform/fonts.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/save_directory.h"
#include "platform/window.h"

namespace velorin {

using namespace platform;

namespace {

constexpr int kExitFailure = 1;
const char kMainWindowClass[] = "Velorin";
constexpr int kIconResource = 1;

// True when a plain disk file (never the pack lookup) can open the path.
bool diskFileOpens(const std::string& path) {
    CFile probe;
    if (probe.open(path)) return false;
    probe.close();
    return true;
}

void showStartupError(const std::string& text) {
    showStartupMessage(nullptr, text, utf8ToGame("起動エラー"), MB_OK | MB_ICONERROR);
}

void chooseRootPack(const std::string& applicationPath, const std::string& gameDataPath) {
    rootPackPath = applicationPath;
    const std::string besideExecutable = CFileName(applicationPath).getPathWithoutExtension() + ".pfs";
    if (diskFileOpens(besideExecutable)) {
        rootPackPath = besideExecutable;
    } else if (diskFileOpens(gameDataPath + "\\root.pfs")) {
        rootPackPath = gameDataPath + "\\root.pfs";
    }
}

// True when the screen-saver switches end the program before any window exists.
bool screenSaverEndsAtOnce(const CEngineSettings& settings,
                           const std::map<std::string, std::string>& arguments) {
    if (!settings.screenSaver) return false;
    if (arguments.count("p") || arguments.count("P")) return true;
    if (arguments.count("s") || arguments.count("S")) return false;
    messageBox(nullptr, settings.screenSaverTitle, "", MB_OK);
    return true;
}

std::string workOutSaveDirectory(const CEngineSettings& settings, const std::string& gameDataPath) {
    const std::string& savePath = settings.savePath;
    if (savePath.empty()) return gameDataPath;
    const int csidl = settings.savePathCsidl;
    const std::string directory = (csidl < 0 ? gameDataPath : getSpecialFolderPath(csidl)) + "\\" + savePath;
    // Not reported here: the writers of save files report their own failures.
    (void)createDirectories(directory);
    return directory;
}

DWORD windowStyle(const CEngineSettings& settings) {
    if (settings.frameless) return WS_POPUP;
    if (settings.resizable) return WS_OVERLAPPEDWINDOW;
    return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
}

}  // namespace

std::string makeStartupReport() {
    const CDynamicVariables& settings = CDynamicVariables::getInstance();
    std::string report = utf8ToGame("起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: ");
    report += rootPackPath;
    report += diskFileOpens(rootPackPath) ? " <OK>" : " <NG>";
    report += utf8ToGame("\nパッチファイル状況: ");
    for (int i = 0; i <= 999; ++i) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", i);
        if (diskFileOpens(rootPackPath + suffix)) report += std::to_string(i) + " ";
    }
    report += utf8ToGame("\nホームディレクトリ: ") + settings.getString("GameDataPath");
    report += utf8ToGame("\nセーブディレクトリ: ") + settings.getString("SaveDataPath");
    report += utf8ToGame("\n起動スクリプトパス: ") + settings.getString("ini.Boot");
    report += "\n";
    return report;
}

int winMain(const std::string& applicationPath, const std::string& commandLine, int showCommand) {
    CDynamicVariables& settings = CDynamicVariables::getInstance();

    std::map<std::string, std::string> arguments;
    parseCommandLine(commandLine, arguments);
    settings.set("ApplicationArguments", arguments);
    settings.set("ApplicationPath", applicationPath);

    const std::string gameDataPath = CFileName(applicationPath).getDirectory();
    velorin::setCurrentDirectory(gameDataPath);
    settings.set("GameDataPath", gameDataPath);

    chooseRootPack(applicationPath, gameDataPath);
    const CEngineSettings engineSettings = loadSystemIni();

    if (screenSaverEndsAtOnce(engineSettings, arguments)) {
        CDynamicVariables::releaseInstance();
        return 0;
    }

    const std::string saveDirectory = workOutSaveDirectory(engineSettings, gameDataPath);
    settings.set("SaveDataPath", saveDirectory);
    platform::setSaveDirectory(saveDirectory);

    // The system fonts are the kind of font that always draws; without any, no text would show.
    if (!platform::anyFontInstalled()) {
        showStartupError(
            utf8ToGame("No installed font can draw text. Install a Japanese font, for example "
                       "the Debian package fonts-ipafont-gothic."));
        CDynamicVariables::releaseInstance();
        return kExitFailure;
    }

    int exitCode = 0;
    auto window = std::make_unique<CMainWindow>(engineSettings);
    const DWORD style = windowStyle(engineSettings);
    if (!window->create(CWindow::CENTERED, CWindow::CENTERED, engineSettings.width, engineSettings.height,
                        kIconResource, kMainWindowClass, "", style, showCommand, nullptr)) {
        window->run();
    } else if (!window->getHandle()) {
        showStartupError(
            utf8ToGame("ウィンドウの生成に失敗しました。\n"
                       "デスクトップ解像度が低すぎることが原因の可能性があります。"));
        exitCode = kExitFailure;
    } else {
        showStartupError(makeStartupReport());
        exitCode = kExitFailure;
    }

    window.reset();
    CDynamicVariables::releaseInstance();
    freeNativeModules();
    CTimer::releaseInstance();
    deleteAllTweens();
    return exitCode;
}

int runMain(const std::vector<std::string>& arguments) {
    std::size_t first = 0;
    std::string applicationPath;
    if (arguments.size() >= 2 && arguments[0] == "--game") {
        const std::string given = arguments[1];
        first = 2;
        std::string path = toEnginePath(given);
        if (path.empty() || path[0] != '\\') path = getCurrentDirectory() + "\\" + path;
        // "game/" names the folder "game"; the root "/" keeps its one separator.
        while (path.size() > 1 && path.back() == '\\') path.pop_back();
        if (!fileExists(path)) {
            std::fprintf(stderr, "velorin: the game path does not exist: %s\n", given.c_str());
            return kExitFailure;
        }
        applicationPath = isDirectory(path) ? path + "\\velorin" : path;
    } else if (!arguments.empty() && arguments[0] == "--game") {
        std::fprintf(stderr, "velorin: --game needs a game folder or executable\n");
        return kExitFailure;
    } else {
        applicationPath = getExecutablePath();
    }

    std::string commandLine;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        if (i > first) commandLine += ' ';
        commandLine += arguments[i];
    }

    const int exitCode = winMain(applicationPath, commandLine, SW_SHOWNORMAL);
    shutdown();
    return exitCode;
}

}  // namespace velorin
