// "pluto": persisting Lua values to strings and reading them back. The checks run as Lua code in a
// state of our own; each chunk raises (and fails the test with its message) when a check does not hold.
#include <gtest/gtest.h>

#include <string>

#include "script/lua/clua.h"

namespace velorin {
namespace {

// Fixture giving each test its own CLua state, since gtest builds a fresh fixture for every test;
// SetUp leaves the globals P, U, roundTrip and fails in that state for the test chunks to use.
class PlutoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // roundTrip persists with an empty permanents table and reads back with another empty one.
        // fails turns an expected raise into a value: it asserts that the pcall failed and returns
        // the message so callers can search it.
        run(R"(
            P, U = pluto.persist, pluto.unpersist
            function roundTrip(value) return U({}, P({}, value)) end
            function fails(f, ...)
                local ok, message = pcall(f, ...)
                assert(not ok, "expected an error")
                return message
            end
        )");
    }

    // doString returns true on failure, so the assertion fails with the state's last error, which
    // carries the Lua message of the assert that did not hold.
    void run(const std::string& code) { ASSERT_FALSE(lua.doString(code)) << lua.getLastError(); }

    CLua lua{nullptr};
};

TEST_F(PlutoTest, SimpleValuesRoundTrip) {
    // Besides the plain values, 16777217 is 2^24 + 1, 2^53 + 2 lies past the contiguous integer
    // range of a double, "a\0b" holds a zero byte, and the 70000-byte string is longer than 65535.
    // Each must come back equal and of the same type. NaN is checked with nan ~= nan because NaN
    // never equals itself.
    run(R"(
        local values = { true, false, 0, -1.5, 16777217, 2^53 + 2, 1e308, -1/0, "", "a\0b", string.rep("x", 70000) }
        for i, v in ipairs(values) do
            local back = roundTrip(v)
            assert(back == v and type(back) == type(v), "value " .. i)
        end
        assert(roundTrip(nil) == nil)
        local nan = roundTrip(0/0)
        assert(nan ~= nan)
        assert(type(P({}, 1)) == "string")
    )");
}

TEST_F(PlutoTest, TablesKeepSharedReferencesCyclesAndKeysOfEveryKind) {
    // The seven entries are a, b, 1, 2.5, true, self and the shared table used as a key. u[u.a]
    // finds its value only if the key table and the value of a and b come back as one object. The
    // 30000-link chain is walked again in full, so every link must be present.
    run(R"(
        local shared = { "s" }
        local t = { a = shared, b = shared, [1] = 10, [2.5] = "half", [true] = "yes" }
        t.self = t
        t[shared] = "table key"
        local u = roundTrip(t)
        assert(u ~= t)
        assert(u.a == u.b and u.a[1] == "s")
        assert(u.self == u)
        assert(u[1] == 10 and u[2.5] == "half" and u[true] == "yes")
        assert(u[u.a] == "table key")
        local n = 0
        for _ in pairs(u) do n = n + 1 end
        assert(n == 7, n)

        -- Deep nesting costs no recursion on either side.
        local deep = {}
        local node = deep
        for i = 1, 30000 do node.next = { i = i }; node = node.next end
        local back = roundTrip(deep)
        for i = 1, 30000 do back = back.next end
        assert(back.i == 30000 and back.next == nil)
    )");
}

TEST_F(PlutoTest, MetatablesComeBackAndAreNotConsultedOnTheWay) {
    // __newindex raises, so the table comes back intact only if reading assigns its fields without
    // going through the metatable. u.y == "y!" shows that the __index closure itself was restored.
    run(R"(
        local mt = { __index = function(_, k) return k .. "!" end }
        mt.__newindex = function() error("assignment through the metatable") end
        local t = setmetatable({ x = 1 }, mt)
        local u = roundTrip(t)
        assert(getmetatable(u) ~= mt and getmetatable(u).__index ~= nil)
        assert(u.x == 1 and u.y == "y!")
    )");
}

