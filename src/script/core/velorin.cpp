// CVelorin: construction, destruction, the modules and the small members the main window calls.
#include "script/core/velorin.h"

#include <ctime>

#include "app/main_window.h"
#include "foundation/dynamic_variables.h"
#include "foundation/pack_report.h"
#include "platform/system/charset.h"
#include "platform/window/window.h"
#include "script/services/minimal_services.h"

namespace velorin {

// Fallbacks for ports no module supplies; the message state needs the stage, so these are built
// only once the stage exists.
struct CVelorin::CStandIns {
    explicit CStandIns(IStage& stage) : messages(stage) {}

    CMinimalModes modes;
    CMessageState messages;
    CMinimalSounds sounds;
    CMinimalHttp http;
    CInputWindows inputWindows;
};

// Without a window (tests) the settings come from the dynamic-variables store instead.
CVelorin::CVelorin(CMainWindow* mainWindow, CCoreServices coreServices)
    : window(mainWindow),
      settings(window ? window->getSettings() : CEngineSettings::fromStore(CDynamicVariables::getInstance())),
      services(std::move(coreServices)),
      loader(services.scriptFiles),
      gameScripts(
          tagTable,
          [this](const std::string& name, std::string& bytes) { return loader.readFile(name, bytes); },
          [this](CODE_KIND kind, const std::string& name) {
              // Script code resolves through the loader's own lookup. Any other kind uses where
              // the file opens, with the name blanked when the opened file has no identity.
              if (kind == CODE_SCRIPT) return loader.whereLoads(name);
              CFileOrigin file = loader.whereOpens(name);
              return CScriptLoader::CScriptOrigin{file.identity.empty() ? std::string() : name,
                                                  std::move(file)};
          }),
      engineLog(services.console) {
    // The input first, so that it is the process-wide one; the stage chooses and starts the renderer.
    input = services.makeInput(window);
    touch = services.makeTouch(window);
    stage = services.makeStage(window);
    tweens = services.makeTweenRegistry();

    // Made after the input because the key configuration is built on it.
    keyConfig = services.makeKeyConfig(input);
    variables = std::make_shared<CVelorinVariables>();
    // The save data and the Lua bridge each take the core itself.
    saveData = services.makeSaveData(*this);
    lua = services.makeLua(*this);
    // Seeded from the clock in seconds, so two cores built in the same second draw the same
    // sequence.
    randomEngine.seed(static_cast<std::mt19937::result_type>(std::time(nullptr)));

    if (services.makeModules) modules = services.makeModules(*this);
    standIns = std::make_unique<CStandIns>(*stage);
    ports.modes = findModule<IModes>();
    if (!ports.modes) ports.modes = &standIns->modes;
    IInputWindowsOwner* windowsOwner = findModule<IInputWindowsOwner>();
    ports.inputWindows = windowsOwner ? &windowsOwner->getInputWindows() : &standIns->inputWindows;
    ports.inputWindows->dialog = services.makeDialog();
    ports.messages = findMessageState(*this);
    if (!ports.messages) ports.messages = &standIns->messages;
    // Null when the services make no backlog.
    ports.messages->backlog = makeBacklog();
    for (const std::unique_ptr<ITagModule>& module : modules) module->registerTags(tagTable);

    variables->addQuoteChar('\'');
    ports.http = findModule<IHttpRequest>();
    if (!ports.http) ports.http = &standIns->http;
    ports.debugLinks = findModule<IDebugLinks>();
    ports.video = findModule<IVideoSkip>();
    ports.sounds = findModule<ISoundPort>();
    if (!ports.sounds) ports.sounds = &standIns->sounds;
    // Two fresh sound sets replace whatever the sound port held.
    ports.sounds->renewSets(services.makeSoundSet(), services.makeSoundSet());

    loader.setLuaRunner(&luaRunner);
    // Loader messages go through the core's log, so they obey its mode and level.
    loader.setLogger([this](int level, const std::string& text) { log(level, "%s", text.c_str()); });
    // Before installCodeNames and the pack report, so the texts exist when anything may log.
    convertTexts();
    if (services.installCodeNames) services.installCodeNames(this);
    // The packs may have spoken before this core existed (the root pack holds system.ini when the
    // disk does not): their waiting lines come now, so the log must already write as the settings ask.
    engineLog.takeSettings(settings);
    installPackReport(this, [this](int level, const std::string& text) { log(level, "%s", text.c_str()); });
}

CVelorin::~CVelorin() {
    // Unhooks only if the installed code names are still this core, so a later core's registration
    // is not undone.
    if (services.installCodeNames && &codeNames() == this) services.installCodeNames(nullptr);
    removePackReport(this);
    // The registry outlives the core; the reset fade must not finish into a core that is gone.
    tweens->stopTween(waits.transitionTween);
}

void CVelorin::convertTexts() {
    using platform::utf8ToGame;
    // The messages are written in UTF-8 and converted once here into the game's character set.
    texts.unknownTag = utf8ToGame("未知のタグ、または未定義のマクロです。");
    texts.placeNotFound = utf8ToGame("指定された場所は見つかりません。");
    texts.badParameter = utf8ToGame("パラメータが不正です。");
    texts.bootFailed = utf8ToGame("起動スクリプトの読み込みに失敗しました。");
    texts.startupErrorCaption = utf8ToGame("起動エラー");
    texts.debugReload = utf8ToGame(
        "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
        "スクリプトを編集した場合は、\n実行位置がずれることによって、\n異常な動作になることがあります。");
    texts.debugCaption = utf8ToGame("デバッグ");
    texts.layerNotFound = utf8ToGame("指定されたレイヤーが見つかりません。");
    texts.fileNotFound = utf8ToGame("指定されたファイルは見つからないか、非対応形式です。");
    texts.callTooDeep = utf8ToGame("呼び出しの入れ子が深すぎます。");
}

// The first boot is the non-reset one, which also sets volume defaults and reads global and system
// data.
bool CVelorin::start() { return boot(false); }

std::shared_ptr<IBacklog> CVelorin::makeBacklog() {
    return services.makeBacklog ? services.makeBacklog(*this) : nullptr;
}

void CVelorin::draw() { stage->draw(); }

// A nonzero debug-skip target counts as a debug skip.
bool CVelorin::isSkipping() const { return ports.modes->isSkipping(debugSkipTarget != 0); }

// Passes the current frame time so the modes can time the cursor.
void CVelorin::showCursorOnMove() { ports.modes->onMouseMove(now); }

void CVelorin::setWheel(bool up) { input->setWheel(up); }

bool CVelorin::isSoftwareRenderer() const { return stage->isSoftwareRenderer(); }

// Both bounds are inclusive, so there are 65536 possible values.
int CVelorin::random() { return std::uniform_int_distribution<int>{0, 65535}(randomEngine); }

}  // namespace velorin
