#include "script/game_scripts.h"

#include <algorithm>
#include <memory>

#include "foundation/file_name.h"
#include "foundation/text.h"
#include "platform/resolved_path.h"
#include "script/compiled_script.h"
#include "script/lua/lua_code_reader.h"
#include "script/lua/lua_event_names.h"
#include "script/script_loader.h"
#include "script/tag_table.h"
#include "script/velorin_parser.h"

namespace velorin {
namespace {

// A game that names more than this is read no further: the check must end on any game folder.
constexpr size_t kMaxScripts = 20000;
constexpr size_t kMaxBytes = size_t{512} << 20;
// Tags written as text or in Lua inside each other: a game writes one level, a few at most.
constexpr int kMaxInnerDepth = 4;

// Whether `name` ends in "." and the three lower-case letters of `extension`, in any letter case.
bool endsWithExtension(std::string_view name, std::string_view extension) {
    if (name.size() < 4) return false;
    std::string_view tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == extension[0] && (tail[2] | 0x20) == extension[1] &&
           (tail[3] | 0x20) == extension[2];
}

bool endsWithScriptExtension(std::string_view name) { return endsWithExtension(name, "iet"); }

// The form names are compared in: the game's files are matched regardless of letter case, either
// separator, and with or without the extension that loading adds.
std::string compared(const std::string& name) {
    std::string out = toLowerCase(name);
    std::replace(out.begin(), out.end(), '/', '\\');
    while (out.rfind(".\\", 0) == 0) out.erase(0, 2);
    while (!out.empty() && out.back() == '\\') out.pop_back();
    if (endsWithScriptExtension(out)) out.resize(out.size() - 4);
    return out;
}

bool hasHandler(const CTagCode& code) {
    for (const CCodeAttribute& attribute : code.attributes) {
        if (attribute.kind == CODE_HANDLER) return true;
    }
    return false;
}

// Whether a tag from a save has the attributes of one of the game's, every one of them: what the
// game computes takes any value, everything else is the same text, and nothing is added or missing.
bool sameWhole(const CScriptBlock::Attributes& saved, const CScriptBlock::Attributes& game) {
    if (saved.size() != game.size()) return false;
    for (const auto& [key, value] : game) {
        const auto found = saved.find(key);
        if (found == saved.end() || (!isCodeExpression(value) && found->second != value)) return false;
    }
    return true;
}

}  // namespace

void CGameScripts::setPlace(CPlace place) {
    const bool same = place.gamePath == place_.gamePath && place.savePath == place_.savePath &&
                      place.roots == place_.roots && place.charset == place_.charset;
    place_ = std::move(place);
    if (same) return;
    built_ = false;
    // Where the OS really finds them: any spelling of the save folder, and a link to either folder,
    // compares as the folder it reaches.
    const std::string game = platform::resolvePath(place_.gamePath);
    const std::string save = platform::resolvePath(place_.savePath);
    // No save folder (a test's core) puts nothing beside the game's scripts.
    savesInGameFolder_ = !save.empty() && save == game;
    saveFolder_ = !savesInGameFolder_ && platform::isSameOrBelow(save, game) ? save : "";
}

bool CGameScripts::isInSaveFolder(const std::string& key) const {
    // The file as the OS would open it from the game folder, so that "save\\.\\x", "save\\\\x" and a
    // link to the save folder are seen where they lead.
    return !saveFolder_.empty() &&
           platform::isSameOrBelow(platform::resolvePath(place_.gamePath + "\\" + key), saveFolder_);
}

const char* CGameScripts::whyForeign(const std::string& name) {
    if (name.empty()) return nullptr;
    if (isCodeExpression(name)) return "an expression";
    if (!isConfinedRelativePath(name)) return "outside the game folder";
    if (isInSaveFolder(compared(name))) return "in the save folder";
    // Beside the saves, any file may be a player's: only what the game itself names or packs counts.
    if (savesInGameFolder_ && !isNamed(name) && !packHolds_(name) && !packHolds_(name + ".iet"))
        return "named by none of the game's scripts";
    return nullptr;
}

bool CGameScripts::holds(const CScriptBlock& tag, TAG_PLACE place) {
    build();
    const HeldTags& held = place == PLACE_QUEUED ? made_ : written_;
    const auto holdsUnder = [&](const std::string& name) {
        const auto found = held.find(name);
        return found != held.end() && std::any_of(found->second.begin(), found->second.end(),
                                                  [&](const CScriptBlock::Attributes& game) {
                                                      return sameWhole(tag.getAttributes(), game);
                                                  });
    };
    return holdsUnder(tag.getName()) || (place == PLACE_QUEUED && holdsUnder("$"));
}

bool CGameScripts::bindsEvent(int event, const std::string& function) {
    build();
    const auto found = eventBindings_.find(event);
    return found != eventBindings_.end() && found->second.count(function) != 0;
}

bool CGameScripts::hasLabel(const std::string& file, const std::string& label) {
    build();
    const auto found = labels_.find(compared(file));
    return found != labels_.end() && found->second.count(label) != 0;
}

bool CGameScripts::isNamed(const std::string& name) {
    // The engine's own roots need no reading of the game (the boot script loads before any other).
    const std::string key = compared(name);
    for (const std::string& root : place_.roots) {
        if (compared(root) == key) return true;
    }
    build();
    return named_.count(key) != 0;
}

void CGameScripts::build() {
    if (built_) return;
    built_ = true;
    named_.clear();
    queued_.clear();
    labels_.clear();
    written_.clear();
    made_.clear();
    eventBindings_.clear();
    luaFiles_.clear();
    bytesRead_ = 0;
    // "tag.ini" once for the whole reading, not once a script.
    tagSettings_ = CVelorinParser::readTagSettings();

    std::vector<std::string> pending;
    for (const std::string& root : place_.roots) noteName(root, pending);
    while (!pending.empty() && labels_.size() < kMaxScripts && bytesRead_ < kMaxBytes) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        readOne(name, pending);
    }
}

