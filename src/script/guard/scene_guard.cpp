#include "script/guard/scene_guard.h"

#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <type_traits>
#include <vector>

#include "save/scene_layout.h"
#include "script/core/velorin.h"
#include "script/guard/game_scripts.h"

namespace velorin {
namespace {

using TagLists = std::map<std::string, std::vector<CScriptBlock>>;
using KeyHandlers = std::map<int, CScriptBlock>;
using Attributes = CScriptBlock::Attributes;

// A handler whose handler names a handler...: a game writes one level, a save gets a few.
constexpr int kMaxHandlerDepth = 4;

// What a walk over the staged scene meets. A block is met with the place it would run from: a
// handler block (a mode's, a key's) runs only its handler, script and label; a queued tag and a
// replayed record run themselves. Returning false from block() drops it; from luaFunction(), puts
// `instead` in the saved function's place.
class CCodeVisitor {
public:
    virtual ~CCodeVisitor() = default;
    virtual void position(const CCaret& caret, const char* where) = 0;
    virtual void script(const std::string& file, const char* where) = 0;
    virtual bool block(const CScriptBlock& block, TAG_PLACE place, const char* where) = 0;
    // `event`: the CVelorin::LUA_EVENT the function would be called for.
    virtual bool luaFunction(const std::string& function, int event, const char* where,
                             std::string& instead) = 0;
};

// A walk over const fields only reads: it asks the visitor about everything and changes nothing.
template <class Fields, class T>
using Staged = std::conditional_t<std::is_const_v<Fields>, const T, T>;

// Keeps the items of a list (or the entries of a map) that `keep` accepts.
template <class List, class Keep>
void keepOnly(List& list, Keep keep) {
    if constexpr (std::is_const_v<List>) {
        for (const auto& item : list) keep(item);
    } else {
        for (auto it = list.begin(); it != list.end();) it = keep(*it) ? std::next(it) : list.erase(it);
    }
}

// Drops the staged block of that row when the visitor says so.
template <class Fields>
void keepBlock(Fields& staged, std::string_view row, CCodeVisitor& visitor, TAG_PLACE place,
               const char* where) {
    auto* block = staged.template find<CScriptBlock>(row);
    if (!block || visitor.block(*block, place, where)) return;
    if constexpr (!std::is_const_v<Fields>) *block = CScriptBlock();
}

// Drops each staged block of that row's map (keyed by key numbers or names) that the visitor refuses.
template <class Map, class Fields>
void keepEntries(Fields& staged, std::string_view row, CCodeVisitor& visitor, TAG_PLACE place,
                 const char* where) {
    if (auto* entries = staged.template find<Map>(row))
        keepOnly(*entries, [&](const auto& entry) { return visitor.block(entry.second, place, where); });
}

// Every staged field that holds code, by the layout's check column: one walk for both checks.
template <class Fields>
void walkCode(Fields& staged, CCodeVisitor& visitor) {
    const auto queued = [&visitor](Staged<Fields, CCaret>& caret, const char* where) {
        visitor.position(caret, where);
        keepOnly(caret.queuedTags,
                 [&](const CScriptBlock& tag) { return visitor.block(tag, PLACE_QUEUED, where); });
    };
    // The Lua event rows stand in the order of the events.
    int luaEvent = 0;
    for (const CSceneRow& row : getSceneLayout()) {
        switch (row.check) {
            case CHECK_NONE:
                break;
            case CHECK_POSITION:
                if (auto* caret = staged.template find<CCaret>(row.name))
                    queued(*caret, "the script position");
                break;
            case CHECK_POSITIONS:
                if (auto* stack = staged.template find<std::deque<CCaret>>(row.name)) {
                    for (auto& frame : *stack) queued(frame, "the call stack");
                }
                break;
            case CHECK_SCRIPT_FILES:
                if (auto* files = staged.template find<std::vector<std::string>>(row.name)) {
                    for (const std::string& file : *files) visitor.script(file, "the macro files");
                }
                break;
            case CHECK_SCRIPT_FILE:
                if (auto* file = staged.template find<std::string>(row.name))
                    visitor.script(*file, "the right-click file");
                break;
            case CHECK_HANDLER:
                keepBlock(staged, row.name, visitor, PLACE_HANDLER, "a mode handler");
                break;
            case CHECK_KEY_HANDLERS:
                keepEntries<KeyHandlers>(staged, row.name, visitor, PLACE_HANDLER, "the key handlers");
                break;
            case CHECK_HANDLERS:
                if (auto* handlers = staged.template find<std::vector<CScriptBlock>>(row.name))
                    keepOnly(*handlers, [&](const CScriptBlock& block) {
                        return visitor.block(block, PLACE_HANDLER, "the sound-end handlers");
                    });
                break;
            case CHECK_LAYER_RECORDS:
            case CHECK_TEXT_RECORDS:
                if (auto* lists = staged.template find<TagLists>(row.name)) {
                    const char* where =
                        row.check == CHECK_LAYER_RECORDS ? "the layer records" : "the text records";
                    for (auto& [key, tags] : *lists)
                        keepOnly(tags, [&](const CScriptBlock& tag) {
                            return visitor.block(tag, PLACE_RECORD, where);
                        });
                }
                break;
            case CHECK_RECORD:
                keepBlock(staged, row.name, visitor, PLACE_RECORD, "the records");
                break;
            case CHECK_RECORD_MAP:
                keepEntries<std::map<std::string, CScriptBlock>>(staged, row.name, visitor, PLACE_RECORD,
                                                                 "the records");
                break;
            case CHECK_LUA_FUNCTION:
                if (auto* function = staged.template find<std::string>(row.name);
                    function && !function->empty()) {
                    std::string instead;
                    if (!visitor.luaFunction(*function, luaEvent, "the Lua event functions", instead)) {
                        if constexpr (!std::is_const_v<Fields>) *function = std::move(instead);
                    }
                }
                ++luaEvent;
                break;
        }
    }
}

// The tags a block runs: itself when it runs, then the handler chain its declarations name. A
// handler block runs its "handler" whatever its own name.
template <class Visit>
void forEachRunTag(const CTagTable& tags, const CScriptBlock& block, TAG_PLACE place, Visit visit) {
    const bool runsItself = place != PLACE_HANDLER;
    std::string name = block.getName();
    for (int depth = 0; depth <= kMaxHandlerDepth; ++depth) {
        const CTagCode* code = tags.findCode(name);
        const bool visited = depth > 0 || runsItself;
        if (visited && !visit(name, code)) return;
        std::string next;
        if (depth == 0 && !runsItself) {
            next = block.getAttribute("handler");
        } else {
            tags.forEachCode(name, block.getAttributes(),
                             [&](std::string_view, CODE_KIND kind, const std::string& value) {
                                 if (kind == CODE_HANDLER) next = value;
                             });
        }
        // The same tag with the same attributes: checked already (a tween whose end starts it again).
        if (next.empty() || (visited && next == name)) return;
        name = std::move(next);
    }
    // Deeper than any game writes its handlers: refused as a tag nobody holds.
    visit(std::string(), nullptr);
}

// The tag and the attributes that its declarations, and those of the tags it runs, call code.
std::string describe(const CTagTable& tags, const CScriptBlock& block, TAG_PLACE place) {
    std::string text = block.getName();
    std::set<std::string_view> written;
    const auto add = [&](const std::string& name) {
        tags.forEachCode(name, block.getAttributes(),
                         [&](std::string_view attribute, CODE_KIND, const std::string& value) {
                             if (written.insert(attribute).second)
                                 text += " " + std::string(attribute) + "=" + value;
                         });
    };
    add(block.getName());
    forEachRunTag(tags, block, place, [&](const std::string& name, const CTagCode*) {
        add(name);
        return true;
    });
    return text;
}

// The first check: every script the scene names.
class CScriptCheck : public CCodeVisitor {
public:
    CScriptCheck(CVelorin& engine, CGameScripts& scripts) : engine_(engine), scripts_(scripts) {}

