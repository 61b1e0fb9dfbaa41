// How the core drives its tag modules: their names reach the executor, every boot and every frame
// reaches each module in order, and modules find each other and the modes through the core.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "script/core_fixture.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::ElementsAre;

namespace {

// Records what the core asks of it, under its own name.
class RecordingModule : public ITagModule {
public:
    RecordingModule(std::string name, std::vector<std::string>& seen) : name_(std::move(name)), seen_(seen) {}
    void registerTags(CTagTable& table) override { table.add(name_, this, &RecordingModule::tag); }
    void onBoot(bool reset) override { seen_.push_back(name_ + (reset ? " reset" : " boot")); }
    void onFrame() override { seen_.push_back(name_ + " frame"); }
    void tag(CScriptBlock& block, bool) { seen_.push_back(name_ + " tag " + block.getAttribute("x")); }

private:
    std::string name_;
    std::vector<std::string>& seen_;
};

class TagModuleTest : public CoreTest {
protected:
    void adjustServices(CCoreServices& services) override {
        services.makeModules = [this](ITagContext& context) {
            auto modules = makeTagModules(context, nullptr);
            modules.push_back(std::make_unique<RecordingModule>("first", seen));
            modules.push_back(std::make_unique<RecordingModule>("second", seen));
            return modules;
        };
    }

    std::vector<std::string> seen;
};

TEST_F(TagModuleTest, BootsFramesAndTagsReachEveryModuleInOrder) {
    boot({{"main.iet", "[second x=1]\n[first x=2]\n[reset]\n"}});
    EXPECT_THAT(seen, ElementsAre("first boot", "second boot"));
    seen.clear();
    frame();
    // The frame's pass ran the script up to the restart, which boots every module again.
    EXPECT_THAT(seen, ElementsAre("first frame", "second frame", "second tag 1", "first tag 2", "first reset",
                                  "second reset"));
}

TEST_F(TagModuleTest, ModulesFindEachOtherAndTheCoreFindsTheModes) {
    boot({{"main.iet", ""}});
    EXPECT_NE(core->findModule<RecordingModule>(), nullptr);
    EXPECT_EQ(core->findModule<IModes>(), static_cast<IModes*>(&modes()));
    EXPECT_EQ(&core->getModes(), &modes());
    EXPECT_EQ(core->getTagTable().count("first"), 1u);
}

// Without a mode module the core runs with no mode ever on.
class CoreWithoutModesTest : public CoreTest {
protected:
    void adjustServices(CCoreServices& services) override {
        services.makeModules = [](ITagContext&) { return std::vector<std::unique_ptr<ITagModule>>{}; };
    }
};

TEST_F(CoreWithoutModesTest, UnknownTagsGoToTheMacrosAndNoModeIsOn) {
    boot({{"main.iet", "[jump label=x]\n"}});
    EXPECT_FALSE(core->isSkipping());
    runUntil(CVelorin::STATUS_END);
    EXPECT_THAT(takeLog(), ElementsAre("main.iet(1): jump label=\"x\"",
                                       "main.iet(1): [jump] 未知のタグ、または未定義のマクロです。"));
}

}  // namespace
