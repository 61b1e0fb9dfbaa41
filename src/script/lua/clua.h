#pragma once
// CLua: the engine's one Lua state, and the object that Lua code talks to.
//
// Lua code reaches the engine in four ways: the code of "lua" blocks, run as their script loads;
// functions named by the "calllua" tag; event functions the engine calls by name ("onEnterFrame" and
// the others); and the tag filter, a table from tag name to function that may swallow tags before they
// run. Every function the engine calls receives the engine's CLua object first; its methods (the class
// "CLua" in Lua) read and drive the script engine.
//
// Nothing here lets a Lua error escape into the engine: every call into Lua is protected, a failure
// returns true, and its message stays as the last error until the next failure replaces it. A Lua
// method given a wrong argument does not raise either: it sets the last error and returns nil.
#include <string>

#include "script/language/script_block.h"
#include "script/services/lua_services.h"

struct lua_State;

namespace velorin {

class ITagContext;

class CLua : public ILuaBridge {
public:
    // What Lua's own constructor makes: no state and no engine of its own, so its methods reach
    // nothing but their argument checks.
    CLua();
    // An object with a state of its own, opened when first needed (a game without Lua code never
    // loads Lua), with the standard libraries (base with coroutines, package, table, io, os, string,
    // math, debug), the class "CLua" and the library "pluto". The state lives as long as the object.
    // `host` may be null (a state for tools and tests): the methods that reach the engine then do
    // nothing.
    explicit CLua(ILuaHost* host);
    // Drops the tag filter, then closes the state.
    ~CLua() override;
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    // Compiles `code` as a chunk and runs it without arguments. True on failure.
    [[nodiscard]] bool doString(const std::string& code) override;
    // callFunction without attributes: the function receives only this object.
    [[nodiscard]] bool call(const std::string& function) override;
    // Looks the dotted name up part by part from the globals ("a.b.c" is the field c of the field b of
    // the global a) and calls it with this object, and with a table of the attributes (string keys to
    // string values) when there are any. True on failure: a missing part, a part held by a value that
    // cannot be indexed, something other than a function at the end, or a Lua error.
    [[nodiscard]] bool callFunction(const std::string& function,
                                    const CScriptBlock::Attributes& attributes) override;
    // callFunction for a Lua function whose code the game's own scripts loaded; a name that leads to
    // any other function (a C function of Lua's libraries, code the game never loaded) calls nothing.
    [[nodiscard]] bool callGameFunction(const std::string& function,
                                        const CScriptBlock::Attributes& attributes) override;
    // True when the dotted name leads to a Lua function whose code the game's own scripts loaded (not
    // one of Lua's libraries, not code from persisted data that the game never loaded).
    bool isGameFunction(const std::string& function) override;
    // Offers a tag to the tag filter: when the filter is a table whose entry for the tag's name is a
    // function, that function is called with this object and a table of the tag's attributes and must
    // return a boolean, which tells whether the tag was swallowed. True on failure (a Lua error or a
    // result that is not a boolean); `consumed` is false then and whenever no function applies.
    [[nodiscard]] bool filterTag(const CScriptBlock& tag, bool& consumed) override;
    const std::string& getLastError() const override { return lastError_; }

    // Reads a tag from the Lua value at `index` into `block` (line -1): a string is the tag's name; for
    // a table, a string at index 1 is the name and every entry with a string key an attribute, a string
    // value as it is and a number as the integer not above it. True when the value is neither a string
    // nor a table.
    static bool toScriptBlock(lua_State* L, int index, CScriptBlock& block);
    // A Lua number as an attribute text: floored in double precision and written as an integer, so
    // 16777217 stays 16777217 and -1.5 becomes -2.
    static std::string numberToText(double value);

    // The state, opened at the first call; null for an object of Lua's own constructor and when
    // opening failed.
    lua_State* getState();
    ILuaHost* getHost() const { return host_; }
    // The engine's tag context, or null without an engine.
    ITagContext* getCore() const { return host_ ? &host_->getTagContext() : nullptr; }
    void setLastError(std::string text) { lastError_ = std::move(text); }
    // Sets the last error to one of the engine's own texts, given in UTF-8 and kept in the game's
    // character set.
    void setLastErrorText(const char* utf8);
    // The tag filter := the value at `index` of `L`, this object's state or one of its threads (any
    // value; nil clears it).
    void setTagFilter(lua_State* L, int index);
    // Pushes the Lua object that stands for this object (the same one every time).
    void pushSelf(lua_State* L) const;

    // Takes the error value on top of the stack of `L` off it as the last error.
    void takeError(lua_State* L);

private:
    // Runs `body` through lua_cpcall with `context`; on a Lua error the last error takes its message.
    bool protectedCall(int (*body)(lua_State*), void* context);
    // callFunction, or callGameFunction when `onlyGame`.
    bool invoke(const std::string& function, const CScriptBlock::Attributes& attributes, bool onlyGame);

    std::string lastError_;
    lua_State* state_ = nullptr;
    // Set until the first getState tries to open the state.
    bool stateToOpen_ = false;
    ILuaHost* host_ = nullptr;
    int tagFilter_;
    int self_;
};

}  // namespace velorin
