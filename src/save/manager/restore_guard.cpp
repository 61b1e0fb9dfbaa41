#include "save/manager/restore_guard.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "foundation/file_name.h"
#include "save/manager/scene_state.h"
#include "script/saved_tags.h"
#include "script/velorin.h"

namespace velorin {
namespace {

bool isNamed(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Tags that a handler or a queued tag read from a save may run, besides the replayable ones: the
// script's own flow, waits and page clears, a line in the log, sound and layer tags. Nothing here
// reaches outside the game (native calls, files, the browser, the network, the debugger, Lua source)
// or writes a file.
bool isFlowSoundOrLayerTag(const std::string& name) {
    return isNamed(name, {"jump", "call", "return", "var", "calllua", "@", "wait", "rp", "debugprint",
                          // sound
                          "splay", "sfadein", "sfadeout", "sstop", "sxfade", "sfade", "span", "seplay",
                          "sefadein", "sefadeout", "sestop", "sefade", "sepan", "voice", "/voice",
                          // layers
                          "lyc", "lydel", "animedel", "lyprop", "lyevent", "lydrag", "lyedit", "lytween",
                          "lytweendel", "tweenset", "/tweenset", "anime", "flip", "trans"}) ||
           startsWith(name, "seton") || startsWith(name, "delon");
}

bool isReplayable(const std::string& name) {
    return isLayerRecordTag(name) || isTextRecordTag(name) || isMusicRecordTag(name) || isEffectRecordTag(name);
}

// An attribute that a tag evaluates as an expression when it runs: its value cannot be checked here.
bool isExpression(const std::string& value) { return !value.empty() && value[0] == '$'; }

// A script path as a save may name it: relative, inside the game, fixed.
bool isGameScriptPath(const std::string& path) {
    return path.empty() || (isConfinedRelativePath(path) && !isExpression(path));
}

// Tags whose "file" names a script to go to (rather than an image or a sound).
bool namesScriptFile(const CScriptBlock& tag) {
    const std::string& name = tag.getName();
    return isNamed(name, {"jump", "call", "link", "lytween"}) || startsWith(name, "seton");
}

// Tags whose "handler" is run as a tag of its own when their event comes.
bool carriesHandler(const CScriptBlock& tag) {
    const std::string& name = tag.getName();
    return isNamed(name, {"link", "lytween"}) || startsWith(name, "seton");
}

// A label of the saved macro files (checked already): a macro is the game's own script.
bool isGameMacro(const std::string& name, const std::vector<std::string>& macroFiles, CVelorin& engine) {
    if (engine.getTagTable().find(name)) return false;
    for (std::string file : macroFiles) {
        if (engine.loadScript(file)) continue;
        const CScriptFile* script = engine.findScript(file);
        if (script && script->labels.count(name)) return true;
    }
    return false;
}

// Whether a tag of this name, with these attributes, may run from a save.
bool maySafelyRun(const std::string& name, const CScriptBlock& attributes, const std::vector<std::string>& macroFiles,
                  CVelorin& engine) {
    if (name == "calllua") {
        const std::string& function = attributes.getAttribute("function");
        return !isExpression(function) && engine.getLua().isGameFunction(function);
    }
    return isFlowSoundOrLayerTag(name) || isReplayable(name) || isGameMacro(name, macroFiles, engine);
}

class CHandlerFilter {
public:
    CHandlerFilter(CVelorin& engine, const std::vector<std::string>& macroFiles)
        : engine_(engine), macroFiles_(macroFiles) {}

    // A block whose event runs its "handler" attribute as a tag (an empty name runs nothing).
    bool keepHandlerBlock(const CScriptBlock& block, const char* where) {
        if (block.getName().empty() || !block.hasAttribute("handler")) return true;
        return keep(block.getAttribute("handler"), block, where);
    }

    // A recorded tag: the handler it carries, if any, must be safe.
    bool keepRecord(const CScriptBlock& tag, const char* where) {
        return !carriesHandler(tag) || keepHandlerBlock(tag, where);
    }

    // A tag queued to run as it is.
    bool keepQueued(const CScriptBlock& tag) { return keep(tag.getName(), tag, "queued tags"); }

private:
    bool keep(const std::string& name, const CScriptBlock& attributes, const char* where) {
        if (maySafelyRun(name, attributes, macroFiles_, engine_)) return true;
        engine_.log(LOG_LEVEL_ERROR, "save data: the %s name the tag [%s], which never runs from a save; dropped",
                    where, name.c_str());
        return false;
    }

    CVelorin& engine_;
    const std::vector<std::string>& macroFiles_;
};

template <class List, class Keep>
void eraseUnless(List& list, Keep keep) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& item) { return !keep(item); }), list.end());
}

