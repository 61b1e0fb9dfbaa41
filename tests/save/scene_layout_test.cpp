// The scene layout table and its walker: the stream follows the table whatever order the owners bind
// their fields in, and each form of field (optional, after a flag, only with the backlog, required)
// reads back as it was written, tagged and untagged.
#include "save/scene_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "save/scene_fields.h"

namespace velorin {
namespace {

TEST(SceneLayout, TagsAndNamesAreUniqueAndEveryOwnerIsOrdered) {
    std::set<int32_t> tags;
    std::set<std::string_view> names;
    const auto owners = getSceneOwners();
    for (const CSceneRow& row : getSceneLayout()) {
        EXPECT_TRUE(tags.insert(row.tag).second) << "tag " << row.tag;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_NE(std::find(owners.begin(), owners.end(), row.owner), owners.end()) << row.owner;
        if (row.form == SCENE_WHEN_FLAG) {
            const CSceneRow* flag = findSceneRow(row.flag);
            ASSERT_NE(flag, nullptr) << row.name;
            EXPECT_LT(flag, &row) << "a flag comes before the field it decides";
        }
    }
    EXPECT_EQ(findSceneRow("nothing"), nullptr);
}

// A few fields of different owners and forms, bound in an order of their own.
struct Sample {
    int32_t autosave = 0;
    std::vector<std::string> macros;
    bool hasStyle = false;
    std::string style;
    bool recorded = false;
    std::string music;
    std::string pages;
    std::string caret;
    std::string callStack;
    std::string variables;

    void bind(CSceneFields& fields) {
        fields.field("variables", variables);
        fields.field("bgmRecord", music);
        fields.field("backlog", pages);
        fields.optional("defaultStyle", hasStyle, style);
        fields.field("bgmRecorded", recorded);
        fields.field("autosaveMode", autosave);
        fields.field("macroFiles", macros);
        fields.field("caret", caret);
        fields.field("callStack", callStack);
    }
};

std::shared_ptr<CMemory> written(Sample& sample, bool raw, bool withBacklog) {
    CSceneFields fields;
    sample.bind(fields);
    CSerializer serializer;
    serializer.setRaw(raw);
    writeScene(serializer, fields, withBacklog);
    return serializer.finish();
}

// True when the stream does not read.
bool read(Sample& sample, const std::shared_ptr<CMemory>& bytes, bool raw) {
    CSceneFields fields;
    sample.bind(fields);
    CSerializer serializer;
    serializer.setRaw(raw);
    if (serializer.setBuffer(bytes)) return true;
    return readScene(serializer, fields);
}

TEST(SceneLayout, EveryFormReadsBackTaggedAndUntagged) {
    for (const bool raw : {false, true}) {
        for (const bool withStyleAndMusic : {false, true}) {
            Sample saved;
            saved.autosave = 2;
            saved.macros = {"macro.iet", "more.iet"};
            saved.hasStyle = withStyleAndMusic;
            saved.style = "bold";
            saved.recorded = withStyleAndMusic;
            saved.music = "splay";
            saved.pages = "pages";
            saved.caret = "main.iet";
            saved.callStack = "stack";
            saved.variables = "vars";
            Sample loaded;
            loaded.hasStyle = !withStyleAndMusic;
            ASSERT_FALSE(read(loaded, written(saved, raw, true), raw)) << raw;
            EXPECT_EQ(loaded.autosave, 2);
            EXPECT_EQ(loaded.macros, saved.macros);
            EXPECT_EQ(loaded.hasStyle, withStyleAndMusic);
            EXPECT_EQ(loaded.style, withStyleAndMusic ? "bold" : "");
            EXPECT_EQ(loaded.recorded, withStyleAndMusic);
            EXPECT_EQ(loaded.music, withStyleAndMusic ? "splay" : "");
            EXPECT_EQ(loaded.pages, "pages");
            EXPECT_EQ(loaded.variables, "vars");
        }
    }
}

// The table, not the binding order, decides the stream: two owners binding in other orders write
// the same bytes.
TEST(SceneLayout, TheStreamFollowsTheTableNotTheBinds) {
    Sample sample;
    sample.macros = {"a"};
    sample.caret = "c";
    const std::shared_ptr<CMemory> first = written(sample, false, false);
    CSceneFields reversed;
    reversed.field("callStack", sample.callStack);
    reversed.field("caret", sample.caret);
    reversed.field("macroFiles", sample.macros);
    reversed.field("autosaveMode", sample.autosave);
    reversed.field("bgmRecorded", sample.recorded);
    reversed.optional("defaultStyle", sample.hasStyle, sample.style);
    reversed.field("backlog", sample.pages);
    reversed.field("bgmRecord", sample.music);
    reversed.field("variables", sample.variables);
    CSerializer serializer;
    writeScene(serializer, reversed, false);
    const std::shared_ptr<CMemory> second = serializer.finish();
    ASSERT_EQ(first->getSize(), second->getSize());
    EXPECT_EQ(std::memcmp(first->getData(), second->getData(), first->getSize()), 0);
}

TEST(SceneLayout, ASaveWithoutTheBacklogLeavesTheReadersPages) {
    Sample saved;
    saved.pages = "pages";
    Sample loaded;
    loaded.pages = "mine";
    ASSERT_FALSE(read(loaded, written(saved, false, false), false));
    EXPECT_EQ(loaded.pages, "mine");
}

// Every save holds the script position, the call stack and the variables: a tagged stream without
// one of them is no save.
TEST(SceneLayout, ATaggedStreamWithoutARequiredFieldIsRefused) {
    for (const char* missing : {"caret", "callStack", "variables"}) {
        std::string value = "x";
        CSceneFields fields;
        for (const char* name : {"caret", "callStack", "variables"}) {
            if (std::string_view(name) != missing) fields.field(name, value);
        }
        CSerializer writer;
        writeScene(writer, fields, false);
        Sample loaded;
        EXPECT_TRUE(read(loaded, writer.finish(), false)) << missing;
    }
}

TEST(SceneLayout, ADamagedStreamIsRefused) {
    CSerializer writer;
    writer.save(int32_t{1000000}, 36);  // a list of names that claims far more than the stream holds
    writer.save(std::string("c"), 3);
    Sample loaded;
    EXPECT_TRUE(read(loaded, writer.finish(), false));
}

TEST(SceneFields, FindsByNameAndTypeAndKeepsTheFirstBind) {
    bool first = true;
    bool second = false;
    int32_t mode = 1;
    CSceneFields fields;
    fields.field("automode", first);
    fields.field("automode", second);
    fields.field("no such row", mode);
    fields.field("autosaveMode", mode);
    EXPECT_EQ(fields.find<bool>("automode"), &first);
    EXPECT_EQ(fields.find<int32_t>("autosaveMode"), &mode);
    EXPECT_EQ(fields.find<int32_t>("no such row"), nullptr);
    EXPECT_EQ(fields.find<std::string>("autosaveMode"), nullptr);
    EXPECT_EQ(fields.find<bool>("skipAllowed"), nullptr);
}

}  // namespace
}  // namespace velorin
