#pragma once
// A scene save is outside bytes: a player may be handed one made by anybody. Every piece of it that
// can later run or be gone to is checked in one place before a load uses it, so that after a load
// the only code that can run is code the game itself holds. The layout table (save/scene_layout.h)
// says which staged fields hold code; each tag's declaration (script/guard/tag_code.h) says which of its
// attributes are code; the game's scripts (script/guard/game_scripts.h) say what the game holds. The
// check reads; it loads and runs no script.
//
// - Script positions (the caret, the call stack), the macro files, the right-click file, and every
//   script a handler, record or queued tag goes to name scripts of the game's data, as the one gate
//   judges them (script/guard/game_scripts.h); the caret's and the call stack's scripts must also
//   open. Otherwise the load fails as for a damaged file.
// - A tag that runs from the save (a queued tag, a replayed record, a handler of a set-on tag, a
//   layer event, a link, a tween, a mode or a key) is kept when the game holds it whole where the
//   save puts it (script/guard/game_scripts.h), or, when it does not, when every tag it runs stays inside
//   the game (its declaration says so, a Lua function it names is the game's, a macro is a label of
//   the saved macro files). A Lua event function is kept when the game's own Lua binds it to that
//   event, as written or in this run before the load; a dropped one leaves the binding the game had.
//   Anything else is dropped, all of it named in one level-1 line, and the load goes on.
#include <string>

namespace velorin {

class CSceneFields;
class CVelorin;

// True when the staged scene names a script that is not the game's: the load must fail. `what`
// tells which, and where.
[[nodiscard]] bool namesForeignScript(const CSceneFields& staged, CVelorin& engine, std::string& what);

// Drops what may not run from a save, and logs it. Runs once the saved scripts are loaded, so that
// the game's Lua functions they define are known.
void dropUnsafeHandlers(CSceneFields& staged, CVelorin& engine);

}  // namespace velorin
