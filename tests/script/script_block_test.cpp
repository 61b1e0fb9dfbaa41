#include "script/language/script_block.h"

#include <gtest/gtest.h>

#include "foundation/serializer.h"
#include "script/language/velorin_parser.h"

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

// The only block of a one-tag script.
CScriptBlock parsed(const std::string& script) {
    CVelorinParser parser(nullptr);
    parser.setText(script, 0);
    parser.parse();
    EXPECT_EQ(parser.getBlocks().size(), 1u) << script;
    return parser.getBlocks().empty() ? CScriptBlock() : parser.getBlocks()[0];
}

// Writes `block` raw, as the records inside a save do, and reads it back over `into`; true when
// the read failed.
bool rawRoundTrip(const CScriptBlock& block, CScriptBlock& into) {
    CSerializer writer;
    writer.setRaw(true);
    writer.save(block);
    auto buffer = writer.finish();
    writer.reset();
    return writer.setBuffer(buffer) || writer.load(into);
}

std::string bytesOf(CScriptBlock block, bool raw) {
    CSerializer writer;
    writer.setRaw(raw);
    writer.save(block, 2);
    auto memory = writer.finish();
    return std::string(reinterpret_cast<const char*>(memory->getData()), memory->getSize());
}

}  // namespace

// A parsed block reads its script's shared attribute store; it must behave and save exactly as the
// same block built attribute by attribute, and a change to a copy must stay in the copy.
TEST(ScriptBlock, ParsedBlocksActAsBuiltOnes) {
    const std::string script = "\n\n\n\n\n\n\n\n\n\n\n[lyc id=1 file=\"a,b\" id=1]";
    const CScriptBlock block = parsed(script);
    EXPECT_TRUE(block == lyc());
    EXPECT_TRUE(lyc() == block);
    EXPECT_EQ(block.toString(), lyc().toString());
    EXPECT_EQ(block.formatMessage("f", "m"), lyc().formatMessage("f", "m"));
    EXPECT_TRUE(block.hasAttribute("file"));
    EXPECT_FALSE(block.hasAttribute("fil"));
    for (bool raw : {false, true}) EXPECT_EQ(bytesOf(parsed(script), raw), bytesOf(lyc(), raw)) << raw;

    CScriptBlock copy = block;
    copy.setAttribute("id", "2");
    copy.getAttributes().erase("file");
    EXPECT_EQ(copy.toString(), "lyc,id,2");
    EXPECT_EQ(block.toString(), "lyc,file,a\\,b,id,1");
    EXPECT_EQ(block.getAttribute("file"), "a,b");
    EXPECT_EQ(block.getAttributes(), lyc().getAttributes());
}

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
    CScriptBlock block;
    EXPECT_FALSE(rawRoundTrip(lyc(), block));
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

// Where a handler was set lives only as long as the run: the bytes of a save stay as they were, and
// a block read back (into a fresh block or over one that knew its place) knows none.
TEST(ScriptBlock, AHandlerOriginIsNeitherSavedNorCompared) {
    CScriptBlock set = lyc();
    set.setHandlerOrigin({"menu.iet", 12});
    for (bool raw : {false, true}) EXPECT_EQ(bytesOf(set, raw), bytesOf(lyc(), raw)) << raw;
    EXPECT_TRUE(set == lyc());
    const CScriptBlock copy = set;
    ASSERT_NE(copy.getHandlerOrigin(), nullptr);
    EXPECT_EQ(copy.getHandlerOrigin()->file, "menu.iet");
    EXPECT_EQ(copy.getHandlerOrigin()->line, 12);

    EXPECT_EQ(roundTrip(set).getHandlerOrigin(), nullptr);
    CScriptBlock overwritten = set;
    EXPECT_FALSE(rawRoundTrip(lyc(), overwritten));
    EXPECT_EQ(overwritten.getHandlerOrigin(), nullptr);
    set.clear();
    EXPECT_EQ(set.getHandlerOrigin(), nullptr);
}
