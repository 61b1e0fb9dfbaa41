/*
 * Extends the layer set so that images go back to the surface manager when a node is destroyed,
 * when a flip lets go of an animation page, and when an animation frame is replaced. Each shared
 * surface or frame is counted once. Nodes keep the ids of tweens registered for them in the
 * process-wide registry, so they can stop or finish them and report whether anything still moves.
 * Containers pass event switches, layer collection, animation checks and drag suspension down to
 * their CVelorinLayer children, and a frame movie is advanced just before each draw.
 */
#include "display/velorin_layer.h"

#include <algorithm>
#include <vector>

#include "display/tween_registry.h"

namespace velorin {

CVelorinLayer::CVelorinLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                             std::shared_ptr<CSurfaceManager> surfaceManager)
    : CLayerSet(std::move(renderer)), surfaceManager_(std::move(surfaceManager)) {}

CVelorinLayer::CVelorinLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                             std::shared_ptr<CSurfaceManager> surfaceManager,
                             std::shared_ptr<IDisplayObject> object, bool fixedPage)
    : CLayerSet(std::move(renderer), std::move(object)),
      surfaceManager_(std::move(surfaceManager)),
      fixedPage_(fixedPage) {}

CVelorinLayer::~CVelorinLayer() {
    // Stopping only marks the tweens, and the registry's next update drops them.
    stopTweens();
    // A deep clone has releasesSurfaces_ off, so the images go back once, from the node it copied.
    if (surfaceManager_ && releasesSurfaces_) releaseSurfaces();
}

void CVelorinLayer::releaseSurfaces() {
    // Both pages of an image layer share the surfaces that the split copied, and the cache counted
    // them once: each distinct surface goes back once.
    std::vector<ISurface*> released;
    auto release = [&](const std::shared_ptr<ISurface>& surface) {
        // Null surfaces and ones already given back are skipped, so a mask that is the image's own
        // surface goes back once.
        if (!surface || std::find(released.begin(), released.end(), surface.get()) != released.end()) return;
        released.push_back(surface.get());
        surfaceManager_->releaseSurface(surface.get());
    };
    switch (kind_) {
        case KIND_IMAGE:
            for (const auto& page : layerPages_) {
                if (!page) continue;
                release(page->getSurface());
                release(page->getMask());
            }
            break;
        case KIND_DISPLAY_OBJECT: {
            // Every frame layer holds references of its own; frames shared by the two pages of a
            // split animation count once.
            std::vector<const IDisplayObject*> frames;
            for (const auto& page : pages_) {
                const auto* animation = dynamic_cast<const IAnimatedContent*>(page.get());
                if (!animation) continue;
                for (const auto& entry : animation->getFrames()) {
                    const auto* frame = dynamic_cast<const ILayer*>(entry.second.get());
                    if (!frame ||
                        std::find(frames.begin(), frames.end(), entry.second.get()) != frames.end()) {
                        continue;
                    }
                    frames.push_back(entry.second.get());
                    // The list is cleared per frame, so it only checks a frame's surface against
                    // its mask; repeats across frames are caught by the frames list.
                    released.clear();
                    release(frame->getSurface());
                    release(frame->getMask());
                }
            }
            break;
        }
        default:
            // A container holds no page images of its own, only its mask.
            release(containerMask_);
            break;
    }
}

namespace {

// True when the page is an animation with this very frame object.
bool holdsFrame(const IDisplayObject* page, const std::shared_ptr<IDisplayObject>& frame) {
    const auto* animation = dynamic_cast<const IAnimatedContent*>(page);
    if (!animation) return false;
    for (const auto& entry : animation->getFrames()) {
        if (entry.second == frame) return true;
    }
    return false;
}

}  // namespace

void CVelorinLayer::releaseFrame(const IDisplayObject& frame) {
    const auto* layer = dynamic_cast<const ILayer*>(&frame);
    if (!layer) return;
    const std::shared_ptr<ISurface> surface = layer->getSurface();
    const std::shared_ptr<ISurface> mask = layer->getMask();
    if (surface) surfaceManager_->releaseSurface(surface.get());
    // A mask that is the surface itself goes back once.
    if (mask && mask != surface) surfaceManager_->releaseSurface(mask.get());
}

void CVelorinLayer::flip() {
    // This runs before the base flip, while previousPage_ still names the page being let go.
    // Frames the shown page shares are kept, since it still draws them, and equal slots mean there
    // is nothing to release.
    if (kind_ == KIND_DISPLAY_OBJECT && previousPage_ != currentPage_ && surfaceManager_ &&
        releasesSurfaces_) {
        if (const auto* old = dynamic_cast<const IAnimatedContent*>(pages_[previousPage_].get())) {
            for (const auto& [time, frame] : old->getFrames()) {
                if (frame && !holdsFrame(pages_[currentPage_].get(), frame)) releaseFrame(*frame);
            }
        }
    }
    CLayerSet::flip();
}

void CVelorinLayer::releaseFrameAt(uint32_t time) {
    if (kind_ != KIND_DISPLAY_OBJECT || !surfaceManager_ || !releasesSurfaces_) return;
    const auto* edited = dynamic_cast<const IAnimatedContent*>(pages_[currentPage_].get());
    if (!edited) return;
    auto old = edited->getFrames().find(time);
    if (old == edited->getFrames().end() || !old->second) return;
    // A frame the shown page still holds is left for flip to give back when that page is let go.
    if (previousPage_ != currentPage_ && holdsFrame(pages_[previousPage_].get(), old->second)) return;
    releaseFrame(*old->second);
}

