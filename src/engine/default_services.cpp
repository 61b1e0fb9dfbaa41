#include "engine/default_services.h"

#include "app/main_window.h"
#include "display/tags/display_tag_modules.h"
#include "engine/engine_touch.h"
#include "engine/real_stage.h"
#include "engine/registry_tweens.h"
#include "input/tags/input_tag_modules.h"
#include "input/tags/input_windows.h"
#include "net/tags/http_tags.h"
#include "net/tags/net_tag_modules.h"
#include "save/manager/save_data.h"
#include "save/tags/save_tag_modules.h"
#include "script/lua/clua.h"
#include "input/minimal_touch.h"
#include "script/services/minimal_services.h"
#include "script/tags/script_tag_modules.h"
#include "script/velorin_input.h"
#include "sound/tags/sound_set.h"
#include "sound/tags/sound_tag_modules.h"
#include "text/tags/backlog_service.h"
#include "text/tags/text_tag_modules.h"

namespace velorin {

CCoreServices makeDefaultCoreServices() {
    CCoreServices services;
    services.makeInput = [](CMainWindow* window) {
        return std::make_shared<CVelorin::CVelorinInput>(window ? window->getHandle() : nullptr);
    };
    services.makeTouch = [](CMainWindow* window) { return std::make_shared<CEngineTouch>(window); };
    services.makeStage = [](CMainWindow* window) { return std::make_shared<CRealStage>(window); };
    services.makeKeyConfig = [](const std::shared_ptr<IInput>& input) {
        return std::make_shared<CVelorin::CVelorinKeyConfig>(input);
    };
    services.makeBacklog = [](ITagContext& context) {
        auto* real = dynamic_cast<CRealStage*>(&context.getStage());
        return std::make_shared<CBacklogService>(context, real ? &real->getStage() : nullptr);
    };
    services.makeSaveData = [](CVelorin& core) { return std::make_shared<CSaveData>(core); };
    services.makeLua = [](CVelorin& core) { return std::make_shared<CLua>(&core); };
    services.makeDialog = [] { return std::make_shared<CEngineDialog>(); };
    // Both sets of every boot read through one loader registry.
    services.makeSoundSet = [loader = CSoundLoaders::makeDefault()] {
        return CSoundSet::makeEngineSet(loader);
    };
    services.makeTweenRegistry = [] { return std::make_shared<CRegistryTweens>(); };
    services.makeModules = [](ITagContext& context) {
        // The layer tags edit the display module's stage directly; a stand-in screen has none.
        auto* real = dynamic_cast<CRealStage*>(&context.getStage());
        return makeTagModules(context, real ? &real->getStage() : nullptr);
    };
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
