#pragma once
// The engine core on the fixture's fakes with the real save data, which writes into a save folder of
// the test's own; and a scene's fields by name, as a save holds them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "save/save_data.h"
#include "save/scene_layout.h"
#include "script/core_fixture.h"
#include "support/temp_dir.h"

namespace velorin::testing {

// The scene of the running game, staged as a load would read it, to be changed by field name and
// written as a hand-made file would be. The running game is not touched.
class CCraftedScene {
public:
    explicit CCraftedScene(CSaveData& data) {
        CSceneFields running;
        for (ISceneOwner* owner : data.sceneOwners()) {
            owner->transferScene(running);
            stages_.push_back(owner->stageScene());
            stages_.back()->transfer(fields_);
        }
        CSerializer written;
        writeScene(written, running, true);
        CSerializer reader;
        EXPECT_FALSE(reader.setBuffer(written.finish()));
        EXPECT_FALSE(readScene(reader, fields_));
    }

    // The field of that row name; a missing one fails the test.
    template <class T>
    T& at(std::string_view name) {
        if (T* found = fields_.find<T>(name)) return *found;
        ADD_FAILURE() << "no scene field " << name;
        static T none;
        return none;
    }
    void write(CSerializer& serializer) { writeScene(serializer, fields_, false); }

private:
    std::vector<std::unique_ptr<ISceneStage>> stages_;
    CSceneFields fields_;
};

// A copy of the running game's field of that row name.
template <class T>
T runningField(CSaveData& data, std::string_view name) {
    CSceneFields running;
    for (ISceneOwner* owner : data.sceneOwners()) owner->transferScene(running);
    if (const T* found = running.find<T>(name)) return *found;
    ADD_FAILURE() << "no scene field " << name;
    return T();
}

class SaveCoreTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        CDynamicVariables::getInstance().set("SaveDataPath", dir.path().string());
    }
    void adjustServices(CCoreServices& services) override {
        services.makeSaveData = [](ISaveHost& host) { return std::make_shared<CSaveData>(host); };
    }

    CSaveData& saveData() { return static_cast<CSaveData&>(core->getSaveData()); }
    template <class T>
    T running(std::string_view name) {
        return runningField<T>(saveData(), name);
    }
    // The running game's field of that row name, where its owner keeps it.
    template <class T>
    T& live(std::string_view name) {
        liveFields_ = std::make_unique<CSceneFields>();
        for (ISceneOwner* owner : saveData().sceneOwners()) owner->transferScene(*liveFields_);
        if (T* found = liveFields_->find<T>(name)) return *found;
        ADD_FAILURE() << "no scene field " << name;
        static T none;
        return none;
    }
    // A variable's text, or "<none>".
    std::string value(const std::string& name) {
        CVariant* found = core->getVariables().find(name);
        return found ? found->getString() : "<none>";
    }

    TempDir dir;

private:
    std::unique_ptr<CSceneFields> liveFields_;
};

}  // namespace velorin::testing