std::shared_ptr<IDisplayObject> CVelorinLayer::clone(bool deep) const {
    auto copy = std::make_shared<CVelorinLayer>(renderer_, surfaceManager_);
    if (deep) {
        copy->copyFrom(*this);
        // The copy shares this node's pages, so it must not give their images back when it is
        // destroyed.
        copy->releasesSurfaces_ = false;
    }
    return copy;
}

void CVelorinLayer::advanceMedia() {
    if (!media_) return;
    media_->update();
    // The movie wrote a new frame into the surface: compose it again.
    addDirtyFlags(DIRTY_CONTENT);
}

void CVelorinLayer::draw(const CMatrix2D& parent, float parentAlpha) {
    // The movie is advanced before drawing, so the drawn frame is the newest.
    advanceMedia();
    CLayerSet::draw(parent, parentAlpha);
}

void CVelorinLayer::drawCurrentPage(const CMatrix2D& parent, float parentAlpha) {
    advanceMedia();
    CLayerSet::drawCurrentPage(parent, parentAlpha);
}

std::shared_ptr<IDisplayObject> CVelorinLayer::getWritablePage() {
    // A fixed page edits the slot that is shown, not the base class's writable page.
    if (fixedPage_) return pages_[previousPage_];
    return CLayerSet::getWritablePage();
}

void CVelorinLayer::setEventEnabled(int type, bool enabled) {
    if (kind_ == KIND_IMAGE) {
        CLayerSet::setEventEnabled(type, enabled);
        return;
    }
    // Display-object layers have no event switch of their own.
    if (kind_ != KIND_CONTAINER) return;
    auto apply = [&](const ChildMap& children) {
        for (const auto& entry : children) {
            if (auto* child = dynamic_cast<CVelorinLayer*>(entry.second.get()))
                child->setEventEnabled(type, enabled);
        }
    };
    apply(children_[previousChildren_]);
    // Both children sets are reached, the second only when it is a different set.
    if (currentChildren_ != previousChildren_) apply(children_[currentChildren_]);
}

void CVelorinLayer::collectLayers(const std::string& path, LayerMap& out, const std::string& prefix) {
    if (!path.empty()) {
        const std::shared_ptr<CLayerSet> layer = findLayer(path);
        if (!layer) return;
        // With path "a" and prefix "", the entry "a" is stored, then a container's children as
        // "a.b", "a.b.c" and so on.
        out[prefix + path] = layer;
        auto* container = dynamic_cast<CVelorinLayer*>(layer.get());
        if (container && container->getKind() == KIND_CONTAINER)
            container->collectLayers("", out, prefix + path + ".");
        return;
    }
    for (const auto& [name, child] : children_[currentChildren_]) {
        out[prefix + name] = child;
        auto* container = dynamic_cast<CVelorinLayer*>(child.get());
        if (container && container->getKind() == KIND_CONTAINER)
            container->collectLayers("", out, prefix + name + ".");
    }
}

void CVelorinLayer::stopTweens() {
    // Ids already gone from the registry do nothing.
    for (const int id : tweenIds_) stopTween(id);
    tweenIds_.clear();
}

void CVelorinLayer::finishTweens() {
    // Moved out first: a completion action may add a tween to this layer again.
    const std::set<int> ids = std::move(tweenIds_);
    tweenIds_.clear();
    for (const int id : ids) finishTween(id);
}

bool CVelorinLayer::isAnimating() const {
    // A hidden layer counts as still, even with a movie or tween on it.
    if (!pages_[currentPage_]->isVisible()) return false;
    if (media_ || dynamic_cast<const IAnimatedContent*>(pages_[previousPage_].get())) return true;
    // Ids of finished tweens stay in the set, so each one is checked against the registry.
    if (std::any_of(tweenIds_.begin(), tweenIds_.end(), [](int id) { return isTweenRegistered(id); }))
        return true;
    if (kind_ != KIND_CONTAINER) return false;
    const ChildMap& children = children_[currentChildren_];
    return std::any_of(children.begin(), children.end(), [](const auto& entry) {
        const auto* child = dynamic_cast<const CVelorinLayer*>(entry.second.get());
        return child && child->isAnimating();
    });
}

void CVelorinLayer::suspendDrag(bool suspend) {
    if (kind_ == KIND_CONTAINER) {
        for (const auto& entry : children_[currentChildren_]) {
            if (auto* child = dynamic_cast<CVelorinLayer*>(entry.second.get())) child->suspendDrag(suspend);
        }
        return;
    }
    if (kind_ != KIND_IMAGE) return;
    const int slots[2] = {previousPage_, currentPage_};
    for (int i = 0; i < 2; ++i) {
        const int slot = slots[i];
        // When both slots name the same page it is visited once.
        if (i == 1 && slot == previousPage_) break;
        ILayer& page = *layerPages_[slot];
        if (suspend && page.isDraggable()) {
            // dragSuspended_ remembers which slots were turned off, so resuming re-enables only
            // those and leaves never-draggable layers alone.
            dragSuspended_[slot] = true;
            page.setDraggable(false);
        } else if (!suspend && dragSuspended_[slot]) {
            dragSuspended_[slot] = false;
            page.setDraggable(true);
        }
    }
}

CLayerTarget findLayerTarget(const std::shared_ptr<CVelorinLayer>& root, const std::string& id) {
    CLayerTarget target;
    if (!root) return target;
    // The tree is searched first, so a layer really named "!" or starting with "~" wins over the
    // special meanings.
    target.layer = std::dynamic_pointer_cast<CVelorinLayer>(root->findLayer(id));
    if (target.layer) return target;
    if (id == "!") {
        target.layer = root;
    } else if (!id.empty() && id[0] == '~') {
        target.messageLayer = true;
        // For "~msg" the name is "msg", and the target has no layer.
        target.messageLayerName = id.substr(1);
    }
    return target;
}

}  // namespace velorin
