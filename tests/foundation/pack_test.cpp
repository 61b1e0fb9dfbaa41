#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/pack_archive.h"
#include "foundation/pack_file.h"
#include "foundation/pack_key.h"
#include "foundation/pack_report.h"
#include "foundation/pack_writer.h"
#include "foundation/serializer.h"
#include "foundation/text.h"
#include "platform/system/charset.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

using testing::buildIndexStream;
using testing::buildPack;
using testing::CurrentTempDir;
using testing::ExeHeader;
using testing::PackEntry;
using testing::PackOptions;
using testing::patternBytes;
using testing::writeBytes;

// Reads an entry whole, then checks that nothing more comes.
std::string readAll(CFile& f) {
    std::string out(static_cast<size_t>(std::max<long>(f.getSize(), 0)) + 16, '\0');
    size_t n = f.read(out.data(), out.size());
    out.resize(n);
    char extra;
    EXPECT_EQ(f.read(&extra, 1), 0u);
    return out;
}

// Each test starts with empty caches and the default root pack name, in a fresh directory.
class PackTest : public ::testing::Test {
protected:
    PackTest() {
        clearPackCaches();
        rootPackPath = "root.pfs";
    }
    ~PackTest() override {
        platform::setGameCharset(kCharsetShiftJis);
        clearPackCaches();
        rootPackPath = "root.pfs";
    }
    void write(const std::string& path, const std::vector<PackEntry>& entries,
               const PackOptions& options = {}) {
        ASSERT_FALSE(writeBytes(path, buildPack(entries, options)));
    }
    std::string contents(const char* path) {
        CVelorinPackFile f;
        if (f.open(path)) return "<missing>";
        return readAll(f);
    }
    CurrentTempDir dir;
};

const std::vector<PackEntry>& sampleEntries() {
    static const std::vector<PackEntry> entries = {
        {"main.iet", "[lyc id=1 file=bg]\r\n"},
        {"image\\bg.png", patternBytes(1000, 1)},
        {"empty.txt", ""},
        {"sound\\bgm\\\x83\x5C.ogg", patternBytes(57, 2)},  // a Shift_JIS name whose second byte is 0x5C
        {"big.bin", patternBytes(70000, 3)},
    };
    return entries;
}

TEST_F(PackTest, EveryVersionAndContainerReadsBackByteForByte) {
    for (int version = 0; version <= 9; ++version) {
        for (ExeHeader exe : {ExeHeader::None, ExeHeader::Offset28, ExeHeader::LastBytes}) {
            SCOPED_TRACE("version " + std::to_string(version) + " exe " +
                         std::to_string(static_cast<int>(exe)));
            clearPackCaches();
            PackOptions options;
            options.version = version;
            options.exe = exe;
            write("game.exe", sampleEntries(), options);
            rootPackPath = "game.exe";
            for (const PackEntry& e : sampleEntries()) {
                CVelorinPackFile f;
                ASSERT_FALSE(f.open(e.path.c_str())) << e.path;
                EXPECT_EQ(f.getSize(), static_cast<long>(e.data.size()));
                EXPECT_EQ(f.getPath(), e.path);
                EXPECT_EQ(f.getPackName(), "game.exe");
                EXPECT_TRUE(readAll(f) == e.data) << e.path;
            }
            std::vector<std::string> list;
            CVelorinPackFile lister;
            ASSERT_FALSE(lister.listFiles("game.exe", list));
            std::sort(list.begin(), list.end());
            std::vector<std::string> expected;
            for (const PackEntry& e : sampleEntries()) expected.push_back(e.path);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(list, expected);
        }
    }
}