TEST_F(PlutoTest, ClosuresKeepTheirUpvaluesAndEnvironment) {
    // After one call n is 11, so the copy starts at 11 and answers 12 and then 13, while the
    // original, untouched by the copy, also answers 12 next. For g, 7 + 1 + two extra arguments
    // gives 10.
    run(R"(
        local n = 10
        local function counter() n = n + 1; return n end
        counter()
        local copy = roundTrip(counter)
        assert(copy() == 12 and copy() == 13)
        assert(counter() == 12, "the copy has its own upvalue")

        -- A table upvalue stays the same table as the one persisted beside it.
        local data = { 1 }
        local both = roundTrip({ get = function() return data end, data = data })
        assert(both.get() == both.data)

        -- A local recursive function refers to itself through an upvalue.
        local function fact(k) if k <= 1 then return 1 end return k * fact(k - 1) end
        assert(roundTrip(fact)(5) == 120)

        -- Functions on the globals see this state's globals after reading.
        GLOBAL_VALUE = 7
        local g = roundTrip(function(a, ...) return GLOBAL_VALUE + a + select("#", ...) end)
        assert(g(1, "x", "y") == 10)

        -- Any other environment is persisted with the function.
        local f = setfenv(function() return answer end, { answer = 42 })
        assert(roundTrip(f)() == 42)
    )");
}

TEST_F(PlutoTest, PermanentsStandForWhatCannotBeWritten) {
    // Persisting maps each value to its permanent key ("print" and 2). Reading maps each key back
    // to a value, so both sides must agree on the keys. Reading without them fails, and a table
    // used as a key is refused while persisting.
    run(R"(
        local s = P({ [print] = "print", [io.stdout] = 2 }, { p = print, out = io.stdout, x = 1 })
        local u = U({ print = print, [2] = io.stdout }, s)
        assert(u.p == print and u.out == io.stdout and u.x == 1)

        local missing = fails(U, {}, s)
        assert(missing:find("unknown permanent"), missing)
        local badKey = fails(P, { [print] = {} }, print)
        assert(badKey:find("permanent's key"), badKey)
    )");
}

TEST_F(PlutoTest, RefusesWhatCannotBePersisted) {
    // The string.format case shows that a C function is refused even when nested in a table. The
    // plain find (true as its fourth argument) matches the expected words literally. A nil
    // permanents table and data that is not a string are refused too.
    run(R"(
        local cases = {
            { print, "C function" },
            { { f = string.format }, "C function" },
            { io.stdout, "userdata" },
            { coroutine.create(function() end), "thread" },
            { CLua(), "userdata" },
        }
        for i, case in ipairs(cases) do
            local message = fails(P, {}, case[1])
            assert(message:find(case[2], 1, true), i .. ": " .. message)
        end
        assert(fails(P, nil, 1):find("permanents"))
        assert(fails(U, {}, 5):find("string"))
    )");
}

TEST_F(PlutoTest, MalformedDataRaisesAnErrorAndNeverCrashes) {
    // The loop covers every prefix of good, from the empty string up to one byte short. u32 writes
    // n as four little-endian bytes. Each bad stream must raise an error whose message contains
    // "pluto", not merely fail.
    run(R"(
        local good = P({}, { 1, "two", t = { f = function(x) return x * 2 end }, b = true })
        assert(U({}, good).t.f(4) == 8)

        -- Every cut of valid data is refused.
        for i = 0, #good - 1 do fails(U, {}, good:sub(1, i)) end

        local function u32(n) return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, math.floor(n / 16777216)) end
        local bad = {
            "",
            "XLP\1" .. u32(0) .. "\0",                     -- magic
            "VLP\2" .. u32(0) .. "\0",                     -- version
            "VLP\1" .. u32(0) .. "\0\0",                   -- bytes after the value
            "VLP\1" .. u32(0) .. "\5" .. u32(0),           -- reference to a missing object
            "VLP\1" .. u32(0) .. "\6",                     -- globals as a value
            "VLP\1" .. u32(0) .. "\9",                     -- unknown value type
            "VLP\1" .. u32(4000000000) .. "\0",            -- object count past the end
            "VLP\1" .. u32(1) .. "\1" .. u32(4000000000),  -- entry count past the end
            "VLP\1" .. u32(1) .. "\1" .. u32(1) .. "\0\1\0" .. "\5" .. u32(0),  -- nil key
            "VLP\1" .. u32(1) .. "\1" .. u32(0) .. "\3" .. string.rep("\0", 8) .. "\5" .. u32(0),  -- number metatable
            "VLP\1" .. u32(1) .. "\2" .. u32(4) .. "\27Lua" .. "\0\6\5" .. u32(0),  -- short bytecode
            "VLP\1" .. u32(1) .. "\2" .. u32(5) .. "print" .. "\0\6\5" .. u32(0),   -- source text, not bytecode
            "VLP\1" .. u32(1) .. "\7",                     -- unknown object type
        }
        for i, data in ipairs(bad) do
            local ok, message = pcall(U, {}, data)
            assert(not ok and message:find("pluto"), i .. ": " .. tostring(message))
        end
    )");
}