    // The first foreign script met, with where it stands; empty when none.
    const std::string& found() const { return found_; }

    void position(const CCaret& caret, const char* where) override {
        if (caret.file.empty() || !found_.empty()) return;
        if (const char* why = whyForeign(caret.file)) return refuse(caret.file, where, why);
        if (!engine_.getLoader().canOpen(caret.file)) refuse(caret.file, where, "does not open");
    }
    void script(const std::string& file, const char* where) override {
        // A script named for later that is missing fails only when it is used, as in the game itself.
        if (const char* why = whyForeign(file); why && found_.empty()) refuse(file, where, why);
    }
    bool block(const CScriptBlock& block, TAG_PLACE place, const char* where) override {
        const CTagTable& tags = engine_.getTagTable();
        // A handler block goes to its "file" whatever its tag, unless its handler's tag takes that file.
        if (place == PLACE_HANDLER && block.hasAttribute("file") &&
            !tags.handlerTakesFile(block.getAttributes()))
            script(block.getAttribute("file"), where);
        forEachRunTag(tags, block, place, [&](const std::string& name, const CTagCode*) {
            tags.forEachCode(name, block.getAttributes(),
                             [&](std::string_view, CODE_KIND kind, const std::string& value) {
                                 if (kind == CODE_SCRIPT) script(value, where);
                             });
            return true;
        });
        return true;
    }
    bool luaFunction(const std::string&, int, const char*, std::string&) override { return true; }

private:
    const char* whyForeign(const std::string& file) {
        return scripts_.whyNotWritten(CODE_SCRIPT, file, engine_.runningGame(), {});
    }
    void refuse(const std::string& file, const char* where, const char* why) {
        found_ = "script \"" + file + "\" in " + where + ", which " + scripts_.said(why);
        if (*CGameScripts::whatToDo(why)) found_ += std::string(": ") + CGameScripts::whatToDo(why);
    }

