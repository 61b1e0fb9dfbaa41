/*
 * Handles the "anime" tag, which builds frame animations in the layer tree. Outside a debug skip,
 * each mode but "end" takes the frame picture (and an optional mask) from the stage's surface
 * cache and wraps them in a centred image layer. "init" then makes a new animation layer with that
 * frame as its first and stores it at the tag's "id"; "add" and "end" edit the writable page of
 * the animation already there. Every path that keeps no frame gives its pictures back to the
 * cache. Outside a replay, "init" replaces the layer's records with this tag, and any other mode
 * appends to them.
 */
#include "display/tags/anime_tags.h"

#include <memory>
#include <string>

#include "display/animation_layer.h"
#include "display/stage.h"
#include "display/tags/layer_properties.h"
#include "display/tags/layer_records.h"
#include "display/tags/layer_removal.h"
#include "display/tags/layer_storing.h"
#include "display/velorin_layer.h"
#include "platform/system/charset.h"
#include "script/values/attribute_values.h"

namespace velorin {

namespace {

// The message logged when a mode other than "init" finds no animation at the tag's "id".
constexpr char kNoAnimation[] = "指定されたアニメーションが見つかりません。";

// One frame: an image layer with its surface, mask and the tag's display properties, holding the
// cache references of both pictures.
struct CFrame {
    std::shared_ptr<CLayer> layer;
    std::shared_ptr<ISurface> surface;
    std::shared_ptr<ISurface> mask;
};

}  // namespace

void CAnimeTags::registerTags(CTagTable& table) { table.add("anime", this, &CAnimeTags::tagAnime, kDataTag); }

void CAnimeTags::deleteLayer(CScriptBlock& tag, bool replay) {
    if (ILayerRemoval* layers = context_.findModule<ILayerRemoval>()) layers->deleteLayers(tag, replay);
}

void CAnimeTags::tagAnime(CScriptBlock& tag, bool replay) {
    CStage* display = stage_;
    if (!display) return;
    const std::string& id = tag.getAttribute("id");
    const std::string& mode = tag.getAttribute("mode");
    std::shared_ptr<IGraphicsRenderer> renderer = display->getRenderer();
    std::shared_ptr<CSurfaceManager> cache = display->surfaceManager;

    if (context_.getDebugSkipTarget() != 0) {
        // A debug skip builds the tree without pictures: an empty image layer stands in.
        if (mode == "init") {
            deleteLayer(tag, replay);
            if (std::shared_ptr<CLayer> image = renderer->createLayer())
                storeTagLayer(context_, *display, tag,
                              std::make_shared<CVelorinLayer>(renderer, cache, image));
        }
    } else {
        CFrame frame;
        // "end" needs no picture, so the frame stays empty and the animation gets a null frame.
        if (mode != "end") {
            frame.surface = cache->getSurface(tag.getAttribute("file"));
            if (!frame.surface) {
                context_.logFileNotFound(tag, "file");
                return;
            }
            if (tag.hasAttribute("mask")) {
                frame.mask = cache->getSurface(tag.getAttribute("mask"), ImageUse::LEVELS);
                if (!frame.mask) {
                    context_.logFileNotFound(tag, "mask");
                    cache->releaseSurface(frame.surface.get());
                    return;
                }
            }
            // Only the exact value "1" switches this on, and it applies to the surface and to any
            // mask kept.
            if (tag.getAttribute("economize") == "1") {
                frame.surface->economize();
                if (frame.mask) frame.mask->economize();
            }
            frame.layer = renderer->createLayer();
            if (frame.layer) {
                frame.layer->setSurface(frame.surface);
                if (frame.mask) frame.layer->setMask(frame.mask);
                // A mask the layer does not take (not 8 bits, or another size) is given back at once:
                // nothing would give it back later.
                if (frame.mask && !frame.layer->getMask()) {
                    cache->releaseSurface(frame.mask.get());
                    frame.mask.reset();
                }
                // The anchor goes to the centre before the tag's properties are applied; integer
                // division rounds down, so a 201×100 picture gets the anchor (100, 50).
                frame.layer->setAnchorX(frame.layer->getWidth() / 2);
                frame.layer->setAnchorY(frame.layer->getHeight() / 2);
                setLayerProperties(frame.layer, tag.getAttributes());
            }
        }
        // A frame that no animation takes gives its pictures back, or the cache would count them
        // in use for ever.
        auto dropFrame = [&] {
            if (frame.surface) cache->releaseSurface(frame.surface.get());
            if (frame.mask) cache->releaseSurface(frame.mask.get());
        };

        std::shared_ptr<CAnimationLayer> animation;
        // A missing node, or one whose current page is no animation, leaves `animation` null.
        auto node = std::dynamic_pointer_cast<CVelorinLayer>(display->rootLayer->findLayer(id));
        // Only an animation's page is split for editing.
        if (node && std::dynamic_pointer_cast<CAnimationLayer>(node->getCurrentPage()))
            animation = std::dynamic_pointer_cast<CAnimationLayer>(node->getWritablePage());
        // This also catches "add" or "end" on a layer that is not an animation, so the frame's
        // pictures go back before the error is logged.
        if (mode != "init" && !animation) {
            dropFrame();
            context_.log(LOG_LEVEL_ERROR, "%s(%d): [%s id=\"%s\"] %s", context_.getCaret().file.c_str(),
                         tag.getLine(), tag.getName().c_str(), id.c_str(),
                         platform::utf8ToGame(kNoAnimation).c_str());
            return;
        }
        // The old layer at the id is deleted only after the new animation has been built, and just
        // before the new one is stored in its place.
        if (mode == "init") {
            auto created = std::make_shared<CAnimationLayer>();
            created->setFirstFrame(frame.layer);
            deleteLayer(tag, replay);
            storeTagLayer(
                context_, *display, tag,
                std::make_shared<CVelorinLayer>(renderer, cache, std::shared_ptr<IDisplayObject>(created)));
        } else if (mode == "add" || mode == "end") {
            // The same time is passed first to the node's releaseFrameAt and then to addFrame.
            const auto time = uint32_t(attributeToInt(tag.getAttribute("time")));
            node->releaseFrameAt(time);
            animation->addFrame(mode == "add" ? frame.layer : nullptr, time);
        } else {
            dropFrame();
        }
    }

    // A replay runs from the records, so it adds nothing to them.
    if (replay) return;
    if (CLayerTagRecords* records = findLayerRecords(context_)) {
        // "init" replaces the layer's records, so a load rebuilds the animation from its init and
        // then the later tags in order.
        if (mode == "init") {
            records->setTag(id, tag);
        } else {
            records->appendTag(id, tag);
        }
    }
}

}  // namespace velorin
