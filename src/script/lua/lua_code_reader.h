#pragma once
// Reads a game's Lua source without running it, for the save check: the strings it holds, and the
// tables it hands to a few engine methods (the tags it runs or queues, the event functions it
// binds). Lua can build any of these at run time; what is read here is only what the code writes
// literally, which is all a save may bring back.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// A table constructor as written. A value that is no literal (a variable, a call, an operation) is
// "$": like an attribute the script computes, it takes its value only when the code runs.
struct CLuaTableLiteral {
    std::vector<std::string> positional;
    std::map<std::string, std::string> named;
};

// Calls `visit` with each short string literal of `code` (escapes kept as the following byte).
void forEachLuaString(std::string_view code, const std::function<void(const std::string&)>& visit);

// Calls `visit` with each short string literal that `code` passes on whole: an argument of a call
// or a field of a table without a key (`f(x, "a")`, `{"a", b = 1}`), never one it compares, joins or
// stores under a key.
void forEachLuaPassedString(std::string_view code, const std::function<void(const std::string&)>& visit);

// Calls `visit` with the table written as the argument of each call of `method`
// (`x:method({...})`, `x.method({...})`, `method{...}`); calls whose argument is not a table
// constructor are skipped.
void forEachLuaTableCall(std::string_view code, std::string_view method,
                         const std::function<void(const CLuaTableLiteral&)>& visit);

// Calls `visit` with every table constructor of `code`, nested ones too, wherever it stands (in a
// local, a call's argument, a field of another table).
void forEachLuaTable(std::string_view code, const std::function<void(const CLuaTableLiteral&)>& visit);

}  // namespace velorin