// The deltas 1, 127 and 255 (that is, minus 1 modulo 256) are applied to every byte. pcall catches
// a raise, but a crash would end the test run. At least one variant must be refused.
TEST_F(PlutoTest, DamagedBytecodeIsRefusedOrLoadsButNeverCrashes) {
    // Every byte of a persisted function, changed in a few ways: each must read back or raise.
    run(R"(
        local data = P({}, function(a, b) local t = { a, b, "k" }; for i = 1, #t do a = i end; return a end)
        local refused = 0
        for i = 1, #data do
            for _, delta in ipairs({ 1, 127, 255 }) do
                local byte = (data:byte(i) + delta) % 256
                local changed = data:sub(1, i - 1) .. string.char(byte) .. data:sub(i + 1)
                if not pcall(U, {}, changed) then refused = refused + 1 end
            end
        end
        assert(refused > 0)
    )");
}

TEST_F(PlutoTest, UpvalueCountMustMatchTheFunction) {
    // The tail is the 5-byte root reference, the 1-byte environment marker and the 9-byte number,
    // so at = #data - 15 is the count byte. For 100 bytes of data, at is 85.
    run(R"(
        local x = 1
        local data = P({}, function() return x end)
        -- The data ends with the upvalue count (1), the upvalue (a number: 9 bytes), the environment
        -- marker (1 byte) and the root reference (5 bytes). Claim two upvalues instead.
        local at = #data - 5 - 1 - 9
        assert(data:byte(at) == 1)
        local changed = data:sub(1, at - 1) .. "\2" .. data:sub(at + 1)
        assert(fails(U, {}, changed):find("upvalue count"))
    )");
}

// Code comes back only when the game's own scripts loaded it: data holding any other function (made
// here with loadstring, as a tampered save would carry it) answers nil and a message, and nothing of it
// runs. The same data around a function of the game's own code reads back.
TEST_F(PlutoTest, AFunctionTheGameNeverLoadedIsRefusedAndNeverRuns) {
    // Unpersisting here returns nil and a message instead of raising. MARK staying nil shows that
    // the loadstring chunk never ran. The function made inside this chunk, which is run through
    // doString, reads back and can be persisted again.
    run(R"(
        local foreign = loadstring("MARK = 'ran'; return 'ran'")
        local data = P({}, setmetatable({}, { __index = foreign }))
        local value, message = U({}, data)
        assert(value == nil and message:find("not the game's own code", 1, true), tostring(message))
        assert(MARK == nil)

        local own = function() return "own" end
        local back = U({}, P({}, setmetatable({}, { __index = own })))
        assert(back.anything == "own")
        -- What came back may be persisted and read again.
        assert(U({}, P({}, back)).anything == "own")
    )");
}

// A name given to the engine to call (as a save names its Lua handlers) must lead to a function of
// the game's own code, never to one of Lua's libraries or to code made at run time.
TEST_F(PlutoTest, GameFunctionsAreTheFunctionsOfTheGamesOwnCode) {
    // Globals for the checks below: a function defined in this chunk, a nested one, an alias of a
    // library C function, a loadstring result, and a round-tripped copy of mine.
    run(R"(
        function mine() return 1 end
        holder = { nested = function() end }
        borrowed = os.execute
        made = loadstring("return 1")
        back = U({}, P({}, mine))
    )");
    // Dotted names are followed through tables, and the copy read back from persisted data still
    // counts as the game's own.
    for (const char* name : {"mine", "holder.nested", "back"}) EXPECT_TRUE(lua.isGameFunction(name)) << name;
    // Refused: library C functions, directly or through an alias, a function made by loadstring,
    // an unknown name, and a name leading to a table rather than a function.
    for (const char* name : {"print", "os.execute", "borrowed", "made", "missing", "string.format", "holder"})
        EXPECT_FALSE(lua.isGameFunction(name)) << name;
}

}  // namespace
}  // namespace velorin
