#include "script/guard/game_scripts.h"

#include <algorithm>
#include <memory>

#include "foundation/file_guard.h"
#include "foundation/file_name.h"
#include "foundation/name_key.h"
#include "platform/files/fs.h"
#include "platform/files/resolved_path.h"
#include "platform/libraries/nativelibrary.h"
#include "script/language/compiled_script.h"
#include "script/language/script_loader.h"
#include "script/language/velorin_parser.h"
#include "script/lua/lua_code_reader.h"
#include "script/lua/lua_event_names.h"
#include "script/tag_table.h"

namespace velorin {
namespace {

// A game that names more than this is read no further: the check must end on any game folder.
constexpr size_t kMaxScripts = 20000;
constexpr size_t kMaxBytes = size_t{512} << 20;
// Tags written as text or in Lua inside each other: a game writes one level, a few at most.
constexpr int kMaxInnerDepth = 4;

// Whether `name` ends in "." and the lower-case letters of `extension`, in any letter case.
bool endsWithExtension(std::string_view name, std::string_view extension) {
    if (name.size() <= extension.size()) return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    if (name[name.size() - extension.size() - 1] != '.') return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        if ((tail[i] | 0x20) != extension[i]) return false;
    }
    return true;
}

bool endsWithScriptExtension(std::string_view name) { return endsWithExtension(name, "iet"); }

// Whether `name` ends in "." and `extension` and is a name a file can have: no control character,
// and one that converts from the game's character set. Any other name is not taken by its ending.
bool isCodeFileName(const std::string& name, std::string_view extension) {
    return endsWithExtension(name, extension) &&
           std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }) &&
           platform::toOsName(name).has_value();
}

// The names under which the game queues a tag whose name it computes: from a handler written as an
// expression, and from its Lua code. Neither can be a tag name.
constexpr const char* kComputedHandler = "$handler";
constexpr const char* kComputedByLua = "$lua";

constexpr const char* kScriptOfTheGame = "the game's scripts run it as a script";
constexpr const char* kLuaOfTheGame = "the game's Lua code includes it as code";
constexpr const char* kModuleOfTheGame = "the native loader would load it for a module the game names";
constexpr const char* kLinkedCode = "a name the engine loads as code leads to it through a link of the game";

constexpr const char* kScriptNotNamed = "is named by none of the game's scripts";
constexpr const char* kLuaFileNotNamed = "is named by none of the game's scripts and Lua code";
constexpr const char* kTagNotWritten = "names a tag the game never writes";
constexpr const char* kModuleNotNamed = "names a module the game never names";
constexpr const char* kLuaNotWritten = "holds Lua code the game never writes";
constexpr const char* kNoLuaFunction = "names no function of the game's Lua code";
constexpr const char* kTooDeep = "nests tags deeper than the game does";
constexpr const char* kNotAHandler = "names a tag the game never writes as a handler";
// About the file a name opens, whatever gave the name.
constexpr const char* kTwoFiles =
    "answers two files (two spellings on disk, neither the one asked for, or \"NAME\" beside "
    "\"NAME.iet\"), and which one opens is the lookup's order";
constexpr const char* kOtherFile = "opens a file that none of the game's own names for it opens";
constexpr const char* kModuleTwoFiles =
    "is a module that two files answer (two of the names tried for it, or two spellings of one)";
constexpr const char* kModuleOtherFile = "loads a file that none of the game's own module names loads";

}  // namespace

void CGameScripts::setPlace(CPlace place) {
    const bool same = place.gamePath == place_.gamePath && place.savePath == place_.savePath &&
                      place.roots == place_.roots && place.charset == place_.charset;
    const bool otherGame = place.gamePath != place_.gamePath || !linkSearchStarted_;
    place_ = std::move(place);
    if (otherGame) startLinkSearch();
    if (same) return;
    built_ = false;
    // Where the OS really finds them: any spelling of the save folder, and a link to either folder,
    // compares as the folder it reaches.
    const std::string game = platform::resolvePath(place_.gamePath);
    const std::string save = platform::resolvePath(place_.savePath);
    // A save folder of its own inside the game folder is kept apart from the game's data; one that
    // is the game folder, or holds it, is the game's data itself.
    const std::optional<std::string> below = platform::pathBelow(save, game);
    saveFolder_ = below && !below->empty() ? save : "";
}

void CGameScripts::forget() {
    built_ = false;
    startLinkSearch();
}

