#pragma once
// CModeSceneState: what a scene save keeps of the modes — their permissions, options, handler
// blocks and the right-click routine's state. The mode module runs on these fields; the values
// below are those of a fresh boot, which a stream without a field leaves in place.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "save/scene_fields.h"
#include "script/language/script_block.h"
#include "script/services/mode_services.h"
#include "text/message_state.h"

namespace velorin {

struct CModeSceneState {
    bool automodeAllowed = false;
    bool automode = false;
    // The auto-mode indicator layer of each message layer.
    std::map<std::string, CIconInfo> automodeIndicators;
    bool automodeStopByClick = true;
    bool automodeStopByStop = true;
    // The effects (voices) auto mode waits for before it goes on.
    std::vector<std::string> automodeVoiceIds;
    bool skipAllowed = true;
    bool commandSkip = false;
    bool controlSkip = false;
    bool skipUnread = false;
    bool readTracking = true;
    bool rightClickAllowed = false;
    std::string rightClickFile = "rclick.iet";
    bool inRightClickMode = false;
    // Calls made inside the right-click routine, which its leave key returns from first.
    int32_t rightClickCallDepth = 0;
    std::string avoidImage;
    bool hideAllowed = false;
    std::set<std::string> hideModeLayers;
    bool backlogAllowed = false;
    std::set<std::string> backlogModeLayers;
    // Idle time after which the mouse cursor hides (0: never).
    int32_t mouseAutoHideDelay = 0;
    std::map<int32_t, CScriptBlock> pushHandlersWithRepeat;
    std::map<int32_t, CScriptBlock> pushHandlersWithoutRepeat;
    std::array<CScriptBlock, IModes::HANDLER_COUNT> handlerBlocks;

    // Binds every field under its name in the save layout (mode_scene.cpp).
    void transfer(CSceneFields& fields);
};

}  // namespace velorin
