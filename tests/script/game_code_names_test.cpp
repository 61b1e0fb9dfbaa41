// Which of the game's files the engine would load as code, as the file guard asks the core: every
// name the game's scripts use as a script whatever its extension, the name the loader completes with
// ".iet", the Lua files its code includes, and the files the native loader tries for its modules. A
// file the game only reads or writes as data is none of them.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/code_names.h"
#include "script/core_fixture.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

class GameCodeNamesTest : public testing::CoreTest {};

using testing::CurrentTempDir;

struct NameCase {
    const char* name;
    // In the reason, or null for a name that is no code.
    const char* why;
};

template <size_t N>
void expectWhyCode(const NameCase (&cases)[N]) {
    for (const NameCase& c : cases) {
        const char* why = codeNames().whyCode(c.name);
        if (c.why) {
            EXPECT_STREQ(why, c.why) << c.name;
        } else {
            EXPECT_EQ(why, nullptr) << c.name << ": " << (why ? why : "");
        }
    }
}

TEST_F(GameCodeNamesTest, TheCoreTellsTheGuardWhichFilesAreCode) {
    CDynamicVariables::getInstance().set("ini.Charset", "shift_jis");
    boot({{"main.iet",
           "[stop]\n[jump file=chapter]\n[call file=\"story.txt\" label=*a]\n[jump file=\"\x83\x5c\"]\n"
           "[callnative module=plug method=run]\n[setonclick id=q handler=load file=quick.dat]\n"
           "[setonclick id=o handler=mymacro file=other.dat]\n[save file=slot1.dat]\n"
           "[lua]\nfunction setup(self) self:include(\"lib/util\") end\n[/lua]\n"},
          {"story.txt", "*a\n[return]\n"}});
    EXPECT_EQ(&codeNames(), core.get());

    const NameCase cases[] = {
        {"chapter", "the game's scripts run it as a script"},
        {"CHAPTER.iet", "the game's scripts run it as a script"},
        {"story.txt", "the game's scripts run it as a script"},
        {"main", "the game's scripts run it as a script"},
        {"macro", "the game's scripts run it as a script"},
        {"\x83\x5c", "the game's scripts run it as a script"},
        {"other.dat", "the game's scripts run it as a script"},
        {"lib\\util", "the game's Lua code includes it as code"},
        {"lib/UTIL", "the game's Lua code includes it as code"},
        {"plug.so", "the native loader would load it for a module the game names"},
        {"libplug.so", "the native loader would load it for a module the game names"},
        // The lead byte alone is another name.
        {"\x83", nullptr},
        {"\x83.iet", nullptr},
        // What a load button and a save write are saves, not scripts.
        {"quick.dat", nullptr},
        {"slot1.dat", nullptr},
        {"util", nullptr},
        {"notes.txt", nullptr},
    };
    expectWhyCode(cases);

    // A core that goes takes its answers with it.
    core.reset();
    EXPECT_EQ(codeNames().whyCode("chapter"), nullptr);
}

// What a code name leads to through a link the game folder holds is code as the name is: a script,
// a Lua file, the settings and a module named by links to files of data, and a name below a linked
// folder (the loader's ".iet" completion included). A name the game spells with "//" or "/./" is the
// file the OS opens for it.
TEST_F(GameCodeNamesTest, WhatACodeNameLeadsToThroughALinkIsCode) {
    CurrentTempDir game;
    for (const char* file : {"text/chap.txt", "lua/util.txt", "config/system.txt", "lib/real.so", "v2/extra",
                             "v2/more.iet", "data/notes.txt"})
        game.write(file, "");
    std::filesystem::create_symlink("text/chap.txt", "chap.iet");
    std::filesystem::create_symlink("lua/util.txt", "util.lua");
    std::filesystem::create_symlink("config/system.txt", "system.ini");
    std::filesystem::create_symlink("lib/real.so", "plug.so");
    std::filesystem::create_symlink("data/notes.txt", "notes.lnk");
    std::filesystem::create_directory_symlink("v2", "current");
    boot({{"main.iet",
           "[stop]\n[call file=chap.iet]\n[call file=current/extra]\n[jump file=\"current/more\"]\n"
           "[call file=\"sub//inner\"]\n[callnative module=plug method=run]\n"
           "[lua]\nfunction setup(self) self:include(\"util.lua\") self:include(\"sub/./lib.txt\") end\n"
           "[/lua]\n"}});
    const char* const linked = "a name the engine loads as code leads to it through a link of the game";
    const NameCase cases[] = {
        {"text/chap.txt", linked},
        {"TEXT\\chap.txt", linked},
        {"lua/util.txt", linked},
        {"config/system.txt", linked},
        {"lib/real.so", linked},
        {"v2/extra", linked},
        {"v2/extra.iet", linked},
        {"v2/more.iet", linked},
        {"sub/inner", "the game's scripts run it as a script"},
        {"sub/lib.txt", "the game's Lua code includes it as code"},
        // A link of the game to data is the game's data.
        {"data/notes.txt", nullptr},
        {"text/other.txt", nullptr},
        {"v2/notes.txt", nullptr},
    };
    expectWhyCode(cases);
}

}  // namespace
}  // namespace velorin