void CGameScripts::startLinkSearch() {
    // The look reads the disk alone, on a thread of its own: the game starts meanwhile, and the first
    // write finds it done. Names are converted here, on the game's thread.
    linksNoted_ = false;
    linkSearchStarted_ = true;
    links_ = {};
    linkSearch_ = {};
    // A game folder that is not there holds no link; the engine makes none.
    const std::string root = platform::realFolder(place_.gamePath);
    if (root.empty()) return;
    linkSearch_ = std::async(std::launch::async, [root] { return platform::searchLinks(root); });
}

bool CGameScripts::isInSaveFolder(const std::string& name) const {
    // The file as the OS would open it from the game folder, spelt as the opener takes it, so that
    // "save\\.\\x", "save\\\\x", a link to the save folder and "Save\\x" beside a folder "save" are
    // seen where they lead.
    return !saveFolder_.empty() &&
           platform::isSameOrBelow(platform::resolvePath(place_.gamePath + "\\" + name), saveFolder_);
}

const char* CGameScripts::whyForeign(CODE_KIND kind, const std::string& name) {
    if (name.empty()) return nullptr;
    if (isCodeExpression(name)) return "is an expression";
    if (!isConfinedRelativePath(name)) return "leaves the game folder";
    // The file is judged as the loader finds it, wherever the saves are. A script (".iet") or Lua
    // file (".lua") is the game's whoever names it: no write of the engine leaves one, so it was
    // shipped or copied in, and a file copied into the game folder is part of the game. Any other
    // file may be a download's, or data the game never meant to run: it runs only where a name the
    // game writes opens it.
    const bool lua = kind == CODE_LUA_FILE;
    const CScriptLoader::CScriptOrigin opens = locate_(kind, name);
    // Where the name lands as its opener spells it: the file it opens, else the name as written.
    if (isInSaveFolder(name) || (!opens.name.empty() && isInSaveFolder(opens.name)))
        return "lies in the save folder";
    if (opens.file.ambiguous) {
        twoFiles_ = opens.file.answers;
        return kTwoFiles;
    }
    // A name that opens nothing runs nothing; without the ending it stays bound all the same, since
    // a download may land under it before the loader looks.
    const bool opensNothing = opens.file.identity.empty();
    if (isCodeFileName(opensNothing ? name : opens.name, lua ? "lua" : "iet")) return nullptr;
    build();
    if (!opensNothing) return whyNotTheGamesFile(kind, name, opens.file);
    if (lua) return luaFiles_.count(fileKey(name)) ? nullptr : kLuaFileNotNamed;
    return isNamed(name) ? nullptr : kScriptNotNamed;
}

const char* CGameScripts::whyNotTheGamesFile(CODE_KIND kind, const std::string& name,
                                             const CFileOrigin& opens) {
    // A pack is judged as a disk file is: a folder pack or the root pack answers names the game
    // never writes.
    const bool lua = kind == CODE_LUA_FILE;
    const auto& spellings = lua ? luaSpellings_ : scriptSpellings_;
    const auto found = spellings.find(lua ? fileKey(name) : scriptKey(name));
    if (found == spellings.end()) return lua ? kLuaFileNotNamed : kScriptNotNamed;
    for (const std::string& game : found->second) {
        const CFileOrigin ours = locate_(kind, game).file;
        if (!ours.ambiguous && ours.identity == opens.identity) return nullptr;
    }
    return kOtherFile;
}

const char* CGameScripts::whyNotTheGamesModule(const std::string& value,
                                               const platform::CNativeLibraryFile& file) {
    if (file.ambiguous) {
        twoFiles_ = file.answers;
        return kModuleTwoFiles;
    }
    // A name the game writes as it is loads what the game's own call loads.
    if (file.path.empty() || moduleNames_.count(value)) return nullptr;
    return isTheGamesModuleFile(file.path) ? nullptr : kModuleOtherFile;
}

bool CGameScripts::isTheGamesModuleFile(const std::string& path) const {
    return std::any_of(moduleNames_.begin(), moduleNames_.end(), [&](const std::string& game) {
        const platform::CNativeLibraryFile ours = platform::findNativeLibrary(place_.gamePath, game);
        return !ours.ambiguous && ours.path == path;
    });
}

