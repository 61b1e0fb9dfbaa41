// The mode tags and the modes' fresh state at each boot.
//
// A flag attribute is on unless its value is "0"; one that is read while absent reads "", on.
#include "script/tags/mode_tags.h"

#include "app/main_window.h"
#include "display/stage_port.h"
#include "foundation/text.h"
#include "input/input_port.h"
#include "input/key_config.h"
#include "platform/system/charset.h"
#include "platform/window/window.h"
#include "script/values/attribute_values.h"
#include "text/message_state.h"

namespace velorin {

namespace {

// Turns a comma-separated attribute value (syncse, window, keys) into its items, in their order,
// by the foundation split helper.
std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> items;
    split(value, items, ",");
    return items;
}

}  // namespace

void CModeTags::registerTags(CTagTable& table) {
    table.add("automode", this, &CModeTags::tagAutomode);
    table.add("skip", this, &CModeTags::tagSkip);
    table.add("hide", this, &CModeTags::tagHide);
    table.add("alreadyread", this, &CModeTags::tagAlreadyread);
    table.add("rclick", this, &CModeTags::tagRclick, CTagCode{REACH_GAME, {{"file", CODE_SCRIPT}}});
    table.add("exec", this, &CModeTags::tagExec, CTagCode{REACH_GAME, {{"command", CODE_VALUE}}});
    table.add("keyconfig", this, &CModeTags::tagKeyconfig);
}

// Auto mode is switched off before the handler blocks are cleared, so its out handler still runs
// from the pre-boot blocks. Allowing skip switches neither skip off: a running command or control
// skip survives the boot, which the scene stage relies on to end it after a load.
void CModeTags::onBoot(bool reset) {
    setAutomodeAllowed(false);
    setSkipAllowed(true);
    automodeIndicators.clear();
    readTracking = true;
    requests_ = {};
    rightClickAllowed = false;
    rightClickFile = "rclick.iet";
    inRightClickMode = false;
    rightClickCallDepth = 0;
    automodeStopByClick = true;
    automodeStopByStop = true;
    automodeVoiceIds.clear();
    avoidImage.clear();
    hideAllowed = false;
    hideModeLayers.clear();
    backlogAllowed = false;
    backlogModeLayers.clear();
    mouseAutoHideDelay = 0;
    // 0 stops the auto-hide timer in handleModeKeys and makes the next mouse move run the
    // show-cursor loop.
    lastMouseMove_ = 0;
    pushHandlersWithRepeat.clear();
    pushHandlersWithoutRepeat.clear();
    for (int i = 0; i < HANDLER_COUNT; ++i) {
        // A window-button handler outlives a reset, so a game can always handle its close box.
        if (i != HANDLER_WINDOWBUTTON) handlerBlocks[i].clear();
    }
    // The first frame reports no change of direction.
    if (!reset) previousScreenDirection_ = screenDirection_;
}

void CModeTags::tagAutomode(CScriptBlock& tag, bool) {
    const CMessageState* messages = findMessageState(context_);
    // Each message layer has its own indicator, keyed by the current layer's name, or by "" when
    // there is no message state.
    CIconInfo& indicator = automodeIndicators[messages ? messages->currentMessageLayer : std::string()];
    if (tag.hasAttribute("layer")) {
        indicator.shown = true;
        indicator.layer = tag.getAttribute("layer");
    } else {
        // Only the shown flag drops: the old layer name stays, so switching auto mode off still
        // hides that layer.
        indicator.shown = false;
    }
    if (tag.hasAttribute("stopbyclick"))
        automodeStopByClick = attributeToFlag(tag.getAttribute("stopbyclick"));
    if (tag.hasAttribute("stopbystop")) automodeStopByStop = attributeToFlag(tag.getAttribute("stopbystop"));
    // A given syncse replaces the whole list; without it the list is kept.
    if (tag.hasAttribute("syncse")) automodeVoiceIds = splitList(tag.getAttribute("syncse"));
    // Last, so that withdrawing the permission finds the indicator already set.
    setAutomodeAllowed(attributeToFlag(tag.getAttribute("allow")));
}

