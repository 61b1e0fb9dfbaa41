#include "script/scene_guard.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <map>
#include <string_view>
#include <vector>

#include "foundation/file_name.h"
#include "save/scene_layout.h"
#include "script/layer_tag_records.h"
#include "script/saved_tags.h"
#include "script/velorin.h"

namespace velorin {
namespace {

bool isNamedTag(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Tags that a handler or a queued tag read from a save may run, besides the replayable ones: the
// script's own flow, waits and page clears, a line in the log, sound and layer tags. Nothing here
// reaches outside the game (native calls, files, the browser, the network, the debugger, Lua source)
// or writes a file.
bool isFlowSoundOrLayerTag(const std::string& name) {
    return isNamedTag(name, {"jump", "call", "return", "var", "calllua", "@", "wait", "rp", "debugprint",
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
    return isNamedTag(name, {"jump", "call", "link", "lytween"}) || startsWith(name, "seton");
}

// Tags whose "handler" is run as a tag of its own when their event comes.
bool carriesHandler(const CScriptBlock& tag) {
    const std::string& name = tag.getName();
    return isNamedTag(name, {"link", "lytween"}) || startsWith(name, "seton");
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


// Every staged field that the table gives this check, as a T.
template <class T, class Visit>
bool anyChecked(const CSceneFields& fields, SCENE_CHECK check, Visit visit) {
    for (const CSceneRow& row : getSceneLayout()) {
        if (row.check != check) continue;
        if (T* value = fields.find<T>(row.name); value && visit(*value)) return true;
    }
    return false;
}

template <class T, class Visit>
void eachChecked(const CSceneFields& fields, SCENE_CHECK check, Visit visit) {
    (void)anyChecked<T>(fields, check, [&visit](T& value) {
        visit(value);
        return false;
    });
}

using TagLists = std::map<std::string, std::vector<CScriptBlock>>;
using KeyHandlers = std::map<int, CScriptBlock>;

}  // namespace

bool namesForeignScript(const CSceneFields& staged, CVelorin& engine, std::string& what) {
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
    const auto recorded = [&](const char* kind) {
        return [&recordFile, kind](const TagLists& lists) {
            for (const auto& [key, tags] : lists) {
                for (const CScriptBlock& tag : tags) {
                    if (recordFile(tag, kind)) return true;
                }
            }
            return false;
        };
    };

    return anyChecked<CCaret>(staged, CHECK_POSITION,
                              [&](const CCaret& caret) { return position(caret, "script position") || queued(caret); }) ||
           anyChecked<std::deque<CCaret>>(staged, CHECK_POSITIONS,
                                          [&](const std::deque<CCaret>& stack) {
                                              return std::any_of(stack.begin(), stack.end(), [&](const CCaret& frame) {
                                                  return position(frame, "call stack script") || queued(frame);
                                              });
                                          }) ||
           anyChecked<std::vector<std::string>>(staged, CHECK_SCRIPT_FILES,
                                                [&](const std::vector<std::string>& files) {
                                                    return std::any_of(files.begin(), files.end(), [&](const std::string& file) {
                                                        return named(file, "macro file");
                                                    });
                                                }) ||
           anyChecked<std::string>(staged, CHECK_SCRIPT_FILE,
                                   [&](const std::string& file) { return named(file, "right-click file"); }) ||
           anyChecked<CScriptBlock>(staged, CHECK_HANDLER,
                                    [&](const CScriptBlock& block) { return handlerFile(block, "handler file"); }) ||
           anyChecked<KeyHandlers>(staged, CHECK_KEY_HANDLERS,
                                   [&](const KeyHandlers& handlers) {
                                       return std::any_of(handlers.begin(), handlers.end(), [&](const auto& entry) {
                                           return handlerFile(entry.second, "key handler file");
                                       });
                                   }) ||
           anyChecked<TagLists>(staged, CHECK_LAYER_RECORDS, recorded("layer handler file")) ||
           anyChecked<TagLists>(staged, CHECK_TEXT_RECORDS, recorded("link file"));
}

void dropUnsafeHandlers(CSceneFields& staged, CVelorin& engine) {
    static const std::vector<std::string> kNoMacroFiles;
    const std::vector<std::string>* macroFiles = staged.find<std::vector<std::string>>("macroFiles");
    CHandlerFilter filter(engine, macroFiles ? *macroFiles : kNoMacroFiles);
    const auto keepQueued = [&filter](const CScriptBlock& tag) { return filter.keepQueued(tag); };
    eachChecked<CCaret>(staged, CHECK_POSITION, [&](CCaret& caret) { eraseUnless(caret.queuedTags, keepQueued); });
    eachChecked<std::deque<CCaret>>(staged, CHECK_POSITIONS, [&](std::deque<CCaret>& stack) {
        for (CCaret& frame : stack) eraseUnless(frame.queuedTags, keepQueued);
    });

    eachChecked<CScriptBlock>(staged, CHECK_HANDLER, [&](CScriptBlock& block) {
        if (!filter.keepHandlerBlock(block, "mode handlers")) block = CScriptBlock();
    });
    eachChecked<KeyHandlers>(staged, CHECK_KEY_HANDLERS, [&](KeyHandlers& handlers) {
        eraseEntriesUnless(handlers, [&](const CScriptBlock& block) { return filter.keepHandlerBlock(block, "key handlers"); });
    });
    const auto keepRecords = [&filter](const char* where) {
        return [&filter, where](TagLists& lists) {
            for (auto& [key, tags] : lists) {
                eraseUnless(tags, [&](const CScriptBlock& tag) { return filter.keepRecord(tag, where); });
            }
        };
    };
    eachChecked<TagLists>(staged, CHECK_LAYER_RECORDS, keepRecords("layer records"));
    eachChecked<TagLists>(staged, CHECK_TEXT_RECORDS, keepRecords("text records"));

    eachChecked<std::string>(staged, CHECK_LUA_FUNCTION, [&](std::string& function) {
        if (function.empty() || engine.getLua().isGameFunction(function)) return;
        engine.log(LOG_LEVEL_ERROR, "save data: the Lua event handler %s is no function of the game; dropped",
                   function.c_str());
        function.clear();
    });
}

}  // namespace velorin
