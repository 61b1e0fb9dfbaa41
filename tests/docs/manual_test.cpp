// The manual cannot drift from the engine: its tag reference names exactly the tags the engine
// registers, its system.ini reference exactly the keys the engine reads with their defaults, and
// every script example it shows is part of an example game that the suite runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/system_ini.h"
#include "foundation/dynamic_variables.h"
#include "foundation/pack_file.h"
#include "script/core_fixture.h"
#include "support/settings_test.h"
#include "support/temp_dir.h"

using namespace velorin;
using namespace velorin::testing;

namespace {

const std::filesystem::path kDocs = VELORIN_DOCS;

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The names in a heading made only of `name`s joined by ", " (a tag entry); none for any other.
std::vector<std::string> headingNames(const std::string& heading) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < heading.size()) {
        if (heading[at] != '`') return {};
        const size_t close = heading.find('`', at + 1);
        if (close == std::string::npos || close == at + 1) return {};
        names.push_back(heading.substr(at + 1, close - at - 1));
        at = close + 1;
        if (at == heading.size()) break;
        if (heading.compare(at, 2, ", ") != 0) return {};
        at += 2;
    }
    return names;
}

// Each tag named by a "### " entry of tags.md, with how often it is named.
std::map<std::string, int> documentedTags() {
    std::map<std::string, int> tags;
    for (const std::string& line : lines(readText(kDocs / "tags.md"))) {
        if (line.rfind("### ", 0) != 0) continue;
        for (const std::string& name : headingNames(line.substr(4))) ++tags[name];
    }
    return tags;
}

// The rows of the key table of system-ini.md: key -> default as written ("" for "(empty)").
std::map<std::string, std::string> documentedKeys() {
    std::map<std::string, std::string> keys;
    for (const std::string& line : lines(readText(kDocs / "system-ini.md"))) {
        if (line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) {
            const size_t first = cell.find_first_not_of(' ');
            const size_t last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        if (cells.size() < 3) continue;
        auto unquote = [](const std::string& cell) {
            return cell.size() >= 2 && cell.front() == '`' && cell.back() == '`'
                       ? cell.substr(1, cell.size() - 2)
                       : std::string();
        };
        keys[unquote(cells[0])] = unquote(cells[2]);
    }
    return keys;
}

class ManualTagsTest : public CoreTest {};

TEST_F(ManualTagsTest, TheTagReferenceNamesEveryTagTheEngineRegistersAndNoOther) {
    makeCore({{"main.iet", ""}});
    std::set<std::string> engine;
    for (const auto& [name, handler] : core->getTagTable()) {
        // The parser's own jump block cannot be written in a script.
        if (!name.empty() && name[0] != '\v') engine.insert(name);
    }
    const std::map<std::string, int> manual = documentedTags();

    std::vector<std::string> undocumented;
    for (const std::string& name : engine) {
        if (!manual.count(name)) undocumented.push_back(name);
    }
    std::vector<std::string> unknown;
    std::vector<std::string> twice;
    for (const auto& [name, count] : manual) {
        if (!engine.count(name)) unknown.push_back(name);
        if (count > 1) twice.push_back(name);
    }
    EXPECT_THAT(undocumented, ::testing::IsEmpty()) << "tags without an entry in docs/tags.md";
    EXPECT_THAT(unknown, ::testing::IsEmpty()) << "entries of docs/tags.md for tags the engine lacks";
    EXPECT_THAT(twice, ::testing::IsEmpty()) << "tags with more than one entry in docs/tags.md";
}

class ManualSystemIniTest : public SettingsTest {};

TEST_F(ManualSystemIniTest, TheKeyTableListsEveryKeyTheEngineReadsWithItsDefault) {
    // A game folder without system.ini: every setting holds its default.
    {
        CurrentDirectory cd(dir_.path());
        (void)loadSystemIni();
    }
    const CDynamicVariables& store = CDynamicVariables::getInstance();
    const std::map<std::string, std::string> manual = documentedKeys();

    std::set<std::string> engine;
    for (const CSystemIniKey& entry : systemIniKeys()) {
        engine.insert(entry.key);
        auto found = manual.find(entry.key);
        if (found == manual.end()) {
            ADD_FAILURE() << entry.key << " is read from system.ini but has no row in docs/system-ini.md";
            continue;
        }
        std::string actual;
        switch (entry.kind) {
            case CSystemIniKey::INT:
                actual = std::to_string(store.getInt(entry.setting));
                break;
            case CSystemIniKey::BOOL:
                actual = store.getBool(entry.setting) ? "1" : "0";
                break;
            case CSystemIniKey::TEXT:
                actual = store.getString(entry.setting);
                break;
        }
        EXPECT_EQ(found->second, actual) << "the default of " << entry.key << " in docs/system-ini.md";
    }
    for (const auto& [key, value] : manual) {
        EXPECT_TRUE(engine.count(key))
            << "docs/system-ini.md lists " << key << ", which the engine does not read";
    }
}

// Scripts (```iet) and plug-in sources (```c) the manual shows, each found in a file of that kind in
// docs/examples: the examples run, so what the manual shows is known to work.
TEST(ManualExamples, EveryScriptExampleIsPartOfAnExampleGame) {
    const std::map<std::string, std::string> fences = {{"```iet", ".iet"}, {"```c", ".c"}};
    std::map<std::string, std::string> games;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kDocs / "examples")) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".iet" || extension == ".c") games[extension] += readText(entry.path()) + "\n";
    }
    std::map<std::string, int> examples;
    for (const auto& entry : std::filesystem::directory_iterator(kDocs)) {
        if (entry.path().extension() != ".md") continue;
        std::string block;
        std::string kind;
        for (const std::string& line : lines(readText(entry.path()))) {
            if (kind.empty() && fences.count(line)) {
                kind = fences.at(line);
                block.clear();
            } else if (!kind.empty() && line == "```") {
                ++examples[kind];
                EXPECT_NE(games[kind].find(block), std::string::npos)
                    << entry.path().filename().string() << " shows an example that no " << kind
                    << " file in docs/examples has:\n"
                    << block;
                kind.clear();
            } else if (!kind.empty()) {
                block += line + "\n";
            }
        }
        EXPECT_TRUE(kind.empty()) << entry.path().filename().string() << " ends inside an example";
    }
    EXPECT_GT(examples[".iet"], 0);
    EXPECT_GT(examples[".c"], 0);
}

