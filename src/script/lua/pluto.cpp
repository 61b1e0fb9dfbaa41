/*
 * Turns a Lua value graph into a byte string and rebuilds it, and offers both as the Lua library
 * "pluto" with persist and unpersist. CPersister walks the graph from the root, numbering each
 * table and function as it is met and writing their contents in that order, then emits a header,
 * the objects and the root. Any non-simple value found in the permanents table is written as its
 * key there instead. CUnpersister parses the whole input into CValue and CObject records before
 * touching Lua, then creates every object empty, fills them and pushes the root. Both sides keep
 * their scratch tables on the Lua stack and restore the stack top on failure.
 */
#include "script/lua/pluto.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <lua.hpp>
#include <vector>

#include "script/lua/game_code.h"
#include "script/lua/lua_bytecode.h"

namespace velorin {

namespace {

// Tag byte in front of each value; the numbers are part of the stored form, so changing one makes
// earlier output unreadable.
enum VALUE_CODE : uint8_t {
    VALUE_NIL = 0,
    VALUE_FALSE = 1,
    VALUE_TRUE = 2,
    VALUE_NUMBER = 3,
    VALUE_STRING = 4,
    VALUE_OBJECT = 5,
    VALUE_GLOBALS = 6,
};

// Kind byte in front of each entry of the object list.
enum OBJECT_KIND : uint8_t {
    OBJECT_TABLE = 1,
    OBJECT_FUNCTION = 2,
    OBJECT_PERMANENT = 3,
};

// Lua stack slots one persist or unpersist step uses at most, besides the caller's.
constexpr int kStackNeeded = 16;

// ---- writing ----

void writeU32(std::string& out, uint32_t value) {
    // Little-endian: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void writeNumber(std::string& out, double value) {
    uint64_t bits = 0;
    // The double's raw bits, little-endian, so NaN and infinities read back bit for bit.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// Walks the value graph breadth first: every table or function gets an object index when it is first
// met, and its contents are written when its turn comes, so that nesting and cycles cost no recursion.
class CPersister {
public:
    // permanents must be an absolute stack index, since run pushes scratch tables above it.
    CPersister(lua_State* L, int permanents) : L_(L), permanents_(permanents) {}

    // Output layout: magic, version byte, object count, every object in index order, then the root
    // value.
    bool run(int value, std::string& out, std::string& error) {
        const int top = lua_gettop(L_);
        // seen_ maps each object to its 0-based index, and order_ maps index + 1 to the object,
        // the queue the loop below drains.
        lua_newtable(L_);  // object -> index
        seen_ = lua_gettop(L_);
        lua_newtable(L_);  // index -> object
        order_ = lua_gettop(L_);

        std::string root;
        bool failed = writeValue(value, root, error);
        std::string objects;
        // count_ grows while objects are written, because their contents may meet new objects;
        // e.g. a root table holding one function makes count_ 1, then 2 once the table is written.
        for (uint32_t i = 0; !failed && i < count_; ++i) {
            lua_rawgeti(L_, order_, static_cast<int>(i) + 1);
            failed = writeObject(lua_gettop(L_), objects, error);
            lua_pop(L_, 1);
        }
        // Drops the scratch tables and anything a failing step left behind.
        lua_settop(L_, top);
        if (failed) return true;

        // The root was written first so that it numbers the objects, but it goes after them, the
        // order parse reads them in.
        out.assign(kPlutoMagic);
        out.push_back(static_cast<char>(kPlutoVersion));
        writeU32(out, count_);
        out += objects;
        out += root;
        return false;
    }

private:
    static bool fail(std::string& error, std::string reason) {
        error = "pluto: " + std::move(reason);
        return true;
    }

    // Writes a value in place: simple values as they are, tables and functions (and everything that
    // can only be a permanent) as the index of their object.
    bool writeValue(int index, std::string& out, std::string& error) {
        // Simple values are written in place and never get an object index.
        switch (lua_type(L_, index)) {
            case LUA_TNIL:
                out.push_back(static_cast<char>(VALUE_NIL));
                return false;
            case LUA_TBOOLEAN:
                out.push_back(static_cast<char>(lua_toboolean(L_, index) ? VALUE_TRUE : VALUE_FALSE));
                return false;
            case LUA_TNUMBER:
                out.push_back(static_cast<char>(VALUE_NUMBER));
                writeNumber(out, lua_tonumber(L_, index));
                return false;
            case LUA_TSTRING: {
                size_t length = 0;
                const char* text = lua_tolstring(L_, index, &length);
                // The stored length has 32 bits.
                if (length > UINT32_MAX) return fail(error, "string too long");
                out.push_back(static_cast<char>(VALUE_STRING));
                writeU32(out, static_cast<uint32_t>(length));
                out.append(text, length);
                return false;
            }
            default:
                break;
        }
        // Every other type (table, function, userdata, thread) gets an index here; writeObject
        // later writes it as a permanent or fails.
        lua_pushvalue(L_, index);
        lua_rawget(L_, seen_);
        uint32_t object = 0;
        // Already numbered: a shared or cyclic reference reuses the index.
        if (lua_type(L_, -1) == LUA_TNUMBER) {
            object = static_cast<uint32_t>(lua_tonumber(L_, -1));
        } else {
            // Stops before the 32-bit count would wrap.
            if (count_ == UINT32_MAX) return fail(error, "too many objects");
            object = count_++;
            lua_pushvalue(L_, index);
            lua_pushnumber(L_, object);
            lua_rawset(L_, seen_);
            lua_pushvalue(L_, index);
            lua_rawseti(L_, order_, static_cast<int>(object) + 1);
        }
        // Pops the rawget result, leaving the stack as it was.
        lua_pop(L_, 1);
        out.push_back(static_cast<char>(VALUE_OBJECT));
        writeU32(out, object);
        return false;
    }

    bool writeObject(int index, std::string& out, std::string& error) {
        // Looked up as permanents[object] to give a key; unpersisting looks up permanents[key], so
        // the two tables must map in opposite directions.
        lua_pushvalue(L_, index);
        lua_rawget(L_, permanents_);
        if (!lua_isnil(L_, -1)) {
            const int type = lua_type(L_, -1);
            // Only a simple key can be written in place; a table key would need an object of its
            // own.
            if (type != LUA_TBOOLEAN && type != LUA_TNUMBER && type != LUA_TSTRING) {
                return fail(error, "a permanent's key must be a boolean, a number or a string");
            }
            out.push_back(static_cast<char>(OBJECT_PERMANENT));
            const bool failed = writeValue(lua_gettop(L_), out, error);
            lua_pop(L_, 1);
            return failed;
        }
        lua_pop(L_, 1);

        switch (lua_type(L_, index)) {
            case LUA_TTABLE:
                return writeTable(index, out, error);
            case LUA_TFUNCTION:
                return writeFunction(index, out, error);
            default:
                return fail(error, std::string("cannot persist a ") + luaL_typename(L_, index));
        }
    }

    bool writeTable(int index, std::string& out, std::string& error) {
        out.push_back(static_cast<char>(OBJECT_TABLE));
        const size_t countAt = out.size();
        // Placeholder for the entry count, patched once lua_next has counted the entries.
        writeU32(out, 0);
        uint32_t entries = 0;
        lua_pushnil(L_);
        // lua_next leaves the key at value - 1 and the value on top; writeValue reads a string
        // only when it already is one, so the key lua_next needs is never converted.
        while (lua_next(L_, index) != 0) {
            const int value = lua_gettop(L_);
            if (writeValue(value - 1, out, error) || writeValue(value, out, error)) {
                lua_pop(L_, 2);
                return true;
            }
            // Pops the value and keeps the key for the next lua_next.
            lua_pop(L_, 1);
            ++entries;
        }
        for (int i = 0; i < 4; ++i) out[countAt + i] = static_cast<char>((entries >> (8 * i)) & 0xFF);

        // Written as nil when there is no metatable, otherwise as an object reference.
        if (!lua_getmetatable(L_, index)) lua_pushnil(L_);
        const bool failed = writeValue(lua_gettop(L_), out, error);
        lua_pop(L_, 1);
        return failed;
    }

    bool writeFunction(int index, std::string& out, std::string& error) {
        // A C function has no compiled form to dump.
        if (lua_iscfunction(L_, index)) return fail(error, "cannot persist a C function");
        std::string code;
        lua_pushvalue(L_, index);
        const int dumped = lua_dump(L_, appendLuaDump, &code);
        lua_pop(L_, 1);
        if (dumped != 0 || code.size() > UINT32_MAX) return fail(error, "cannot dump a function");

        lua_Debug info;
        lua_pushvalue(L_, index);
        // The '>' option pops the function pushed above and fills nups, its upvalue count.
        lua_getinfo(L_, ">u", &info);

        out.push_back(static_cast<char>(OBJECT_FUNCTION));
        writeU32(out, static_cast<uint32_t>(code.size()));
        out += code;
        // Stored as one byte; the reader checks it against the count the dumped code declares.
        out.push_back(static_cast<char>(info.nups));
        for (int n = 1; n <= info.nups; ++n) {
            if (lua_getupvalue(L_, index, n) == nullptr) return fail(error, "cannot read an upvalue");
            const bool failed = writeValue(lua_gettop(L_), out, error);
            lua_pop(L_, 1);
            if (failed) return true;
        }

        // Functions that see the globals are usual; the globals themselves are never written.
        lua_getfenv(L_, index);
        if (lua_rawequal(L_, -1, LUA_GLOBALSINDEX)) {
            out.push_back(static_cast<char>(VALUE_GLOBALS));
            lua_pop(L_, 1);
            return false;
        }
        // Any other environment is written as a value, which parse accepts only as an object
        // reference.
        const bool failed = writeValue(lua_gettop(L_), out, error);
        lua_pop(L_, 1);
        return failed;
    }

    lua_State* L_;
    // Absolute index of the permanents table.
    int permanents_;
    int seen_ = 0;
    int order_ = 0;
    // Objects numbered so far, which is also the next index to hand out.
    uint32_t count_ = 0;
};

// ---- reading ----

struct CValue {
    // code selects which of number, text or object is meaningful; text views into the input bytes
    // and is valid only while they are.
    uint8_t code = VALUE_NIL;
    double number = 0;
    std::string_view text;
    uint32_t object = 0;
};

// A decoded object; kind selects which of the fields below are filled.
struct CObject {
    uint8_t kind = 0;
    std::vector<std::pair<CValue, CValue>> entries;  // table
    CValue metatable;                                // table
    std::string_view code;                           // function
    int codeUpvalues = 0;                            // function: as its compiled form declares
    std::vector<CValue> upvalues;                    // function
    CValue environment;                              // function
    CValue key;                                      // permanent
};

// Reads the whole byte form into objects first, checking every count against the bytes that remain
// and every object index against the object count, so that nothing is built from data that does not
// read back.
class CUnpersister {
public:
    // bytes is viewed, not copied, and must outlive run; permanents must be an absolute index.
    CUnpersister(lua_State* L, int permanents, std::string_view bytes)
        : L_(L), permanents_(permanents), bytes_(bytes) {}

    // After a failed run: the data read whole, but holds a function the game never loaded.
    bool refused() const { return refused_; }

    bool run(std::string& error) {
        if (parse(error)) return true;
        const int top = lua_gettop(L_);
        // built_ maps index + 1 to each object; its preallocated array part is capped at 65536
        // slots.
        lua_createtable(L_, static_cast<int>(std::min<size_t>(objects_.size(), 1 << 16)), 0);
        built_ = lua_gettop(L_);
        // Every object exists before any is filled, so references forward, backward and in cycles
        // all resolve.
        const bool failed = create(error) || fill(error) || push(root_, error);
        if (failed) {
            lua_settop(L_, top);
            return true;
        }
        // The root takes built_'s slot, so success adds exactly one value: e.g. top 3 before,
        // built_ at 4, root pushed at 5, then moved to 4.
        lua_replace(L_, built_);
        return false;
    }

private:
    static bool fail(std::string& error, std::string reason) {
        error = "pluto: " + std::move(reason);
        return true;
    }

    // Never underflows, since each reader checks left() before advancing position_.
    size_t left() const { return bytes_.size() - position_; }

    bool readByte(uint8_t& value) {
        if (left() < 1) return true;
        value = static_cast<uint8_t>(bytes_[position_++]);
        return false;
    }

    // Little-endian, the order writeU32 uses.
    bool readU32(uint32_t& value) {
        if (left() < 4) return true;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[position_ + i])) << (8 * i);
        position_ += 4;
        return false;
    }

