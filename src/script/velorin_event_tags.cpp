// CVelorin: the tags that attach script handlers to events ("seton…", "delon…") and manage a layer's
// handler with its enable flag in one tag ("lyevent").
#include <functional>
#include <memory>
#include <string>

#include "display/layer.h"
#include "display/stage.h"
#include "display/velorin_layer.h"
#include "script/attribute_values.h"
#include "script/layer_tag_records.h"
#include "script/velorin.h"

namespace velorin {

namespace {

// What an event name after "seton" or "delon" stands for.
enum class EventFamily { Layer, Push, SoundFinish, Engine };

struct CEventName {
    const char* name;
    EventFamily family;
    // The ILayer::EVENT_TYPE of a layer event, the CVelorin::HANDLER slot of an engine event.
    int index;
};

constexpr CEventName kEventNames[] = {
    {"click", EventFamily::Layer, ILayer::EVENT_CLICK},
    {"rollover", EventFamily::Layer, ILayer::EVENT_ROLLOVER},
    {"rollout", EventFamily::Layer, ILayer::EVENT_ROLLOUT},
    {"dragin", EventFamily::Layer, ILayer::EVENT_DRAGIN},
    {"drag", EventFamily::Layer, ILayer::EVENT_DRAG},
    {"dragout", EventFamily::Layer, ILayer::EVENT_DRAGOUT},
    {"push", EventFamily::Push, 0},
    {"automodein", EventFamily::Engine, CVelorin::HANDLER_AUTOMODEIN},
    {"automodeout", EventFamily::Engine, CVelorin::HANDLER_AUTOMODEOUT},
    {"commandskipin", EventFamily::Engine, CVelorin::HANDLER_COMMANDSKIPIN},
    {"commandskipout", EventFamily::Engine, CVelorin::HANDLER_COMMANDSKIPOUT},
    {"controlskipin", EventFamily::Engine, CVelorin::HANDLER_CONTROLSKIPIN},
    {"controlskipout", EventFamily::Engine, CVelorin::HANDLER_CONTROLSKIPOUT},
    {"hidein", EventFamily::Engine, CVelorin::HANDLER_HIDEIN},
    {"hideout", EventFamily::Engine, CVelorin::HANDLER_HIDEOUT},
    {"backlogin", EventFamily::Engine, CVelorin::HANDLER_BACKLOGIN},
    {"backlogout", EventFamily::Engine, CVelorin::HANDLER_BACKLOGOUT},
    {"windowbutton", EventFamily::Engine, CVelorin::HANDLER_WINDOWBUTTON},
    {"dirchg", EventFamily::Engine, CVelorin::HANDLER_DIRCHG},
    {"soundfinish", EventFamily::SoundFinish, 0},
};

constexpr const char kSetonPrefix[] = "seton";
constexpr const char kDelonPrefix[] = "delon";

// The event a tag's name names after its prefix; null for any other name.
const CEventName* findEventName(const std::string& tagName, const std::string& prefix) {
    if (tagName.compare(0, prefix.size(), prefix) != 0) return nullptr;
    const std::string event = tagName.substr(prefix.size());
    for (const CEventName& entry : kEventNames) {
        if (event == entry.name) return &entry;
    }
    return nullptr;
}

// The layer event type of a "type" text (click 0 ... dragout 5); -1 for any other text.
int layerEventType(const std::string& type) {
    for (const CEventName& entry : kEventNames) {
        if (entry.family == EventFamily::Layer && type == entry.name) return entry.index;
    }
    return -1;
}

// Only click and rollover are limited to one handler per frame; the other layer events always run.
bool readPenetration(const CScriptBlock& tag, int type) {
    if (type != ILayer::EVENT_CLICK && type != ILayer::EVENT_ROLLOVER) return true;
    return isSwitchOn(tag, "penetration");
}

// The layer a layer-event tag names; only a tag with an "id" finds one.
std::shared_ptr<CLayerSet> findEventLayer(IStage& stage, const CScriptBlock& tag) {
    CStage* display = stage.getDisplayStage();
    if (!display || !tag.hasAttribute("id")) return nullptr;
    return display->rootLayer->findLayer(tag.getAttribute("id"));
}

// The function a layer (or a sound) calls for its event: the core decides when the handler runs.
std::function<void()> bindEvent(CVelorin& core, int type, bool penetration, const CScriptBlock& block) {
    return [&core, type, penetration, block] { core.onLayerEvent(type, penetration, block); };
}

// Sets (an empty function: removes) the handler of a layer event and records the tag, so that a load
// replays every change in order.
void setLayerEventHandler(CVelorin& core, const CScriptBlock& tag, int type, std::function<void()> handler,
                          bool replay) {
    std::shared_ptr<CLayerSet> layer = findEventLayer(*core.stage, tag);
    if (!layer) return;
    // Layers that are not image layers ignore it.
    layer->setEventHandler(type, std::move(handler));
    if (replay) return;
    if (CLayerTagRecords* records = core.layerRecords()) records->appendTag(tag.getAttribute("id"), tag);
}

// The set and id of the sound a "soundfinish" tag names: the current music without "id" (an id that
// may name no sound), else the effect of that id; null when the effect table does not hold it.
ISoundSet* findFinishingSound(CVelorin& core, const CScriptBlock& tag, int& soundId) {
    if (!tag.hasAttribute("id")) {
        soundId = core.sounds.musicId;
        return core.sounds.bgm.get();
    }
    auto effect = core.sounds.effectIds.find(tag.getAttribute("id"));
    if (effect == core.sounds.effectIds.end()) return nullptr;
    soundId = effect->second;
    return core.sounds.se.get();
}

}  // namespace

void CVelorin::addEventTags() {
    for (const CEventName& entry : kEventNames) {
        addTag(std::string(kSetonPrefix) + entry.name, &CVelorin::tagSeton);
        addTag(std::string(kDelonPrefix) + entry.name, &CVelorin::tagDelon);
    }
    addTag("lyevent", &CVelorin::tagLyevent);
}

void CVelorin::tagSeton(CScriptBlock& tag, bool replay) {
    // A label alone means the file that is running now, also when the handler fires from another.
    if (!tag.hasAttribute("file") && tag.hasAttribute("label")) tag.setAttribute("file", currentCaret.file);
    const CEventName* event = findEventName(tag.getName(), kSetonPrefix);
    if (!event) return;

    switch (event->family) {
        case EventFamily::Layer:
            setLayerEventHandler(*this, tag, event->index,
                                 bindEvent(*this, event->index, readPenetration(tag, event->index), tag),
                                 replay);
            break;
        case EventFamily::Push: {
            const int key = attributeToInt(tag.getAttribute("key"));
            const bool repeating = isSwitchOn(tag, "keyrepeat");
            (repeating ? pushHandlersWithRepeat : pushHandlersWithoutRepeat)[key] = tag;
            break;
        }
        case EventFamily::SoundFinish: {
            int soundId = 0;
            if (ISoundSet* sounds = findFinishingSound(*this, tag, soundId))
                sounds->setEndCallback(soundId, bindEvent(*this, ILayer::EVENT_CLICK, true, tag));
            break;
        }
        case EventFamily::Engine:
            handlerBlocks[event->index] = tag;
            break;
    }
}

void CVelorin::tagDelon(CScriptBlock& tag, bool replay) {
    const CEventName* event = findEventName(tag.getName(), kDelonPrefix);
    if (!event) return;

    switch (event->family) {
        case EventFamily::Layer:
            // The "delon" is recorded too, so that a replay undoes the earlier "seton" again.
            setLayerEventHandler(*this, tag, event->index, {}, replay);
            break;
        case EventFamily::Push: {
            const int key = attributeToInt(tag.getAttribute("key"));
            pushHandlersWithoutRepeat.erase(key);
            pushHandlersWithRepeat.erase(key);
            break;
        }
        case EventFamily::SoundFinish: {
            int soundId = 0;
            if (ISoundSet* sounds = findFinishingSound(*this, tag, soundId))
                sounds->clearEndCallback(soundId);
            break;
        }
        case EventFamily::Engine:
            handlerBlocks[event->index] = CScriptBlock();
            break;
    }
}

void CVelorin::tagLyevent(CScriptBlock& tag, bool replay) {
    std::shared_ptr<CLayerSet> layer = findEventLayer(*stage, tag);
    if (!layer) return;
    const std::string& typeText = tag.getAttribute("type");
    const int type = layerEventType(typeText);
    if (type < 0) return;
    const std::string& mode = tag.getAttribute("mode");
    const std::string& id = tag.getAttribute("id");
    const bool image = layer->getKind() == CLayerSet::KIND_IMAGE;
    CLayerTagRecords* records = replay ? nullptr : layerRecords();

    // The records keep one "init" and one "disable" per type, so that they replay to the final state.
    if (mode == "init") {
        layer->setEventHandler(type, bindEvent(*this, type, readPenetration(tag, type), tag));
        if (image) layer->setEventEnabled(type, true);
        if (records) {
            records->eraseLayerTag(id, "lyevent", {{"type", typeText}}, true);
            records->appendTag(id, tag);
        }
    } else if (mode == "reset") {
        layer->setEventHandler(type, {});
        if (image) layer->setEventEnabled(type, true);
        if (records) records->eraseLayerTag(id, "lyevent", {{"type", typeText}}, true);
    } else if (mode == "enable") {
        // On a container: every image layer below it.
        layer->setEventEnabled(type, true);
        if (records) records->eraseLayerTag(id, "lyevent", {{"mode", "disable"}, {"type", typeText}}, true);
    } else if (mode == "disable") {
        layer->setEventEnabled(type, false);
        if (records) records->recordLayerTag(tag, {"mode", "type"}, true);
    }
}

}  // namespace velorin