TEST(ManualExamples, EveryExampleGameLogsTheLevelThatShowsMissingLayers) {
    // A layer a tag cannot find is a level-2 line: at level 1 an example could lose a layer unseen.
    int games = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kDocs / "examples")) {
        if (!std::filesystem::exists(entry.path() / "expected.txt")) continue;
        ++games;
        std::map<std::string, std::string> settings;
        for (const std::string& line : lines(readText(entry.path() / "system.ini"))) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
        }
        const std::string game = entry.path().filename().string();
        EXPECT_EQ(settings["DEBUG_MODE"], "1") << game;
        EXPECT_GE(std::atoi(settings["DEBUG_LEVEL"].c_str()), 2) << game;
    }
    EXPECT_GT(games, 0);
}

TEST(ManualExamples, EveryExampleGameLogsNoWarningItDoesNotMean) {
    // Each example runs at level 2 and its log must equal its expected.txt, so a line there that is
    // not the example's own debugprint is a warning or an error the example logs: allowed only when
    // shown_warnings.txt says the example means it.
    std::set<std::string> meant;
    for (const std::string& line :
         lines(readText(std::filesystem::path(VELORIN_DOCS_TESTS) / "shown_warnings.txt"))) {
        if (!line.empty() && line[0] != '#') meant.insert(line);
    }
    const std::regex debugprint(R"(^ *[^ ]*\(-?[0-9]+\): debugprint( .*)?$)");
    std::set<std::string> seen;
    int games = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kDocs / "examples")) {
        if (!std::filesystem::exists(entry.path() / "expected.txt")) continue;
        ++games;
        const std::string game = entry.path().filename().string();
        for (const std::string& line : lines(readText(entry.path() / "expected.txt"))) {
            if (std::regex_match(line, debugprint)) continue;
            const std::string named = game + ": " + line.substr(line.find_first_not_of(' '));
            seen.insert(named);
            EXPECT_TRUE(meant.count(named))
                << "the example " << game << " logs a line it does not mean: " << line;
        }
    }
    for (const std::string& line : meant) {
        EXPECT_TRUE(seen.count(line)) << "shown_warnings.txt lists a line no example logs any more: " << line;
    }
    EXPECT_GT(games, 0);
}

}  // namespace
