#pragma once
// CGameScripts: the game's own scripts, as the save check and a running script's jumps see them.
//
// A save, and a script name a game computes from its variables, may name only scripts of the
// game's data; a tag a save brings back may run only when the game holds its code. This reads the
// game's scripts from their roots (the boot script, the macro and right-click files) along every
// script they name, parsing them without running anything (no "lua" block runs here), and answers:
// - whether the game holds a tag from a save whole, in the place the save puts it: a tag of the game
//   (or one its Lua code runs) with the same name and every attribute as written, or, for a tag
//   queued to run, one that a handler or a Lua enqueue of the game makes. An attribute the game
//   computes ("$...", or a Lua value that is no literal) matches whatever value it took, except a
//   handler: a computed handler matches only a tag name the game writes as a handler somewhere, a
//   macro of the game, or a tag that stays inside the game (REACH_DATA); a tag whose name the
//   game's Lua computes is held only as such a tag;
// - whether the game's Lua code binds a function to an event;
// - the one gate for a name that the running game computed (from variables a save may have
//   brought) and that selects code or a tag reaching outside: whether it is the game's own.
//   A script or a Lua file to include is relative, without "..", a drive or an absolute path, and
//   never inside the save folder when that is a folder of its own. Wherever the saves are (a download
//   may have written any file that is no code, and the game's own data files are no scripts), it is
//   judged by the file the loader's lookup opens: a script whose name ends in ".iet" or a Lua file
//   whose name ends in ".lua" is the game's, on disk or in a pack, whoever names it, since no write
//   of the engine leaves one; any other file only when it is the very file or pack entry that a
//   name the game's scripts or Lua code write opens; a name two files answer never. A tag runs only when it
//   stays inside the game (REACH_DATA), is a macro of the game or a tag the game writes somewhere
//   with that name (in its Lua, a string it hands on whole), and what it names is the game's the
//   same way: its handlers, its text, its Lua code, the module it loads (the file that a module
//   name of the game loads) and the Lua function it calls (one the game's code defined);
// - which of the game's files the engine would load as code (ICodeNames, which the file guard asks):
//   every script name the game uses whatever its extension, with the one the loader completes it to,
//   the Lua files its code includes, the files the native loader tries for the modules it names,
//   and every file that one of these, or a file that is code by its extension, leads to through a
//   link the game folder holds (a linked folder on its way included).
// Names are compared in one form (foundation/name_key.h), by characters of the game's charset.
// The game's Lua is read, never run: only what it writes literally counts. The scripts are read once,
// at the first question, and again after forget().
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/file.h"
#include "foundation/ini.h"
#include "platform/files/link_search.h"
#include "platform/libraries/nativelibrary.h"
#include "script/guard/tag_code.h"
#include "script/language/script_block.h"
#include "script/language/script_loader.h"

namespace velorin {

class CTagTable;

// Where a tag from a save would run, which says what of the game must hold it.
enum TAG_PLACE : uint8_t {
    // Queued to run next: a handler or a Lua enqueue of the game makes it.
    PLACE_QUEUED,
    // Replayed as a record: the game runs a tag of that kind.
    PLACE_RECORD,
    // Kept as a handler block (a mode's, a key's): a tag of the game sets it.
    PLACE_HANDLER,
};

class CGameScripts {
public:
    // Reads a game file as scripts are opened (disk, then packs); true when it does not open.
    using ReadFile = std::function<bool(const std::string& name, std::string& bytes)>;
    // What a name of that kind (CODE_SCRIPT, CODE_LUA_FILE) opens, found as its opener finds it
    // (the same lookup, not a copy of it): the name that opens (a script's with the ".iet" the
    // loader adds) and the file; no identity when nothing opens.
    using Locate = std::function<CScriptLoader::CScriptOrigin(CODE_KIND kind, const std::string& name)>;

    struct CPlace {
        // The game folder and the save folder, as the engine stores them.
        std::string gamePath;
        std::string savePath;
        // The scripts the engine opens by itself.
        std::vector<std::string> roots;
        // 0 Shift_JIS, 2 UTF-8.
        int charset = 0;
    };

