/*
 * Tests CSerializer by checking its output byte for byte, reading values back, and feeding it
 * hand-built inline-table streams and damaged streams. In the default form the field data comes
 * first, then a table of scopes, each a start, a tag count and (tag, position) pairs, with object
 * scopes ahead of the root, and finally the table's position as the last four bytes. Raw mode
 * writes values in sequence and keeps only the root's empty table. load returns true when a tag is
 * missing or the stream is bad, and setBuffer and beginRead return true when they reject a stream.
 */
#include "foundation/serializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "foundation/serializer_test_util.h"

namespace velorin {

// A plain record written only through an extension.
struct CTestRecord {
    int32_t a = 0;
    bool b = false;
};
// Routes CTestRecord to the registered extensions; CTestRecordExtension is what writes its two
// fields.
template <>
struct TSerializedByExtension<CTestRecord> : std::true_type {};

// A record type that no extension accepts.
struct CUnhandledRecord {
    int32_t a = 0;
};
// Marked the same way, but no registered extension takes it, so it is written as an object scope
// with no tags and read back untouched.
template <>
struct TSerializedByExtension<CUnhandledRecord> : std::true_type {};

namespace {

using test::CBytes;
using test::CInlineTableWriter;
using test::toBytes;

class CTestRecordExtension : public ISerializerExtension {
public:
    bool save(CSerializer& s, const std::any& value) override {
        // The any holds a pointer to the record; any other type gives null here, and returning
        // false declines the value.
        auto record = std::any_cast<CTestRecord*>(&value);
        if (!record) {
            return false;
        }
        // Tags 1 and 2 land inside the record's own object scope, as ExtensionValueIsAnObjectScope
        // shows.
        s.save((*record)->a, 1);
        s.save((*record)->b, 2);
        return true;
    }
    bool load(CSerializer& s, const std::any& value) override {
        auto record = std::any_cast<CTestRecord*>(&value);
        if (!record) {
            return false;
        }
        s.load((*record)->a, 1);
        s.load((*record)->b, 2);
        return true;
    }
};

// Runs during static initialisation, so the extension is in place before any test saves or loads a
// CTestRecord.
const bool registered = [] {
    CSerializer::registerExtension(std::make_shared<CTestRecordExtension>());
    return true;
}();

struct CInner : ISerializable {
    int32_t number = -1;
    std::string name = "unset";
    void save(CSerializer& s) override {
        s.save(number, 1);
        s.save(name, 2);
    }
    void load(CSerializer& s) override {
        s.load(number, 1);
        s.load(name, 2);
    }
    bool operator==(const CInner& o) const { return number == o.number && name == o.name; }
};

// A field of each kind, each under its own tag.
struct CEverything : ISerializable {
    enum class EKind : int32_t { NONE, SOME = 7 };

    int32_t i = 0;
    uint32_t u = 0;
    bool flag = false;
    char byte = 0;
    uint8_t ubyte = 0;
    float real = 0;
    EKind kind = EKind::NONE;
    std::string text;
    std::map<std::string, std::string> attributes;
    std::unordered_map<std::string, std::string> variables;
    std::set<char> quotes;
    std::set<int32_t> keys;
    std::unordered_set<int32_t> marks;
    std::map<int32_t, std::set<int32_t>> roles;
    std::map<std::string, std::unordered_set<int32_t>> alreadyRead;
    std::vector<std::string> texts;
    std::deque<std::string> textQueue;
    std::list<int32_t> numbers;
    std::vector<bool> bits;
    std::unordered_map<std::string, std::pair<int32_t, int32_t>> packEntries;
    CInner inner;
    std::deque<CInner> innerQueue;
    std::deque<std::deque<CInner>> innerStacks;
    std::map<std::string, CInner> innerByName;
    std::map<int32_t, std::vector<CInner>> innerLists;
    std::shared_ptr<CInner> shared;
    std::deque<std::unique_ptr<CInner>> owned;
    CTestRecord record;
    std::vector<CTestRecord> records;
    std::map<std::string, std::vector<CTestRecord>> recordsByName;

    // One list of fields and tags serves both save and load, so their tags cannot disagree; the
    // comma operator calls fn in the listed order, which is the order the fields land in the
    // stream.
    template <class Fn>
    void fields(Fn&& fn) {
        fn(i, 1), fn(u, 2), fn(flag, 3), fn(byte, 4), fn(ubyte, 5), fn(real, 6), fn(kind, 7), fn(text, 8);
        fn(attributes, 9), fn(variables, 10), fn(quotes, 11), fn(keys, 12), fn(marks, 13), fn(roles, 14);
        fn(alreadyRead, 15), fn(texts, 16), fn(textQueue, 17), fn(numbers, 18), fn(bits, 19);
        fn(packEntries, 20), fn(inner, 21), fn(innerQueue, 22), fn(innerStacks, 23), fn(innerByName, 24);
        fn(innerLists, 25), fn(shared, 26), fn(owned, 27), fn(record, 28), fn(records, 29);
        fn(recordsByName, 30);
    }
    void save(CSerializer& s) override {
        fields([&](auto& field, int32_t tag) { s.save(field, tag); });
    }
    void load(CSerializer& s) override {
        fields([&](auto& field, int32_t tag) { s.load(field, tag); });
    }