    CVelorin& engine_;
    CGameScripts& scripts_;
    std::string found_;
};

// The second check: every tag that runs from the scene.
class CCodeCheck : public CCodeVisitor {
public:
    CCodeCheck(CVelorin& engine, CGameScripts& scripts, const std::vector<std::string>& macroFiles)
        : engine_(engine), scripts_(scripts), macroFiles_(macroFiles) {}

    // Everything dropped, for the one log line.
    const std::string& dropped() const { return dropped_; }

    void position(const CCaret&, const char*) override {}
    void script(const std::string&, const char*) override {}
    bool block(const CScriptBlock& block, TAG_PLACE place, const char* where) override {
        const auto isMacro = [this](const std::string& name) { return isGameMacro(name); };
        if (block.getName().empty() || scripts_.holds(block, place, isMacro)) return true;
        // Nothing of the game holds it whole there: it may still run when it cannot leave the game.
        bool keep = true;
        forEachRunTag(engine_.getTagTable(), block, place,
                      [&](const std::string& name, const CTagCode* code) {
                          keep = staysInsideTheGame(name, block.getAttributes(), code);
                          return keep;
                      });
        if (!keep) drop(where, "[" + describe(engine_.getTagTable(), block, place) + "]");
        return keep;
    }
    bool luaFunction(const std::string& function, int event, const char* where,
                     std::string& instead) override {
        if (engine_.getLua().isGameFunction(function) &&
            (scripts_.bindsEvent(event, function) || engine_.boundInThisRun(event, function)))
            return true;
        // The game's own binding stays, never an empty one.
        instead = engine_.getLuaHandlerBeforeLoad(event);
        drop(where, function);
        return false;
    }

private:
    bool staysInsideTheGame(const std::string& name, const Attributes& attributes, const CTagCode* code) {
        if (name.empty()) return false;
        if (!code) return isGameMacro(name);
        if (code->reach != REACH_DATA) return false;
        bool inside = true;
        engine_.getTagTable().forEachCode(
            name, attributes, [&](std::string_view, CODE_KIND kind, const std::string& value) {
                if (kind == CODE_LUA_FUNCTION &&
                    scripts_.whyNotWritten(kind, value, engine_.runningGame(), {}))
                    inside = false;
            });
        return inside;
    }
    bool isGameMacro(const std::string& name) { return scripts_.macrosIn(macroFiles_)(name); }
    void drop(const char* where, const std::string& what) {
        dropped_ += (dropped_.empty() ? "" : ", ") + std::string(where) + ": " + what;
    }

    CVelorin& engine_;
    CGameScripts& scripts_;
    const std::vector<std::string>& macroFiles_;
    std::string dropped_;
};

}  // namespace

bool namesForeignScript(const CSceneFields& staged, CVelorin& engine, std::string& what) {
    CScriptCheck check(engine, engine.getGameScripts());
    walkCode(staged, check);
    what = check.found();
    return !what.empty();
}

void dropUnsafeHandlers(CSceneFields& staged, CVelorin& engine) {
    static const std::vector<std::string> kNoMacroFiles;
    const std::vector<std::string>* macroFiles = staged.find<std::vector<std::string>>("macroFiles");
    CCodeCheck check(engine, engine.getGameScripts(), macroFiles ? *macroFiles : kNoMacroFiles);
    walkCode(staged, check);
    if (!check.dropped().empty())
        engine.log(LOG_LEVEL_ERROR, "save data: dropped what the game does not hold (%s)",
                   check.dropped().c_str());
}

}  // namespace velorin
