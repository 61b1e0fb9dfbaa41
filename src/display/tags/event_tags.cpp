#include "display/tags/event_tags.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/layer.h"
#include "display/stage.h"
#include "display/tags/layer_records.h"
#include "display/velorin_layer.h"
#include "script/services/mode_services.h"
#include "script/values/attribute_values.h"

namespace velorin {

namespace {

// What an event name after "seton" or "delon" stands for.
enum class EventFamily { Layer, Push, SoundFinish, Engine };

struct CEventName {
    const char* name;
    EventFamily family;
    // The ILayer::EVENT_TYPE of a layer event, the IModes::HANDLER slot of an engine event.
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
    {"automodein", EventFamily::Engine, IModes::HANDLER_AUTOMODEIN},
    {"automodeout", EventFamily::Engine, IModes::HANDLER_AUTOMODEOUT},
    {"commandskipin", EventFamily::Engine, IModes::HANDLER_COMMANDSKIPIN},
    {"commandskipout", EventFamily::Engine, IModes::HANDLER_COMMANDSKIPOUT},
    {"controlskipin", EventFamily::Engine, IModes::HANDLER_CONTROLSKIPIN},
    {"controlskipout", EventFamily::Engine, IModes::HANDLER_CONTROLSKIPOUT},
    {"hidein", EventFamily::Engine, IModes::HANDLER_HIDEIN},
    {"hideout", EventFamily::Engine, IModes::HANDLER_HIDEOUT},
    {"backlogin", EventFamily::Engine, IModes::HANDLER_BACKLOGIN},
    {"backlogout", EventFamily::Engine, IModes::HANDLER_BACKLOGOUT},
    {"windowbutton", EventFamily::Engine, IModes::HANDLER_WINDOWBUTTON},
    {"dirchg", EventFamily::Engine, IModes::HANDLER_DIRCHG},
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
std::shared_ptr<CLayerSet> findEventLayer(CStage* stage, const CScriptBlock& tag) {
    if (!stage || !tag.hasAttribute("id")) return nullptr;
    return stage->rootLayer->findLayer(tag.getAttribute("id"));
}

// The function a layer calls for its event. A handler that has to wait its turn belongs to this
// layer.
std::function<void()> bindLayerEvent(CEventTags& events, CStage* stage,
                                     const std::shared_ptr<CLayerSet>& layer, int type, bool penetration,
                                     const CScriptBlock& block) {
    std::function<bool()> stillMeant = stillOnStage(stage, layer, block.getAttribute("id"));
    return [&events, type, penetration, block, stillMeant] {
        events.onLayerEvent(type, penetration, block, stillMeant);
    };
}

// Sets (without `events`: removes) the handler of a layer event and records the tag, so that a load
// replays every change in order. A handler set on no layer leaves a button dead, so that is said;
// removing one from a layer already gone is the usual tidying up and stays quiet.
void setLayerEventHandler(ITagContext& context, CEventTags* events, CStage* stage, const CScriptBlock& tag,
                          int type, bool replay) {
    std::shared_ptr<CLayerSet> layer = findEventLayer(stage, tag);
    if (!layer) {
        if (events) context.logLayerNotFound(tag);
        return;
    }
    // Layers that are not image layers ignore it.
    layer->setEventHandler(
        type, events ? bindLayerEvent(*events, stage, layer, type, readPenetration(tag, type), tag)
                     : std::function<void()>());
    if (replay) return;
    if (CLayerTagRecords* records = findLayerRecords(context))
        records->appendTag(tag.getAttribute("id"), tag);
}

// The image layers a "lyevent" on `id` reaches (the layer itself, or every one below a container),
// by the paths their records live under.
std::vector<std::string> reachedImagePaths(CStage& stage, const std::string& id) {
    CVelorinLayer::LayerMap reached;
    stage.rootLayer->collectAllLayers(id, reached);
    std::vector<std::string> paths;
    for (const auto& [path, layer] : reached) {
        if (layer->getKind() == CLayerSet::KIND_IMAGE) paths.push_back(path);
    }
    return paths;
}

}  // namespace

std::function<bool()> stillOnStage(CStage* stage, const std::shared_ptr<const void>& object,
                                   const std::string& id) {
    return [stage, weak = std::weak_ptr<const void>(object), id] {
        if (!stage || weak.expired()) return false;
        const CLayerTarget target = findLayerTarget(stage->rootLayer, id);
        const std::shared_ptr<const void> found =
            target.messageLayer ? stage->getMessageLayer(target.messageLayerName) : target.layer;
        // Compared by owner: the same object, whichever of its bases it was handed in as.
        return found && !found.owner_before(weak) && !weak.owner_before(found);
    };
}

CEventTags::CEventTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

void CEventTags::registerTags(CTagTable& table) {
    for (const CEventName& entry : kEventNames) {
        table.add(std::string(kSetonPrefix) + entry.name, this, &CEventTags::tagSeton, kHandlerTag);
        table.add(std::string(kDelonPrefix) + entry.name, this, &CEventTags::tagDelon, kDataTag);
    }
    table.add("lyevent", this, &CEventTags::tagLyevent, kHandlerTag);
}

void CEventTags::onFrame() {
    clickHandledThisFrame_ = false;
    rolloverHandledThisFrame_ = false;
    releaseHeldSoundEnds();
}

void CEventTags::onLayerEvent(int kind, bool penetration, const CScriptBlock& handler,
                              std::function<bool()> stillMeant) {
    if (context_.getModes().isAvoidScreenShown()) return;
    if (!penetration) {
        // Of overlapping layers only the first to report a click (or a rollover) in a frame acts.
        bool* handled = kind == ILayer::EVENT_CLICK      ? &clickHandledThisFrame_
                        : kind == ILayer::EVENT_ROLLOVER ? &rolloverHandledThisFrame_
                                                         : nullptr;
        if (handled) {
            if (*handled) return;
            *handled = true;
        }
        // The click is this layer's; one through it (penetration) also reaches the page.
        if (kind == ILayer::EVENT_CLICK) context_.takeClick();
    }
    context_.runOrQueueHandler(handler, std::move(stillMeant));
}

void CEventTags::tagSeton(CScriptBlock& tag, bool replay) {
    // A label alone means the file that is running now, also when the handler fires from another.
    if (!tag.hasAttribute("file") && tag.hasAttribute("label"))
        tag.setAttribute("file", context_.getCaret().file);
    const CEventName* event = findEventName(tag.getName(), kSetonPrefix);
    if (!event) return;

    switch (event->family) {
        case EventFamily::Layer:
            setLayerEventHandler(context_, this, stage_, tag, event->index, replay);
            break;
        case EventFamily::Push: {
            const int key = attributeToInt(tag.getAttribute("key"));
            context_.getModes().setPushHandler(key, isSwitchOn(tag, "keyrepeat"), tag);
            break;
        }
        case EventFamily::SoundFinish:
            setSoundEndHandler(tag);
            break;
        case EventFamily::Engine:
            context_.getModes().setHandlerBlock(IModes::HANDLER(event->index), tag);
            break;
    }
}

void CEventTags::tagDelon(CScriptBlock& tag, bool replay) {
    const CEventName* event = findEventName(tag.getName(), kDelonPrefix);
    if (!event) return;

    switch (event->family) {
        case EventFamily::Layer:
            // The "delon" is recorded too, so that a replay undoes the earlier "seton" again.
            setLayerEventHandler(context_, nullptr, stage_, tag, event->index, replay);
            break;
        case EventFamily::Push: {
            const int key = attributeToInt(tag.getAttribute("key"));
            context_.getModes().erasePushHandler(key);
            break;
        }
        case EventFamily::SoundFinish:
            clearSoundEndHandler(tag);
            break;
        case EventFamily::Engine:
            context_.getModes().setHandlerBlock(IModes::HANDLER(event->index), CScriptBlock());
            break;
    }
}

void CEventTags::tagLyevent(CScriptBlock& tag, bool replay) {
    std::shared_ptr<CLayerSet> layer = findEventLayer(stage_, tag);
    if (!layer) {
        // Only a handler set on nothing is a dead button. A container exists while it holds layers:
        // switching off the buttons of a page that has none, or removing a handler from a layer
        // already gone, is no mistake.
        const std::string& mode = tag.getAttribute("mode");
        if (mode != "enable" && mode != "disable" && mode != "reset") context_.logLayerNotFound(tag);
        return;
    }
    const std::string& typeText = tag.getAttribute("type");
    const int type = layerEventType(typeText);
    if (type < 0) {
        context_.logUnknownValue(tag, "type", "click, rollover, rollout, dragin, drag, dragout");
        return;
    }
    const std::string& mode = tag.getAttribute("mode");
    if (mode != "init" && mode != "reset" && mode != "enable" && mode != "disable") {
        context_.logUnknownValue(tag, "mode", "init, reset, enable, disable");
        return;
    }
    const std::string& id = tag.getAttribute("id");
    const bool image = layer->getKind() == CLayerSet::KIND_IMAGE;
    CLayerTagRecords* records = replay ? nullptr : findLayerRecords(context_);

    // The records keep one "init" and one "disable" per type, so that they replay to the final state.
    if (mode == "init") {
        layer->setEventHandler(type,
                               bindLayerEvent(*this, stage_, layer, type, readPenetration(tag, type), tag));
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
        if (!records) return;
        std::vector<std::string> paths = reachedImagePaths(*stage_, id);
        // A container's own record too, from a save made before the records went to its layers.
        paths.push_back(id);
        for (const std::string& path : paths)
            records->eraseLayerTag(path, "lyevent", {{"mode", "disable"}, {"type", typeText}}, true);
    } else {
        layer->setEventEnabled(type, false);
        if (!records) return;
        // A container keeps no flag: the layers below it now are disabled, one made under it later
        // takes its events. A load makes every layer before it replays anything else, so a record on
        // the container would reach the later ones too; each layer reached keeps its own instead.
        for (const std::string& path : reachedImagePaths(*stage_, id)) {
            CScriptBlock reached = tag;
            reached.setAttribute("id", path);
            records->recordLayerTag(reached, {"mode", "type"}, true);
        }
    }
}

}  // namespace velorin