std::string CGameScripts::said(const char* why) const {
    const bool twoFiles = why == kTwoFiles || why == kModuleTwoFiles;
    if (!twoFiles || twoFiles_.size() < 2) return why ? why : "";
    // Named, so that the maker finds the files to keep one of.
    std::string text = why == kTwoFiles ? "answers " : "is a module that ";
    text += twoFiles_.size() == 2   ? "two"
            : twoFiles_.size() == 3 ? "three"
                                    : std::to_string(twoFiles_.size());
    text += why == kTwoFiles ? " files," : " files answer,";
    for (size_t i = 0; i < twoFiles_.size(); ++i) {
        text += i == 0 ? " \"" : i + 1 == twoFiles_.size() ? "\" and \"" : "\", \"";
        text += shownName(twoFiles_[i]);
    }
    text += why == kTwoFiles ? "\", and which one opens is the lookup's order"
                             : "\", and which one would load is the order of the tries";
    return text;
}

const char* CGameScripts::whatToDo(const char* why) {
    if (why == kScriptNotNamed)
        return "give the script the ending \".iet\" (a name in the game's character set), or write its name "
               "as it is in a script of the game";
    if (why == kLuaFileNotNamed)
        return "give the Lua file the ending \".lua\" (a name in the game's character set), or write its "
               "name as it is in the game's scripts or Lua code";
    if (why == kTwoFiles)
        return "one file must answer the name: keep one of the files (or spell one as the scripts write "
               "the name), and leave no \"NAME\" beside \"NAME.iet\"";
    if (why == kOtherFile) return "only the file that the game's own name opens runs: remove the other file";
    if (why == kModuleTwoFiles || why == kModuleOtherFile)
        return "ship one file for the module, or name the module by its file, ending and all";
    if (why == kTagNotWritten) return "write the tag in a script of the game or in its Lua code";
    if (why == kNotAHandler)
        return "write the tag as a handler somewhere (handler=NAME in a script of the game), or make it "
               "a macro";
    if (why == kModuleNotNamed)
        return "name the module as written: module=NAME in a callnative tag (of a script or a Lua tag "
               "table), or its file's name with the ending (NAME.so) in a script or the Lua code";
    return "";
}

bool CGameScripts::isAboutTheFile(const char* why) {
    return why == kTwoFiles || why == kOtherFile || why == kModuleTwoFiles || why == kModuleOtherFile;
}

std::string CGameScripts::fileKey(const std::string& name) const { return nameKey(name, place_.charset); }

std::string CGameScripts::scriptKey(const std::string& name) const {
    std::string key = fileKey(name);
    if (endsWithScriptExtension(key)) key.resize(key.size() - 4);
    return key;
}

bool CGameScripts::isGameHandler(const std::string& name, const IsMacro& isMacro) const {
    if (handlers_.count(name)) return true;
    const CTagCode* code = tags_.findCode(name);
    return code ? code->reach == REACH_DATA : !name.empty() && isMacro(name);
}

bool CGameScripts::sameWhole(const std::string& name, const CScriptBlock::Attributes& saved,
                             const CScriptBlock::Attributes& game, const IsMacro& isMacro) const {
    if (saved.size() != game.size()) return false;
    for (const auto& [key, value] : game) {
        const auto found = saved.find(key);
        if (found == saved.end()) return false;
        if (!isCodeExpression(value)) {
            if (found->second != value) return false;
        } else if (declaresCode(tags_.findCode(name), CODE_HANDLER, key) &&
                   !isGameHandler(found->second, isMacro)) {
            // Whatever a computed handler took, it names a tag the game itself would run there.
            return false;
        }
    }
    return true;
}

bool CGameScripts::holds(const CScriptBlock& tag, TAG_PLACE place, const IsMacro& isMacro) {
    build();
    const HeldTags& held = place == PLACE_QUEUED ? made_ : written_;
    const auto holdsUnder = [&](const std::string& name) {
        const auto found = held.find(name);
        return found != held.end() &&
               std::any_of(found->second.begin(), found->second.end(),
                           [&](const CScriptBlock::Attributes& game) {
                               return sameWhole(tag.getName(), tag.getAttributes(), game, isMacro);
                           });
    };
    if (holdsUnder(tag.getName())) return true;
    if (place != PLACE_QUEUED) return false;
    // A tag queued under a name the game computes: by a handler, a tag the game would run there; by
    // its Lua code, only a tag that stays inside the game.
    const CTagCode* code = tags_.findCode(tag.getName());
    if (code && code->reach == REACH_DATA && holdsUnder(kComputedByLua)) return true;
    return isGameHandler(tag.getName(), isMacro) && holdsUnder(kComputedHandler);
}

const char* CGameScripts::whyCode(const std::string& name) {
    if (name.empty()) return nullptr;
    build();
    noteLinksOnce();
    if (!linksUnknown_.empty()) return linksUnknown_.c_str();
    return whyCodeBuilt(name);
}

