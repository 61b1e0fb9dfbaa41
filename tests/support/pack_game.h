#pragma once
// A pack-only game for tests: a fresh folder that is the current directory, the game folder and
// the save folder (as a game without SAVEPATH has it), whose root pack "root.pfs" holds the given
// entries. The pack caches start and end empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/dynamic_variables.h"
#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"
#include "platform/files/fs.h"
#include "support/temp_dir.h"

namespace velorin::testing {

class PackOnlyGame : public CurrentTempDir {
public:
    explicit PackOnlyGame(const std::vector<PackEntry>& entries)
        : enginePath(platform::toEnginePath(path().string())) {
        CDynamicVariables::getInstance().set("SaveDataPath", enginePath);
        CDynamicVariables::getInstance().set("GameDataPath", enginePath);
        clearPackCaches();
        rootPackPath = "root.pfs";
        EXPECT_FALSE(writeBytes("root.pfs", buildPack(entries)));
    }
    ~PackOnlyGame() {
        clearPackCaches();
        rootPackPath = "root.pfs";
    }

    // The folder in engine form.
    const std::string enginePath;
};

}  // namespace velorin::testing