void CModeTags::tagSkip(CScriptBlock& tag, bool) {
    // An absent allow reads "", on: a bare skip tag allows skip, and "0" first ends both skips.
    setSkipAllowed(attributeToFlag(tag.getAttribute("allow")));
    if (tag.hasAttribute("unread")) skipUnread = attributeToFlag(tag.getAttribute("unread"));
}

void CModeTags::tagHide(CScriptBlock& tag, bool) {
    hideAllowed = attributeToFlag(tag.getAttribute("allow"));
    // Without window the previous layer set stays; with it the set is replaced, duplicates
    // merging.
    if (!tag.hasAttribute("window")) return;
    hideModeLayers.clear();
    for (std::string& layer : splitList(tag.getAttribute("window"))) hideModeLayers.insert(std::move(layer));
}

void CModeTags::tagAlreadyread(CScriptBlock& tag, bool) {
    readTracking = attributeToFlag(tag.getAttribute("mode"));
}

void CModeTags::tagRclick(CScriptBlock& tag, bool) {
    rightClickAllowed = attributeToFlag(tag.getAttribute("allow"));
    // The file stays as it was unless the tag names one.
    if (tag.hasAttribute("file")) rightClickFile = tag.getAttribute("file");
}

void CModeTags::tagExec(CScriptBlock& tag, bool) {
    const std::string& command = tag.getAttribute("command");
    // The requests are acted on by the next key-role checks, in a click wait or a stop; the wait
    // that ends with this frame lets the script reach one.
    auto ask = [this](REQUEST which) {
        // The request waits in requests_ until handleRoleKeys acts on it at a wait. Setting the
        // wait's deadline to now lets that wait end in this frame, so the script reaches the
        // checks at once.
        request(which);
        context_.setStatus(STATUS_WAIT);
        context_.getCaret().waitDeadline = context_.getNow();
    };
    if (command == "rclick") {
        ask(REQUEST_RIGHT_CLICK);
    } else if (command == "hide") {
        ask(REQUEST_HIDE);
    } else if (command == "backlog") {
        ask(REQUEST_BACKLOG);
    } else if (command == "automode") {
        // Forced, so exec switches auto mode on even where the automode tag has not allowed it.
        setAutomode(attributeToFlag(tag.getAttribute("mode")), true);
    } else if (command == "skip") {
        // Without mode the command skip toggles: if it runs it ends, if not it starts.
        setCommandSkip(tag.hasAttribute("mode") ? attributeToFlag(tag.getAttribute("mode")) : !commandSkip,
                       true);
    } else if (command == "fullscreen") {
        // A display-mode toggle happens only when the stage does not use the software renderer.
        if (!context_.getStage().isSoftwareRenderer()) context_.toggleDisplayMode();
    } else if (command == "minimize") {
        CMainWindow* window = context_.getWindow();
        // With no window or no handle nothing happens; otherwise a minimized window is restored
        // and any other is minimized.
        const platform::HWND handle = window ? window->getHandle() : nullptr;
        if (handle)
            platform::showWindow(handle,
                                 platform::isIconic(handle) ? platform::SW_RESTORE : platform::SW_MINIMIZE);
    }
}

void CModeTags::tagKeyconfig(CScriptBlock& tag, bool) {
    // The error goes to the log with the caret's file, and no key binding changes.
    if (!tag.hasAttribute("role")) {
        const std::string line =
            tag.formatMessage(context_.getCaret().file, platform::utf8ToGame("roleパラメータが必要です。"));
        context_.log(LOG_LEVEL_ERROR, "%s", line.c_str());
        return;
    }
    // Roles can be rebound only on a CKeyConfig; any other key config leaves the tag without
    // effect.
    auto* config = dynamic_cast<CKeyConfig*>(&context_.getKeyConfig());
    if (!config) return;
    const int role = attributeToInt(tag.getAttribute("role"));
    // The old keys always go: without keys the role is left unbound, and keys="13,32" binds
    // exactly 13 and 32.
    config->clearKeys(role);
    if (!tag.hasAttribute("keys")) return;
    for (const std::string& key : splitList(tag.getAttribute("keys")))
        config->addKey(role, attributeToInt(key));
}

}  // namespace velorin