const char* CGameScripts::whyLinkedTo(const std::string& path) {
    if (path.empty()) return nullptr;
    build();
    noteLinksOnce();
    return linkedOutside_.count(fileKey(path)) ? kLinkedCode : nullptr;
}

const char* CGameScripts::whyCodeBuilt(const std::string& name) const {
    const std::string key = fileKey(name);
    if (named_.count(scriptKey(name))) return kScriptOfTheGame;
    if (luaFiles_.count(key)) return kLuaOfTheGame;
    if (moduleFiles_.count(key)) return kModuleOfTheGame;
    if (linkedCode_.count(key)) return kLinkedCode;
    return nullptr;
}

const char* CGameScripts::whyNotWritten(CODE_KIND kind, const std::string& value, const CRunning& now,
                                        const CScriptBlock::Attributes& attributes) {
    build();
    return whyNotWritten(kind, value, now, attributes, 0);
}

const char* CGameScripts::whyNotWritten(CODE_KIND kind, const std::string& value, const CRunning& now,
                                        const CScriptBlock::Attributes& attributes, int depth) {
    switch (kind) {
        case CODE_SCRIPT:
        case CODE_LUA_FILE:
            return whyForeign(kind, value);
        case CODE_HANDLER:
        case CODE_TAG: {
            if (value.empty()) return nullptr;
            if (depth > kMaxInnerDepth) return kTooDeep;
            // A string of the game's Lua is a tag's name only where the code passes it on whole (a
            // helper's argument, a tag table's first field): "title" in data="title" names no tag.
            const bool written = tagNames_.count(value) || luaPassedStrings_.count(value);
            // A handler is kept to run later, from a save too: bound as the load bounds it, so that
            // one name gets one answer.
            if (!isGameHandler(value, now.isMacro)) {
                if (!written) return kTagNotWritten;
                if (kind == CODE_HANDLER) return kNotAHandler;
            }
            const char* why = nullptr;
            tags_.forEachCode(value, attributes,
                              [&](std::string_view, CODE_KIND inner, const std::string& named) {
                                  // A value still to be evaluated is judged when the tag it belongs to runs;
                                  // the tag a handler runs later takes this block's attributes as its own.
                                  if (!why && !named.empty() && !isCodeExpression(named))
                                      why = whyNotWritten(inner, named, now, attributes, depth + 1);
                              });
            return why;
        }
        case CODE_TAG_TEXT: {
            CScriptBlock tag;
            // Text that is no tag runs nothing; the tag says so itself.
            if (CScriptBlock::fromString(value, tag) || tag.getName().empty()) return nullptr;
            return whyNotWritten(CODE_TAG, tag.getName(), now, tag.getAttributes(), depth);
        }
        case CODE_MODULE: {
            // The same module is every name the loader tries the same files for ("plug", "plug.dll").
            const std::vector<std::string> files = platform::nativeLibraryFiles(value);
            const bool named = std::all_of(files.begin(), files.end(), [&](const std::string& file) {
                return moduleFiles_.count(fileKey(file)) != 0;
            });
            const platform::CNativeLibraryFile file = platform::findNativeLibrary(place_.gamePath, value);
            // Another form of a name the game writes ("plug" where it writes "plug.so") is its module
            // when it loads the very file that name loads.
            if (!named && (file.path.empty() || !isTheGamesModuleFile(file.path))) return kModuleNotNamed;
            // And it loads the file that the game's own name loads.
            return whyNotTheGamesModule(value, file);
        }
        case CODE_LUA_FUNCTION:
            return !value.empty() && !isCodeExpression(value) && now.isLuaFunction && now.isLuaFunction(value)
                       ? nullptr
                       : kNoLuaFunction;
        case CODE_LUA_SOURCE:
            return luaSources_.count(value) || luaStrings_.count(value) ? nullptr : kLuaNotWritten;
        default:
            return nullptr;
    }
}

CGameScripts::IsMacro CGameScripts::macrosIn(const std::vector<std::string>& macroFiles) {
    return [this, &macroFiles](const std::string& name) {
        return std::any_of(macroFiles.begin(), macroFiles.end(),
                           [&](const std::string& file) { return hasLabel(file, name); });
    };
}

bool CGameScripts::bindsEvent(int event, const std::string& function) {
    build();
    const auto found = eventBindings_.find(event);
    return found != eventBindings_.end() && found->second.count(function) != 0;
}

