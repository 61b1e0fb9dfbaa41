#pragma once
// What a tag sees of the engine core: the variables, the caret and the status, moves of the
// position (jump, call, return), the log, handler runs, the few services a tag needs, and the other
// tag modules. Tag modules include this instead of the core, so that the core does not grow with
// every subsystem: a module owns its own state and registers its own tag names.
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/engine_settings.h"
#include "script/core/caret.h"
#include "script/core/engine_log.h"
#include "script/language/script_block.h"
#include "script/tag_table.h"

namespace velorin {

class CMainWindow;
struct CScriptFile;
class CVelorinVariables;
class IStage;
class ITweenRegistry;
class IInput;
class IKeyConfig;
class ITouch;
class ISaveData;
class ILuaBridge;
class ITagModule;
class IModes;
class IBacklog;

class ITagContext : public CScriptStatus {
public:
    // The engine's own messages, converted into the game's character set once the boot knows it.
    struct CTexts {
        std::string unknownTag;
        std::string placeNotFound;
        std::string badParameter;
        std::string bootFailed;
        std::string startupErrorCaption;
        std::string debugReload;
        std::string debugCaption;
        std::string layerNotFound;
        std::string fileNotFound;
        std::string callTooDeep;
    };

    virtual ~ITagContext() = default;

    // ---- variables, position and status ----
    virtual CVelorinVariables& getVariables() = 0;
    virtual CCaret& getCaret() = 0;
    virtual std::deque<CCaret>& getCallStack() = 0;
    virtual void setStatus(STATUS status) = 0;
    virtual void restoreStatus() = 0;
    // True when skip is allowed and command skip, control skip or a debug skip is on.
    virtual bool isSkipping() const = 0;

    // ---- waits that an end from outside the frame's checks finishes ----
    // The current position waits in `status` (through setStatus) until endWait with the token
    // returned; 0 when the status cannot change now (a load restores). `onGone` runs when the wait
    // is gone before its end: its position went elsewhere (a jump, a load, a reset) and what was to
    // end it must close without a trace. `entry`: the wait is one that a load must make anew (a text
    // entry, a wait for a movie layer that the load starts again), so a save puts it back at its tag
    // when the script as written opened it there.
    virtual WaitToken beginWait(STATUS status, std::function<void()> onGone = {}, bool entry = false) = 0;
    // Ends the wait of the token wherever its position is: the current one returns to its status
    // before the wait; one a handler interrupted goes on when it is current again. False, and
    // nothing changes, when that wait is gone.
    virtual bool endWait(WaitToken token) = 0;
    // Whether a position still waits on the token.
    virtual bool holdsWait(WaitToken token) const = 0;