    bool readBytes(uint32_t length, std::string_view& out) {
        if (left() < length) return true;
        out = bytes_.substr(position_, length);
        position_ += length;
        return false;
    }

    bool readValue(CValue& value, std::string& error) {
        if (readByte(value.code)) return fail(error, "truncated value");
        switch (value.code) {
            case VALUE_NIL:
            case VALUE_FALSE:
            case VALUE_TRUE:
            case VALUE_GLOBALS:
                return false;
            case VALUE_NUMBER: {
                if (left() < 8) return fail(error, "truncated number");
                uint64_t bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[position_ + i])) << (8 * i);
                position_ += 8;
                std::memcpy(&value.number, &bits, sizeof bits);
                return false;
            }
            case VALUE_STRING: {
                uint32_t length = 0;
                if (readU32(length) || readBytes(length, value.text)) return fail(error, "truncated string");
                return false;
            }
            case VALUE_OBJECT:
                if (readU32(value.object)) return fail(error, "truncated reference");
                // objectCount_ is read before any object, so references to later objects pass as
                // well.
                if (value.object >= objectCount_) return fail(error, "reference to a missing object");
                return false;
            default:
                return fail(error, "unknown value type");
        }
    }

    bool parse(std::string& error) {
        std::string_view magic;
        uint8_t version = 0;
        if (readBytes(static_cast<uint32_t>(kPlutoMagic.size()), magic) || magic != kPlutoMagic) {
            return fail(error, "not persisted data");
        }
        if (readByte(version) || version != kPlutoVersion) return fail(error, "unknown format version");
        // Every object takes at least two bytes, so the count is bounded by the input.
        if (readU32(objectCount_) || objectCount_ > left() / 2) return fail(error, "bad object count");
        // Parsed in index order, the order CPersister writes them in.
        objects_.resize(objectCount_);
        for (CObject& object : objects_) {
            if (parseObject(object, error)) return true;
        }
        if (readValue(root_, error)) return true;
        // The globals marker is accepted only as a function environment; every other place rejects
        // it.
        if (root_.code == VALUE_GLOBALS) return fail(error, "misplaced globals");
        if (left() != 0) return fail(error, "bytes after the value");
        return false;
    }

    bool parseObject(CObject& object, std::string& error) {
        if (readByte(object.kind)) return fail(error, "truncated object");
        switch (object.kind) {
            case OBJECT_TABLE: {
                uint32_t entries = 0;
                // A key and a value take at least one byte each.
                if (readU32(entries) || entries > left() / 2) return fail(error, "bad table size");
                object.entries.resize(entries);
                for (auto& [key, value] : object.entries) {
                    if (readValue(key, error) || readValue(value, error)) return true;
                    // lua_rawset raises an error on a nil or NaN key, so such keys are refused
                    // before any table is built.
                    if (key.code == VALUE_NIL || (key.code == VALUE_NUMBER && std::isnan(key.number))) {
                        return fail(error, "bad table key");
                    }
                    if (key.code == VALUE_GLOBALS || value.code == VALUE_GLOBALS)
                        return fail(error, "misplaced globals");
                }
                if (readValue(object.metatable, error)) return true;
                // Whether the reference is a table is checked only in fillTable, once the objects
                // exist.
                if (object.metatable.code != VALUE_NIL && object.metatable.code != VALUE_OBJECT) {
                    return fail(error, "bad metatable");
                }
                return false;
            }
            case OBJECT_FUNCTION: {
                uint32_t length = 0;
                uint8_t upvalues = 0;
                if (readU32(length) || readBytes(length, object.code))
                    return fail(error, "truncated function");
                std::string reason;
                std::vector<std::string_view> bodies;
                if (checkLuaBytecode(L_, object.code, object.codeUpvalues, reason, &bodies)) {
                    return fail(error, "bad function: " + reason);
                }
                // Only code the game's own scripts loaded comes back: anything else in the data (a
                // tampered save) could do whatever the process can once it runs.
                if (!isGameCode(L_, bodies.front())) {
                    refused_ = true;
                    return fail(error, "a function that is not the game's own code is refused");
                }
                // The stored upvalue count must equal the one the compiled code declares, so that
                // each lua_setupvalue in fillFunction finds its slot.
                if (readByte(upvalues) || upvalues != object.codeUpvalues)
                    return fail(error, "bad upvalue count");
                object.upvalues.resize(upvalues);
                for (CValue& value : object.upvalues) {
                    if (readValue(value, error)) return true;
                    if (value.code == VALUE_GLOBALS) return fail(error, "misplaced globals");
                }
                if (readValue(object.environment, error)) return true;
                // The globals marker or a table reference; fillFunction checks that the reference
                // is a table.
                if (object.environment.code != VALUE_GLOBALS && object.environment.code != VALUE_OBJECT) {
                    return fail(error, "bad function environment");
                }
                return false;
            }
            case OBJECT_PERMANENT:
                if (readValue(object.key, error)) return true;
                // The same key types CPersister accepts for a permanent.
                if (object.key.code != VALUE_FALSE && object.key.code != VALUE_TRUE &&
                    object.key.code != VALUE_NUMBER && object.key.code != VALUE_STRING) {
                    return fail(error, "bad permanent key");
                }
                return false;
            default:
                return fail(error, "unknown object type");
        }
    }

    struct CChunk {
        std::string_view code;
        bool done = false;
    };

    // lua_Reader that hands over the whole code in one piece, then a null pointer with size 0 to
    // end the load.
    static const char* readChunk(lua_State*, void* data, size_t* size) {
        CChunk* chunk = static_cast<CChunk*>(data);
        if (chunk->done) {
            *size = 0;
            return nullptr;
        }
        chunk->done = true;
        *size = chunk->code.size();
        return chunk->code.data();
    }

    // Makes every object, empty, in index order.
    bool create(std::string& error) {
        for (size_t i = 0; i < objects_.size(); ++i) {
            const CObject& object = objects_[i];
            // Ensures room for this object's pushes before making it.
            if (!lua_checkstack(L_, kStackNeeded)) return fail(error, "out of stack");
            if (object.kind == OBJECT_TABLE) {
                lua_newtable(L_);
            } else if (object.kind == OBJECT_FUNCTION) {
                CChunk chunk{object.code};
                // lua_load leaves the compiled function, or an error message, on top.
                if (lua_load(L_, readChunk, &chunk, "=pluto") != 0) {
                    std::string reason = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "cannot load";
                    lua_pop(L_, 1);
                    return fail(error, "bad function: " + reason);
                }
            } else {
                // Looks up permanents[key]; a key the table lacks is refused rather than rebuilt
                // as nil.
                if (pushSimple(object.key)) return fail(error, "bad permanent key");
                lua_rawget(L_, permanents_);
                if (lua_isnil(L_, -1)) {
                    lua_pop(L_, 1);
                    return fail(error, "unknown permanent");
                }
            }
            // Stores the new object at index + 1 and pops it.
            lua_rawseti(L_, built_, static_cast<int>(i) + 1);
        }
        return false;
    }

    // Puts contents into the tables and upvalues and environments into the functions.
    bool fill(std::string& error) {
        for (size_t i = 0; i < objects_.size(); ++i) {
            const CObject& object = objects_[i];
            // Permanents are existing values and take nothing from the data.
            if (object.kind == OBJECT_PERMANENT) continue;
            lua_rawgeti(L_, built_, static_cast<int>(i) + 1);
            const int target = lua_gettop(L_);
            const bool failed = object.kind == OBJECT_TABLE ? fillTable(object, target, error)
                                                            : fillFunction(object, target, error);
            // Drops the target and whatever a failing fill left.
            lua_settop(L_, target - 1);
            if (failed) return true;
        }
        return false;
    }

    bool fillTable(const CObject& object, int table, std::string& error) {
        for (const auto& [key, value] : object.entries) {
            if (push(key, error)) return true;
            // Keys written in place were checked when read; a permanent used as a key is checked here.
            if (lua_isnil(L_, -1) || (lua_type(L_, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L_, -1)))) {
                return fail(error, "bad table key");
            }
            if (push(value, error)) return true;
            // Raw, so no metamethod runs; the metatable is attached only after every entry.
            lua_rawset(L_, table);
        }
        if (object.metatable.code == VALUE_NIL) return false;
        if (push(object.metatable, error)) return true;
        if (!lua_istable(L_, -1)) return fail(error, "bad metatable");
        lua_setmetatable(L_, table);
        return false;
    }

    bool fillFunction(const CObject& object, int function, std::string& error) {
        for (size_t n = 0; n < object.upvalues.size(); ++n) {
            if (push(object.upvalues[n], error)) return true;
            // lua_setupvalue pops the value on success but leaves it on failure, hence the pop.
            if (lua_setupvalue(L_, function, static_cast<int>(n) + 1) == nullptr) {
                lua_pop(L_, 1);
                return fail(error, "cannot set an upvalue");
            }
        }
        if (object.environment.code == VALUE_GLOBALS) {
            lua_pushvalue(L_, LUA_GLOBALSINDEX);
        } else if (push(object.environment, error)) {
            return true;
        }
        // Also refuses a reference to a function, or to a permanent that is not a table.
        if (!lua_istable(L_, -1)) return fail(error, "bad function environment");
        lua_setfenv(L_, function);
        return false;
    }

    // Pushes a value that is not an object reference; true for one that is.
    bool pushSimple(const CValue& value) {
        switch (value.code) {
            case VALUE_NIL:
                lua_pushnil(L_);
                return false;
            case VALUE_FALSE:
            case VALUE_TRUE:
                lua_pushboolean(L_, value.code == VALUE_TRUE);
                return false;
            case VALUE_NUMBER:
                lua_pushnumber(L_, value.number);
                return false;
            case VALUE_STRING:
                lua_pushlstring(L_, value.text.data(), value.text.size());
                return false;
            default:
                return true;
        }
    }

    bool push(const CValue& value, std::string& error) {
        if (value.code == VALUE_OBJECT) {
            lua_rawgeti(L_, built_, static_cast<int>(value.object) + 1);
            return false;
        }
        // Object references were handled above, so only the globals marker reaches this failure.
        if (pushSimple(value)) return fail(error, "misplaced globals");
        return false;
    }

    lua_State* L_;
    int permanents_;
    std::string_view bytes_;
    size_t position_ = 0;
    uint32_t objectCount_ = 0;
    std::vector<CObject> objects_;
    CValue root_;
    int built_ = 0;
    bool refused_ = false;
};