// A version 6 index written by the engine's own serializer reads back through the pack reader.
TEST_F(PackTest, IndexWrittenByTheSerializerReads) {
    const std::string data = "0123456789";
    std::unordered_map<std::string, CPackFile::CFileInfo> entries;
    CSerializer writer;
    // Offsets are absolute: header (7 bytes) + index; the index size does not depend on them.
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t indexSize = 0;
        if (pass == 1) indexSize = writer.finish()->getSize();
        entries.clear();
        entries["a\\one"] = CPackFile::CFileInfo("stored.pfs", 7 + indexSize, 4);
        entries["two"] = CPackFile::CFileInfo("stored.pfs", 7 + indexSize + 4, 6);
        writer.reset();
        writer.save(entries);
    }
    auto index = writer.finish();
    std::string bytes = "pf6";
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(index->getSize() >> (8 * i));
    bytes.append(reinterpret_cast<const char*>(index->getData()), index->getSize());
    bytes += data;
    ASSERT_FALSE(writeBytes("root.pfs", bytes));
    EXPECT_EQ(contents("a\\one"), "0123");
    EXPECT_EQ(contents("two"), "456789");
}

TEST_F(PackTest, DiskComesFirstThenRootPackThenDirectoryPacks) {
    std::filesystem::create_directories("image/bg");
    ASSERT_FALSE(writeBytes("image/bg/disk.png", "from disk"));
    write("root.pfs", {{"image\\bg\\disk.png", "from root"},
                       {"image\\bg\\root.png", "from root"},
                       {"top.png", "root top"}});
    write("image.pfs", {{"bg\\root.png", "from image.pfs"}, {"bg\\a.png", "from image.pfs"}});
    write("image/bg.pfs", {{"a.png", "from image\\bg.pfs"}, {"b.png", "from image\\bg.pfs"}});

    EXPECT_EQ(contents("image\\bg\\disk.png"), "from disk");
    EXPECT_EQ(contents("image\\bg\\root.png"), "from root");
    EXPECT_EQ(contents("top.png"), "root top");
    // The shorter prefix is tried first.
    EXPECT_EQ(contents("image/bg/a.png"), "from image.pfs");
    EXPECT_EQ(contents("image\\bg\\b.png"), "from image\\bg.pfs");
}

// What a name opens, as a check asks it: the same file whatever spelling found it, and ambiguous
// only where the lookup's order chose among files on disk (two spellings, neither the one asked
// for), which it then names. A disk file over a pack's entry, in the entry's letters or in others,
// is the disk's answer: that is how a patch folder updates a packed game.
TEST_F(PackTest, TheOriginSaysWhichFileAndWhetherAnotherAnswers) {
    ASSERT_FALSE(writeBytes("chap1.iet", "game"));
    ASSERT_FALSE(writeBytes("Twin.iet", "one"));
    ASSERT_FALSE(writeBytes("twin.iet", "two"));
    ASSERT_FALSE(writeBytes("OVER.iet", "patch"));
    ASSERT_FALSE(writeBytes("patch.iet", "patch"));
    write("root.pfs", {{"over.iet", "packed"}, {"patch.iet", "packed"}, {"only.iet", "packed"}});
    const auto origin = [](const char* name) {
        CVelorinPackFile f;
        return f.open(name) ? CFileOrigin() : f.origin();
    };
    EXPECT_EQ(origin("CHAP1.iet").identity, origin("chap1.iet").identity);
    EXPECT_FALSE(origin("CHAP1.iet").ambiguous);
    EXPECT_NE(origin("twin.iet").identity, origin("Twin.iet").identity);
    EXPECT_FALSE(origin("twin.iet").ambiguous);
    const CFileOrigin twins = origin("TWIN.iet");
    EXPECT_TRUE(twins.ambiguous);
    EXPECT_EQ(twins.answers, (std::vector<std::string>{"Twin.iet", "twin.iet"}));
    for (const char* name : {"OVER.iet", "over.iet", "Over.IET", "patch.iet", "PATCH.iet"}) {
        SCOPED_TRACE(name);
        const CFileOrigin over = origin(name);
        EXPECT_FALSE(over.ambiguous);
        EXPECT_FALSE(over.packed);
        EXPECT_TRUE(over.answers.empty());
    }
    EXPECT_EQ(origin("over.iet").identity, origin("OVER.iet").identity);
    EXPECT_TRUE(origin("only.iet").packed);
    EXPECT_TRUE(origin("missing.iet").identity.empty());
}