    // ---- scripts and moves of the position (each true on failure) ----
    // Loads a script unless it is filed already; `file` becomes the key it is filed under.
    [[nodiscard]] virtual bool loadScript(std::string& file) = 0;
    // The blocks of a loaded script, or null; never files anything.
    virtual const CScriptFile* findScript(const std::string& file) const = 0;
    // The line of the block the caret ran last; 0 when it ran none of its script.
    virtual int runningLine() const = 0;
    // A jump out of the script that the right-click routine or a macro's or handler's call runs
    // in leaves that call open: one level-2 line says so, once for each place that jumps.
    [[nodiscard]] virtual bool jump(std::string file, const std::string& label) = 0;
    // Fails (with its own log line) when calls already nest MAX_CALL_DEPTH deep.
    [[nodiscard]] virtual bool call(const std::string& file, const std::string& label) = 0;
    static constexpr size_t MAX_CALL_DEPTH = 10000;
    bool isCallStackFull() { return getCallStack().size() >= MAX_CALL_DEPTH; }
    // True when the call stack was empty (nothing changed).
    virtual bool returnFromCall() = 0;
    // Runs one tag that is no block of a script as written (built by Lua or from text, queued, a
    // handler's, replayed): "$" evaluation, the gate for its name and code values (refusesComputed),
    // trace, Lua tag filter, then the handler or the macro lookup.
    virtual void execTag(CScriptBlock tag, bool replay) = 0;
    // The one gate for a name computed at run time (by variables, and so by a save, or by Lua) that
    // selects code or a tag reaching outside: the game must write it itself (script/guard/game_scripts.h,
    // whyNotWritten). True, after one level-1 line, when it does not; the caller then runs nothing
    // of it and the game goes on. `value` stands in the attribute `key` of the tag `tag` (`key`
    // empty: `value` is the tag's own name), which runs with `attributes`. Every route asks here:
    // the executor for a tag that is no block of a script as written (built by Lua or from text,
    // queued, a handler's, replayed) and for the values a script computes, script loading, handler
    // files and Lua's include. `fromVariables`: the value may have come from variables, which the
    // line then says; a handler's file was written as it is, or judged when it was set.
    [[nodiscard]] virtual bool refusesComputed(CODE_KIND kind, const std::string& value,
                                               const std::string& tag, const std::string& key,
                                               const CScriptBlock::Attributes& attributes,
                                               bool fromVariables = true) = 0;
    // Runs a handler block (file and label, or a tag in "handler") at once, whatever else runs: for
    // the handlers asked only at a wait when nothing else runs (keys, the screen's direction), a
    // modal screen's opening, a request's result, and the window button, which needs the answer.
    // False when the handler ran; true for an empty block or a failed jump or call. Until the
    // script next waits, handlers that come through runOrQueueHandler wait behind it.
    virtual bool runHandlerNow(const CScriptBlock& handler) = 0;
    // Runs the handler that a switch sets off (auto mode, the skips, hide mode and the backlog left)
    // or a link's target, where the switch or the click happens: it moves the script now, so that it
    // runs first on the next pass and sees the state its switch set. Only when another handler has
    // moved the script and not one pass of it has run yet (two things of one frame, as a click that
    // stops auto mode and a layer's click) does it wait its turn behind that one, until the script
    // next waits: on top of it, it would run first and inside that handler's call, or jump from
    // under it. Switches' handlers keep the order of their switches: one set off while an earlier
    // one still waits its turn waits behind it, even without a handler of its own. `showState`, when
    // given, shows again the state this switch left (its status variable) as a handler that waited
    // begins, so that each reads its own switch's state and the last leaves the mode's.
    virtual void runHandler(const CScriptBlock& handler, std::function<void()> showState) = 0;
    // Runs the handler of something the player or the clock did (a layer event, a sound's or a
    // tween's end) as if it had come alone: now in statuses 0, 1, 3 and 4 unless an earlier handler
    // has not yet brought the script to a wait, else queued until the next wait (or the next
    // restoreStatus in the other statuses). `stillMeant`, when given, is asked before a queued
    // handler runs: false (the layer it was set on deleted or made anew since) drops it.
    virtual void runOrQueueHandler(const CScriptBlock& handler, std::function<bool()> stillMeant) = 0;
    // A layer's click handler or a text link took this frame's click: it does not also complete the
    // text or end a click wait, which goes on where it was once the handler is done.
    virtual void takeClick() = 0;
    // The files the macro lookup searches, in order.
    virtual std::vector<std::string>& getMacroFiles() = 0;
    // Puts the engine into the state of a freshly started game and loads the boot script (`reset`:
    // the game restarts, the first start's data is not read again). True when the boot script
    // cannot be loaded.
    [[nodiscard]] virtual bool boot(bool reset) = 0;
    // The edited pages fade in over the shown ones as a transition of `ms`; its end (or a click)
    // flips the stage and ends the wait made by waitForTransition.
    virtual void startFadeTransition(uint32_t ms) = 0;
    // The tween of a transition whose mode the caller has set on the stage: `setter` receives the
    // values from `from` to `to` over `ms`, linearly; its end, or the frame update cutting the
    // transition short, flips the stage and ends the wait made by waitForTransition.
    virtual void startTransition(std::function<void(int)> setter, int from, int to, uint32_t ms) = 0;
    // The current position waits in `status` for the transition just started.
    virtual void waitForTransition(STATUS status) = 0;
    // Runs a function at the start of the next frame, outside the callback that asks for it.
    virtual void defer(std::function<void()> call) = 0;