// Turns a negative stack index into an absolute one, so that later pushes do not shift it;
// pseudo-indices stay. E.g. with top 5, -1 becomes 5.
int absoluteIndex(lua_State* L, int index) {
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// The library functions raise their error only after every C++ object of the call is gone, since a Lua
// error leaves the function without unwinding it.
int persist(lua_State* L) {
    bool failed = true;
    {
        std::string out;
        std::string error;
        if (!lua_istable(L, 1)) {
            error = "pluto.persist: the permanents must be a table";
        } else {
            // Makes a missing value argument nil and drops extra ones, so the value sits at index
            // 2.
            lua_settop(L, 2);
            failed = plutoPersist(L, 1, 2, out, error);
        }
        const std::string& result = failed ? error : out;
        // Either the data or the message is pushed, as the result or as the error object.
        lua_pushlstring(L, result.data(), result.size());
    }
    return failed ? lua_error(L) : 1;
}

// A refused function answers nil and the message, so that a game can tell it from damaged data, which
// raises.
int unpersist(lua_State* L) {
    bool failed = true;
    bool refused = false;
    {
        std::string error;
        if (!lua_istable(L, 1)) {
            error = "pluto.unpersist: the permanents must be a table";
        } else if (lua_type(L, 2) != LUA_TSTRING) {
            error = "pluto.unpersist: the data must be a string";
        } else {
            size_t length = 0;
            const char* data = lua_tolstring(L, 2, &length);
            failed = plutoUnpersist(L, 1, std::string_view(data, length), error, &refused);
        }
        if (failed) {
            if (refused) lua_pushnil(L);
            lua_pushlstring(L, error.data(), error.size());
        }
    }
    // On success plutoUnpersist left the rebuilt value on top, which is the one result.
    if (refused) return 2;
    return failed ? lua_error(L) : 1;
}

// The null entry ends the list for luaL_register.
const luaL_Reg kFunctions[] = {{"persist", persist}, {"unpersist", unpersist}, {nullptr, nullptr}};

}  // namespace