    // The values cover edges: a negative int, an unsigned value above 2^31, a high-bit char, a
    // negative float, text with a zero byte and non-ASCII bytes, empty keys, texts and sets, and
    // objects left partly at their defaults.
    void fill() {
        i = -123456;
        u = 0xFEDCBA98u;
        flag = true;
        byte = '\xF0';
        ubyte = 200;
        real = -1.5e-3f;
        kind = EKind::SOME;
        text = std::string("a\0b\x82\xA0", 5);
        attributes = {{"file", "a,b"}, {"id", "1"}, {"", ""}};
        variables = {{"x", "1"}, {"name", "\x93\xFA\x96\x7B"}};
        quotes = {'"', '\'', '\x80'};
        keys = {-5, 0, 7};
        marks = {1, 2, 3, 1000};
        roles = {{0, {1, 13}}, {5, {}}, {9, {65}}};
        alreadyRead = {{"main.iet", {0, 4, 9}}, {"sub.iet", {}}};
        texts = {"one", "", "three"};
        textQueue = {"q"};
        numbers = {3, 2, 1};
        bits = {true, false, true};
        packEntries = {{"bg\\a.png", {100, 20}}, {"se\\b.ogg", {120, 0}}};
        inner = {};
        inner.number = 42;
        inner.name = "inner";
        innerQueue.resize(2);
        innerQueue[0].number = 1;
        innerQueue[1].name = "second";
        innerStacks.resize(2);
        innerStacks[1].resize(1);
        innerStacks[1][0].number = 99;
        innerByName["k"].number = 5;
        innerByName["j"].name = "jj";
        innerLists[3].resize(2);
        innerLists[3][1].number = 31;
        shared = std::make_shared<CInner>();
        shared->number = 77;
        owned.push_back(std::make_unique<CInner>());
        owned.back()->name = "owned";
        record = {11, true};
        records = {{1, false}, {2, true}};
        recordsByName["r"] = {{3, true}};
    }