TEST_F(PackTest, LoadedDirectoryPacksAreSearchedBeforeLoadingOthers) {
    std::filesystem::create_directories("image");
    write("image.pfs", {{"bg\\a.png", "from image.pfs"}});
    write("image/bg.pfs", {{"a.png", "from image\\bg.pfs"}});
    // Nothing loaded: image.pfs, the shorter prefix, is loaded first and holds the entry.
    EXPECT_EQ(contents("image\\bg\\a.png"), "from image.pfs");
    clearPackCaches();
    // With only image\bg.pfs loaded, it answers before image.pfs is ever opened.
    CVelorinPackFile f;
    ASSERT_NE(f.loadPackInfo("image\\bg.pfs"), nullptr);
    EXPECT_EQ(contents("image\\bg\\a.png"), "from image\\bg.pfs");
}

TEST_F(PackTest, PackNamedWithoutExtensionAndPathSeparators) {
    write("voice", {{"a\\b.ogg", "ogg bytes"}});
    CVelorinPackFile f;
    ASSERT_FALSE(f.open("voice/a/b.ogg"));
    EXPECT_EQ(f.getPath(), "voice\\a\\b.ogg");
    EXPECT_EQ(f.getPackName(), "voice");
    EXPECT_EQ(readAll(f), "ogg bytes");
    ASSERT_FALSE(f.open("voice\\a\\b.ogg"));
    EXPECT_EQ(f.getPath(), "voice\\a\\b.ogg");
}

// A folder pack is found by the name's folders as characters of the game's charset: a Shift_JIS
// character ending in 0x5C (its pack on disk is in UTF-8) ends no folder, and in UTF-8 a lead byte
// followed by no continuation byte hides no separator.
TEST_F(PackTest, FolderPacksAreFoundByTheNamesCharacters) {
    write("\xe3\x82\xbd.pfs", {{"a.ogg", "sjis"}});
    EXPECT_EQ(contents("\x83\x5c\\a.ogg"), "sjis");
    EXPECT_EQ(contents("\x83\x5c/a.ogg"), "sjis");
    platform::setGameCharset(kCharsetUtf8);
    write("\xe3.pfs", {{"x.ogg", "utf-8"}});
    EXPECT_EQ(contents("\xe3/x.ogg"), "utf-8");
}

TEST_F(PackTest, PatchVolumesOverrideInNumberOrder) {
    write("data.pfs", {{"a.png", "base a"}, {"b.png", "base b"}, {"c.png", "base c"}});
    write("data.pfs.000", {{"a.png", "vol0 a"}, {"b.png", "vol0 b"}}, {.version = 0});
    // A gap in the numbers is skipped; volumes may be of any version, scrambled or appended.
    write("data.pfs.002", {{"a.png", "vol2 a"}}, {.version = 9, .exe = ExeHeader::LastBytes});
    rootPackPath = "data.pfs";
    CVelorinPackFile f;
    ASSERT_FALSE(f.open("a.png"));
    EXPECT_EQ(readAll(f), "vol2 a");
    EXPECT_EQ(f.getPackName(), "data.pfs.002");
    ASSERT_FALSE(f.open("b.png"));
    EXPECT_EQ(readAll(f), "vol0 b");
    EXPECT_EQ(f.getPackName(), "data.pfs.000");
    ASSERT_FALSE(f.open("c.png"));
    EXPECT_EQ(readAll(f), "base c");
    EXPECT_EQ(f.getPackName(), "data.pfs");

    std::vector<std::string> list;
    ASSERT_FALSE(f.listFiles("data.pfs", list));
    EXPECT_EQ(list.size(), 3u);
}

