#pragma once
// The engine core on the fixture's fakes with the real save data, which writes into a save folder of
// the test's own.
#include <string>

#include "save/manager/save_data.h"
#include "script/core_fixture.h"
#include "support/temp_dir.h"

namespace velorin::testing {

class SaveCoreTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        CDynamicVariables::getInstance().set("SaveDataPath", dir.path().string());
    }
    void adjustServices(CCoreServices& services) override {
        services.makeSaveData = [](CVelorin& engine) { return std::make_shared<CSaveData>(engine); };
    }

    CSaveData& saveData() { return static_cast<CSaveData&>(core->getSaveData()); }
    // A variable's text, or "<none>".
    std::string value(const std::string& name) {
        CVariant* found = core->getVariables().find(name);
        return found ? found->getString() : "<none>";
    }

    TempDir dir;
};

}  // namespace velorin::testing
