// Which of the game's files the engine would load as code, as the file guard asks the core: every
// name the game's scripts use as a script whatever its extension, the name the loader completes with
// ".iet", the Lua files its code includes, and the files the native loader tries for its modules. A
// file the game only reads or writes as data is none of them.
#include <gtest/gtest.h>

#include "foundation/code_names.h"
#include "script/core_fixture.h"

namespace velorin {
namespace {

class GameCodeNamesTest : public testing::CoreTest {};

struct NameCase {
    const char* name;
    // In the reason, or null for a name that is no code.
    const char* why;
};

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
    for (const NameCase& c : cases) {
        const char* why = codeNames().whyCode(c.name);
        if (c.why) {
            EXPECT_STREQ(why, c.why) << c.name;
        } else {
            EXPECT_EQ(why, nullptr) << c.name << ": " << (why ? why : "");
        }
    }

    // A core that goes takes its answers with it.
    core.reset();
    EXPECT_EQ(codeNames().whyCode("chapter"), nullptr);
}

}  // namespace
}  // namespace velorin
