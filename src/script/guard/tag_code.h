#pragma once
// What of a tag is code. A save is outside bytes, so a tag it brings back (a record, a queued tag,
// a handler) may run only when the game itself holds that code; each tag says here, where it
// registers, which of its attributes choose what runs and how far the tag reaches, and the save
// check (script/guard/scene_guard.h) reads nothing else.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

enum CODE_KIND : uint8_t {
    // Names a tag that runs later with this block's attributes (a handler).
    CODE_HANDLER,
    // Names a script the tag goes to; checked as a script of the game, never compared.
    CODE_SCRIPT,
    // A label of that script.
    CODE_LABEL,
    // Chooses what the tag does (a command): a save must hold it as the game wrote it.
    CODE_VALUE,
    // Names a Lua function to call: a function of the game's own Lua code.
    CODE_LUA_FUNCTION,
    // A whole tag as text ("name,key,value,..."), which the tag runs.
    CODE_TAG_TEXT,
    // Lua source, which the tag runs (a game may name its scripts in its strings).
    CODE_LUA_SOURCE,
    // Names a file of the save folder that the tag writes or reads (a save, a screenshot): never a
    // script, even in a handler block whose "file" would otherwise say where it goes.
    CODE_SAVE_FILE,
    // Names a native module the tag loads.
    CODE_MODULE,
    // Names a file of Lua code that runs (a Lua include); no tag declares it.
    CODE_LUA_FILE,
    // Names a tag that runs now (one built at run time, a queued handler's); no tag declares it. A
    // handler (CODE_HANDLER) is kept to run later, from a save too, and is bound as a save's is.
    CODE_TAG,
};

enum TAG_REACH : uint8_t {
    // Runs from a save only when a script of the game holds it as written.
    REACH_GAME,
    // Stays inside the game's own flow, text, pictures and sound whatever its values: it may run from
    // a save's data even when no script holds it literally (a game built it from variables).
    REACH_DATA,
    // Reaches outside the game (native code, files, the browser, the network, the debugger, Lua
    // source, a tag made from text): every attribute is code.
    REACH_OUTSIDE,
};

struct CCodeAttribute {
    std::string_view name;
    CODE_KIND kind;
};

struct CTagCode {
    TAG_REACH reach = REACH_GAME;
    std::vector<CCodeAttribute> attributes = {};
};

// Calls visit(declared, value) for each attribute that `code` declares and `attributes` (a block's,
// by name) holds, in the order of the declaration. A null `code` (a macro) declares nothing.
template <class Attributes, class Visit>
void forEachCodeAttribute(const CTagCode* code, const Attributes& attributes, Visit&& visit) {
    if (!code) return;
    for (const CCodeAttribute& declared : code->attributes) {
        const auto found = attributes.find(std::string(declared.name));
        if (found != attributes.end()) visit(declared, found->second);
    }
}

// Whether `code` declares an attribute of that kind, named `attribute` unless that is empty.
inline bool declaresCode(const CTagCode* code, CODE_KIND kind, std::string_view attribute = {}) {
    if (!code) return false;
    for (const CCodeAttribute& declared : code->attributes) {
        if (declared.kind == kind && (attribute.empty() || declared.name == attribute)) return true;
    }
    return false;
}

// A value that the tag evaluates when it runs ("$..."): what it will name cannot be read from it.
inline bool isCodeExpression(std::string_view value) { return !value.empty() && value[0] == '$'; }

// The common declarations.
inline const CTagCode kDataTag{REACH_DATA};
inline const CTagCode kOutsideTag{REACH_OUTSIDE};
// A tag that goes to a script and a label.
inline const CTagCode kGotoTag{REACH_DATA, {{"file", CODE_SCRIPT}, {"label", CODE_LABEL}}};
// A tag that keeps a handler for an event: the tag it runs, or the script and label it goes to.
inline const CTagCode kHandlerTag{REACH_DATA,
                                  {{"handler", CODE_HANDLER}, {"file", CODE_SCRIPT}, {"label", CODE_LABEL}}};

}  // namespace velorin
