// CVelorin: the tags that set the permissions and options of the modes (auto mode, skip, hiding,
// read marking, the right-click routine), trigger them from a script, and rebind key roles.
//
// A flag attribute is on unless its value is "0"; one that is read while absent reads "", on.
#include "app/main_window.h"
#include "foundation/text.h"
#include "platform/charset.h"
#include "platform/window.h"
#include "script/attribute_values.h"
#include "script/velorin.h"
#include "script/velorin_input.h"

namespace velorin {

namespace {

constexpr int kLevelError = 1;

std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> items;
    split(value, items, ",");
    return items;
}

}  // namespace

void CVelorin::tagAutomode(CScriptBlock& tag, bool) {
    CIconInfo& indicator = automodeIndicators[messages->currentMessageLayer];
    if (tag.hasAttribute("layer")) {
        indicator.shown = true;
        indicator.layer = tag.getAttribute("layer");
    } else {
        indicator.shown = false;
    }
    if (tag.hasAttribute("stopbyclick"))
        automodeStopByClick = attributeToFlag(tag.getAttribute("stopbyclick"));
    if (tag.hasAttribute("stopbystop")) automodeStopByStop = attributeToFlag(tag.getAttribute("stopbystop"));
    if (tag.hasAttribute("syncse")) automodeVoiceIds = splitList(tag.getAttribute("syncse"));
    // Last, so that withdrawing the permission finds the indicator already set.
    setAutomodeAllowed(attributeToFlag(tag.getAttribute("allow")));
}

void CVelorin::tagSkip(CScriptBlock& tag, bool) {
    setSkipAllowed(attributeToFlag(tag.getAttribute("allow")));
    if (tag.hasAttribute("unread")) skipUnread = attributeToFlag(tag.getAttribute("unread"));
}

void CVelorin::tagHide(CScriptBlock& tag, bool) {
    hideAllowed = attributeToFlag(tag.getAttribute("allow"));
    if (!tag.hasAttribute("window")) return;
    hideModeLayers.clear();
    for (std::string& layer : splitList(tag.getAttribute("window"))) hideModeLayers.insert(std::move(layer));
}

void CVelorin::tagAlreadyread(CScriptBlock& tag, bool) {
    readTracking = attributeToFlag(tag.getAttribute("mode"));
}

void CVelorin::tagRclick(CScriptBlock& tag, bool) {
    rightClickAllowed = attributeToFlag(tag.getAttribute("allow"));
    if (tag.hasAttribute("file")) rightClickFile = tag.getAttribute("file");
}

void CVelorin::tagExec(CScriptBlock& tag, bool) {
    const std::string& command = tag.getAttribute("command");
    // The requests are acted on by the next key-role checks, in a click wait or a stop; the wait
    // that ends with this frame lets the script reach one.
    auto request = [this](bool& flag) {
        flag = true;
        setStatus(STATUS_WAIT);
        currentCaret.waitDeadline = now;
    };
    if (command == "rclick") {
        request(rightClickRequest);
    } else if (command == "hide") {
        request(hideRequest);
    } else if (command == "backlog") {
        request(backlogRequest);
    } else if (command == "automode") {
        setAutomode(attributeToFlag(tag.getAttribute("mode")), true);
    } else if (command == "skip") {
        setCommandSkip(tag.hasAttribute("mode") ? attributeToFlag(tag.getAttribute("mode")) : !commandSkip,
                       true);
    } else if (command == "fullscreen") {
        if (!stage->isSoftwareRenderer()) onDisplayModeChanged();
    } else if (command == "minimize") {
        const platform::HWND handle = window ? window->getHandle() : nullptr;
        if (handle)
            platform::showWindow(handle,
                                 platform::isIconic(handle) ? platform::SW_RESTORE : platform::SW_MINIMIZE);
    }
}

void CVelorin::tagKeyconfig(CScriptBlock& tag, bool) {
    if (!tag.hasAttribute("role")) {
        const std::string line =
            tag.formatMessage(currentCaret.file, platform::utf8ToGame("roleパラメータが必要です。"));
        log(kLevelError, "%s", line.c_str());
        return;
    }
    auto* config = dynamic_cast<CKeyConfig*>(keyConfig.get());
    if (!config) return;
    const int role = attributeToInt(tag.getAttribute("role"));
    config->clearKeys(role);
    if (!tag.hasAttribute("keys")) return;
    for (const std::string& key : splitList(tag.getAttribute("keys")))
        config->addKey(role, attributeToInt(key));
}

}  // namespace velorin