// A volume's entry in other letters than the pack's replaces nothing (entries keep their exact
// letters), and the maker hears of it once, with both names, when the pack is read; a volume entry
// in the pack's letters, or one the pack does not have, says nothing.
TEST_F(PackTest, AVolumeEntryInOtherLettersThanThePacksIsNamedOnce) {
    std::vector<std::pair<int, std::string>> said;
    installPackReport(this, [&said](int level, const std::string& line) { said.emplace_back(level, line); });
    std::filesystem::create_directories("game");
    write("game/data.pfs", {{"chapter2.iet", "old"}, {"chapter3.iet", "old 3"}});
    write("game/data.pfs.000", {{"Chapter2.iet", "new"}, {"chapter3.iet", "new 3"}, {"extra.iet", "x"}});
    rootPackPath = "game/data.pfs";
    CVelorinPackFile f;
    const bool failed = f.open("chapter2.iet");
    // The report goes before any check can end the test: it holds this test's list.
    removePackReport(this);
    ASSERT_FALSE(failed);
    EXPECT_EQ(readAll(f), "old");
    ASSERT_FALSE(f.open("chapter3.iet"));
    EXPECT_EQ(readAll(f), "new 3");
    ASSERT_FALSE(f.open("Chapter2.iet"));
    EXPECT_EQ(readAll(f), "new");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].first, 2);
    EXPECT_EQ(said[0].second,
              "patch volume \"data.pfs.000\" holds \"Chapter2.iet\", which differs from the entry "
              "\"chapter2.iet\" of \"data.pfs\" in letters only, so it replaces nothing: entries are "
              "matched by their exact letters; give it the letters of the entry it updates");
}

// A name in other letters than a pack's entry opens nothing there; asked as names are compared, the
// packs say which of them holds which spelling: the root pack with its volumes (each entry with the
// file its bytes are in), else the shallowest folder pack. The spellings follow the game's character
// set as it is when asked, not as it was when the pack was read.
TEST_F(PackTest, ThePacksNameTheEntriesANameGivesInOtherLetters) {
    std::vector<std::pair<int, std::string>> said;
    installPackReport(this, [&said](int level, const std::string& line) { said.emplace_back(level, line); });
    write("root.pfs", {{"side1.iet", "pack"}, {"bg\\Sky.png", "sky"}, {"\x81\x41.iet", "mark"}});
    write("root.pfs.000", {{"SIDE1.iet", "volume"}});
    write("story.pfs", {{"chapter3.iet", "story"}});
    const bool read = CVelorinPackFile().loadPackInfo(rootPackPath) != nullptr;
    // The report goes before any check can end the test: it holds this test's list.
    removePackReport(this);
    ASSERT_TRUE(read);
    const auto named = [](const char* path) {
        std::vector<std::string> out;
        for (const CPackEntryName& entry : packEntriesNamedBy(path))
            out.push_back(entry.pack + ": " + entry.entry);
        EXPECT_EQ(packsHold(path), !out.empty()) << path;
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(named("Side1.IET"), (Names{"root.pfs.000: SIDE1.iet", "root.pfs: side1.iet"}));
    EXPECT_EQ(named("BG/SKY.PNG"), (Names{"root.pfs: bg\\Sky.png"}));
    EXPECT_EQ(named("Story\\CHAPTER3.iet"), (Names{"story.pfs: chapter3.iet"}));
    EXPECT_EQ(named("side2.iet"), Names{});
    EXPECT_EQ(named("story\\chapter4.iet"), Names{});
    // 0x41 is the trail byte of a Shift_JIS character, and a letter of its own in UTF-8.
    const char* const folded = "\x81\x61.iet";
    EXPECT_EQ(named(folded), Names{});
    platform::setGameCharset(kCharsetUtf8);
    EXPECT_EQ(named(folded), (Names{"root.pfs: \x81\x41.iet"}));
    platform::setGameCharset(kCharsetShiftJis);
    EXPECT_EQ(named(folded), Names{});
    // The volume is weighed against the pack's own entries when the pack is read.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].second.find("patch volume \"root.pfs.000\" holds \"SIDE1.iet\", which differs from the "
                                  "entry \"side1.iet\" of \"root.pfs\""),
              0u);
}