    bool operator==(const CEverything& o) const {
        // Compares the objects pointed to, not the pointers.
        auto sameOwned = [&] {
            if (owned.size() != o.owned.size()) return false;
            for (size_t k = 0; k < owned.size(); ++k) {
                if (!(*owned[k] == *o.owned[k])) return false;
            }
            return true;
        };
        // CTestRecord has no operator==, so its fields are compared one by one.
        auto sameRecords = [](const std::vector<CTestRecord>& x, const std::vector<CTestRecord>& y) {
            if (x.size() != y.size()) return false;
            for (size_t k = 0; k < x.size(); ++k) {
                if (x[k].a != y[k].a || x[k].b != y[k].b) return false;
            }
            return true;
        };
        return i == o.i && u == o.u && flag == o.flag && byte == o.byte && ubyte == o.ubyte &&
               real == o.real && kind == o.kind && text == o.text && attributes == o.attributes &&
               variables == o.variables && quotes == o.quotes && keys == o.keys && marks == o.marks &&
               roles == o.roles && alreadyRead == o.alreadyRead && texts == o.texts &&
               textQueue == o.textQueue && numbers == o.numbers && bits == o.bits &&
               packEntries == o.packEntries && inner == o.inner && innerQueue == o.innerQueue &&
               innerStacks == o.innerStacks && innerByName == o.innerByName && innerLists == o.innerLists &&
               shared && o.shared && *shared == *o.shared && sameOwned() && record.a == o.record.a &&
               record.b == o.record.b && sameRecords(records, o.records) &&
               recordsByName.size() == o.recordsByName.size() &&
               sameRecords(recordsByName.begin()->second, o.recordsByName.begin()->second);
    }
};

// A text written first so that the stream does not begin with an object.
std::shared_ptr<CMemory> writeEverything(CEverything& value, bool raw) {
    CSerializer s;
    s.setRaw(raw);
    s.save(std::string("head"), 1);
    s.save(value, 2);
    return s.finish();
}

// ---- the stream format, byte for byte ----

TEST(SerializerFormatTest, RootWithOneTaggedInt) {
    CSerializer s;
    s.save(int32_t(5), 1);
    // Data 5 at 0, one scope (start 0, one tag, tag 1 at 0), then the table position 4: 28 bytes
    // in all.
    EXPECT_EQ(toBytes(s.finish()), CBytes().i32(5).u32(1).u32(0).u32(1).i32(1).i32(0).u32(4).bytes());
}

TEST(SerializerFormatTest, EmptyWriterGivesTheRootTableAlone) {
    CSerializer s;
    // Scope count 1, root start 0, no tags, and a table position of 0 since there is no data.
    EXPECT_EQ(toBytes(s.finish()), CBytes().u32(1).u32(0).u32(0).u32(0).bytes());
}

struct CNine : ISerializable {
    int32_t value = 0;
    void save(CSerializer& s) override { s.save(value, 1); }
    void load(CSerializer& s) override { s.load(value, 1); }
};

TEST(SerializerFormatTest, NestedObjectScopesCloseInnerFirst) {
    CSerializer s;
    CNine nine;
    nine.value = 9;
    s.save(int32_t(7), 1);
    s.save(nine, 2);
    auto stream = s.finish();
    CBytes expected;
    expected.i32(7).i32(9);                              // field data
    expected.u32(2);                                     // scope count
    expected.u32(4).u32(1).i32(1).i32(4);                // the object: start 4, tag 1 at 4
    expected.u32(0).u32(2).i32(1).i32(0).i32(2).i32(4);  // the root: tag 1 at 0, tag 2 at 4
    expected.u32(8);                                     // table position
    // 8 data bytes, the 4-byte count, 16 for the object scope, 24 for the root and 4 for the
    // position.
    EXPECT_EQ(expected.size(), 56u);
    EXPECT_EQ(toBytes(stream), expected.bytes());

    CSerializer r;
    // Mode 0 reads the trailing-table form; false means the stream was accepted.
    ASSERT_FALSE(r.beginRead(stream, 0));
    CNine back;
    int32_t seven = 0;
    EXPECT_FALSE(r.load(seven, 1));
    EXPECT_FALSE(r.load(back, 2));
    EXPECT_EQ(seven, 7);
    EXPECT_EQ(back.value, 9);
    EXPECT_FALSE(r.failed());
}

TEST(SerializerFormatTest, ValueEncodings) {
    struct Case {
        const char* name;
        std::function<void(CSerializer&)> write;
        CBytes data;
    };
    std::vector<Case> cases = {
        {"text", [](CSerializer& s) { s.save(std::string("abc")); }, CBytes().u32(3).u8('a').u8('b').u8('c')},
        {"empty text", [](CSerializer& s) { s.save(std::string()); }, CBytes().u32(0)},
        {"literal", [](CSerializer& s) { s.save("ab"); }, CBytes().text("ab")},
        {"bools and bytes",
         [](CSerializer& s) {
             s.save(true);
             s.save(false);
             s.save('x');
             s.save(uint8_t(0xFF));
         },
         CBytes().u8(1).u8(0).u8('x').u8(0xFF)},
        {"negative and unsigned",
         [](CSerializer& s) {
             // -2 is FFFFFFFE, and the unsigned value goes low byte first as 04 03 02 01.
             s.save(int32_t(-2));
             s.save(uint32_t(0x01020304));
         },
         CBytes().u32(0xFFFFFFFE).u8(4).u8(3).u8(2).u8(1)},
        {"float", [](CSerializer& s) { s.save(1.0f); }, CBytes().u32(0x3F800000)},
        {"map of texts (key order)",
         [](CSerializer& s) {
             // Written in key order, so "file" comes before "id" whatever the initialiser's order.
             s.save(std::map<std::string, std::string>{{"id", "1"}, {"file", "a"}});
         },
         CBytes().u32(2).text("file").text("a").text("id").text("1")},
        {"map int to set of int",
         [](CSerializer& s) {
             // Keys ascending and the set {9, 8} written as 8 then 9; the empty set is just a
             // count of 0.
             s.save(std::map<int32_t, std::set<int32_t>>{{2, {9, 8}}, {1, {}}});
         },
         CBytes().u32(2).i32(1).u32(0).i32(2).u32(2).i32(8).i32(9)},
        {"set of 8-bit characters",
         [](CSerializer& s) {
             s.save(std::set<char>{'b', 'a'});
         },
         CBytes().u32(2).u8('a').u8('b')},
        {"deque of vectors",
         [](CSerializer& s) {
             s.save(std::deque<std::vector<int32_t>>{{1}, {}});
         },
         CBytes().u32(2).u32(1).i32(1).u32(0)},
        {"pair", [](CSerializer& s) { s.save(std::pair<std::string, int32_t>("k", 3)); },
         CBytes().text("k").i32(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSerializer s;
        c.write(s);
        // Untagged values leave the root with no tags.
        CBytes expected = c.data;
        // The root has no tags and the table follows the data at once, so its position equals the
        // data size.
        expected.u32(1).u32(0).u32(0).u32(static_cast<uint32_t>(c.data.size()));
        EXPECT_EQ(toBytes(s.finish()), expected.bytes());
    }
}

TEST(SerializerFormatTest, ContainerElementsAreUntaggedAndObjectsGetScopes) {
    CSerializer s;
    std::vector<CNine> list(2);
    list[0].value = 1;
    list[1].value = 2;
    s.save(int32_t(0), 3);
    s.save(list, 5);
    CBytes expected;
    // Tag 3's int at 0, the list count at 4, and the two elements at 8 and 12.
    expected.i32(0).u32(2).i32(1).i32(2);
    expected.u32(3);
    // Each element is its own object scope, tagged 1 inside, while the root records only tag 5 at
    // the count's position 4.
    expected.u32(8).u32(1).i32(1).i32(8);
    expected.u32(12).u32(1).i32(1).i32(12);
    expected.u32(0).u32(2).i32(3).i32(0).i32(5).i32(4);
    expected.u32(16);
    EXPECT_EQ(toBytes(s.finish()), expected.bytes());
}

TEST(SerializerFormatTest, RawModeWritesValuesInSequenceAndTheRootTable) {
    CSerializer s;
    s.setRaw(true);
    CNine nine;
    nine.value = 9;
    s.save(int32_t(7), 1);
    s.save(nine, 2);
    s.save(std::vector<CNine>(1, nine), 3);
    // 7, 9, the list count 1 and its 9, with no object scopes and no root tags; the table sits at
    // 16.
    EXPECT_EQ(toBytes(s.finish()), CBytes().i32(7).i32(9).u32(1).i32(9).u32(1).u32(0).u32(0).u32(16).bytes());
}

TEST(SerializerFormatTest, SameTagTwiceKeepsTheLaterPosition) {
    CSerializer s;
    s.save(int32_t(1), 4);
    s.save(int32_t(2), 4);
    auto stream = s.finish();
    // Both ints stay in the data, but the root holds a single record for tag 4, pointing at 4.
    EXPECT_EQ(toBytes(stream), CBytes().i32(1).i32(2).u32(1).u32(0).u32(1).i32(4).i32(4).u32(8).bytes());
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(stream));
    int32_t v = 0;
    r.load(v, 4);
    EXPECT_EQ(v, 2);
}

TEST(SerializerFormatTest, ExtensionValueIsAnObjectScope) {
    CSerializer s;
    s.save(int32_t(0), 1);
    s.save(CTestRecord{5, true}, 2);
    CBytes expected;
    expected.i32(0).i32(5).u8(1);
    // The record's int and bool take five bytes (4 to 8), so the table starts at 9, unaligned; its
    // scope holds tag 1 at 4 and tag 2 at 8.
    expected.u32(2).u32(4).u32(2).i32(1).i32(4).i32(2).i32(8);
    expected.u32(0).u32(2).i32(1).i32(0).i32(2).i32(4);
    expected.u32(9);
    EXPECT_EQ(toBytes(s.finish()), expected.bytes());
}

TEST(SerializerFormatTest, UnacceptedExtensionValueWritesAnEmptyScopeAndReadsNothing) {
    CSerializer s;
    s.save(int32_t(1), 1);
    s.save(CUnhandledRecord{5}, 2);
    s.save(int32_t(3), 3);
    auto stream = s.finish();
    CBytes expected;
    expected.i32(1).i32(3);
    // The unhandled value writes no bytes: its scope at 4 has no tags, and tags 2 and 3 in the
    // root share position 4.
    expected.u32(2).u32(4).u32(0);
    expected.u32(0).u32(3).i32(1).i32(0).i32(2).i32(4).i32(3).i32(4);
    expected.u32(8);
    EXPECT_EQ(toBytes(stream), expected.bytes());

    CSerializer r;
    ASSERT_FALSE(r.setBuffer(stream));
    CUnhandledRecord back{8};
    int32_t three = 0;
    // Reported as read, yet nothing is assigned, so a keeps 8.
    EXPECT_FALSE(r.load(back, 2));
    EXPECT_FALSE(r.load(three, 3));
    EXPECT_EQ(back.a, 8);
    EXPECT_EQ(three, 3);
}

// ---- round trips ----

TEST(SerializerRoundTripTest, EveryValueKindTaggedAndRaw) {
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "tagged");
        CEverything out;
        out.fill();
        auto stream = writeEverything(out, raw);

        CSerializer r;
        // The reader must be in raw mode too, since a raw stream has no tags or object scopes to
        // find fields by.
        r.setRaw(raw);
        ASSERT_FALSE(r.beginRead(stream, 0));
        std::string head;
        CEverything back;
        EXPECT_FALSE(r.load(head, 1));
        EXPECT_FALSE(r.load(back, 2));
        EXPECT_FALSE(r.failed());
        EXPECT_EQ(head, "head");
        EXPECT_TRUE(back == out);
    }
}

TEST(SerializerRoundTripTest, DebugSkipReusesOneSerializer) {
    CEverything out;
    out.fill();
    CSerializer s(16);
    s.setRaw(true);
    s.save(std::string("head"), 1);
    s.save(out, 2);
    auto stream = s.finish();
    // After reset the same object reads back what it wrote and keeps its raw setting.
    s.reset();
    EXPECT_TRUE(s.isRaw());
    ASSERT_FALSE(s.setBuffer(stream));
    std::string head;
    CEverything back;
    s.load(head, 1);
    s.load(back, 2);
    EXPECT_FALSE(s.failed());
    EXPECT_TRUE(back == out);
}

TEST(SerializerRoundTripTest, SpecialFloats) {
    const float values[] = {0.0f,
                            -0.0f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::quiet_NaN(),
                            3.14159f};
    CSerializer s;
    s.save(int32_t(0), 1);
    for (int k = 0; k < 6; ++k) {
        // Tags 2 to 7, one per value, after the int under tag 1.
        s.save(values[k], k + 2);
    }
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(s.finish()));
    for (int k = 0; k < 6; ++k) {
        float v = 99;
        r.load(v, k + 2);
        // Bits are compared with memcmp, since NaN never equals itself and 0.0 equals -0.0 under
        // ==.
        EXPECT_EQ(std::memcmp(&v, &values[k], 4), 0) << k;
    }
}