    CGameScripts(const CTagTable& tags, ReadFile read, Locate locate)
        : tags_(tags), read_(std::move(read)), locate_(std::move(locate)) {}

    // Where the game lives; a change reads the scripts again at the next question.
    void setPlace(CPlace place);
    // The game's files may have changed (a debug reload).
    void forget();

    // Whether a name is a macro of the game, in the macro files the game has at that moment.
    using IsMacro = std::function<bool(const std::string& name)>;
    // What the running game holds beyond its files.
    struct CRunning {
        IsMacro isMacro;
        // Whether a function is one the game's Lua code defined in this run.
        std::function<bool(const std::string& function)> isLuaFunction;
    };
    // Whether the game holds `tag` whole in that place.
    bool holds(const CScriptBlock& tag, TAG_PLACE place, const IsMacro& isMacro);
    // Whether the game's Lua code binds `function` to the event (CVelorin::LUA_EVENT).
    bool bindsEvent(int event, const std::string& function);
    // Whether the game writes `name` itself as a script name (in its scripts or as a root).
    bool isNamed(const std::string& name);
    // Whether `label` is a label of the game's script `file`.
    bool hasLabel(const std::string& file, const std::string& label);
    // Why the engine would load `name` (relative to the game folder) as code; null when it would not.
    // While the links of the game folder are not all known, every name is refused: what a link may
    // lead to could be code.
    const char* whyCode(const std::string& name);
    // Why `path` (absolute, as platform::resolvePath gives it), a place outside the game folder, is
    // code: a code name of the game leads to it through a link. Null when none does.
    const char* whyLinkedTo(const std::string& path);
    // The one gate: why `value`, a name of that kind that the running game computed (a script to
    // go to, a Lua file to include, a tag to run with `attributes` (CODE_HANDLER), a tag as text, a
    // module, a Lua function, Lua code), is not the game's own; null when it is. Every route by
    // which a computed name selects code asks here, and nowhere else.
    const char* whyNotWritten(CODE_KIND kind, const std::string& value, const CRunning& now,
                              const CScriptBlock::Attributes& attributes = {});
    // Whether a name is a label of one of `macroFiles` (a macro the game defines there).
    IsMacro macrosIn(const std::vector<std::string>& macroFiles);
    // The refusal whyNotWritten gave last, as the log says it: the files named when two answered.
    std::string said(const char* why) const;
    // What a maker can do about a refusal whyNotWritten gave; empty when there is nothing to say.
    static const char* whatToDo(const char* why);
    // Whether the refusal is about the file a name opens rather than where the name came from.
    static bool isAboutTheFile(const char* why);

private:
    void build();
    void readOne(const std::string& name, std::vector<std::string>& pending);
    void noteName(const std::string& name, std::vector<std::string>& pending);
    // The names and the code of one block of the game (`depth`: inside how many tags as text or Lua).
    void noteBlock(const CScriptBlock& block, std::vector<std::string>& pending, int depth);
    // What a piece of the game's Lua code names, runs, queues and binds.
    void noteLua(const std::string& code, std::vector<std::string>& pending, int depth);
    // A native module the game names: the files the loader tries for it.
    void noteModule(const std::string& name);
    // A Lua file the game's code includes: its code is the game's too.
    void noteLuaFile(const std::string& name, std::vector<std::string>& pending, int depth);
    // Starts looking for the links of the game folder, beside whatever the game does next.
    void startLinkSearch();
    // The files that the game's code names lead to through links of the game folder.
    void noteLinkedCode();
    // noteLinkedCode once for the scripts read.
    void noteLinksOnce();
    // whyCode on the names read.
    const char* whyCodeBuilt(const std::string& name) const;
    // `key` in the compared form.
    bool isInSaveFolder(const std::string& name) const;
    // A name in the form names are compared in (foundation/name_key.h).
    std::string fileKey(const std::string& name) const;
    // The same for a script name, without the ".iet" that loading may add.
    std::string scriptKey(const std::string& name) const;
    // Whether every attribute of a tag from a save is one of `game`'s for the tag `name`.
    bool sameWhole(const std::string& name, const CScriptBlock::Attributes& saved,
                   const CScriptBlock::Attributes& game, const IsMacro& isMacro) const;
    // Whether a handler that the game computes may stand for the tag `name`.
    bool isGameHandler(const std::string& name, const IsMacro& isMacro) const;
    // whyNotWritten, `depth` tags deep.
    const char* whyNotWritten(CODE_KIND kind, const std::string& value, const CRunning& now,
                              const CScriptBlock::Attributes& attributes, int depth);
    // Why a file of that kind (CODE_SCRIPT, CODE_LUA_FILE) is none of the game's.
    const char* whyForeign(CODE_KIND kind, const std::string& name);
    // Why the file `name` opens, beside the saves, is not the file a name the game writes opens.
    const char* whyNotTheGamesFile(CODE_KIND kind, const std::string& name, const CFileOrigin& opens);
    // Why `file`, the module file `value` loads, is not the file a module name of the game loads.
    const char* whyNotTheGamesModule(const std::string& value, const platform::CNativeLibraryFile& file);
    // Whether the library at `path` is the file that a module name the game writes loads.
    bool isTheGamesModuleFile(const std::string& path) const;