TEST_F(PackTest, DuplicatePathsInOneIndex) {
    // The record table keeps the later record, the serialized index the earlier one.
    write("v0.pfs", {{"x", "first"}, {"x", "second"}}, {.version = 0});
    write("v2.pfs", {{"x", "first"}, {"x", "second"}}, {.version = 2});
    write("v6.pfs", {{"x", "first"}, {"x", "second"}}, {.version = 6});
    EXPECT_EQ(contents("v0.pfs\\x"), "second");
    EXPECT_EQ(contents("v2.pfs\\x"), "first");
    EXPECT_EQ(contents("v6.pfs\\x"), "first");
}

TEST_F(PackTest, RecordNameFillingAllItsBytesIsUsedWhole) {
    std::string longName(260, 'n');
    write("root.pfs", {{longName, "long"}}, {.version = 0});
    EXPECT_EQ(contents(longName.c_str()), "long");
}

TEST_F(PackTest, SeekTellAndReadStayInsideTheEntry) {
    for (int version : {0, 6, 9}) {
        SCOPED_TRACE(version);
        clearPackCaches();
        std::string data = patternBytes(100, 7);
        write("root.pfs", {{"before", "xxxxxxxx"}, {"e", data}, {"after", "yyyyyyyy"}}, {.version = version});
        CVelorinPackFile f;
        ASSERT_FALSE(f.open("e"));
        char buf[200];
        EXPECT_EQ(f.tell(), 0);
        EXPECT_EQ(f.seek(10, 0), 0);
        EXPECT_EQ(f.tell(), 10);
        EXPECT_EQ(f.seek(5, 1), 0);
        EXPECT_EQ(f.tell(), 15);
        ASSERT_EQ(f.read(buf, 3), 3u);
        EXPECT_EQ(std::string(buf, 3), data.substr(15, 3));
        EXPECT_EQ(f.seek(-4, 2), 0);
        EXPECT_EQ(f.tell(), 96);
        EXPECT_EQ(f.read(buf, 200), 4u);
        EXPECT_EQ(std::string(buf, 4), data.substr(96));
        EXPECT_EQ(f.read(buf, 1), 0u);
        EXPECT_EQ(f.tell(), 100);
        EXPECT_EQ(f.seek(0, 2), 0);

        // Targets outside the entry fail and leave the position alone, whatever the origin.
        ASSERT_EQ(f.seek(50, 0), 0);
        const std::pair<long, int> outside[] = {{-1, 0}, {101, 0},  {-51, 1},      {51, 1},
                                                {1, 2},  {-101, 2}, {LONG_MAX, 1}, {LONG_MIN, 2}};
        for (auto [offset, whence] : outside) {
            EXPECT_NE(f.seek(offset, whence), 0) << offset << " " << whence;
            EXPECT_EQ(f.tell(), 50);
        }
        EXPECT_NE(f.seek(0, 7), 0);

        // Reading in pieces gives the bytes of one whole read, scrambled or not.
        ASSERT_EQ(f.seek(0, 0), 0);
        std::string pieces(100, '\0');
        ASSERT_EQ(f.read(pieces.data(), 7), 7u);
        ASSERT_EQ(f.read(pieces.data() + 7, 93), 93u);
        EXPECT_TRUE(pieces == data);

        EXPECT_EQ(f.close(), 0);
        EXPECT_EQ(f.getSize(), -1);
        EXPECT_EQ(f.tell(), -1);
        EXPECT_EQ(f.getPackName(), "");
        EXPECT_EQ(f.read(buf, 1), 0u);
    }
}