void CGameScripts::noteName(const std::string& name, std::vector<std::string>& pending) {
    if (name.empty() || isCodeExpression(name)) return;
    const std::string key = compared(name);
    named_.insert(key);
    if (!queued_.insert(key).second || !isConfinedRelativePath(name)) return;
    if (isInSaveFolder(key)) return;
    pending.push_back(name);
}

void CGameScripts::readOne(const std::string& name, std::vector<std::string>& pending) {
    std::string key = compared(name);
    if (labels_.count(key)) return;
    std::string bytes;
    if (read_(name, bytes) && read_(name + ".iet", bytes)) return;
    bytesRead_ += bytes.size();

    CScriptFile script;
    std::vector<std::string> messages;
    const bool compiled = isCompiledScript(bytes);
    if (CScriptLoader::readScript(std::make_shared<const std::string>(std::move(bytes)), place_.charset,
                                  compiled ? nullptr : tagSettings_, script, messages))
        return;
    std::set<std::string>& labels = labels_[key];
    for (const auto& [label, index] : script.labels) labels.insert(label);

    for (const CScriptBlockView view : script.blocks) {
        if (view.getName().empty()) continue;
        noteBlock(view, pending, 0);
    }
}

void CGameScripts::noteBlock(const CScriptBlock& block, std::vector<std::string>& pending, int depth) {
    const CTagCode* code = tags_.findCode(block.getName());
    const std::vector<CCodeAttribute> none;
    // Names of scripts: what a tag declares as one, and anything that ends like one (a macro's).
    for (const auto& [attribute, value] : block.getAttributes()) {
        bool script = endsWithScriptExtension(value);
        for (const CCodeAttribute& declared : code ? code->attributes : none) {
            if (declared.name != attribute) continue;
            CScriptBlock inner;
            switch (declared.kind) {
                case CODE_SCRIPT:
                    script = true;
                    break;
                case CODE_TAG_TEXT:
                    // A tag written as text is the game's as much as one written as a tag.
                    if (depth < kMaxInnerDepth && !CScriptBlock::fromString(value, inner))
                        noteBlock(inner, pending, depth + 1);
                    break;
                case CODE_LUA_SOURCE:
                    noteLua(value, pending, depth);
                    break;
                default:
                    break;
            }
        }
        if (script) noteName(value, pending);
    }
    const bool carriesCode = !code || code->reach != REACH_DATA || hasHandler(*code);
    if (!carriesCode) return;
    written_[block.getName()].push_back(block.getAttributes());
    for (const CCodeAttribute& declared : code ? code->attributes : none) {
        if (declared.kind != CODE_HANDLER) continue;
        // The tag a handler queues when its event comes: the block's attributes under its handler's name.
        const std::string& handler = block.getAttribute(std::string(declared.name));
        if (!handler.empty())
            made_[isCodeExpression(handler) ? "$" : handler].push_back(block.getAttributes());
    }
}

void CGameScripts::noteLua(const std::string& code, std::vector<std::string>& pending, int depth) {
    // Only names that end like a script count as one: any other string of the code may be anything.
    forEachLuaString(code, [&](const std::string& text) {
        if (endsWithScriptExtension(text)) {
            noteName(text, pending);
        } else if (depth < kMaxInnerDepth && endsWithExtension(text, "lua") && isConfinedRelativePath(text) &&
                   bytesRead_ < kMaxBytes && luaFiles_.insert(compared(text)).second) {
            // A Lua file the code includes is the game's code too.
            std::string bytes;
            if (read_(text, bytes)) return;
            bytesRead_ += bytes.size();
            noteLua(bytes, pending, depth + 1);
        }
    });
    if (depth >= kMaxInnerDepth) return;
    for (const bool queued : {false, true}) {
        forEachLuaTableCall(code, queued ? "enqueueTag" : "tag", [&](const CLuaTableLiteral& table) {
            if (table.positional.empty()) return;
            const CScriptBlock tag(table.positional.front(), -1, table.named);
            noteBlock(tag, pending, depth + 1);
            if (queued) made_[tag.getName()].push_back(tag.getAttributes());
        });
    }
    forEachLuaTableCall(code, "setEventHandler", [&](const CLuaTableLiteral& table) {
        for (const auto& [key, function] : table.named) {
            if (const int event = findLuaEvent(key); event >= 0 && !isCodeExpression(function))
                eventBindings_[event].insert(function);
        }
    });
}

}  // namespace velorin