TEST(SerializerRoundTripTest, MissingTagKeepsTheConstructedValue) {
    CSerializer s;
    s.save(int32_t(1), 1);
    auto stream = s.finish();

    CSerializer r;
    ASSERT_FALSE(r.setBuffer(stream));
    int32_t n = 5;
    std::string text = "keep";
    std::vector<int32_t> list = {1, 2};
    CInner inner;
    inner.number = 8;
    std::shared_ptr<CInner> shared;
    // Each call returns true for its missing tag, and no value is touched; failed() stays false,
    // so a missing tag is not damage.
    EXPECT_TRUE(r.load(n, 2));
    EXPECT_TRUE(r.load(text, 3));
    EXPECT_TRUE(r.load(list, 4));  // a missing container is not cleared
    EXPECT_TRUE(r.load(inner, 5));
    EXPECT_TRUE(r.load(shared, 6));
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(n, 5);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(inner.number, 8);
    EXPECT_EQ(inner.name, "unset");
    EXPECT_FALSE(shared);
}

// An older writer wrote only field 1; the newer class also has field 2 and an object field.
TEST(SerializerRoundTripTest, OlderObjectWithoutLaterFields) {
    struct COld : ISerializable {
        int32_t a = 3;
        void save(CSerializer& s) override { s.save(a, 1); }
        // COld only writes and CNew only reads, so each needs just one working direction.
        void load(CSerializer&) override {}
    };
    struct CNew : ISerializable {
        int32_t a = 0;
        std::string b = "default";
        CInner c;
        void save(CSerializer&) override {}
        void load(CSerializer& s) override {
            s.load(a, 1);
            s.load(b, 2);
            s.load(c, 3);
        }
    };
    CSerializer s;
    std::deque<COld> old(2);
    old[1].a = 4;
    s.save(int32_t(0), 1);
    s.save(old, 2);
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(s.finish()));
    std::deque<CNew> back;
    // Each element's scope holds only tag 1; tags 2 and 3 are missing, so b keeps "default" and
    // c.number stays -1.
    EXPECT_FALSE(r.load(back, 2));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].a, 3);
    EXPECT_EQ(back[1].a, 4);
    EXPECT_EQ(back[1].b, "default");
    EXPECT_EQ(back[1].c.number, -1);
    EXPECT_FALSE(r.failed());
}