    const CTagTable& tags_;
    ReadFile read_;
    Locate locate_;
    CPlace place_;
    bool built_ = false;
    // The save folder as the OS reaches it (platform/files/resolved_path.h), when it is a folder of its own
    // inside the game folder; else empty.
    std::string saveFolder_;
    // Every script name the game's scripts and roots give, in the compared form.
    std::set<std::string> named_;
    // The names as the game writes them, by their compared form: scripts, Lua files.
    std::map<std::string, std::set<std::string>> scriptSpellings_;
    std::map<std::string, std::set<std::string>> luaSpellings_;
    // The module names the game writes, as written.
    std::set<std::string> moduleNames_;
    // Every string literal of the game's Lua code: written by the game wherever the code uses it.
    std::set<std::string> luaStrings_;
    // The string literals the game's Lua passes on whole (lua/lua_code_reader.h): only these may
    // be the name of a tag it builds. None of its strings is a module but where it names one.
    std::set<std::string> luaPassedStrings_;
    // The names already read or waiting to be.
    std::set<std::string> queued_;
    // Scripts read, by compared name, with their labels.
    std::map<std::string, std::set<std::string>> labels_;
    using HeldTags = std::map<std::string, std::vector<CScriptBlock::Attributes>>;
    // The game's tags that carry code, by name, with their attributes as written.
    HeldTags written_;
    // The tags the game queues (a handler's tag, a Lua enqueue), by the name they run under;
    // kComputedHandler and kComputedByLua for a name the game computes.
    HeldTags made_;
    // The tag names the game writes as a handler.
    std::set<std::string> handlers_;
    // The tag names the game writes as tags (in its scripts, as text, or in its Lua code).
    std::set<std::string> tagNames_;
    // The Lua code the game writes as the source of a tag.
    std::set<std::string> luaSources_;
    // The files the native loader tries for the modules the game names, in the compared form.
    std::set<std::string> moduleFiles_;
    // The files a code name leads to through a link the game folder holds (a script, a Lua, settings
    // or module file, or a name below a linked folder), in the compared form.
    std::set<std::string> linkedCode_;
    // The same for places outside the game folder, by their absolute paths.
    std::set<std::string> linkedOutside_;
    // linkedCode_ is filled for the scripts read.
    bool linksNoted_ = false;
    // The look for the game folder's links, started with the game, and what it found (OS form).
    std::future<platform::CLinkSearch> linkSearch_;
    bool linkSearchStarted_ = false;
    platform::CLinkSearch links_;
    // Why no name in the game folder may be written: the look for its links did not finish. Empty
    // when it did.
    std::string linksUnknown_;
    // The functions the game's Lua binds, by event.
    std::map<int, std::set<std::string>> eventBindings_;
    // The Lua files the game's code includes, and the names of Lua files its scripts and code write,
    // in the compared form.
    std::set<std::string> luaFiles_;
    // The Lua files read, in the compared form.
    std::set<std::string> luaRead_;
    size_t bytesRead_ = 0;
    std::shared_ptr<const CIni> tagSettings_;
    // The files that answered the name last refused for answering more than one.
    std::vector<std::string> twoFiles_;
};

}  // namespace velorin