template <class Map, class Keep>
void eraseEntriesUnless(Map& map, Keep keep) {
    for (auto it = map.begin(); it != map.end();) it = keep(it->second) ? std::next(it) : map.erase(it);
}

}  // namespace

bool namesForeignScript(const CSceneState& state, CVelorin& engine, std::string& what) {
    const auto foreign = [&what](const std::string& path, const char* kind) {
        what = std::string(kind) + " \"" + path + "\"";
        return true;
    };
    // Where the script goes on: it must be one of the game's scripts that opens.
    const auto position = [&](const CCaret& caret, const char* kind) {
        if (caret.file.empty()) return false;
        if (!isGameScriptPath(caret.file) || !engine.getLoader().canOpen(caret.file)) return foreign(caret.file, kind);
        return false;
    };
    // A script named for later (a missing one fails only when it is used, as in the game itself).
    const auto named = [&](const std::string& path, const char* kind) {
        return !isGameScriptPath(path) && foreign(path, kind);
    };
    const auto handlerFile = [&](const CScriptBlock& block, const char* kind) {
        // A handler block goes to its "file" whatever its tag; a recorded tag only when the file is a script.
        return block.hasAttribute("file") && named(block.getAttribute("file"), kind);
    };
    const auto recordFile = [&](const CScriptBlock& tag, const char* kind) {
        return namesScriptFile(tag) && handlerFile(tag, kind);
    };
    const auto queued = [&](const CCaret& caret) {
        return std::any_of(caret.queuedTags.begin(), caret.queuedTags.end(),
                           [&](const CScriptBlock& tag) { return recordFile(tag, "queued tag file"); });
    };

    if (position(state.caret, "script position") || queued(state.caret)) return true;
    for (const CCaret& frame : state.callStack) {
        if (position(frame, "call stack script") || queued(frame)) return true;
    }
    for (const std::string& file : state.macroFiles) {
        if (named(file, "macro file")) return true;
    }
    if (named(state.rightClickFile, "right-click file")) return true;
    for (const CScriptBlock& block : state.handlerBlocks) {
        if (handlerFile(block, "handler file")) return true;
    }
    for (const auto* handlers : {&state.pushHandlersWithoutRepeat, &state.pushHandlersWithRepeat}) {
        for (const auto& [key, block] : *handlers) {
            if (handlerFile(block, "key handler file")) return true;
        }
    }
    for (const auto& [path, tags] : state.records.layerRecords.getRecords()) {
        for (const CScriptBlock& tag : tags) {
            if (recordFile(tag, "layer handler file")) return true;
        }
    }
    for (const auto& [layer, tags] : state.records.textRecords) {
        for (const CScriptBlock& tag : tags) {
            if (recordFile(tag, "link file")) return true;
        }
    }
    return false;
}

void dropUnsafeHandlers(CSceneState& state, CVelorin& engine) {
    CHandlerFilter filter(engine, state.macroFiles);
    const auto keepQueued = [&filter](const CScriptBlock& tag) { return filter.keepQueued(tag); };
    eraseUnless(state.caret.queuedTags, keepQueued);
    for (CCaret& frame : state.callStack) eraseUnless(frame.queuedTags, keepQueued);

    for (CScriptBlock& block : state.handlerBlocks) {
        if (!filter.keepHandlerBlock(block, "mode handlers")) block = CScriptBlock();
    }
    for (auto* handlers : {&state.pushHandlersWithoutRepeat, &state.pushHandlersWithRepeat}) {
        eraseEntriesUnless(*handlers, [&](const CScriptBlock& block) { return filter.keepHandlerBlock(block, "key handlers"); });
    }

    CLayerTagRecords::RecordMap layers = state.records.layerRecords.getRecords();
    for (auto& [path, tags] : layers) {
        eraseUnless(tags, [&](const CScriptBlock& tag) { return filter.keepRecord(tag, "layer records"); });
    }
    state.records.layerRecords.assign(std::move(layers));
    for (auto& [layer, tags] : state.records.textRecords) {
        eraseUnless(tags, [&](const CScriptBlock& tag) { return filter.keepRecord(tag, "text records"); });
    }

    for (std::string& function : state.luaHandlerNames) {
        if (function.empty() || engine.getLua().isGameFunction(function)) continue;
        engine.log(LOG_LEVEL_ERROR, "save data: the Lua event handler %s is no function of the game; dropped",
                   function.c_str());
        function.clear();
    }
}

}  // namespace velorin