TEST(SerializerRoundTripTest, TaggedFieldsInAnyOrder) {
    CSerializer s;
    s.save(int32_t(20), 2);
    s.save(std::string("one"), 1);
    CInner a, b;
    a.number = 1;
    b.number = 2;
    s.save(a, 3);
    s.save(b, 4);
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(s.finish()));
    std::string one;
    int32_t twenty = 0;
    CInner ra, rb;
    r.load(one, 1);
    r.load(twenty, 2);
    // Objects are entered in the order of their positions.
    r.load(ra, 3);
    r.load(rb, 4);
    EXPECT_EQ(one, "one");
    EXPECT_EQ(twenty, 20);
    EXPECT_EQ(ra.number, 1);
    EXPECT_EQ(rb.number, 2);
    EXPECT_FALSE(r.failed());
}

// A newer writer added an object field that this reader does not know; the next object still
// finds its own scope instead of the skipped one.
TEST(SerializerRoundTripTest, ObjectFieldUnknownToTheReaderIsPassedOver) {
    CSerializer s;
    CInner unknown, known;
    unknown.number = 1;
    known.number = 2;
    s.save(int32_t(0), 1);
    s.save(unknown, 2);
    s.save(known, 3);
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(s.finish()));
    CInner back;
    // The scope of tag 2's object is passed over to reach tag 3's.
    EXPECT_FALSE(r.load(back, 3));
    EXPECT_EQ(back.number, 2);
    EXPECT_FALSE(r.failed());
}

TEST(SerializerRoundTripTest, ObjectsEnteredAgainstTheirOrderFailInsteadOfMixingUp) {
    CSerializer s;
    CInner a, b;
    a.number = 1;
    b.number = 2;
    s.save(int32_t(0), 1);
    s.save(a, 2);
    s.save(b, 3);
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(s.finish()));
    CInner rb, ra;
    // Entering b moves past a's earlier scope, so a can no longer be entered: the load returns
    // true, sets failed() and leaves ra at -1.
    EXPECT_FALSE(r.load(rb, 3));
    EXPECT_TRUE(r.load(ra, 2));
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(rb.number, 2);
    EXPECT_EQ(ra.number, -1);
}

// The root's record closes last; taking it by its place keeps the root's tags even when the first
// value is an object whose scope also starts at 0.
TEST(SerializerRoundTripTest, StreamBeginningWithAnObjectKeepsTheRootTags) {
    CSerializer s;
    CInner first;
    first.number = 1;
    s.save(first, 1);
    s.save(int32_t(2), 2);
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(s.finish()));
    CInner back;
    int32_t two = 0;
    EXPECT_FALSE(r.load(back, 1));
    EXPECT_FALSE(r.load(two, 2));
    EXPECT_EQ(back.number, 1);
    EXPECT_EQ(two, 2);
}

TEST(SerializerRoundTripTest, EmptyObjectsFollowedByOthersKeepTheirOrder) {
    CSerializer s;
    std::vector<CUnhandledRecord> empties(3);
    CInner after;
    after.number = 6;
    s.save(int32_t(0), 1);
    // The three empty scopes and the next object's scope all start at 8, so only their order in
    // the table tells them apart.
    s.save(empties, 2);
    s.save(after, 3);
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(s.finish()));
    std::vector<CUnhandledRecord> backEmpties;
    CInner back;
    EXPECT_FALSE(r.load(backEmpties, 2));
    EXPECT_FALSE(r.load(back, 3));
    EXPECT_EQ(backEmpties.size(), 3u);
    EXPECT_EQ(back.number, 6);
}

