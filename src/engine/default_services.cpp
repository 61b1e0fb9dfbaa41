#include "engine/default_services.h"

#include "app/main_window.h"
#include "display/tags/display_tag_modules.h"
#include "engine/engine_stage.h"
#include "engine/engine_touch.h"
#include "engine/registry_tweens.h"
#include "foundation/code_names.h"
#include "input/minimal_touch.h"
#include "input/tags/input_tag_modules.h"
#include "input/tags/input_windows.h"
#include "net/tags/http_tags.h"
#include "net/tags/net_tag_modules.h"
#include "save/save_data.h"
#include "save/tags/save_tag_modules.h"
#include "script/core/velorin_input.h"
#include "script/lua/clua.h"
#include "script/services/minimal_services.h"
#include "script/tags/script_tag_modules.h"
#include "sound/tags/sound_set.h"
#include "sound/tags/sound_tag_modules.h"
#include "text/tags/backlog_service.h"
#include "text/tags/text_tag_modules.h"

namespace velorin {

namespace {

// The display stage the stage factory made last, for the tag modules and the backlog of the core built
// over it: they ask right after, by the screen that core holds. A screen from elsewhere finds none.
class CMadeStage {
public:
    std::shared_ptr<CStage> remember(std::shared_ptr<CStage> stage) {
        made_ = stage;
        return stage;
    }
    CStage* find(IStage& screen) const {
        const std::shared_ptr<CStage> stage = made_.lock();
        const IStage* made = stage.get();
        return made == &screen ? stage.get() : nullptr;
    }

private:
    std::weak_ptr<CStage> made_;
};

}  // namespace

void useDisplayStage(CCoreServices& services, std::function<std::shared_ptr<CStage>(CMainWindow*)> make) {
    auto made = std::make_shared<CMadeStage>();
    services.makeStage = [made, make = std::move(make)](CMainWindow* window) {
        return made->remember(make(window));
    };
    services.makeBacklog = [made](ITagContext& context) {
        return std::make_shared<CBacklogService>(context, made->find(context.getStage()));
    };
    services.makeModules = [made](ITagContext& context) {
        return makeTagModules(context, made->find(context.getStage()));
    };
}

CCoreServices makeDefaultCoreServices() {
    CCoreServices services;
    services.makeInput = [](CMainWindow* window) {
        return std::make_shared<CVelorin::CVelorinInput>(window ? window->getHandle() : nullptr);
    };
    services.makeTouch = [](CMainWindow* window) { return std::make_shared<CEngineTouch>(window); };
    useDisplayStage(services, [](CMainWindow* window) { return makeEngineStage(window); });
    services.makeKeyConfig = [](const std::shared_ptr<IInput>& input) {
        return std::make_shared<CVelorin::CVelorinKeyConfig>(input);
    };
    services.makeSaveData = [](ISaveHost& host) { return std::make_shared<CSaveData>(host); };
    services.makeLua = [](ILuaHost& host) { return std::make_shared<CLua>(&host); };
    services.makeDialog = [] { return std::make_shared<CEngineDialog>(); };
    // Both sets of every boot read through one loader registry.
    services.makeSoundSet = [loader = CSoundLoaders::makeDefault()] {
        return CSoundSet::makeEngineSet(loader);
    };
    services.makeTweenRegistry = [] { return std::make_shared<CRegistryTweens>(); };
    services.installCodeNames = [](ICodeNames* names) { installCodeNames(names); };
    return services;
}

std::vector<std::unique_ptr<ITagModule>> makeTagModules(ITagContext& context, CStage* stage) {
    // One folder after another, lowest first: a folder's modules boot and see each frame after
    // those of the folders it builds on.
    std::vector<std::unique_ptr<ITagModule>> modules;
    addScriptTagModules(modules, context, stage);
    addDisplayTagModules(modules, context, stage);
    addInputTagModules(modules, context, stage);
    addTextTagModules(modules, context, stage);
    addSoundTagModules(modules, context, stage);
    addSaveTagModules(modules, context, stage);
    addNetTagModules(modules, context, stage);
    return modules;
}

}  // namespace velorin