void openPluto(lua_State* L) {
    // luaL_register leaves the library table on the stack; it is popped to keep the stack
    // balanced.
    luaL_register(L, "pluto", kFunctions);
    lua_pop(L, 1);
}

bool plutoPersist(lua_State* L, int permanentsIndex, int valueIndex, std::string& out, std::string& error) {
    // Made absolute before CPersister pushes its scratch tables.
    permanentsIndex = absoluteIndex(L, permanentsIndex);
    valueIndex = absoluteIndex(L, valueIndex);
    // One reservation covers the whole walk, since each step uses at most kStackNeeded slots.
    if (!lua_checkstack(L, kStackNeeded)) {
        error = "pluto: out of stack";
        return true;
    }
    // Exceptions such as std::bad_alloc while the strings grow become an error, so none passes
    // through Lua's C frames.
    try {
        return CPersister(L, permanentsIndex).run(valueIndex, out, error);
    } catch (const std::exception& e) {
        error = std::string("pluto: ") + e.what();
        return true;
    }
}

bool plutoUnpersist(lua_State* L, int permanentsIndex, std::string_view bytes, std::string& error,
                    bool* refused) {
    permanentsIndex = absoluteIndex(L, permanentsIndex);
    if (!lua_checkstack(L, kStackNeeded)) {
        error = "pluto: out of stack";
        return true;
    }
    try {
        CUnpersister unpersister(L, permanentsIndex, bytes);
        const bool failed = unpersister.run(error);
        // refused is set only when the failure was one the unpersister marked as a refusal.
        if (refused) *refused = failed && unpersister.refused();
        return failed;
    } catch (const std::exception& e) {
        error = std::string("pluto: ") + e.what();
        return true;
    }
}

}  // namespace velorin