    // ---- the log ----
    // One line of the engine log, formatted like printf, indented by the call depth.
    void log(int level, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        va_list arguments;
        va_start(arguments, format);
        logV(level, format, arguments);
        va_end(arguments);
    }
    virtual void logV(int level, const char* format, va_list arguments) = 0;
    virtual const CTexts& getTexts() const = 0;
    // The level-2 complaint about a missing layer, and the level-1 one about an image file that
    // cannot be read (the attribute `key` names it; a name the file guard refuses says why).
    void logLayerNotFound(const CScriptBlock& tag);
    void logFileNotFound(const CScriptBlock& tag, const char* key);
    // One line about an attribute of the tag, in the form every such line takes:
    // "file(line): [tag key="value"] text".
    void logAttribute(int level, const CScriptBlock& tag, const std::string& key, const std::string& value,
                      const std::string& text);
    // The same line for a tag of `file` that ran earlier.
    void logAttributeIn(const std::string& file, int level, const CScriptBlock& tag, const std::string& key,
                        const std::string& value, const std::string& text);
    // The level-1 line about a file the attribute `key` names that the file guard refused, with its
    // reason `why`.
    void logFileRefused(const CScriptBlock& tag, const char* key, const char* why);
    // That line when the guard refuses the name the attribute gives for a read; true when it did.
    bool logIfRefused(const CScriptBlock& tag, const char* key);
    // The level-2 complaint about a value of `key` outside the ones the tag knows (`known`, listed
    // for the reader), for a tag that then does nothing.
    void logUnknownValue(const CScriptBlock& tag, const char* key, const char* known);

    // ---- clock, debugging and the game ----
    // The frame update's clock sample.
    virtual uint32_t getNow() const = 0;
    virtual int getDebugMode() const = 0;
    // The block index a debug skip runs to; 0 when none runs.
    virtual int32_t getDebugSkipTarget() const = 0;
    virtual void setDebugSkipTarget(int32_t index) = 0;
    // The game's settings, as the window (or, without one, the settings store) had them when the
    // core was built.
    virtual const CEngineSettings& getSettings() const = 0;
    // The character-set kind of the game's texts.
    virtual int getCharset() const = 0;
    // One draw from the random generator: 0 to 65535; and the generator itself.
    virtual int random() = 0;
    virtual std::mt19937& getRandomEngine() = 0;
    // Switches between windowed and full-screen display (the hardware renderer only).
    virtual void toggleDisplayMode() = 0;

    // ---- the debug tags' hooks ----
    // The engine log, whose mode and level the debug tag changes.
    virtual CEngineLog& getEngineLog() = 0;
    // Forgets every loaded script, loads those of the positions again and tells the developer.
    virtual void reloadScripts() = 0;

    // ---- services ----
    // Null in tests: nothing is then shown or presented.
    virtual CMainWindow* getWindow() const = 0;
    virtual IStage& getStage() = 0;
    virtual ITweenRegistry& getTweens() = 0;
    virtual IInput& getInput() = 0;
    virtual IKeyConfig& getKeyConfig() = 0;
    virtual ITouch& getTouch() = 0;
    virtual ISaveData& getSaveData() = 0;
    virtual ILuaBridge& getLua() = 0;
    // The modes as the mode tags keep them; without those, modes that are never on.
    virtual IModes& getModes() = 0;
    // A new, empty backlog as the engine makes them (a load reads saved pages into one); null
    // when the engine is built without one.
    virtual std::shared_ptr<IBacklog> makeBacklog() = 0;

    // ---- the windows that take text from the player ----
    // The dialog's answer (1 OK, 0 Cancel) and text into the variables the dialog tag named, and
    // the end of its wait; nothing when that wait is gone.
    virtual void onDialogClosed(WaitToken wait, int result, const std::string& text) = 0;
    // A text field's text into a variable, and its end (released a frame later).
    virtual void onInputText(const std::string& variable, const std::string& text) = 0;
    virtual void onInputClosed(WaitToken wait) = 0;

    // ---- the other tag modules ----
    virtual const std::vector<std::unique_ptr<ITagModule>>& getModules() const = 0;
    // The installed module of that class, or null.
    template <class T>
    T* findModule() const {
        for (const std::unique_ptr<ITagModule>& module : getModules()) {
            if (T* found = dynamic_cast<T*>(module.get())) return found;
        }
        return nullptr;
    }
};

// A group of tags with the state they share. Modules are made when the core is built, in a fixed
// order, and live as long as the core.
class ITagModule : public CScriptStatus {
public:
    virtual ~ITagModule() = default;
    // Adds the module's tag names to the table; called once, in module order.
    virtual void registerTags(CTagTable& table) = 0;
    // A boot: the module's state becomes that of a freshly started game. `reset` is false on the
    // very first boot.
    virtual void onBoot(bool /*reset*/) {}
    // Once per frame, after the stage's pass (in which layer events raise their handlers).
    virtual void onFrame() {}
};

}  // namespace velorin
