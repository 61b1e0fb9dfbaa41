#include "display/tags/tween_tags.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/easing.h"
#include "display/layer.h"
#include "display/stage.h"
#include "display/stage_port.h"
#include "display/tags/event_tags.h"
#include "display/tags/layer_properties.h"
#include "display/tags/layer_records.h"
#include "display/tags/layer_removal.h"
#include "display/tween.h"
#include "display/velorin_layer.h"
#include "foundation/fixed_point.h"
#include "script/values/attribute_values.h"

namespace velorin {

namespace {

// What a tween tag acts on: a layer of the tree or a message layer, both held weakly so that a tween
// never keeps a deleted layer alive.
struct CTweenTarget {
    std::shared_ptr<CVelorinLayer> layer;
    std::shared_ptr<IDisplayObject> messageLayer;
    std::string messageLayerName;
    std::shared_ptr<IDisplayObject> object() const {
        return layer ? std::static_pointer_cast<IDisplayObject>(layer) : messageLayer;
    }
};

CTweenTarget findTweenTarget(CStage* display, const std::string& id) {
    CTweenTarget target;
    if (!display) return target;
    const CLayerTarget found = findLayerTarget(display->rootLayer, id);
    target.layer = found.layer;
    if (found.messageLayer) {
        target.messageLayer = display->getMessageLayer(found.messageLayerName);
        target.messageLayerName = found.messageLayerName;
    }
    return target;
}

// Makes the target remember a tween id, so that "lytweendel" and its deletion can end the tween.
void rememberTween(CStage* display, const CTweenTarget& target, int id) {
    // 0: the registry did not take the tween.
    if (id == 0) return;
    if (target.layer) {
        target.layer->addTween(id);
    } else if (target.messageLayer) {
        display->messageLayerTweens[target.messageLayerName].insert(id);
    }
}

// The last step of a set that the script waits for as a whole: it ends with the step before it.
class CSetEnd : public ITween {
public:
    explicit CSetEnd(std::function<void()> action) : action_(std::move(action)) {}
    bool update(uint32_t) override {
        finish();
        return true;
    }
    void stop() override { ended_ = true; }
    void finish() override {
        if (std::exchange(ended_, true)) return;
        action_();
    }

private:
    std::function<void()> action_;
    bool ended_ = false;
};

using IntSetter = void (IDisplayObject::*)(int);

IntSetter tweenSetter(const std::string& param) {
    static const std::pair<const char*, IntSetter> kSetters[] = {
        {"left", &IDisplayObject::setX},        {"top", &IDisplayObject::setY},
        {"alpha", &IDisplayObject::setAlpha},   {"xscale", &IDisplayObject::setXScale},
        {"yscale", &IDisplayObject::setYScale}, {"rotate", &IDisplayObject::setRotate},
    };
    for (const auto& [name, setter] : kSetters) {
        if (param == name) return setter;
    }
    return nullptr;
}

}  // namespace

CTweenTags::CTweenTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

void CTweenTags::onFrame() {
    // A sync tween that went without its end (its layer deleted or made anew, the tween dropped)
    // ends its wait as its end would: the script goes on.
    std::vector<WaitToken> stopped;
    std::erase_if(syncWaits_, [&stopped](const CSyncWait& wait) {
        if (!wait.endAction.expired()) return false;
        stopped.push_back(wait.token);
        return true;
    });
    for (WaitToken token : stopped) context_.endWait(token);
}

CTweenTags::~CTweenTags() = default;

void CTweenTags::registerTags(CTagTable& table) {
    table.add("lytween", this, &CTweenTags::tagLytween, kHandlerTag);
    table.add("lytweendel", this, &CTweenTags::tagLytweendel, kDataTag);
    table.add("tweenset", this, &CTweenTags::tagTweenset, kDataTag);
    table.add("/tweenset", this, &CTweenTags::tagEndTweenset, kDataTag);
}

void CTweenTags::onBoot(bool) {
    openTweenQueue_.reset();
    tweenQueueLayers_.clear();
    openSetWait_.reset();
    syncWholeSet_ = false;
    // The positions that waited for the last game's sync tweens are gone with it.
    syncWaits_.clear();
}

void CTweenTags::tagLytween(CScriptBlock& tag, bool replay) {
    CStage* display = stage_;
    const std::string& id = tag.getAttribute("id");
    const CTweenTarget target = findTweenTarget(display, id);
    const std::shared_ptr<IDisplayObject> object = target.object();
    if (!object) {
        context_.logLayerNotFound(tag);
        return;
    }
    const std::string& param = tag.getAttribute("param");
    const IntSetter setter = tweenSetter(param);
    if (!setter) {
        context_.logUnknownValue(tag, "param", "left, top, alpha, xscale, yscale, rotate");
        return;
    }

    int from = attributeToInt(tag.getAttribute("from"));
    int to = attributeToInt(tag.getAttribute("to"));
    const int delay = attributeToInt(tag.getAttribute("delay"));
    const int duration = !tag.hasAttribute("time") && tag.hasAttribute("msec")
                             ? attributeToInt(tag.getAttribute("msec"))
                             : attributeToInt(tag.getAttribute("time"));
    if (param == "xscale" || param == "yscale") {
        from = percentToFixed(from);
        to = percentToFixed(to);
    }
    std::weak_ptr<IDisplayObject> weak = object;
    auto tween = std::make_unique<TTween<int>>(
        [weak, setter](int value) {
            if (std::shared_ptr<IDisplayObject> alive = weak.lock()) (alive.get()->*setter)(value);
        },
        from, to, duration, delay);
    tween->setTarget(weak);
    if (!openTweenQueue_) (object.get()->*setter)(from);
    if (const int ease = easeFromName(tag.getAttribute("ease")); ease != 0) tween->setEase(ease);
    int loopCount = 0;
    int yoyoCount = 0;
    if (tag.hasAttribute("loop")) {
        loopCount = attributeToInt(tag.getAttribute("loop"));
    } else if (tag.hasAttribute("repeat")) {
        loopCount = attributeToInt(tag.getAttribute("repeat"));
    } else if (tag.hasAttribute("yoyo")) {
        yoyoCount = attributeToInt(tag.getAttribute("yoyo"));
    }
    tween->setLoopCount(loopCount);
    tween->setYoyoCount(yoyoCount);

    const bool deleting = isSwitchOn(tag, "delete");
    std::shared_ptr<WaitToken> syncWait;
    if (isSwitchOn(tag, "sync")) {
        // A load that replays the tween has ended the wait it was started for: no action then.
        if (!replay && openTweenQueue_) {
            // A tween of an open set starts only once "/tweenset" has run: the script waits from there.
            tween->setOnFinished(joinSetWait());
        } else if (!replay) {
            syncWait = std::make_shared<WaitToken>(0);
            tween->setOnFinished([this, syncWait] { context_.endWait(*syncWait); });
        }
    } else if (deleting) {
        tween->setOnFinished([this, copy = tag, replay] {
            if (ILayerRemoval* layers = context_.findModule<ILayerRemoval>())
                layers->deleteLayers(copy, replay);
        });
    } else if (tag.hasAttribute("file") || tag.hasAttribute("label") || tag.hasAttribute("handler")) {
        // The tag's handler runs as a layer click would, but never counts as the frame's click; one
        // that waits its turn belongs to the target, as the target's own events do.
        tween->setOnFinished([this, copy = tag, stillMeant = stillOnStage(display, object, id)] {
            if (CEventTags* events = context_.findModule<CEventTags>())
                events->onLayerEvent(ILayer::EVENT_CLICK, true, copy, stillMeant);
        });
    }

    if (openTweenQueue_) {
        openTweenQueue_->push(std::move(tween));
        tweenQueueLayers_.insert(id);
    } else {
        rememberTween(display, target, context_.getTweens().registerTween(std::move(tween)));
    }
    if (syncWait) {
        *syncWait = context_.beginWait(STATUS_WAIT);
        syncWaits_.push_back({*syncWait, syncWait});
    }

    if (replay) return;
    CLayerTagRecords* records = findLayerRecords(context_);
    if (!records) return;
    if (loopCount == -1 || yoyoCount == -1 || deleting) {
        // A tween without end (or one that deletes its layer) is started again after a load.
        records->appendTag(id, tag);
        return;
    }
    // A finite tween is saved as the value it leaves behind.
    CScriptBlock end("lyprop", 0);
    end.setAttribute("id", id);
    const bool endsAtStart = loopCount == 0 && yoyoCount % 2 != 0;
    end.setAttribute(param, tag.getAttribute(endsAtStart ? "from" : "to"));
    records->recordLayerTag(end, {}, true);
}

void CTweenTags::tagLytweendel(CScriptBlock& tag, bool replay) {
    CStage* display = stage_;
    const std::string& id = tag.getAttribute("id");
    if (display) {
        const CLayerTarget target = findLayerTarget(display->rootLayer, id);
        if (target.layer) {
            target.layer->finishTweens();
        } else if (target.messageLayer && display->getMessageLayer(target.messageLayerName)) {
            auto found = display->messageLayerTweens.find(target.messageLayerName);
            if (found != display->messageLayerTweens.end()) {
                // Copied: a finishing tween may start or end others on the same layer.
                const std::set<int> ids = found->second;
                for (int tweenId : ids) context_.getTweens().finishTween(tweenId);
            }
        } else {
            context_.logLayerNotFound(tag);
        }
    }
    if (replay) return;
    if (CLayerTagRecords* records = findLayerRecords(context_))
        records->eraseLayerTag(id, "lytween", {}, true);
}

std::function<void()> CTweenTags::joinSetWait() {
    if (!openSetWait_) openSetWait_ = std::make_shared<CSetWait>();
    ++openSetWait_->pending;
    return [this, wait = openSetWait_] {
        if (--wait->pending == 0) context_.endWait(wait->token);
    };
}

void CTweenTags::tagTweenset(CScriptBlock& tag, bool) {
    if (!openTweenQueue_) openTweenQueue_ = std::make_unique<CTweenQueue>();
    if (isSwitchOn(tag, "sync")) syncWholeSet_ = true;
}

void CTweenTags::tagEndTweenset(CScriptBlock& tag, bool replay) {
    if (!openTweenQueue_) return;
    if ((syncWholeSet_ || isSwitchOn(tag, "sync")) && !replay)
        openTweenQueue_->push(std::make_unique<CSetEnd>(joinSetWait()));
    syncWholeSet_ = false;
    const std::shared_ptr<CSetWait> wait = std::move(openSetWait_);
    // The registry takes the queue over.
    const int queueId = context_.getTweens().registerTween(std::move(openTweenQueue_));
    CStage* display = stage_;
    for (const std::string& path : tweenQueueLayers_) {
        rememberTween(display, findTweenTarget(display, path), queueId);
    }
    tweenQueueLayers_.clear();
    // As for a lone sync tween: a set that stops before its steps have ended (a layer of it deleted,
    // "lytweendel") ends the wait as their end would.
    if (wait) {
        wait->token = context_.beginWait(STATUS_WAIT);
        if (wait->token != 0) syncWaits_.push_back({wait->token, wait});
    }
}

}  // namespace velorin
