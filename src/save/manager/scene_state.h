#pragma once
// CSceneState: everything a scene save holds, as plain values. A save copies it out of the running
// engine and writes it; a load reads a whole stream into one before anything of the running game
// changes, so that a stream that turns out damaged halfway leaves the game as it was.
//
// The fields follow the stream's layout (their field tags below). The message-layer module's part
// (name stack, out-tween lists, default style, layered message layers) is copied through
// IMessageLayerScene; without that module it is written empty.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "save/manager/save_records.h"
#include "script/caret.h"
#include "text/message_state.h"
#include "script/services/mode_services.h"
#include "text/tween_info.h"
#include "script/velorin.h"

namespace velorin {

struct CSceneState {
    using TweenLists = std::map<std::string, CTweenList>;
    using Icons = std::map<std::string, CIconInfo>;
    using PushHandlers = std::map<int32_t, CScriptBlock>;

    // ---- the modes ----
    bool automodeAllowed = false;
    bool automode = false;
    Icons automodeIndicators;
    bool skipAllowed = true;
    bool commandSkip = false;
    bool controlSkip = false;
    bool readTracking = true;
    bool rightClickAllowed = false;
    std::string rightClickFile = "rclick.iet";
    bool inRightClickMode = false;
    int32_t rightClickCallDepth = 0;
    bool automodeStopByClick = true;
    bool automodeStopByStop = true;
    std::vector<std::string> automodeVoiceIds;
    bool skipUnread = false;
    std::string avoidImage;
    bool hideAllowed = false;
    std::set<std::string> hideModeLayers;
    bool backlogAllowed = false;
    std::set<std::string> backlogModeLayers;
    int32_t mouseAutoHideDelay = 0;
    PushHandlers pushHandlersWithoutRepeat;
    PushHandlers pushHandlersWithRepeat;
    std::array<CScriptBlock, IModes::HANDLER_COUNT> handlerBlocks;

    // ---- the core ----
    std::vector<std::string> macroFiles;
    CCaret caret;
    std::deque<CCaret> callStack;
    int32_t autosaveMode = 0;
    int32_t debugMode = 0;
    int32_t debugLevel = 0;
    std::array<std::string, CVelorin::LUA_EVENT_COUNT> luaHandlerNames;

    // ---- the message layers ----
    std::string currentMessageLayer;
    std::deque<std::string> messageLayerStack;
    // Written only when a module owns it; a stream without it keeps the boot style.
    bool hasDefaultStyle = false;
    CFontProperty defaultStyle;
    TweenLists textInTweens;
    TweenLists textOutTweens;
    TweenLists showTweens;
    TweenLists hideTweens;
    std::string backlogLayer = "backlog";
    // The backlog module's settings (IBacklogScene), and the backlog a load read, when it has one.
    bool backlogRecording = true;
    bool backlogIncludeFonts = true;
    std::shared_ptr<IBacklog> backlog;
    Icons backlogIndicators;
    std::map<std::string, CGlyphInfo> clickWaitGlyphs;
    std::vector<std::string> layeredMessageLayers;

    // ---- the records, the key configuration and the variables ----
    CSaveRecords records;
    // Read into fresh objects; a save writes the engine's own.
    std::shared_ptr<IKeyConfig> keyConfig;
    CVelorinVariables variables;

    // Copies the engine's state (not its key configuration and variables, which write takes from
    // the engine itself). Call-stack carets first take a copy of the block at their position (an
    // empty one when that block no longer exists), by which a load finds them again.
    void capture(CVelorin& engine, const CSaveRecords& engineRecords);
    void write(CSerializer& serializer, CVelorin& engine, bool withBacklog);
    // Reads a whole stream; the key configuration is read into a fresh one made for the engine.
    // True when the stream is damaged.
    [[nodiscard]] bool read(CSerializer& serializer, CVelorin& engine);
};

// The modes' fields a scene holds, copied between the mode module and a scene state in either
// direction, so that a save and a load share one list and cannot drift apart.
template <class To, class From>
void copyModeFields(To& to, const From& from) {
    to.automodeAllowed = from.automodeAllowed;
    to.automode = from.automode;
    to.automodeIndicators = from.automodeIndicators;
    to.skipAllowed = from.skipAllowed;
    to.commandSkip = from.commandSkip;
    to.controlSkip = from.controlSkip;
    to.readTracking = from.readTracking;
    to.rightClickAllowed = from.rightClickAllowed;
    to.rightClickFile = from.rightClickFile;
    to.inRightClickMode = from.inRightClickMode;
    to.rightClickCallDepth = from.rightClickCallDepth;
    to.automodeStopByClick = from.automodeStopByClick;
    to.automodeStopByStop = from.automodeStopByStop;
    to.automodeVoiceIds = from.automodeVoiceIds;
    to.skipUnread = from.skipUnread;
    to.avoidImage = from.avoidImage;
    to.hideAllowed = from.hideAllowed;
    to.hideModeLayers = from.hideModeLayers;
    to.backlogAllowed = from.backlogAllowed;
    to.backlogModeLayers = from.backlogModeLayers;
    to.mouseAutoHideDelay = from.mouseAutoHideDelay;
    to.pushHandlersWithoutRepeat = from.pushHandlersWithoutRepeat;
    to.pushHandlersWithRepeat = from.pushHandlersWithRepeat;
    to.handlerBlocks = from.handlerBlocks;
}

// The same for the core's message state.
template <class To, class From>
void copyMessageFields(To& to, const From& from) {
    to.currentMessageLayer = from.currentMessageLayer;
    to.textInTweens = from.textInTweens;
    to.showTweens = from.showTweens;
    to.hideTweens = from.hideTweens;
    to.backlogLayer = from.backlogLayer;
    to.backlogIndicators = from.backlogIndicators;
    to.clickWaitGlyphs = from.clickWaitGlyphs;
}

}  // namespace velorin
