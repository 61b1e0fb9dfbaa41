#include "engine/default_services.h"

#include "app/main_window.h"
#include "display/tags/anime_tags.h"
#include "display/tags/event_tags.h"
#include "display/tags/image_edit_tags.h"
#include "display/tags/layer_tags.h"
#include "display/tags/transition_tags.h"
#include "display/tags/tween_tags.h"
#include "display/tags/ui_tags.h"
#include "engine/engine_touch.h"
#include "engine/real_stage.h"
#include "engine/registry_tweens.h"
#include "input/tags/input_window_tags.h"
#include "input/tags/input_windows.h"
#include "input/tags/system_tags.h"
#include "net/tags/debug_tags.h"
#include "net/tags/http_tags.h"
#include "net/tags/unison_tag.h"
#include "save/manager/save_data.h"
#include "save/tags/save_tags.h"
#include "script/lua/clua.h"
#include "input/minimal_touch.h"
#include "script/services/minimal_services.h"
#include "script/tags/flow_tags.h"
#include "script/tags/mode_tags.h"
#include "script/tags/var_tag.h"
#include "script/velorin_input.h"
#include "sound/tags/sound_set.h"
#include "sound/tags/sound_tags.h"
#include "sound/tags/video_tag.h"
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
    services.makeBacklog = [](CVelorin& core) {
        auto* real = dynamic_cast<CRealStage*>(&core.getStage());
        return std::make_shared<CBacklogService>(core, real ? &real->getStage() : nullptr);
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
    std::vector<std::unique_ptr<ITagModule>> modules;
    modules.push_back(std::make_unique<CFlowTags>(context));
    modules.push_back(std::make_unique<CVarTag>(context, stage));
    modules.push_back(std::make_unique<CModeTags>(context));
    modules.push_back(std::make_unique<CLayerTags>(context, stage));
    modules.push_back(std::make_unique<CTweenTags>(context, stage));
    modules.push_back(std::make_unique<CEventTags>(context, stage));
    modules.push_back(std::make_unique<CSystemTags>(context));
    modules.push_back(std::make_unique<CInputWindowTags>(context, stage));
    modules.push_back(std::make_unique<CHttpTags>(context));
    modules.push_back(std::make_unique<CImageEditTags>(context, stage));
    modules.push_back(std::make_unique<CAnimeTags>(context, stage));
    modules.push_back(std::make_unique<CTransitionTags>(context, stage));
    modules.push_back(std::make_unique<CUiTags>(context, stage));
    modules.push_back(std::make_unique<CDebugTags>(context, stage));
    modules.push_back(std::make_unique<CUnisonTag>(context));
    modules.push_back(std::make_unique<CVideoTag>(context, stage));
    modules.push_back(std::make_unique<CSaveTags>(context, stage));
    addTextTagModules(modules, context, stage);
    modules.push_back(std::make_unique<CSoundTags>(context));
    return modules;
}

}  // namespace velorin
