#include "script/values/variables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/serializer.h"
#include "script/values/velorin_variables.h"

namespace velorin {
namespace {

std::map<std::string, std::string> all(const CVelorinVariables& vars) {
    std::map<std::string, std::string> out;
    vars.getAll(out);
    return out;
}

TEST(VariablesTest, MissingVariablesReadEmptyAndAreNotCreated) {
    CVariables vars;
    EXPECT_EQ(vars.getInt("x"), 0);
    EXPECT_EQ(vars.getString("x"), "");
    EXPECT_EQ(vars.find("x"), nullptr);
    vars.setString("", "empty name");
    EXPECT_EQ(vars.getString(""), "empty name");
}

// Erasing a name that exists erases it alone; a name that does not exist erases the array or
// record below it, and only that (not "ab.x" for "a").
TEST(VariablesTest, EraseByExactNameOrByPrefix) {
    CVariables vars;
    for (const char* name : {"a", "a.0", "a.size", "ab", "ab.x"}) vars.setInt(name, 1);
    vars.erase("a");
    EXPECT_EQ(vars.find("a"), nullptr);
    EXPECT_NE(vars.find("a.0"), nullptr);
    EXPECT_NE(vars.find("a.size"), nullptr);

    vars.erase("a");
    EXPECT_EQ(vars.find("a.0"), nullptr);
    EXPECT_EQ(vars.find("a.size"), nullptr);
    EXPECT_NE(vars.find("ab"), nullptr);
    EXPECT_NE(vars.find("ab.x"), nullptr);

    vars.erase("");
    EXPECT_TRUE(vars.table().empty());
}

TEST(VelorinVariablesTest, ArraysAreNamesWithASizeEntry) {
    CVelorinVariables vars;
    vars.addQuoteChar('\'');
    vars.setInt("list.size", 3);
    for (int i = 0; i < 3; ++i) vars.setString("list." + std::to_string(i), std::string(1, char('a' + i)));
    EXPECT_EQ(vars.evaluate("list.(list.size - 1)"), "c");
    EXPECT_EQ(vars.evaluate("list.0 + list.1 + list.2"), "abc");
    vars.erase("list");
    EXPECT_TRUE(all(vars).empty());
}

// Assignments that change nothing keep the value's kind and leave the dirty flag down.
TEST(VelorinVariablesTest, ChangeDetectionAndTheGlobalDirtyFlag) {
    CVelorinVariables vars;
    EXPECT_FALSE(vars.isGlobalDirty());

    vars.setString("g.a", "5");
    EXPECT_TRUE(vars.isGlobalDirty());  // creating counts as a change
    vars.setGlobalDirty(false);
    vars.setInt("g.a", 5);
    EXPECT_FALSE(vars.isGlobalDirty());
    EXPECT_TRUE(vars.find("g.a")->isString());

    vars.setString("g.h", "0x5");
    vars.setGlobalDirty(false);
    vars.setInt("g.h", 5);
    EXPECT_EQ(vars.getString("g.h"), "0x5");
    EXPECT_FALSE(vars.isGlobalDirty());

    vars.setInt("g.n", 1);
    vars.setGlobalDirty(false);
    vars.setString("g.n", "1");
    EXPECT_FALSE(vars.find("g.n")->isString());
    EXPECT_FALSE(vars.isGlobalDirty());
    vars.setInt("g.n", 2);
    EXPECT_TRUE(vars.isGlobalDirty());
    vars.setGlobalDirty(false);
    vars.setInt("g.n", 2);
    EXPECT_FALSE(vars.isGlobalDirty());
    vars.setString("g.n", "02");  // a different text is a change, though it reads 2
    EXPECT_TRUE(vars.isGlobalDirty());
    EXPECT_TRUE(vars.find("g.n")->isString());

    // A text that reads as 5 but is not a number is replaced by the integer.
    vars.setString("x", "5a");
    vars.setInt("x", 5);
    EXPECT_FALSE(vars.find("x")->isString());

    // Only "g." names raise the flag: not "s.", game variables or "xg." names.
    vars.setGlobalDirty(false);
    for (const char* name : {"s.a", "t.a", "a", "xg.a", "g", "G.a"}) vars.setInt(name, 9);
    EXPECT_FALSE(vars.isGlobalDirty());
    vars.setStringDirect("g.direct", "1");
    EXPECT_FALSE(vars.isGlobalDirty());
}

TEST(VelorinVariablesTest, ReadingAMissingGlobalInAnExpressionRaisesTheFlag) {
    CVelorinVariables vars;
    EXPECT_EQ(vars.evaluate("g.unset == 0"), "1");
    EXPECT_TRUE(vars.isGlobalDirty());
    EXPECT_NE(vars.find("g.unset"), nullptr);
}

TEST(VelorinVariablesTest, EraseAllKeepsSystemVariablesAndScopes) {
    CVelorinVariables vars;
    for (const char* name : {"s.a", "g.a", "t.a", "a", "xs.a"}) vars.setInt(name, 1);
    vars.pushScope()->setString("local", "1");
    vars.erase("");
    EXPECT_EQ(all(vars), (std::map<std::string, std::string>{{"s.a", "1"}}));
    EXPECT_EQ(vars.getString("local"), "1");
}

TEST(VelorinVariablesTest, EraseNonPersistentKeepsGlobalAndSystemVariables) {
    CVelorinVariables vars;
    for (const char* name : {"s.a", "g.a", "t.a", "a", "xg.a", "s", "g."}) vars.setInt(name, 1);
    vars.eraseNonPersistent();
    EXPECT_EQ(all(vars), (std::map<std::string, std::string>{{"g.", "1"}, {"g.a", "1"}, {"s.a", "1"}}));
}

// A macro call's locals hide globals of the same name for reading, even after the global is
// written; writes always go to the global table.
TEST(VelorinVariablesTest, ScopesShadowForReadingAndWritesGoGlobal) {
    CVelorinVariables vars;
    vars.setCharset(2);
    vars.setInt("x", 2);
    EXPECT_EQ(vars.topScope(), nullptr);
    CVelorinVariables* scope = vars.pushScope();
    EXPECT_EQ(vars.topScope(), scope);
    EXPECT_EQ(scope->getCharset(), 2);
    scope->setString("x", "1");

    EXPECT_EQ(vars.getString("x"), "1");
    EXPECT_TRUE(vars.find("x")->isString());
    vars.setInt("x", 3);
    EXPECT_EQ(vars.getInt("x"), 1);
    EXPECT_EQ(vars.evaluate("x"), "1");
    EXPECT_EQ(all(vars).at("x"), "3");
    vars.erase("x");
    EXPECT_EQ(vars.getString("x"), "1");  // erasing does not reach the scope
    vars.setInt("x", 3);

    // Names missing from the scope are read from (and created in) the global table.
    EXPECT_EQ(vars.evaluate("y + 1"), "1");
    EXPECT_EQ(scope->find("y"), nullptr);
    EXPECT_NE(all(vars).count("y"), 0u);

    vars.popScope();
    EXPECT_EQ(vars.getInt("x"), 3);
    EXPECT_EQ(vars.topScope(), nullptr);
    vars.popScope();  // popping with no scope does nothing
    EXPECT_EQ(vars.getScopeCount(), 0u);
}

TEST(VelorinVariablesTest, OnlyTheInnermostScopeIsConsulted) {
    CVelorinVariables vars;
    vars.pushScope()->setString("outer", "o");
    vars.pushScope()->setString("inner", "i");
    EXPECT_EQ(vars.find("outer"), nullptr);
    vars.setString("outer", "global");
    EXPECT_EQ(vars.getString("outer"), "global");
    EXPECT_EQ(vars.getString("inner"), "i");
    vars.popScope();
    EXPECT_EQ(vars.getString("outer"), "o");
    EXPECT_EQ(vars.getString("inner"), "");
}

TEST(VelorinVariablesTest, GetAllListsTheGlobalTableInNameOrder) {
    CVelorinVariables vars;
    vars.setInt("b", -1);
    vars.setString("a", "text");
    vars.setInt("s.c", 7);
    vars.pushScope()->setInt("local", 1);
    std::map<std::string, std::string> out;
    vars.getAll(out);
    EXPECT_EQ(out, (std::map<std::string, std::string>{{"a", "text"}, {"b", "-1"}, {"s.c", "7"}}));
}

// Persistence: a stream whose root holds a version number under tag 1 and the saved object
// under tag 2, as the save files do (a stream never begins with an object).
template <class Write>
std::shared_ptr<CMemory> writeStream(Write write) {
    CSerializer out;
    out.save(int32_t{1}, 1);
    write(out);
    return out.finish();
}

CSerializer& openStream(CSerializer& in, const std::shared_ptr<CMemory>& stream) {
    int32_t version = 0;
    EXPECT_FALSE(in.setBuffer(stream));
    EXPECT_FALSE(in.load(version, 1));
    return in;
}

TEST(VelorinVariablesTest, PrefixedSetsRoundTrip) {
    CVelorinVariables source;
    source.setInt("g.score", 120);
    source.setString("g.name", "\x83\x41\x83\x43");  // Shift_JIS bytes are kept as they are
    source.setInt("g.", -1);
    source.setInt("s.bgmvol", 800);
    source.setInt("gx", 1);
    source.setInt("t.tmp", 1);
    auto stream = writeStream([&](CSerializer& out) {
        source.savePrefixed(out, "g.", 2);
        source.savePrefixed(out, "s.", 1);
    });

    CVelorinVariables target;
    target.setInt("g.score", 5);
    target.setInt("g.kept", 7);  // not in the stream: left as it is
    target.setString("s.bgmvol", "x");
    target.setGlobalDirty(false);
    CSerializer in;
    openStream(in, stream);
    target.loadPrefixed(in, 2);
    target.loadPrefixed(in, 1);
    EXPECT_FALSE(in.failed());
    EXPECT_FALSE(target.isGlobalDirty());
    EXPECT_EQ(all(target), (std::map<std::string, std::string>{{"g.", "-1"},
                                                               {"g.kept", "7"},
                                                               {"g.name", "\x83\x41\x83\x43"},
                                                               {"g.score", "120"},
                                                               {"s.bgmvol", "800"}}));
    EXPECT_TRUE(target.find("g.score")->isString());  // integers come back as their texts
}

// A game save keeps the quote characters, the game variables as texts and every scope with
// its locals; "t." variables are not saved, and "g." and "s." variables are not touched by a
// load (they live in their own files).
TEST(VelorinVariablesTest, GameStateWithScopesRoundTrips) {
    CVelorinVariables source;
    source.addQuoteChar('\'');
    source.addQuoteChar('"');
    source.setInt("seven", 7);
    source.setString("text", "a b");
    source.setString("", "empty name");
    source.setInt("t.gone", 1);
    source.setInt("g.global", 1);
    source.setInt("s.system", 1);
    CVelorinVariables* outer = source.pushScope();
    outer->setString("arg", "outer");
    outer->setString("t.local", "not saved");
    source.pushScope()->setString("arg", "inner");
    source.pushScope();  // an empty innermost scope
    auto stream = writeStream([&](CSerializer& out) { out.save(source, 2); });

    CVelorinVariables target;
    target.setCharset(2);
    target.setInt("g.global", 5);
    target.setInt("s.system", 6);
    target.setInt("t.old", 1);
    target.setInt("old", 1);
    target.pushScope()->setInt("stale", 1);
    target.setGlobalDirty(false);
    CSerializer in;
    openStream(in, stream);
    EXPECT_FALSE(in.load(target, 2));

    EXPECT_EQ(
        all(target),
        (std::map<std::string, std::string>{
            {"", "empty name"}, {"g.global", "5"}, {"s.system", "6"}, {"seven", "7"}, {"text", "a b"}}));
    EXPECT_TRUE(target.find("seven")->isString());
    EXPECT_FALSE(target.isGlobalDirty());
    EXPECT_EQ(target.getQuoteChars(), (std::set<char>{'"', '\''}));
    EXPECT_EQ(target.evaluate("\"x\" + 'y'"), "xy");

    ASSERT_EQ(target.getScopeCount(), 3u);
    EXPECT_EQ(target.topScope()->getCharset(), 2);
    EXPECT_TRUE(target.topScope()->table().empty());
    target.popScope();
    EXPECT_EQ(target.getString("arg"), "inner");
    target.popScope();
    EXPECT_EQ(target.getString("arg"), "outer");
    EXPECT_EQ(target.topScope()->find("t.local"), nullptr);
    target.popScope();
    EXPECT_EQ(target.getString("arg"), "");
}

// Fields are read by tag: a stream whose store lacks a field leaves what that field would
// have set as the store was constructed or left.
TEST(VelorinVariablesTest, FieldsMissingFromTheStreamKeepTheirValues) {
    struct OnlyVariables : ISerializable {
        void save(CSerializer& out) override { out.save(std::map<std::string, std::string>{{"a", "1"}}, 2); }
        void load(CSerializer&) override {}
    } onlyVariables;
    auto stream = writeStream([&](CSerializer& out) { out.save(onlyVariables, 2); });

    CVelorinVariables target;
    target.addQuoteChar('\'');
    target.pushScope()->setInt("local", 1);
    target.setInt("b", 2);
    CSerializer in;
    openStream(in, stream);
    EXPECT_FALSE(in.load(target, 2));
    EXPECT_EQ(target.getQuoteChars(), std::set<char>{'\''});  // no tag 1: kept
    EXPECT_EQ(all(target), (std::map<std::string, std::string>{{"a", "1"}}));
    EXPECT_EQ(target.getScopeCount(), 0u);  // the scopes are replaced, by none

    // A prefixed set under a tag the stream lacks changes nothing.
    CSerializer again;
    openStream(again, stream);
    target.loadPrefixed(again, 7);
    EXPECT_EQ(all(target), (std::map<std::string, std::string>{{"a", "1"}}));
}

// Every single damaged byte either loads something or fails the stream; never a scope slot
// left without its object.
TEST(VelorinVariablesTest, DamagedStreamsNeverLeaveEmptyScopes) {
    CVelorinVariables source;
    source.setString("v", "value");
    source.pushScope()->setInt("l", 1);
    source.pushScope()->setInt("m", 2);
    auto stream = writeStream([&](CSerializer& out) { out.save(source, 2); });
    for (uint32_t i = 0; i < stream->getSize(); ++i) {
        for (uint8_t byte : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0xFF}}) {
            auto damaged = std::make_shared<CMemory>(stream->getData(), stream->getSize());
            damaged->getData()[i] = byte;
            CVelorinVariables target;
            CSerializer in;
            if (in.setBuffer(damaged)) continue;
            int32_t version = 0;
            in.load(version, 1);
            in.load(target, 2);
            for (size_t n = target.getScopeCount(); n > 0; --n) {
                ASSERT_NE(target.topScope(), nullptr);
                target.topScope()->getString("l");
                target.popScope();
            }
        }
    }
}

}  // namespace
}  // namespace velorin