bool CGameScripts::hasLabel(const std::string& file, const std::string& label) {
    build();
    const auto found = labels_.find(scriptKey(file));
    return found != labels_.end() && found->second.count(label) != 0;
}

bool CGameScripts::isNamed(const std::string& name) {
    // The engine's own roots need no reading of the game (the boot script loads before any other).
    const std::string key = scriptKey(name);
    for (const std::string& root : place_.roots) {
        if (scriptKey(root) == key) return true;
    }
    build();
    return named_.count(key) != 0;
}

void CGameScripts::build() {
    if (built_) return;
    built_ = true;
    named_.clear();
    scriptSpellings_.clear();
    luaSpellings_.clear();
    moduleNames_.clear();
    luaStrings_.clear();
    luaPassedStrings_.clear();
    queued_.clear();
    labels_.clear();
    written_.clear();
    made_.clear();
    eventBindings_.clear();
    handlers_.clear();
    tagNames_.clear();
    luaSources_.clear();
    moduleFiles_.clear();
    linkedCode_.clear();
    linkedOutside_.clear();
    linksNoted_ = false;
    luaFiles_.clear();
    luaRead_.clear();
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

void CGameScripts::noteLinksOnce() {
    if (linksNoted_) return;
    linksNoted_ = true;
    if (linkSearch_.valid()) links_ = linkSearch_.get();
    noteLinkedCode();
}

void CGameScripts::noteLinkedCode() {
    linksUnknown_.clear();
    if (!links_.failure.empty()) {
        linksUnknown_ = "the links of the game folder could not all be looked at (" + links_.failure +
                        "), so no file is written in the game folder in this run";
    }
    // A code name reaches another file only through a link on its way: the link itself, or a linked
    // folder above it.
    const auto leadsFrom = [&](const std::string& name) {
        const platform::CLinkTargets targets = platform::linkTargets(place_.gamePath, name);
        for (const std::string& target : targets.inside) linkedCode_.insert(fileKey(target));
        for (const std::string& target : targets.outside) linkedOutside_.insert(fileKey(target));
    };
    for (const std::string& found : links_.links) {
        const std::string link = platform::toEnginePath(found);
        const std::string key = fileKey(link);
        const std::vector<std::string> levels = nameLevels(link, place_.charset);
        if (whyCodeByExtension(levels.back()) || whyCodeBuilt(link)) leadsFrom(link);
        const std::string below = key + "\\";
        for (const std::set<std::string>* names : {&named_, &luaFiles_, &moduleFiles_}) {
            for (auto name = names->lower_bound(below); name != names->end() && name->rfind(below, 0) == 0;
                 ++name) {
                leadsFrom(*name);
                // The loader's completion of a script's name.
                if (names == &named_) leadsFrom(*name + ".iet");
            }
        }
    }
}

void CGameScripts::noteName(const std::string& name, std::vector<std::string>& pending) {
    if (name.empty() || isCodeExpression(name)) return;
    const std::string key = scriptKey(name);
    named_.insert(key);
    scriptSpellings_[key].insert(name);
    if (!queued_.insert(key).second || !isConfinedRelativePath(name)) return;
    if (isInSaveFolder(name)) return;
    pending.push_back(name);
}

void CGameScripts::readOne(const std::string& name, std::vector<std::string>& pending) {
    std::string key = scriptKey(name);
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
    if (!isCodeExpression(block.getName())) tagNames_.insert(block.getName());
    // Names of scripts: anything that ends like one (a macro's), and what the tag declares as one.
    // A handler written for a macro to pass on is a handler the game writes as much as a tag's.
    for (const auto& [attribute, value] : block.getAttributes()) {
        if (endsWithScriptExtension(value)) noteName(value, pending);
        if (endsWithExtension(value, "lua")) noteLuaFile(value, pending, depth);
        // A module passed on to a macro, named with its ending, is a module the game names.
        if (endsWithExtension(value, "dll") || endsWithExtension(value, "so")) noteModule(value);
        if (attribute == "handler" && !value.empty() && !isCodeExpression(value)) handlers_.insert(value);
    }
    const CTagCode* code = tags_.findCode(block.getName());
    const auto noteCode = [&](std::string_view, CODE_KIND kind, const std::string& value) {
        CScriptBlock inner;
        switch (kind) {
            case CODE_SCRIPT:
                noteName(value, pending);
                break;
            case CODE_HANDLER:
                // The tag a handler queues when its event comes: the block's attributes under its
                // handler's name.
                if (value.empty()) break;
                made_[isCodeExpression(value) ? kComputedHandler : value].push_back(block.getAttributes());
                break;
            case CODE_TAG_TEXT:
                // A tag written as text is the game's as much as one written as a tag.
                if (depth < kMaxInnerDepth && !CScriptBlock::fromString(value, inner))
                    noteBlock(inner, pending, depth + 1);
                break;
            case CODE_LUA_SOURCE:
                if (!isCodeExpression(value)) luaSources_.insert(value);
                noteLua(value, pending, depth);
                break;
            case CODE_MODULE:
                noteModule(value);
                break;
            default:
                break;
        }
    };
    tags_.forEachCode(block.getName(), block.getAttributes(), noteCode);
    // The tag a handler the game writes runs later takes this block's attributes as its own: the
    // text, Lua code and module it runs are the game's too.
    const auto handler = block.getAttributes().find("handler");
    if (declaresCode(code, CODE_HANDLER, "handler") && handler != block.getAttributes().end() &&
        !isCodeExpression(handler->second)) {
        tags_.forEachCode(handler->second, block.getAttributes(),
                          [&](std::string_view name, CODE_KIND kind, const std::string& value) {
                              if (kind == CODE_TAG_TEXT || kind == CODE_LUA_SOURCE || kind == CODE_MODULE)
                                  noteCode(name, kind, value);
                          });
    }
    // A tag that stays inside the game is kept only where it sets a handler, which a record may hold.
    if (!code || code->reach != REACH_DATA || declaresCode(code, CODE_HANDLER))
        written_[block.getName()].push_back(block.getAttributes());
}

void CGameScripts::noteModule(const std::string& name) {
    if (name.empty() || isCodeExpression(name)) return;
    moduleNames_.insert(name);
    for (const std::string& file : platform::nativeLibraryFiles(name)) moduleFiles_.insert(fileKey(file));
}

void CGameScripts::noteLuaFile(const std::string& name, std::vector<std::string>& pending, int depth) {
    if (name.empty() || isCodeExpression(name)) return;
    luaFiles_.insert(fileKey(name));
    luaSpellings_[fileKey(name)].insert(name);
    if (depth >= kMaxInnerDepth || !isConfinedRelativePath(name) || bytesRead_ >= kMaxBytes) return;
    if (!luaRead_.insert(fileKey(name)).second) return;
    std::string bytes;
    if (read_(name, bytes)) return;
    bytesRead_ += bytes.size();
    noteLua(bytes, pending, depth + 1);
}

void CGameScripts::noteLua(const std::string& code, std::vector<std::string>& pending, int depth) {
    // Only names that end like a script count as one: any other string of the code may be anything.
    // A string that ends like a Lua file names one its code may include.
    forEachLuaString(code, [&](const std::string& text) {
        luaStrings_.insert(text);
        if (endsWithScriptExtension(text)) {
            noteName(text, pending);
        } else if (endsWithExtension(text, "lua")) {
            noteLuaFile(text, pending, depth);
        } else if (endsWithExtension(text, "so") || endsWithExtension(text, "dll")) {
            // A plug-in's file, ending and all, names a module as it does in a script.
            noteModule(text);
        }
    });
    forEachLuaPassedString(code, [&](const std::string& text) { luaPassedStrings_.insert(text); });
    // A file the code includes, whatever its name.
    forEachLuaTableCall(code, "include", [&](const CLuaTableLiteral& table) {
        if (!table.positional.empty()) noteLuaFile(table.positional.front(), pending, depth);
    });
    if (depth >= kMaxInnerDepth) return;
    // A tag table is the game's wherever the code builds it: in a local, a helper's argument, a
    // request's table.
    forEachLuaTable(code, [&](const CLuaTableLiteral& table) {
        if (table.positional.empty() || isCodeExpression(table.positional.front())) return;
        const std::string& name = table.positional.front();
        if (!tags_.count(name) && !tags_.findCode(name)) return;
        noteBlock(CScriptBlock(name, -1, table.named), pending, depth + 1);
    });
    for (const bool queued : {false, true}) {
        forEachLuaTableCall(code, queued ? "enqueueTag" : "tag", [&](const CLuaTableLiteral& table) {
            if (table.positional.empty()) return;
            const CScriptBlock tag(table.positional.front(), -1, table.named);
            noteBlock(tag, pending, depth + 1);
            if (queued) {
                const std::string& name = tag.getName();
                made_[isCodeExpression(name) ? kComputedByLua : name].push_back(tag.getAttributes());
            }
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
