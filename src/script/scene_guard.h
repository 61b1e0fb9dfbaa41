#pragma once
// A scene save is outside bytes: a player may be handed one made by anybody. What it names is checked
// before a load uses it, so that after a load the only code that can run is code that the game's own
// scripts contain. The layout table (save/scene_layout.h) says which staged fields hold what.
//
// - Script positions (the caret, the call stack, the macro files, the right-click file, the files of
//   handlers and links, the files of queued jumps and calls) name scripts of the game: a relative
//   path without "..", a drive or an expression; the caret's and the call stack's scripts must also
//   open. Otherwise the load fails as for a damaged file.
// - Handlers (of set-on tags, tweens and links in the records, of the modes and keys) and queued tags
//   may run only tags that are safe to run from data; "calllua" only a function of the game's own Lua
//   code. Anything else is dropped with a level-1 log line, and the load goes on. The Lua event names
//   are checked the same way.
#include <string>

namespace velorin {

class CSceneFields;
class CVelorin;

// True when the staged scene names a script that is not the game's: the load must fail. `what`
// tells which.
[[nodiscard]] bool namesForeignScript(const CSceneFields& staged, CVelorin& engine, std::string& what);

// Drops what may not run from a save, logging each. Runs once the saved scripts are loaded, so that
// the game's Lua functions they define are known.
void dropUnsafeHandlers(CSceneFields& staged, CVelorin& engine);

}  // namespace velorin
