#pragma once
// What the engine core asks of the Lua bridge. Every call is protected: a failure returns true and
// leaves its message in getLastError.
#include <string>

#include "script/language/script_block.h"

namespace velorin {

class ITagContext;

class ILuaBridge {
public:
    virtual ~ILuaBridge() = default;
    // Runs a chunk of Lua source.
    [[nodiscard]] virtual bool doString(const std::string& code) = 0;
    // Calls a global function by dotted name with the bridge object as its argument.
    [[nodiscard]] virtual bool call(const std::string& function) = 0;
    // The same with a table of the attributes as a second argument (none when the map is empty).
    [[nodiscard]] virtual bool callFunction(const std::string& function,
                                            const CScriptBlock::Attributes& attributes) = 0;
    // The same, only for a function that the game's own scripts defined: a name that a save's variables
    // may give ("calllua function=$f") never reaches one of Lua's libraries. Another function is not
    // called (true, with the reason in getLastError).
    [[nodiscard]] virtual bool callGameFunction(const std::string& function,
                                                const CScriptBlock::Attributes& attributes) = 0;
    // True when the dotted name leads to a function that the game's own scripts defined (never one of
    // Lua's libraries): what a name read from a save may call.
    virtual bool isGameFunction(const std::string& function) = 0;
    // Offers a tag to the tag filter; `consumed` tells whether the filter swallowed it.
    [[nodiscard]] virtual bool filterTag(const CScriptBlock& tag, bool& consumed) = 0;
    virtual const std::string& getLastError() const = 0;
};

// What the Lua bridge needs of the engine: the tag context that every tag module has, and the two
// things only the core has, the game's files as its script loader reads them and the names of the
// functions its events call.
class ILuaHost {
public:
    virtual ~ILuaHost() = default;
    virtual ITagContext& getTagContext() = 0;
    // Reads a file of the game (a pack or the game's folder). True on failure.
    [[nodiscard]] virtual bool readGameFile(const std::string& name, std::string& bytes) = 0;
    // The function that the event (the core's numbering of its Lua events) calls; empty for none.
    virtual void setLuaEventFunction(int event, std::string function) = 0;
};

}  // namespace velorin