TEST_F(PackTest, ClonesReadTheirEntryIndependently) {
    std::string data = patternBytes(64, 9);
    write("root.pfs", {{"e", data}}, {.version = 8});
    auto f = std::make_shared<CVelorinPackFile>();
    ASSERT_FALSE(f->open("e"));
    char buf[64];
    ASSERT_EQ(f->read(buf, 10), 10u);
    auto copy = f->clone(true);
    EXPECT_NE(dynamic_cast<CVelorinPackFile*>(copy.get()), nullptr);
    EXPECT_EQ(copy->getSize(), 64);
    EXPECT_EQ(copy->tell(), 10);
    EXPECT_EQ(f->close(), 0);
    ASSERT_EQ(copy->read(buf, 64), 54u);
    EXPECT_EQ(std::string(buf, 54), data.substr(10));
}

TEST_F(PackTest, DiskFilesReadThroughThePackClass) {
    std::filesystem::create_directories("Scenario");
    ASSERT_FALSE(writeBytes("Scenario/Start.IET", "text"));
    CVelorinPackFile f;
    // Case differs from the disk: still found there.
    ASSERT_FALSE(f.open("scenario/start.iet"));
    EXPECT_EQ(f.getPath(), "scenario\\start.iet");
    EXPECT_EQ(f.getPackName(), "");
    EXPECT_EQ(f.getSize(), 4);
    EXPECT_EQ(readAll(f), "text");
    // A directory is not a file.
    EXPECT_TRUE(f.open("scenario"));
    EXPECT_FALSE(f.isOpen());
}

TEST_F(PackTest, PackFilesAreFoundWithoutRegardToCase) {
    std::filesystem::create_directories("Image");
    write("ROOT.PFS", {{"a", "root a"}});
    write("Image/BG.Pfs", {{"x.png", "x"}});
    EXPECT_EQ(contents("a"), "root a");
    EXPECT_EQ(contents("image\\bg\\x.png"), "x");
}

TEST_F(PackTest, MissingPathsAreRememberedUntilTheCachesClear) {
    std::filesystem::create_directories("image");
    CVelorinPackFile f;
    EXPECT_TRUE(f.open("image\\late.png"));
    EXPECT_TRUE(f.open("late.png"));
    write("image.pfs", {{"late.png", "late"}});
    write("root.pfs", {{"late.png", "root late"}});
    // The path with a directory is known missing; the bare name was never remembered.
    EXPECT_TRUE(f.open("image\\late.png"));
    EXPECT_EQ(contents("late.png"), "root late");
    clearPackCaches();
    EXPECT_EQ(contents("image\\late.png"), "late");
}

