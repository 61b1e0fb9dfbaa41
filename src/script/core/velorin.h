#pragma once
// CVelorin: the engine core, one per main window. It keeps the script state (loaded scripts, the
// current execution position and the call stack, the status machine), runs tags through the tag
// table, and owns the tag modules that fill that table and hold the state of their tags. Modules
// reach the core through the tag context it implements; the core reaches each subsystem through the
// port that subsystem defines in its own folder (the screen, input, sound, save, network, message
// layers), found among the modules or made by the factories it is built with (script/services/).
//
// The members are split by concern over several sources: construction (velorin.cpp), boot
// (velorin_boot.cpp), the executor (velorin_exec.cpp), the status machine (velorin_status.cpp), the
// frame update (velorin_update.cpp), the moves of a position (velorin_flow.cpp), handler runs, the
// click-wait glyph and the ends of dialogs and transitions (velorin_handlers.cpp), what the save
// data asks of the engine and the core's own part of a scene (velorin_scene.cpp, core_scene.cpp).
//
// Its state is a list of parts, each with the code that keeps it: the ports and the modules; the
// script position with the block of a script that runs as written (CScriptPosition below); the
// waits ended from outside the frame's checks, with the transition's, and what ends them
// (CScriptWaits, script_waits.h); the read marks (CReadMarks below); the engine log with the notes
// it writes once per place (CEngineLog, engine_log.h); the Lua event functions with what runs the
// scripts' Lua blocks (CLuaRunner, script/lua/lua_runner.h).
#include <array>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/engine_core.h"
#include "foundation/code_names.h"
#include "foundation/point.h"
#include "foundation/rect.h"
#include "foundation/serializer.h"
#include "net/net_port.h"
#include "script/core/engine_log.h"
#include "script/core/script_waits.h"
#include "script/guard/game_scripts.h"
#include "script/language/script_block.h"
#include "script/language/script_loader.h"
#include "script/lua/lua_runner.h"
#include "script/services/core_services.h"
#include "script/services/mode_services.h"
#include "script/tag_context.h"
#include "script/values/velorin_variables.h"
#include "sound/sound_port.h"
#include "sound/video_port.h"
#include "text/message_state.h"

