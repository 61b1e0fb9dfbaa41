// The methods of the class "CLua", as Lua calls them: self:method(...). Arguments are checked by
// hand; a wrong one sets the object's last error to "<method>の引数が不正です" and the method answers
// one nil (or an empty table where it returns a table). A method with an answer gives exactly one
// value on every path, so that tostring(self:isPush("a")) reads "nil" instead of raising "value
// expected" in the game's function. No method raises a Lua error.
#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <lua.hpp>
#include <optional>
#include <utility>

#include "foundation/file_guard.h"
#include "foundation/pack_file.h"
#include "foundation/timer.h"
#include "input/input_base.h"
#include "script/core/velorin.h"
#include "script/language/script_loader.h"
#include "script/lua/clua.h"
#include "script/lua/game_code.h"
#include "script/lua/lua_binding.h"
#include "script/lua/lua_event_names.h"
#include "script/lua/lua_input.h"
#include "script/lua/lua_values.h"

namespace velorin {

namespace {

// The first argument after self.
constexpr int kArgument = 2;

void storeBadArgument(CLua& self, const char* method) {
    self.setLastErrorText((std::string(method) + "の引数が不正です").c_str());
}

// The answer of a call that could not be made.
int answerNil(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

int badArgument(lua_State* L, CLua& self, const char* method) {
    storeBadArgument(self, method);
    return answerNil(L);
}

bool isString(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
bool isNumber(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }

std::string toText(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// Reads a whole game file as the core's scripts are read: disk first, then the packs (or the core's
// own script files in tests).
bool readGameFile(ILuaHost* host, const std::string& name, std::string& bytes) {
    if (host) return host->readGameFile(name, bytes);
    return CScriptLoader().readFile(name, bytes);
}

// The path to read a name that Lua code gives, or none when the name is refused, logged at level 1
// with the method's name. Lua code is read from the game's data only (nothing that lands in a save
// folder apart from the game); other files from the game's data or the save folder.
std::optional<platform::CGuardedPath> guardedRead(CLua& self, const char* method, const std::string& name,
                                                  bool code) {
    const CFileRoots roots = CFileRoots::fromSettings();
    const char* why = nullptr;
    std::optional<platform::CGuardedPath> path =
        code ? CFileGuard::codePath(roots, name, &why) : CFileGuard::readPath(roots, name, &why);
    if (!path) {
        if (code) why = "Lua code is read from the game's data only";
        if (ITagContext* core = self.getCore())
            core->log(LOG_LEVEL_ERROR, "[Lua] %s%s", method, refusalNote(name, why).c_str());
    }
    return path;
}

// Reads a whole file at the path the guard made: a file of the save folder through its handle, the
// game's data as the core reads its scripts. `onDisk` tells whether a plain file gave it.
bool readGuarded(ILuaHost* host, const platform::CGuardedPath& path, std::string& bytes, bool& onDisk) {
    CVelorinPackFile file;
    onDisk = false;
    if (!file.open(path)) {
        onDisk = file.getPackName().empty();
        const long size = file.getSize();
        if (size < 0) return true;
        bytes.resize(static_cast<size_t>(size));
        return file.read(bytes.data(), bytes.size()) != bytes.size();
    }
    return path.inSaveFolder() || readGameFile(host, path.relative(), bytes);
}

ILuaInputQueries* inputQueries(ITagContext& core) {
    return dynamic_cast<ILuaInputQueries*>(&core.getInput());
}
ILuaTouchQueries* touchQueries(ITagContext& core) {
    return dynamic_cast<ILuaTouchQueries*>(&core.getTouch());
}

void pushPoint(lua_State* L, int x, int y) {
    lua_createtable(L, 0, 2);
    lua_pushinteger(L, x);
    lua_setfield(L, -2, "x");
    lua_pushinteger(L, y);
    lua_setfield(L, -2, "y");
}

// ---- the methods, in their order ----

int include(lua_State* L, CLua& self) {
    if (!isString(L, kArgument)) return badArgument(L, self, "include");
    if (!self.getState()) return 0;
    const std::string name = toText(L, kArgument);
    const std::optional<platform::CGuardedPath> path = guardedRead(self, "include", name, true);
    // The name may come from a save's variables: beside the saves, a file without the ending ".lua"
    // runs only when the game names it, never one a download wrote there.
    ITagContext* core = self.getCore();
    const bool refused = path && core && core->refusesComputed(CODE_LUA_FILE, name, "Lua", "include", {});
    std::string code;
    bool onDisk = false;
    if (!path || refused || readGuarded(self.getHost(), *path, code, onDisk)) {
        self.setLastErrorText("includeで対象のファイルが見つかりません");
        return 0;
    }
    // Named as Lua's own file loader names a plain file, whose first line it skips when it starts
    // with '#'; the line itself stays, so that line numbers hold.
    if (onDisk && !code.empty() && code[0] == '#') code.erase(0, std::min(code.find('\n'), code.size()));
    const std::string chunk = onDisk ? "@" + path->relative() : path->relative();
    if (luaL_loadbuffer(L, code.data(), code.size(), chunk.c_str()) != 0) {
        self.takeError(L);
        return 0;
    }
    rememberGameCode(L, -1);
    if (lua_pcall(L, 0, 0, 0) != 0) self.takeError(L);
    return 0;
}

int debug(lua_State* L, CLua& self) {
    if (!isString(L, kArgument)) return badArgument(L, self, "debug");
    if (ITagContext* core = self.getCore()) core->log(0, "Lua: %s", toText(L, kArgument).c_str());
    return 0;
}

int debugSkip(lua_State* L, CLua& self) {
    if (!lua_istable(L, kArgument)) return badArgument(L, self, "debugSkip");
    ITagContext* core = self.getCore();
    if (!core) return 0;
    const CScriptFile* script = core->findScript(core->getCaret().file);
    if (std::optional<double> index = numberField(L, kArgument, "index")) {
        core->setDebugSkipTarget(luaNumberToInt(*index));
        return 0;
    }
    if (std::optional<double> line = numberField(L, kArgument, "line"); line && script) {
        for (size_t i = 0; i < script->blocks.size(); ++i) {
            if (script->blocks[i].getLine() == *line) {
                core->setDebugSkipTarget(static_cast<int32_t>(i));
                return 0;
            }
        }
    }
    if (std::optional<std::string> label = stringField(L, kArgument, "label"); label && script) {
        auto found = script->labels.find(*label);
        if (found != script->labels.end()) {
            core->setDebugSkipTarget(found->second);
            return 0;
        }
    }
    self.setLastErrorText(
        "debugSkipのターゲットを見つけられませんでした。lineパラメータまたはlabelパラメータを確認してくださ"
        "い");
    return 0;
}

int now(lua_State* L, CLua&) {
    lua_pushnumber(L, CTimer::getInstance()->getTime() & 0x7FFFFFFFu);
    return 1;
}

int random(lua_State* L, CLua& self) {
    ITagContext* core = self.getCore();
    if (!core) return answerNil(L);
    lua_pushinteger(L, core->random());
    return 1;
}

int file(lua_State* L, CLua& self) {
    if (!isString(L, kArgument)) return badArgument(L, self, "file");
    if (!self.getState()) return answerNil(L);
    const std::optional<platform::CGuardedPath> path = guardedRead(self, "file", toText(L, kArgument), false);
    std::string bytes;
    bool onDisk = false;
    if (!path || readGuarded(self.getHost(), *path, bytes, onDisk)) {
        self.setLastErrorText("指定されたファイルが見つかりません");
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int tag(lua_State* L, CLua& self) {
    CScriptBlock block;
    if (CLua::toScriptBlock(L, kArgument, block)) return badArgument(L, self, "tag");
    if (ITagContext* core = self.getCore()) core->execTag(std::move(block), false);
    return 0;
}

int enqueueTag(lua_State* L, CLua& self) {
    CScriptBlock block;
    if (CLua::toScriptBlock(L, kArgument, block)) return badArgument(L, self, "tag");
    if (ITagContext* core = self.getCore()) core->getCaret().queuedTags.push_back(std::move(block));
    return 0;
}

int var(lua_State* L, CLua& self) {
    if (!isString(L, kArgument)) return badArgument(L, self, "var");
    ITagContext* core = self.getCore();
    if (!core) return answerNil(L);
    const std::string result = core->getVariables().evaluate(toText(L, kArgument));
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

int setTagFilter(lua_State* L, CLua& self) {
    lua_settop(L, kArgument);
    self.setTagFilter(L, kArgument);
    return 0;
}

int getScriptStatus(lua_State* L, CLua& self) {
    ITagContext* core = self.getCore();
    if (!core) return answerNil(L);
    lua_pushinteger(L, core->getCaret().getStatus());
    return 1;
}

int setScriptStatus(lua_State* L, CLua& self) {
    if (!isNumber(L, kArgument)) return badArgument(L, self, "setScriptStatus");
    // Only the caret changes: none of the side effects of the engine's own status changes.
    if (ITagContext* core = self.getCore()) {
        core->getCaret().setStatus(static_cast<CVelorin::STATUS>(luaNumberToInt(lua_tonumber(L, kArgument))));
    }
    return 0;
}

void pushCaret(lua_State* L, const CVelorin::CCaret& caret) {
    lua_createtable(L, 0, 2);
    lua_pushlstring(L, caret.file.data(), caret.file.size());
    lua_setfield(L, -2, "file");
    lua_pushinteger(L, caret.blockIndex);
    lua_setfield(L, -2, "index");
}

int getScriptStack(lua_State* L, CLua& self) {
    ITagContext* core = self.getCore();
    if (!core) return answerNil(L);
    lua_createtable(L, static_cast<int>(core->getCallStack().size()), 1);
    int key = 0;
    // Bottom of the call stack first, the current position last.
    for (const CVelorin::CCaret& caret : core->getCallStack()) {
        pushCaret(L, caret);
        lua_rawseti(L, -2, key++);
    }
    pushCaret(L, core->getCaret());
    lua_rawseti(L, -2, key);
    return 1;
}

int setScriptStack(lua_State* L, CLua& self) {
    if (!lua_istable(L, kArgument)) return badArgument(L, self, "setScriptStack");
    ITagContext* core = self.getCore();
    if (!core) return 0;
    // Only the current position moves; the file is not loaded here, and a position outside the loaded
    // scripts reads as the end of the routine.
    if (std::optional<std::string> file = stringField(L, kArgument, "file")) core->getCaret().file = *file;
    if (std::optional<double> index = numberField(L, kArgument, "index")) {
        core->getCaret().blockIndex = luaNumberToInt(*index);
    }
    return 0;
}

int getScriptBlock(lua_State* L, CLua& self) {
    if (!lua_istable(L, kArgument)) {
        storeBadArgument(self, "getScriptBlock");
        lua_newtable(L);
        return 1;
    }
    ITagContext* core = self.getCore();
    const std::optional<std::string> file = stringField(L, kArgument, "file");
    const std::optional<double> index = numberField(L, kArgument, "index");
    const CScriptFile* script = core && file ? core->findScript(*file) : nullptr;
    if (!script || !index || !(*index >= 0 && *index < static_cast<double>(script->blocks.size()))) {
        self.setLastErrorText("getScriptBlockの引数が不正です。指定されたブロックは見つかりません");
        lua_newtable(L);
        return 1;
    }
    const CScriptBlock& block = script->blocks[static_cast<size_t>(*index)];
    lua_createtable(L, 0, 3);
    lua_pushlstring(L, block.getName().data(), block.getName().size());
    lua_setfield(L, -2, "command");
    lua_pushinteger(L, block.getLine());
    lua_setfield(L, -2, "line");
    pushAttributes(L, block.getAttributes());
    lua_setfield(L, -2, "parameter");
    return 1;
}

int setEventHandler(lua_State* L, CLua& self) {
    if (!lua_istable(L, kArgument)) return badArgument(L, self, "setEventHandler");
    ILuaHost* host = self.getHost();
    if (!host) return 0;
    lua_pushnil(L);
    while (lua_next(L, kArgument) != 0) {
        if (isString(L, -2) && isString(L, -1)) {
            if (const int event = findLuaEvent(toText(L, -2)); event >= 0)
                host->setLuaEventFunction(event, toText(L, -1));
        }
        lua_pop(L, 1);
    }
    return 0;
}

// The five key queries share one shape: a number argument, a boolean answer.
enum KEY_QUERY { QUERY_PUSH, QUERY_DOWN, QUERY_DOWN_EDGE, QUERY_UP_EDGE, QUERY_DECIDE };

template <KEY_QUERY Q>
int keyQuery(lua_State* L, CLua& self) {
    static constexpr const char* kNames[] = {"isPush", "isDown", "isDownEdge", "isUpEdge", "isDecide"};
    if (!isNumber(L, kArgument)) return badArgument(L, self, kNames[Q]);
    ITagContext* core = self.getCore();
    if (!core) return answerNil(L);
    const int key = luaNumberToInt(lua_tonumber(L, kArgument));
    bool answer = false;
    if (key < 0 || key >= CInputBase::KEY_COUNT) {
        lua_pushboolean(L, false);
        return 1;
    }
    IInput& input = core->getInput();
    if constexpr (Q == QUERY_PUSH) {
        answer = input.isPush(key);
    } else if constexpr (Q == QUERY_DOWN) {
        answer = input.isDown(key);
    } else if constexpr (Q == QUERY_DECIDE) {
        answer = input.isDecide(key);
    } else if (ILuaInputQueries* queries = inputQueries(*core)) {
        answer = Q == QUERY_DOWN_EDGE ? queries->isDownEdge(key) : queries->isUpEdge(key);
    }
    lua_pushboolean(L, answer);
    return 1;
}

int getMousePoint(lua_State* L, CLua& self) {
    ITagContext* core = self.getCore();
    if (!core) return answerNil(L);
    ILuaInputQueries* queries = inputQueries(*core);
    const CPoint point = queries ? queries->getMousePoint() : CPoint();
    pushPoint(L, point.getX(), point.getY());
    return 1;
}

int getTouchCount(lua_State* L, CLua& self) {
    ITagContext* core = self.getCore();
    if (!core) return answerNil(L);
    ILuaTouchQueries* touches = touchQueries(*core);
    lua_pushinteger(L, touches ? touches->getTouchCount() : 0);
    return 1;
}

int getTouchPoint(lua_State* L, CLua& self) {
    ITagContext* core = self.getCore();
    if (!core) return answerNil(L);
    lua_newtable(L);
    ILuaTouchQueries* touches = touchQueries(*core);
    ILuaInputQueries* input = inputQueries(*core);
    if (!touches) return 1;
    const float scale = input ? input->getScale() : 1.0f;
    const float offsetX = input ? input->getOffsetX() : 0.0f;
    const float offsetY = input ? input->getOffsetY() : 0.0f;
    for (const auto& [id, point] : touches->getTouchPoints()) {
        // Mapped as the mouse is, so a touch and the cursor on one spot give one game point.
        const CPoint game = CInputBase::toGamePoint(point, scale, offsetX, offsetY);
        pushPoint(L, game.getX(), game.getY());
        lua_rawseti(L, -2, id);
    }
    return 1;
}

// The status as the override bits: bit 0 "present", bit n the answer of query n (1 isPush, 2 isDown,
// 3 isDownEdge, 4 isUpEdge, 5 isDecide). Any other status is an override that answers false to all.
int overrideBits(int status) {
    if (status == -1) return -1;
    if (status >= 1 && status <= 5) return 1 | (1 << status);
    return 1;
}

int overrideKey(lua_State* L, CLua& self) {
    if (!lua_istable(L, kArgument)) return badArgument(L, self, "overrideKey");
    const int key = luaNumberToInt(numberField(L, kArgument, "key").value_or(-1));
    const int status = luaNumberToInt(numberField(L, kArgument, "status").value_or(-1));
    if (key != -1 && (key < 0 || key >= CInputBase::BASE_KEY_COUNT)) {
        self.setLastErrorText("emulateKeyEventの引数が不正です");
        return answerNil(L);
    }
    ITagContext* core = self.getCore();
    ILuaInputQueries* input = core ? inputQueries(*core) : nullptr;
    if (!input) return 0;
    if (key == -1) {
        input->overrideAllKeys(overrideBits(status));
    } else {
        input->overrideKey(key, overrideBits(status));
    }
    return 0;
}

// ---- the binding ----

struct CMethod {
    const char* name;
    int (*body)(lua_State*, CLua&);
};

constexpr CMethod kMethods[] = {
    {"include", include},
    {"debug", debug},
    {"debugSkip", debugSkip},
    {"now", now},
    {"random", random},
    {"file", file},
    {"tag", tag},
    {"enqueueTag", enqueueTag},
    {"var", var},
    {"setTagFilter", setTagFilter},
    {"getScriptStatus", getScriptStatus},
    {"setScriptStatus", setScriptStatus},
    {"getScriptStack", getScriptStack},
    {"setScriptStack", setScriptStack},
    {"getScriptBlock", getScriptBlock},
    {"setEventHandler", setEventHandler},
    {"isPush", keyQuery<QUERY_PUSH>},
    {"isDown", keyQuery<QUERY_DOWN>},
    {"isDownEdge", keyQuery<QUERY_DOWN_EDGE>},
    {"isUpEdge", keyQuery<QUERY_UP_EDGE>},
    {"isDecide", keyQuery<QUERY_DECIDE>},
    {"getMousePoint", getMousePoint},
    {"getTouchCount", getTouchCount},
    {"getTouchPoint", getTouchPoint},
    {"overrideKey", overrideKey},
};

// Finds the object, and keeps C++ exceptions on this side of Lua.
template <size_t I>
int dispatch(lua_State* L) {
    CLua* self = toLuaObject(L, 1);
    if (!self) {
        // Called without an object (CLua.now() or a dot in place of the colon): the state's own object
        // keeps the message.
        if (CLua* owner = luaStateOwner(L)) storeBadArgument(*owner, kMethods[I].name);
        return answerNil(L);
    }
    try {
        return kMethods[I].body(L, *self);
    } catch (const std::exception& e) {
        self->setLastError(e.what());
    } catch (...) {
        storeBadArgument(*self, kMethods[I].name);
    }
    return answerNil(L);
}

template <size_t... I>
constexpr std::array<luaL_Reg, sizeof...(I) + 1> makeMethodTable(std::index_sequence<I...>) {
    return {{{kMethods[I].name, &dispatch<I>}..., {nullptr, nullptr}}};
}

constexpr auto kMethodTable = makeMethodTable(std::make_index_sequence<std::size(kMethods)>());

}  // namespace

const luaL_Reg* luaMethodTable() { return kMethodTable.data(); }

}  // namespace velorin
