#pragma once
// A test that reads settings from a folder of its own: the settings store and the pack caches start
// empty and are emptied again afterwards, and no root pack is found, so only the folder's files count.
#include <gtest/gtest.h>

#include "foundation/dynamic_variables.h"
#include "foundation/pack_file.h"
#include "support/temp_dir.h"

namespace velorin::testing {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CDynamicVariables::releaseInstance();
        clearPackCaches();
        rootPackPath = (dir_.path() / "no-such-root.pfs").string();
    }
    void TearDown() override {
        CDynamicVariables::releaseInstance();
        clearPackCaches();
    }

    TempDir dir_;
};

}  // namespace velorin::testing
