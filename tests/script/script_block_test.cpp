#include "script/script_block.h"

#include <gtest/gtest.h>

#include "foundation/serializer.h"

using namespace velorin;

namespace {

CScriptBlock lyc() {
    CScriptBlock block("lyc", "id", "1", 12);
    block.setAttribute("file", "a,b");
    return block;
}

// A block record as an older version wrote it: a kind under tag 1 beside the name.
struct OldRecord : ISerializable {
    int32_t kind;
    std::string name;
    OldRecord(int32_t k, std::string n) : kind(k), name(std::move(n)) {}
    void save(CSerializer& s) override {
        s.save(kind, 1);
        s.save(int32_t{7}, 2);
        s.save(name, 3);
    }
    void load(CSerializer&) override {}
};

// Writes a scalar, then the object under tag 2, and reads the object back as a block.
template <class T>
CScriptBlock roundTrip(const T& object) {
    CSerializer writer;
    writer.save(int32_t{1}, 1);
    writer.save(object, 2);
    CSerializer reader;
    EXPECT_FALSE(reader.setBuffer(writer.finish()));
    CScriptBlock block("unchanged");
    EXPECT_FALSE(reader.load(block, 2));
    return block;
}

}  // namespace

TEST(ScriptBlock, TextForms) {
    EXPECT_EQ(lyc().toString(), "lyc,file,a\\,b,id,1");
    EXPECT_EQ(CScriptBlock("p").toString(), "p");
    EXPECT_EQ(lyc().formatMessage("main.iet", "msg"), "main.iet(12): [lyc file=\"a,b\" id=\"1\"] msg");
    EXPECT_EQ(CScriptBlock("@", -1).formatMessage("f", ""), "f(-1): [@] ");
}

TEST(ScriptBlock, EqualityComparesLineNameAndEveryAttribute) {
    CScriptBlock other = lyc();
    EXPECT_TRUE(lyc() == other);
    other.setLine(13);
    EXPECT_FALSE(lyc() == other);
    other = lyc();
    other.setAttribute("id", "2");
    EXPECT_FALSE(lyc() == other);
    other = lyc();
    other.setAttribute("extra", "");
    EXPECT_FALSE(lyc() == other);
    EXPECT_FALSE(other == lyc());
    other = lyc();
    other.setName("lyd");
    EXPECT_FALSE(lyc() == other);
    other.clear();
    EXPECT_TRUE(other == CScriptBlock());
}

TEST(ScriptBlock, MissingAttributeReadsEmpty) {
    EXPECT_EQ(lyc().getAttribute("nothing"), "");
    EXPECT_FALSE(lyc().hasAttribute("nothing"));
}

TEST(ScriptBlock, SerializedFormRoundTrips) {
    EXPECT_TRUE(roundTrip(lyc()) == lyc());

    CSerializer writer;
    writer.setRaw(true);
    writer.save(lyc());
    auto buffer = writer.finish();
    writer.reset();
    ASSERT_FALSE(writer.setBuffer(buffer));
    CScriptBlock block;
    EXPECT_FALSE(writer.load(block));
    EXPECT_TRUE(block == lyc());
}

TEST(ScriptBlock, OldTextRecordsLoadAsPrint) {
    CScriptBlock text = roundTrip(OldRecord(0, "hello"));
    EXPECT_EQ(text.getName(), "print");
    EXPECT_EQ(text.getAttribute("data"), "hello");
    EXPECT_EQ(text.getLine(), 7);

    CScriptBlock tag = roundTrip(OldRecord(1, "hello"));
    EXPECT_EQ(tag.getName(), "hello");
    EXPECT_TRUE(tag.getAttributes().empty());
}