// A patch folder's file that another process drops over a pack's entry, in the entry's letters or in
// others, is the disk's answer at the next open, asked in any letters; replaced, it reads anew; taken
// away, the entry answers again. Each answer is a fresh start's.
TEST_F(PackTest, AFileDroppedOverAPacksEntryAnswersAtTheNextOpen) {
    namespace fs = std::filesystem;
    write("root.pfs", {{"story.txt", "pack story"}, {"scenario\\ch1.txt", "pack ch1"}});
    fs::create_directories("scenario");
    const auto drop = [](const fs::path& name, const std::string& bytes) {
        std::ofstream("dropped.tmp", std::ios::binary) << bytes;
        fs::rename("dropped.tmp", name);
    };
    struct Step {
        const char* change;
        std::function<void()> make;
        std::vector<std::pair<const char*, const char*>> answers;
    };
    const std::vector<Step> steps = {
        {"nothing on disk",
         [] {},
         {{"story.txt", "pack story"}, {"STORY.TXT", "<missing>"}, {"scenario\\ch1.txt", "pack ch1"}}},
        {"a patch in other letters",
         [&] { drop("Story.TXT", "patched"); },
         {{"story.txt", "patched"}, {"STORY.TXT", "patched"}, {"scenario\\ch1.txt", "pack ch1"}}},
        {"a patch in a folder, in other letters",
         [&] { drop("scenario/CH1.txt", "patched ch1"); },
         {{"scenario\\ch1.txt", "patched ch1"}, {"SCENARIO\\Ch1.TXT", "patched ch1"}}},
        {"the patch replaced",
         [&] { drop("Story.TXT", "patched again"); },
         {{"story.txt", "patched again"}, {"Story.txt", "patched again"}}},
        {"the patch renamed",
         [] { fs::rename("Story.TXT", "story.old"); },
         {{"story.txt", "pack story"}, {"STORY.OLD", "patched again"}}},
        {"the patches removed",
         [] { fs::remove("story.old"), fs::remove("scenario/CH1.txt"); },
         {{"story.txt", "pack story"}, {"STORY.OLD", "<missing>"}, {"scenario\\ch1.txt", "pack ch1"}}},
    };
    for (const Step& step : steps) {
        step.make();
        for (const auto& [name, expected] : step.answers)
            EXPECT_EQ(contents(name), expected) << step.change << ": " << name;
        clearPackCaches();
        for (const auto& [name, expected] : step.answers)
            EXPECT_EQ(contents(name), expected) << step.change << ": " << name << " after a fresh start";
    }
}

TEST_F(PackTest, AnEntryWhosePackCannotOpenFailsAndLeavesTheFileClosed) {
    write("root.pfs", {{"a", "aaa"}, {"b", "bbb"}});
    // The index is loaded, but no entry has opened the pack yet.
    std::vector<std::string> list;
    ASSERT_FALSE(CVelorinPackFile().listFiles("root.pfs", list));
    std::filesystem::remove("root.pfs");
    CVelorinPackFile f;
    EXPECT_TRUE(f.open("b"));
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.getPath(), "");
}

TEST_F(PackTest, ScrambledIndexNeedsTheSameKey) {
    PackKey other{};
    for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>(i * 7 + 3);
    const PackKey saved = packIndexKey();
    PackOptions options{.version = 7, .hasKey = true, .key = other};
    write("root.pfs", {{"a", "scrambled"}}, options);
    EXPECT_EQ(contents("a"), "<missing>");
    setPackIndexKey(other);
    clearPackCaches();
    EXPECT_EQ(contents("a"), "scrambled");
    setPackIndexKey(saved);
}

TEST(PackKeyTest, ParsesFortyHexDigits) {
    PackKey key{};
    EXPECT_TRUE(parsePackKey("00112233445566778899AABBCCDDEEFFa0b1c2d3", key).ok());
    EXPECT_EQ(key[0], 0x00);
    EXPECT_EQ(key[5], 0x55);
    EXPECT_EQ(key[10], 0xAA);
    EXPECT_EQ(key[19], 0xD3);
    const PackKey before = key;
    for (const char* bad : {"", "0011", "00112233445566778899AABBCCDDEEFFa0b1c2d3ff",
                            "00112233445566778899AABBCCDDEEFFa0b1c2dg"}) {
        EXPECT_TRUE(parsePackKey(bad, key).failed()) << bad;
        EXPECT_EQ(key, before);
    }
}

TEST(PackScrambleTest, KeyIndexFollowsTheStartPosition) {
    PackKey key;
    for (size_t i = 0; i < 20; ++i) key[i] = static_cast<uint8_t>(1u << (i % 8));
    std::string data = patternBytes(100, 4);
    std::string whole = data;
    pack::xorWithKey(reinterpret_cast<uint8_t*>(whole.data()), whole.size(), key, 0);
    std::string split = data;
    pack::xorWithKey(reinterpret_cast<uint8_t*>(split.data()), 33, key, 0);
    pack::xorWithKey(reinterpret_cast<uint8_t*>(split.data()) + 33, 67, key, 33);
    EXPECT_EQ(whole, split);
    for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(static_cast<uint8_t>(whole[i] ^ data[i]), key[i % 20]);
}