namespace velorin {

class CMainWindow;

class CVelorin : public IEngineCore,
                 public ITagContext,
                 public ISaveHost,
                 public ISceneOwner,
                 public ILuaHost,
                 public ICodeNames {
public:
    using CCaret = velorin::CCaret;
    using TagHandler = velorin::TagHandler;
    // The shell knows the end status too; inside the core it is the script status.
    using CScriptStatus::STATUS_END;

    // The engine's input and key configuration (script/core/velorin_input.h).
    class CVelorinInput;
    class CVelorinKeyConfig;

    // The Lua event functions the engine calls by name.
    enum LUA_EVENT : int {
        LUA_ON_ENTER_FRAME,
        LUA_ON_CLICK_WAIT_IN,
        LUA_ON_CLICK_WAIT_OUT,
        LUA_ON_SAVE,
        LUA_ON_LOAD,
        LUA_ON_DEBUG_SKIP_OUT,
        LUA_EVENT_COUNT
    };

    // Builds the core for the main window (null in tests: nothing is then shown or presented).
    // Nothing is loaded and no script runs before start.
    explicit CVelorin(CMainWindow* window, CCoreServices services);
    ~CVelorin() override;
    CVelorin(const CVelorin&) = delete;
    CVelorin& operator=(const CVelorin&) = delete;

    // ---- the main window's calls (IEngineCore) ----
    // The first boot. True on failure (the boot script cannot be loaded).
    [[nodiscard]] bool start() override;
    void update(uint32_t now) override;
    void draw() override;
    int getStatus() const override { return position.caret.getStatus(); }
    // True when skip is allowed and command skip, control skip or a debug skip is on.
    bool isSkipping() const override;
    // True when the script's window-button handler ran; the window then does not act itself.
    bool onWindowButton(int button) override;
    void onScreenResized() override;
    void onDisplayModeChanged() override;
    void showCursorOnMove() override;
    void saveAutosave() override;
    void setWheel(bool up) override;
    bool isSoftwareRenderer() const override;

    // ---- boot ----
    // Puts the core into the state of a freshly started game and loads the boot script. The first
    // boot (reset false) also sets the volume defaults, reads the global and system data and writes
    // the engine information variables. True when the boot script cannot be loaded.
    [[nodiscard]] bool boot(bool reset) override;
    void setEngineInfoVariables();

    // ---- executor and log ----
    // Runs one tag: "$" evaluation, trace, Lua tag filter, then the handler or the macro lookup.
    void execTag(CScriptBlock tag, bool replay) override;
    // Runs a tag as a block of one of the game's scripts runs: only the values it computes ask the
    // gate, never its name (what a test or a tool hands the core as the game's own).
    void execScriptTag(CScriptBlock tag, bool replay) { runTag(std::move(tag), replay, true); }
    bool refusesComputed(CODE_KIND kind, const std::string& value, const std::string& tag,
                         const std::string& key, const CScriptBlock::Attributes& attributes,
                         bool fromVariables = true) override;
    // Calls the tag as the label of that name in the macro files; logs it when none has it.
    void execMacro(const CScriptBlock& tag, bool replay);
    void logV(int level, const char* format, va_list arguments) override;

    // ---- status machine ----
    void setStatus(STATUS status) override;
    void restoreStatus() override;
    WaitToken beginWait(STATUS status, std::function<void()> onGone = {}, bool entry = false) override;
    bool endWait(WaitToken token) override;
    bool holdsWait(WaitToken token) const override { return waits.find(token) != nullptr; }

    // ---- scripts, positions and the call stack ----
    // Loads a script unless it is filed already; `file` becomes the key it is filed under.
    [[nodiscard]] bool loadScript(std::string& file) override;
    // The blocks of a loaded script, or null; never files anything.
    const CScriptFile* findScript(const std::string& file) const override { return loader.find(file); }
    [[nodiscard]] bool jump(std::string file, const std::string& label) override;
    [[nodiscard]] bool call(const std::string& file, const std::string& label) override;
    // True when the call stack was empty (nothing changed).
    bool returnFromCall() override;

    // ---- modes and handler blocks ----
    // False when the handler ran; true for an empty block or a failed jump or call.
    bool runHandlerNow(const CScriptBlock& handler) override;
    // A switch's or a link's handler: now, unless another handler has just moved the script and
    // none of it has run yet, or an earlier switch's handler still waits; then in turn behind it,
    // as a queued event handler.
    void runHandler(const CScriptBlock& handler, std::function<void()> showState) override;
    // A layer event's, sound end's or tween end's handler: it runs now in statuses 0, 1, 3 and 4,
    // and is queued until the next restoreStatus otherwise. One that comes while an earlier one has
    // not yet reached a wait is queued behind it and runs when the script waits again, unless
    // `stillMeant` then says its layer is gone.
    void runOrQueueHandler(const CScriptBlock& handler, std::function<bool()> stillMeant) override;
    void takeClick() override { clickTaken = true; }
    // The current message layer's click-wait glyph (its page glyph when a page clear comes next).
    void showClickGlyph();
    void hideClickGlyph();
    // The first queued event handler still meant, unless one runs already: each handler of a frame
    // runs as if it had come alone, after the one before has taken the script to a wait.
    void runQueuedHandler();
    // Flips the stage and returns to the status before the transition; does nothing once the
    // transition has ended, so the tween's completion and a click may both call it.
    void finishTransition();
    // The dialog's end: 1 for OK, 0 for Cancel, and the entered text.
    void onDialogClosed(WaitToken wait, int result, const std::string& text) override;
    // The text entered in the text field or the IME line, and their end.
    void onInputText(const std::string& variable, const std::string& text) override;
    void onInputClosed(WaitToken wait) override;

    // One draw from the random generator: 0 to 65535.
    int random() override;
    std::mt19937& getRandomEngine() override { return randomEngine; }
    void toggleDisplayMode() override { onDisplayModeChanged(); }

    // ---- accessors ----
    const CTagTable& getTagTable() const { return tagTable; }
    CScriptLoader& getLoader() { return loader; }
    // The game's own scripts, read without running them, where the game lives now.
    CGameScripts& getGameScripts();
    // What the running game holds beyond its files: its macros now, the functions its Lua defined.
    CGameScripts::CRunning runningGame();
    int runningLine() const override;

    // ---- the tag context ----
    CVelorinVariables& getVariables() override { return *variables; }
    CCaret& getCaret() override { return position.caret; }
    std::deque<CCaret>& getCallStack() override { return position.callStack; }
    void defer(std::function<void()> call) override { deferredCalls.push_back(std::move(call)); }
    std::vector<std::string>& getMacroFiles() override { return position.macroFiles; }
    void startFadeTransition(uint32_t ms) override;
    void startTransition(std::function<void(int)> setter, int from, int to, uint32_t ms) override;
    void waitForTransition(STATUS status) override { waits.transitionWait = beginWait(status); }
    const CTexts& getTexts() const override { return texts; }
    uint32_t getNow() const override { return now; }
    int getDebugMode() const override { return engineLog.debugMode; }
    CEngineLog& getEngineLog() override { return engineLog; }
    void reloadScripts() override;
    int32_t getDebugSkipTarget() const override { return debugSkipTarget; }
    void setDebugSkipTarget(int32_t index) override { debugSkipTarget = index; }
    const CEngineSettings& getSettings() const override { return settings; }
    int getCharset() const override { return charset; }
    CMainWindow* getWindow() const override { return window; }
    IStage& getStage() override { return *stage; }
    ITweenRegistry& getTweens() override { return *tweens; }
    IInput& getInput() override { return *input; }
    IKeyConfig& getKeyConfig() override { return *keyConfig; }
    ITouch& getTouch() override { return *touch; }
    ISaveData& getSaveData() override { return *saveData; }
    ILuaBridge& getLua() override { return *lua; }
    IModes& getModes() override { return *ports.modes; }
    std::shared_ptr<IBacklog> makeBacklog() override;
    const std::vector<std::unique_ptr<ITagModule>>& getModules() const override { return modules; }

    // ---- what the save data asks of the engine (ISaveHost, velorin_scene.cpp) ----
    void logSaveError(const std::string& line) override;
    std::map<std::string, std::set<int32_t>>& getReadMarks() override { return readMarks.blocks; }
    void saveVariables(CSerializer& serializer, const std::string& prefix, int32_t tag) override;
    void storeVariables(std::map<std::string, std::string>& texts) override;
    bool isGlobalDirty() const override;
    void setGlobalDirty(bool dirty) override;
    void onSaveFile(bool loaded, const std::string& file) override;
    std::vector<ISceneOwner*> getSceneOwners() override;
    bool refuseScene(const CSceneFields& staged) override;
    // Boots, loads the saved scripts, drops what may not run, lets every owner take its part,
    // repairs the call stack, then rebuilds the screen and the sound with replayed tags.
    void restoreScene(CSceneFields& staged, ISceneSteps& steps) override;

    // ---- what the Lua bridge asks of the engine (ILuaHost) ----
    ITagContext& getTagContext() override { return *this; }
    bool readGameFile(const std::string& name, std::string& bytes) override {
        return loader.readFile(name, bytes);
    }
    void setLuaEventFunction(int event, std::string function) override {
        luaRunner.bind(event, std::move(function));
    }
    // Whether the game's code bound `function` to the event (LUA_EVENT) in this run.
    bool boundInThisRun(int event, const std::string& function) const {
        return luaRunner.boundInThisRun(event, function);
    }
    // The function the event called when the load that runs now began: what a saved function the
    // load drops leaves in place.
    const std::string& getLuaHandlerBeforeLoad(int event) const { return luaRunner.getBeforeLoad(event); }

    // ---- which of the game's files the engine loads as code (ICodeNames, asked by the file guard) ----
    const char* whyCode(const std::string& name) override { return getGameScripts().whyCode(name); }
    const char* whyLinkedTo(const std::string& path) override { return getGameScripts().whyLinkedTo(path); }

    // ---- the core's own part of a scene (ISceneOwner, script/core/core_scene.h) ----
    std::string_view getSceneOwner() const override { return "core"; }
    void transferScene(CSceneFields& fields) override;
    std::unique_ptr<ISceneStage> stageScene() override;

    // ---- what the engine's parts and the Lua bridge reach besides the tag context ----
    // The ports found among the modules, or their stand-ins.
    ISoundPort& getSounds() { return *ports.sounds; }
    CMessageState& getMessages() { return *ports.messages; }
    CInputWindows& getInputWindows() { return *ports.inputWindows; }
    // The Lua function an event calls; empty for none.
    const std::string& getLuaHandler(LUA_EVENT event) const { return luaRunner.getFunction(event); }
    // An event handler waiting for the status to come back or the script to wait, with what says
    // whether the layer it was set on is still there (empty: it has none). A switch's handler
    // carries what shows the state its switch left, and may have no block when it only keeps that
    // state's turn.
    struct CQueuedHandler {
        CScriptBlock block;
        std::function<bool()> stillMeant;
        std::function<void()> showState = {};
        bool fromSwitch = false;
    };
    const std::deque<CQueuedHandler>& getQueuedHandlers() const { return position.queuedHandlers; }

    // ---- for tests: state that no engine path changes once the core is made ----
    CEngineSettings& editSettings() { return settings; }
    CTagTable& editTagTable() { return tagTable; }

private:
    // What the core keeps for modules it runs without.
    struct CStandIns;

    void convertTexts();
    // A jump's move of the position, which a call makes too.
    [[nodiscard]] bool moveTo(std::string file, const std::string& label);
    // The level-1 line about a call beyond MAX_CALL_DEPTH.
    void logCallTooDeep(int line);
    // One level-1 line for a handler whose jump or call found no script or label; once per handler.
    void logHandlerPlaceNotFound(const CScriptBlock& handler);
    // One level-1 line for a handler whose tag is neither a tag nor a macro, at the place its
    // setting tag ran (`origin`, whose file is empty when no save kept it); once per place and tag.
    void logUnknownHandler(const CScriptBlock& tag, const CHandlerOrigin& origin);
    // A jump from line `line` of `from`, inside `routine`, has just moved the caret: one level-2
    // line, once for each place, when it leaves open the right-click routine or the call of a macro
    // or handler, which each use then leaves one level deeper. True when it leaves one open.
    bool noteCallLeftOpen(const std::string& from, int line, const CCaret::CRoutine& routine);
    // The gate for a tag about to run: its name and every code value when it is no block of a
    // script as written, else the values its script computed (`computed`).
    bool refusesComputedTag(const CScriptBlock& tag, bool asWritten,
                            const std::vector<std::string>& computed);
    // Once per place, the note on standard error when the unknown tag came from a line tag.
    void noteUnknownLineTag(const CScriptBlock& tag);

    // The status loop of the frame update.
    void runStatusLoop();
    // One pass in status 0; false when the update is to end.
    bool runOnePass(bool& done);
    // The shared pass of statuses 1, 3 and 4; false when the update is to end.
    bool runWaitingPass(bool& done);
    void endDebugSkip();
    // Calls a Lua event function, with the attributes as its second argument when there are any; a
    // failure is logged once and the function forgotten.
    void callLuaEvent(LUA_EVENT event, const char* label, const CScriptBlock::Attributes& attributes = {});
    // Replaces "$..." by its value, evaluated once per leading "$".
    std::string evaluateDollars(const std::string& value);
    // execTag for a tag that is (`asWritten`) or is not a block of a script as the game wrote it.
    void runTag(CScriptBlock tag, bool replay, bool asWritten);
    // After a load, the script position and the call-stack positions whose script changed since
    // the save move to the block that stood there.
    void repairPositions();
    void repairPosition(CCaret& caret);
    // Where the caret's saved block stands in its script now: its own index when it has no copy;
    // none when the script is not loaded or holds no block equal to the copy.
    std::optional<int32_t> findSavedPosition(const CCaret& caret) const;
    // True, logged once, when a position of the read scene cannot be found again (the scripts it
    // names are loaded for the search).
    bool refusesRepair(const CSceneFields& staged);
    void logRepairFailed(const CCaret& caret);

    // A load's staged core state puts itself in place.
    friend class CCoreSceneStage;

    // Where the script runs and what it returns to.
    struct CScriptPosition {
        CCaret caret;
        // What a save writes as the copy of the block at the caret's position.
        CScriptBlock caretBlock;
        std::deque<CCaret> callStack;
        // Event handlers that came in a status that does not run them, until the next restoreStatus,
        // or behind a handler still running, until the script waits again; and switches' handlers
        // set off beside a handler not yet begun, until then too.
        std::deque<CQueuedHandler> queuedHandlers;
        // A handler has moved the script and the script has not waited since.
        bool handlerRunning = false;
        // A handler has moved the script and not one pass has run since: what else the same frame
        // sets off waits behind it.
        bool handlerUnstarted = false;
        // The files searched for a macro, in order.
        std::vector<std::string> macroFiles;
        // The block of a script that runs now as written, and its index; null and -1 while none
        // does (a queued tag, a handler's, Lua's, a replay).
        const CScriptFile* writtenScript = nullptr;
        int32_t writtenBlock = -1;

        // Runs `run` as the block `index` of `script` as written (null and -1: as no such block),
        // then puts back the block that ran around it.
        template <typename Run>
        void runAsWritten(const CScriptFile* script, int32_t index, Run&& run) {
            const CScriptFile* outerScript = std::exchange(writtenScript, script);
            const int32_t outerBlock = std::exchange(writtenBlock, index);
            run();
            writtenScript = outerScript;
            writtenBlock = outerBlock;
        }
        // Whether the caret stands just past the block that runs as written, in `caretScript` (the
        // script its file names): where a tag of the script as written has left it.
        bool standsPastWritten(const CScriptFile* caretScript) const {
            return writtenBlock >= 0 && caret.blockIndex == writtenBlock + 1 && caretScript == writtenScript;
        }
    };

    // The blocks of each script already read, as the system data keeps them, and whether the block
    // that runs now had been (what "s.status.alreadyread" shows).
    struct CReadMarks {
        std::map<std::string, std::set<int32_t>> blocks;
        bool currentRead = false;

        // The block `index` of a script, whose marks are `marks`, runs: it is read from now on. What
        // "s.status.alreadyread" is to show when that changes: whether the block had been read.
        std::optional<int> see(std::set<int32_t>& marks, int32_t index) {
            const bool wasRead = !marks.insert(index).second;
            if (wasRead == currentRead) return std::nullopt;
            currentRead = wasRead;
            return wasRead ? 1 : 0;
        }
    };

    // The ports of other subsystems, found among the modules once they are made; stand-ins where a
    // module is missing, except the debugging links and the movie's skip mode, which are then null.
    struct CModulePorts {
        IModes* modes = nullptr;
        // The message-layer tags' state with the backlog.
        CMessageState* messages = nullptr;
        // The input-window tags' windows.
        CInputWindows* inputWindows = nullptr;
        // The sound tags' sets.
        ISoundPort* sounds = nullptr;
        // What status 8 waits for (the HTTP tags' request).
        IHttpRequest* http = nullptr;
        IDebugLinks* debugLinks = nullptr;
        // How the player may end the full-window movie (the video tag's skip mode).
        const IVideoSkip* video = nullptr;
    };

    // In the order of construction.
    CMainWindow* window;
    CEngineSettings settings;
    CCoreServices services;
    std::shared_ptr<IInput> input;
    std::shared_ptr<ITouch> touch;
    std::shared_ptr<IStage> stage;
    std::shared_ptr<ITweenRegistry> tweens;
    CTagTable tagTable;
    // The tag modules, in the order they were made and registered their tags.
    std::vector<std::unique_ptr<ITagModule>> modules;
    CModulePorts ports;
    std::shared_ptr<IKeyConfig> keyConfig;
    std::shared_ptr<CVelorinVariables> variables;
    std::shared_ptr<ISaveData> saveData;
    std::shared_ptr<ILuaBridge> lua;
    uint32_t now = 0;
    std::vector<std::function<void()>> deferredCalls;
    std::mt19937 randomEngine;
    int charset = 0;
    // The loaded scripts with their labels, by the name they are filed under.
    CScriptLoader loader;
    // What a save and a computed script name are checked against.
    CGameScripts gameScripts;
    // The name of the tag whose handler runs now, innermost; empty outside the executor.
    std::string runningTagName;
    CReadMarks readMarks;
    // A layer's click handler took the click of this frame (takeClick).
    bool clickTaken = false;
    CScriptPosition position;
    int32_t debugSkipTarget = 0;
    CEngineLog engineLog;
    // The waits of the position and of the call stack.
    CScriptWaits waits{position.caret, position.callStack};
    std::unique_ptr<CStandIns> standIns;
    // Runs the Lua blocks of the scripts as they load, and keeps the Lua event functions.
    CLuaRunner luaRunner{lua};
    CTexts texts;
};

}  // namespace velorin
