#include "app/win_main.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/save_folder.h"
#include "app/startup_message.h"
#include "app/system_ini.h"
#include "app/usage.h"
#include "display/tween_registry.h"
#include "foundation/dynamic_variables.h"
#include "foundation/file.h"
#include "foundation/file_name.h"
#include "foundation/os_functions.h"
#include "foundation/pack_file.h"
#include "foundation/timer.h"
#include "platform/files/fs.h"
#include "platform/files/save_directory.h"
#include "platform/fonts/fonts.h"
#include "platform/platform.h"
#include "platform/system/charset.h"
#include "platform/window/window.h"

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

// `programInGame` names the program as if it stood in the game folder: a game run from a folder of its
// own keeps its pack named after the program there. The program itself stays the last choice, since
// it may carry the pack and always opens.
void chooseRootPack(const std::string& applicationPath, const std::string& programInGame,
                    const std::string& gameDataPath) {
    rootPackPath = applicationPath;
    const std::string besideExecutable = CFileName(programInGame).getPathWithoutExtension() + ".pfs";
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

// The game path of the command line as an absolute engine path without "." or ".." levels and without
// a trailing separator: it becomes the game and save directories that the start-up report shows and
// scripts read. The levels are resolved on the OS form, where a separator can never be the second
// byte of a double-byte character.
std::string absoluteGamePath(const std::string& given) {
    std::filesystem::path path(given);
    if (path.is_relative()) path = std::filesystem::path(toOsPath(getCurrentDirectory())) / path;
    std::string normal = path.lexically_normal().string();
    // "game/" names the folder "game"; the root "/" keeps its one separator.
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return toEnginePath(normal);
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
    report += toShownPath(rootPackPath);
    report += diskFileOpens(rootPackPath) ? " <OK>" : " <NG>";
    report += utf8ToGame("\nパッチファイル状況: ");
    for (int i = 0; i <= 999; ++i) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", i);
        if (diskFileOpens(rootPackPath + suffix)) report += std::to_string(i) + " ";
    }
    report += utf8ToGame("\nホームディレクトリ: ") + toShownPath(settings.getString("GameDataPath"));
    report += utf8ToGame("\nセーブディレクトリ: ") + toShownPath(settings.getString("SaveDataPath"));
    report += utf8ToGame("\n起動スクリプトパス: ") + toShownPath(settings.getString("ini.Boot"));
    report += "\n";
    return report;
}

int winMain(const std::string& applicationPath, const std::string& commandLine, int showCommand,
            const std::string& gameFolder) {
    CDynamicVariables& settings = CDynamicVariables::getInstance();

    std::map<std::string, std::string> arguments;
    parseCommandLine(commandLine, arguments);
    settings.set("ApplicationArguments", arguments);
    settings.set("ApplicationPath", applicationPath);

    const std::string gameDataPath =
        gameFolder.empty() ? CFileName(applicationPath).getDirectory() : gameFolder;
    velorin::setCurrentDirectory(gameDataPath);
    settings.set("GameDataPath", gameDataPath);

    const std::string programInGame =
        gameFolder.empty() ? applicationPath : gameFolder + "\\" + CFileName(applicationPath).getFileName();
    chooseRootPack(applicationPath, programInGame, gameDataPath);
    const CEngineSettings engineSettings = loadSystemIni();

    if (screenSaverEndsAtOnce(engineSettings, arguments)) {
        CDynamicVariables::releaseInstance();
        return 0;
    }

    const CSaveFolder saveFolder =
        workOutSaveFolder(engineSettings.savePath, engineSettings.savePathCsidl, gameDataPath);
    // Before the save folder is kept or anything is written in it: such a folder takes no file.
    if (saveFolder.stopsStart) {
        showStartupError(saveFolder.refusal);
        CDynamicVariables::releaseInstance();
        return kExitFailure;
    }
    settings.set("SaveDataPath", saveFolder.path);
    // The engine log does not exist yet; the core writes the line once it does.
    if (!saveFolder.refusal.empty()) settings.set("StartupLog", saveFolder.refusal);
    platform::setSaveDirectory(saveFolder.path);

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
    std::string applicationPath = getExecutablePath();
    std::string gameFolder;
    if (arguments.size() >= 2 && arguments[0] == "--game") {
        const std::string given = arguments[1];
        first = 2;
        const std::string path = absoluteGamePath(given);
        if (!fileExists(path)) {
            // A player meets this through a launcher whose game has moved, so it is a box as well,
            // not only a line on a terminal nobody watches.
            showStartupError(utf8ToGame("The game path does not exist: ") + toShownPath(path));
            shutdown();
            return kExitFailure;
        }
        // A folder is run by this program; a file is the game's own executable.
        if (isDirectory(path)) {
            gameFolder = path;
        } else {
            applicationPath = path;
        }
    } else if (!arguments.empty() && arguments[0] == "--game") {
        std::fprintf(stderr, "velorin: --game needs a game folder or executable\n");
        return kExitFailure;
    } else {
        const int infoExit = answerInfoRequest(arguments, applicationPath);
        if (infoExit >= 0) return infoExit;
        // No game reads a word in "--": without --game it is most likely an option mistyped.
        noteUnknownOptions(arguments);
    }

    std::string commandLine;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        if (i > first) commandLine += ' ';
        commandLine += arguments[i];
    }

    const int exitCode = winMain(applicationPath, commandLine, SW_SHOWNORMAL, gameFolder);
    shutdown();
    return exitCode;
}

}  // namespace velorin