TEST(PackScrambleTest, DigestIsStandardSha1) {
    auto d = pack::sha1Digest(reinterpret_cast<const uint8_t*>("abc"), 3);
    const uint8_t expected[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                  0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_TRUE(std::equal(d.begin(), d.end(), expected));
}

// Cuts every pack at every length: the last entry then lies past the end, or a header, count or index is
// short, so each cut fails to load; nothing reads past the input.
TEST_F(PackTest, TruncatedPacksFailTheirOpen) {
    const std::vector<PackEntry> entries = {{"a", patternBytes(40, 1)}, {"dir\\b", patternBytes(30, 2)}};
    for (int version = 0; version <= 9; ++version) {
        for (ExeHeader exe : {ExeHeader::None, ExeHeader::Offset28}) {
            std::string bytes = buildPack(entries, {.version = version, .exe = exe});
            for (size_t cut = 0; cut < bytes.size(); ++cut) {
                SCOPED_TRACE("version " + std::to_string(version) + " cut " + std::to_string(cut));
                pack::MemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), cut);
                EXPECT_EQ(pack::readIndex(source, "p"), nullptr);
            }
            pack::MemorySource whole(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            EXPECT_NE(pack::readIndex(whole, "p"), nullptr);
        }
    }
    // The same through the file class: the open fails, and the pack is tried again once repaired.
    std::string bytes = buildPack(entries, {.version = 6});
    ASSERT_FALSE(writeBytes("root.pfs", bytes.substr(0, bytes.size() - 1)));
    CVelorinPackFile f;
    EXPECT_TRUE(f.open("a"));
    ASSERT_FALSE(writeBytes("root.pfs", bytes));
    EXPECT_FALSE(f.open("a"));
}

TEST_F(PackTest, DamagedHeadersAndCountsFail) {
    auto le = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    std::string v6 = buildPack({{"a", "aaaa"}}, {.version = 6});
    std::string exe = buildPack({{"a", "aaaa"}}, {.version = 0, .exe = ExeHeader::Offset28});
    std::string badBase = exe;
    badBase.replace(28, 4, le(0xFFFFFFF0u));
    std::string hugeIndex = v6;
    hugeIndex.replace(3, 4, le(0xFFFFFFFFu));
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not a pack", "PK\x03\x04 something else"},
        {"no version digit", "pfx" + le(0)},
        {"version 0 count beyond the file", "pf0" + le(1000000)},
        {"version 0 short record", "pf0" + le(1) + std::string(100, 'a')},
        {"index size beyond the file", hugeIndex},
        {"executable base beyond the file", badBase},
        {"executable too short for its base field", std::string("MZ") + std::string(20, '\0')},
        {"index stream of garbage", "pf6" + le(12) + std::string(12, '\xFF')},
        {"entry outside the file", "pf6" +
                                       [&] {
                                           std::string index = buildIndexStream({{"a", 1000, 10}}, 6);
                                           return le(static_cast<uint32_t>(index.size())) + index;
                                       }()},
        {"entry size past the end", "pf1" +
                                        [&] {
                                            std::string index = buildIndexStream({{"a", 0, 0xFFFFFFFFu}}, 1);
                                            return le(static_cast<uint32_t>(index.size())) + index;
                                        }()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        pack::MemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(pack::readIndex(source, "p"), nullptr);
    }
    // An empty pack is a pack.
    std::string empty = "pf0" + le(0);
    pack::MemorySource source(reinterpret_cast<const uint8_t*>(empty.data()), empty.size());
    auto index = pack::readIndex(source, "p");
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->entries.empty());
}

}  // namespace
}  // namespace velorin
