// The modes' part of a scene save and of its load.
#include <iterator>
#include <memory>
#include <string_view>

#include "save/scene_port.h"
#include "script/tags/mode_scene_state.h"
#include "script/tags/mode_tags.h"

namespace velorin {

namespace {

// The handler blocks' names in the save layout, in the order of IModes::HANDLER.
constexpr std::string_view kHandlerNames[] = {
    "automodeinHandler",    "automodeoutHandler",    "commandskipinHandler", "commandskipoutHandler",
    "controlskipinHandler", "controlskipoutHandler", "hideinHandler",        "hideoutHandler",
    "backloginHandler",     "backlogoutHandler",     "windowbuttonHandler",  "dirchgHandler",
};
static_assert(std::size(kHandlerNames) == IModes::HANDLER_COUNT, "one name per mode handler");

}  // namespace

void CModeSceneState::transfer(CSceneFields& fields) {
    fields.field("automodeAllowed", automodeAllowed);
    fields.field("automode", automode);
    fields.field("automodeIndicators", automodeIndicators);
    fields.field("automodeStopByClick", automodeStopByClick);
    fields.field("automodeStopByStop", automodeStopByStop);
    fields.field("automodeVoiceIds", automodeVoiceIds);
    fields.field("skipAllowed", skipAllowed);
    fields.field("commandSkip", commandSkip);
    fields.field("controlSkip", controlSkip);
    fields.field("skipUnread", skipUnread);
    fields.field("readTracking", readTracking);
    fields.field("rightClickAllowed", rightClickAllowed);
    fields.field("rightClickFile", rightClickFile);
    fields.field("inRightClickMode", inRightClickMode);
    fields.field("rightClickCallDepth", rightClickCallDepth);
    fields.field("avoidImage", avoidImage);
    fields.field("hideAllowed", hideAllowed);
    fields.field("hideModeLayers", hideModeLayers);
    fields.field("backlogAllowed", backlogAllowed);
    fields.field("backlogModeLayers", backlogModeLayers);
    fields.field("mouseAutoHideDelay", mouseAutoHideDelay);
    fields.field("pushHandlers", pushHandlersWithoutRepeat);
    fields.field("repeatingPushHandlers", pushHandlersWithRepeat);
    for (int i = 0; i < IModes::HANDLER_COUNT; ++i) fields.field(kHandlerNames[i], handlerBlocks[i]);
}

void CModeTags::transferScene(CSceneFields& fields) { CModeSceneState::transfer(fields); }

namespace {

// A skip that runs as the load begins (the load's boot keeps it, as a reset does) stays on through
// the commit, so that the end of the load switches it off like a saved one: its variable reads 0
// and the loaded game's out handler runs.
class CModeSceneStage : public CStagedScene<CModeSceneState> {
public:
    explicit CModeSceneStage(CModeSceneState& owner) : CStagedScene(owner), running_(owner) {}
    void commit() override {
        getStaged().commandSkip = getStaged().commandSkip || running_.commandSkip;
        getStaged().controlSkip = getStaged().controlSkip || running_.controlSkip;
        CStagedScene::commit();
    }

private:
    const CModeSceneState& running_;
};

}  // namespace

std::unique_ptr<ISceneStage> CModeTags::stageScene() {
    return std::make_unique<CModeSceneStage>(static_cast<CModeSceneState&>(*this));
}

void CModeTags::finishScene() {
    // A loaded game never goes on by itself: auto mode and skip end, and their out handlers run.
    setAutomode(false, false);
    setCommandSkip(false, false);
    setControlSkip(false, false);
}

}  // namespace velorin