TEST(SerializerRoundTripTest, MapsAndSetsKeepTheFirstOfEqualKeys) {
    // Hand-built: a map with the key "k" twice and a set with 1 twice.
    CBytes data;
    data.u32(2).text("k").text("first").text("k").text("second");
    data.u32(2).i32(1).i32(1);
    uint32_t table = static_cast<uint32_t>(data.size());
    // Root only, with no tags, so the values are read in sequence without tags.
    data.u32(1).u32(0).u32(0).u32(table);
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(data.memory()));
    std::map<std::string, std::string> map = {{"old", "x"}};
    std::set<int32_t> set;
    // The old entry is gone afterwards, so loading replaces the map rather than merging into it.
    r.load(map);
    r.load(set);
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"k", "first"}}));
    EXPECT_EQ(set, (std::set<int32_t>{1}));
    EXPECT_FALSE(r.failed());
}

TEST(SerializerRoundTripTest, TagRecordedTwiceInATableKeepsTheFirst) {
    CBytes data;
    // The root lists tag 1 twice, at 0 and at 4; the reader keeps the first and gets 1, while the
    // writer keeps only the later one.
    data.i32(1).i32(2).u32(1).u32(0).u32(2).i32(1).i32(0).i32(1).i32(4).u32(8);
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(data.memory()));
    int32_t v = 0;
    EXPECT_FALSE(r.load(v, 1));
    EXPECT_EQ(v, 1);
}

// ---- the inline-table form ----

TEST(SerializerInlineTablesTest, ObjectEndIsWhereReadingContinues) {
    // Root table with one tag at 100; filler; an object header E = 12, no tags, at 100.
    CBytes data;
    // Inline form: the root table comes first, a tag count of 2 with tag 1 at 100 and tag 2 at
    // 116.
    data.u32(2).i32(1).i32(100).i32(2).i32(116);
    while (data.size() < 100) data.u8(0xEE);
    // The end field 12 counts from 104, the position after it, giving 116; then zero tags and two
    // ints, of which the object reads only the first.
    data.i32(12).u32(0).i32(0x11111111).i32(0x22222222);
    data.i32(77);
    CSerializer r;
    // Mode 1 reads the inline-table form.
    ASSERT_FALSE(r.beginRead(data.memory(), 1));
    struct CReadsOne : ISerializable {
        int32_t first = 0;
        void save(CSerializer&) override {}
        void load(CSerializer& s) override { s.load(first); }
    } object;
    EXPECT_FALSE(r.load(object, 1));
    EXPECT_EQ(object.first, 0x11111111);
    // Left after 108..111, but the reader continues at the object's end.
    EXPECT_EQ(r.getStream()->tell(), 116u);
    int32_t after = 0;
    EXPECT_FALSE(r.load(after));
    EXPECT_EQ(after, 77);
}

TEST(SerializerInlineTablesTest, PackIndexLikeStream) {
    // The root's empty table, then a hash map text -> record of (name, offset, size), untagged.
    struct CEntry : ISerializable {
        std::string name;
        uint32_t offset = 0, size = 0;
        void save(CSerializer& s) override {
            s.save(name);
            s.save(offset);
            s.save(size);
        }
        void load(CSerializer& s) override {
            s.load(name);
            s.load(offset);
            s.load(size);
        }
    };
    // The argument is the tag count, 0 here for the root and for each entry object, matching
    // CEntry's untagged loads.
    CInlineTableWriter w(0);
    w.data().u32(2);
    w.data().text("a.txt");
    w.beginObject(0);
    w.data().text("").u32(10).u32(3);
    w.endObject();
    w.data().text("dir\\b.png");
    w.beginObject(0);
    // The stored name is read back as well; the first entry's is empty.
    w.data().text("ignored").u32(13).u32(40);
    w.endObject();
    CSerializer r;
    ASSERT_FALSE(r.beginRead(w.memory(), 1));
    std::unordered_map<std::string, CEntry> entries;
    EXPECT_FALSE(r.load(entries));
    EXPECT_FALSE(r.failed());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries["a.txt"].offset, 10u);
    EXPECT_EQ(entries["a.txt"].size, 3u);
    EXPECT_EQ(entries["dir\\b.png"].offset, 13u);
    EXPECT_EQ(entries["dir\\b.png"].name, "ignored");
}

TEST(SerializerInlineTablesTest, TaggedFieldsAndNestedObjects) {
    // The root and the object each declare two tags; the object records them in the order 2 then
    // 1, and the loads find them by tag.
    CInlineTableWriter w(2);
    w.tagHere(1);
    w.data().text("top");
    w.tagHere(2);
    w.beginObject(2);
    w.tagHere(2);
    w.data().text("name");
    w.tagHere(1);
    w.data().i32(-4);
    w.endObject();
    CSerializer r;
    ASSERT_FALSE(r.beginRead(w.memory(), 1));
    CInner inner;
    std::string top;
    // The object is loaded before the text under tag 1, against their order in the stream.
    EXPECT_FALSE(r.load(inner, 2));
    EXPECT_FALSE(r.load(top, 1));
    EXPECT_EQ(inner.number, -4);
    EXPECT_EQ(inner.name, "name");
    EXPECT_EQ(top, "top");
    int32_t missing = 3;
    // No tag 5: the call returns true and the value stays 3, without marking failure.
    EXPECT_TRUE(r.load(missing, 5));
    EXPECT_EQ(missing, 3);
    EXPECT_FALSE(r.failed());
}

// ---- damaged streams ----

std::shared_ptr<CMemory> sampleStream() {
    CEverything value;
    value.fill();
    return writeEverything(value, false);
}

// Reads the sample back; returns whether the serializer reported failure. Must never crash.
bool readSample(const std::shared_ptr<CMemory>& stream, int mode) {
    CSerializer r;
    // A damaged table sets failed(), which is what this returns.
    (void)r.beginRead(stream, mode);
    std::string head;
    CEverything back;
    r.load(head, 1);
    r.load(back, 2);
    return r.failed();
}

TEST(SerializerDamageTest, EveryTruncationFails) {
    auto full = sampleStream();
    // Every prefix shorter than the full stream, the empty one included, must be rejected, either
    // by beginRead or during the loads.
    for (uint32_t length = 0; length < full->getSize(); ++length) {
        auto cut = std::make_shared<CMemory>(full->getBlock(), length);
        EXPECT_TRUE(readSample(cut, 0)) << length;
    }
    // The whole stream reads cleanly, so the failures above come from the cuts alone.
    EXPECT_FALSE(readSample(full, 0));
}

TEST(SerializerDamageTest, BadTables) {
    // A valid stream: int 5 under tag 1 (the first example).
    auto good = [] { return CBytes().i32(5).u32(1).u32(0).u32(1).i32(1).i32(0).u32(4); };
    struct Case {
        const char* name;
        CBytes data;
    };
    std::vector<Case> cases;
    auto with = [&](const char* name, size_t at, uint32_t value) {
        CBytes b = good();
        b.patch32(at, value);
        cases.push_back({name, b});
    };
    // Offsets in good(): 0 data, 4 scope count, 8 root start, 12 tag count, 16 tag, 20 field
    // position, 24 table position.
    with("table position past the end", 24, 100);
    with("table position inside the table", 24, 8);
    with("scope count larger than the table", 4, 0x10000000);
    with("scope count 0", 4, 0);
    with("tag count larger than the table", 12, 0xFFFFFFFF);
    with("field position past the data", 20, 200);
    with("negative field position", 20, 0xFFFFFFF0);
    with("root start not 0", 8, 4);
    // A scope count of 0 and a table position of 0.
    cases.push_back({"null bytes", CBytes().u32(0).u32(0).u32(0).u32(0)});
    cases.push_back({"too short", CBytes().u32(0)});
    {
        CBytes b = good();
        b.patch32(4, 2);  // claims a second record that is not there
        cases.push_back({"records run short", b});
    }
    {
        CBytes b;
        // The root record ends at 16 but the position field sits at 20, leaving four bytes
        // unaccounted for.
        b.i32(5).u32(1).u32(0).u32(0).u32(0xAAAAAAAA).u32(4);  // stray bytes after the records
        cases.push_back({"bytes between the records and the position", b});
    }
    {
        // An object record whose field lies before the object's start.
        CBytes b;
        // The object scope starts at 4 but records tag 1 at 0.
        b.i32(7).i32(9).u32(2).u32(4).u32(1).i32(1).i32(0).u32(0).u32(2).i32(1).i32(0).i32(2).i32(4).u32(8);
        cases.push_back({"field before its object", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSerializer r;
        // Each bad table is rejected at beginRead and marks failure; later loads return true
        // without touching the value.
        EXPECT_TRUE(r.beginRead(c.data.memory(), 0));
        EXPECT_TRUE(r.failed());
        int32_t value = 3;
        EXPECT_TRUE(r.load(value, 1));
        EXPECT_EQ(value, 3);
    }
    CSerializer r;
    EXPECT_TRUE(r.beginRead(nullptr, 0));
    EXPECT_TRUE(r.beginRead(good().memory(), 2));  // no such mode
    // The same reader still accepts a good stream after the earlier rejections.
    EXPECT_FALSE(r.beginRead(good().memory(), 0));
}

// Streams whose counts or lengths promise more than the bytes that remain.
TEST(SerializerDamageTest, CountsLargerThanTheInputFailWithoutAllocating) {
    struct Case {
        const char* name;
        std::function<bool(CSerializer&)> read;
    };
    std::vector<Case> cases = {
        {"text",
         [](CSerializer& r) {
             std::string v;
             return r.load(v);
         }},
        {"vector of ints",
         [](CSerializer& r) {
             std::vector<int32_t> v;
             return r.load(v);
         }},
        {"vector of bools",
         [](CSerializer& r) {
             std::vector<bool> v;
             return r.load(v);
         }},
        {"map of texts",
         [](CSerializer& r) {
             std::map<std::string, std::string> v;
             return r.load(v);
         }},
        {"set of chars",
         [](CSerializer& r) {
             std::set<char> v;
             return r.load(v);
         }},
        {"deque of objects",
         [](CSerializer& r) {
             std::deque<CInner> v;
             return r.load(v);
         }},
        {"vector of empty extension values",
         [](CSerializer& r) {
             std::vector<CUnhandledRecord> v;
             return r.load(v);
         }},
        {"deque of deques",
         [](CSerializer& r) {
             std::deque<std::deque<CInner>> v;
             return r.load(v);
         }},
    };
    for (uint32_t count : {0xFFFFFFFFu, 0x40000000u, 9u}) {
        for (const Case& c : cases) {
            for (bool raw : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(count) + (raw ? " raw" : ""));
                CBytes data;
                // Only four bytes follow the count before the table, so even 9 ints or 9
                // characters cannot fit, and the large counts would need gigabytes if reserved up
                // front.
                data.u32(count).u32(0);  // the count and 4 more bytes
                uint32_t table = static_cast<uint32_t>(data.size());
                // Root only, with the table at 8.
                data.u32(1).u32(0).u32(0).u32(table);
                CSerializer r;
                r.setRaw(raw);
                ASSERT_FALSE(r.setBuffer(data.memory()));
                EXPECT_TRUE(c.read(r));
                EXPECT_TRUE(r.failed());
            }
        }
    }
}

TEST(SerializerDamageTest, InlineTableObjectHeaders) {
    struct Case {
        const char* name;
        int32_t end;
        uint32_t tagCount;
        int32_t offset;
    };
    // The object header stands at 4 (after the empty root table); the stream is 32 bytes long.
    const Case cases[] = {
        {"end pointing backwards", -8, 0, 0},      {"end before the table's own end", 0, 0, 0},
        {"end past the stream", 1000, 0, 0},       {"tag count past the stream", 24, 0x20000000, 0},
        {"tag offset inside the table", 24, 1, 4}, {"tag offset past the object", 24, 1, 40},
        {"negative tag offset", 24, 1, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBytes data;
        // The root's empty table at 0, then the object header at 4 (end, tag count, and one pair
        // when tagCount is 1), zero-filled to 32 bytes; the end counts from 8, so 24 reaches
        // exactly the stream's end and 0 falls inside the header.
        data.u32(0).i32(c.end).u32(c.tagCount);
        if (c.tagCount == 1) {
            data.i32(1).i32(c.offset);
        }
        while (data.size() < 32) data.u8(0);
        CSerializer r;
        ASSERT_FALSE(r.beginRead(data.memory(), 1));
        CInner inner;
        // Each bad header makes the untagged object load fail and leaves number at -1.
        EXPECT_TRUE(r.load(inner));
        EXPECT_TRUE(r.failed());
        EXPECT_EQ(inner.number, -1);
    }
    // A root table whose count runs past the stream.
    CSerializer r;
    // A count of 3 but only one (tag, offset) pair follows.
    EXPECT_TRUE(r.beginRead(CBytes().u32(3).i32(1).i32(0).memory(), 1));
}

// A class that holds a list of itself, like nested variable scopes.
struct CSelfNesting : ISerializable {
    std::deque<CSelfNesting> children;
    void save(CSerializer& s) override { s.save(children, 1); }
    void load(CSerializer& s) override { s.load(children, 1); }
};

TEST(SerializerDamageTest, NestingDeeperThanTheLimitFails) {
    for (size_t depth : {size_t(100), CSerializer::MAX_SCOPE_DEPTH + 10}) {
        SCOPED_TRACE(depth);
        CSelfNesting root;
        CSelfNesting* node = &root;
        for (size_t k = 0; k < depth; ++k) {
            // Each level holds one child, so depth levels give depth nested object scopes below
            // the root.
            node = &node->children.emplace_back();
        }
        CSerializer s;
        s.save(int32_t(0), 1);
        s.save(root, 2);
        auto stream = s.finish();
        CSerializer r;
        ASSERT_FALSE(r.setBuffer(stream));
        CSelfNesting back;
        bool failedRead = r.load(back, 2);
        // Reading fails exactly when the depth exceeds MAX_SCOPE_DEPTH.
        EXPECT_EQ(failedRead, depth > CSerializer::MAX_SCOPE_DEPTH);
        EXPECT_EQ(r.failed(), depth > CSerializer::MAX_SCOPE_DEPTH);
    }
}

TEST(SerializerDamageTest, ReaderAskingForMoreObjectsThanScopesFails) {
    // A count of 2 objects but only one object scope in the table.
    CBytes data;
    // List count 2 with elements 1 and 2, then two scopes (one at 4 with no tags, and the root)
    // and the table position 12.
    data.u32(2).i32(1).i32(2);
    data.u32(2).u32(4).u32(0).u32(0).u32(0).u32(12);
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(data.memory()));
    std::vector<CNine> list;
    EXPECT_TRUE(r.load(list));
    EXPECT_TRUE(r.failed());
}

TEST(SerializerDamageTest, LoadsAfterAFailureLeaveValuesAlone) {
    CSerializer s;
    s.save(std::string("abc"), 1);
    s.save(int32_t(4), 2);
    auto stream = s.finish();
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(stream));
    // From here on, loads return true and change nothing.
    r.markFailed();
    std::string text = "old";
    int32_t n = 1;
    EXPECT_TRUE(r.load(text, 1));
    EXPECT_TRUE(r.load(n, 2));
    EXPECT_EQ(text, "old");
    EXPECT_EQ(n, 1);
    // beginRead starts afresh.
    ASSERT_FALSE(r.setBuffer(stream));
    EXPECT_FALSE(r.load(n, 2));
    EXPECT_EQ(n, 4);
}

TEST(SerializerDamageTest, UnbalancedReaderCannotLeaveTheRoot) {
    CSerializer s;
    s.save(int32_t(4), 1);
    CSerializer r;
    ASSERT_FALSE(r.setBuffer(s.finish()));
    // The root has no enclosing scope, so leaving it marks failure and blocks later loads.
    r.leaveScope();
    EXPECT_TRUE(r.failed());
    int32_t n = 0;
    EXPECT_TRUE(r.load(n, 1));
}

}  // namespace
}  // namespace velorin
