#include "display/tags/layer_tags.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "display/stage.h"
#include "display/stage_port.h"
#include "display/tags/layer_properties.h"
#include "display/tags/layer_storing.h"
#include "display/velorin_layer.h"
#include "foundation/text.h"
#include "platform/system/charset.h"
#include "script/values/attribute_values.h"

namespace velorin {

namespace {

// The names of the surfaces held in use (or cached), each followed by ", ", and their bytes.
std::string describeSurfaces(const CSurfaceManager& cache, bool cached, float& bytes) {
    std::string names;
    bytes = 0.0f;
    for (const auto& [name, surface] : cache.listSurfaces(cached)) {
        names += name + ", ";
        if (surface) bytes += static_cast<float>(surface->getByteSize());
    }
    return names;
}

}  // namespace

void CLayerTags::registerTags(CTagTable& table) {
    table.add("lyc", this, &CLayerTags::tagLyc, kDataTag);
    table.add("lydel", this, &CLayerTags::tagLydel, kDataTag);
    table.add("animedel", this, &CLayerTags::tagLydel, kDataTag);
    table.add("lydrag", this, &CLayerTags::tagLydrag, kDataTag);
    table.add("flip", this, &CLayerTags::tagFlip, kDataTag);
    table.add("lyprop", this, &CLayerTags::tagLyprop, kDataTag);
}

void CLayerTags::tagLyc(CScriptBlock& tag, bool replay) {
    CStage* display = stage_;
    if (!display) return;
    const std::string& id = tag.getAttribute("id");
    std::shared_ptr<IGraphicsRenderer> renderer = display->getRenderer();
    std::shared_ptr<CSurfaceManager> cache = display->surfaceManager;
    std::shared_ptr<CLayer> image;

    if (context_.getDebugSkipTarget() != 0) {
        // A debug skip builds the tree without reading pictures: the layer stands where it belongs
        // so that later tags find it, and shows nothing.
        deleteLayers(tag, replay);
        image = renderer->createLayer();
    } else {
        std::shared_ptr<ISurface> surface = cache->getSurface(tag.getAttribute("file"));
        if (!surface) {
            if (!tag.hasAttribute("width") || !tag.hasAttribute("height") || !tag.hasAttribute("color")) {
                context_.logFileNotFound(tag, "file");
                return;
            }
            // A picture stands in for a missing file; a refused name is still said.
            const bool refused = context_.logIfRefused(tag, "file");
            const std::string& color = tag.getAttribute("color");
            surface = renderer->createSurface();
            // A size the surface refuses (not above 0, or too large) is reported as a missing file is.
            if (surface->create(attributeToInt(tag.getAttribute("width")),
                                attributeToInt(tag.getAttribute("height")),
                                color.size() == 6 ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32, 0)) {
                if (!refused) context_.logFileNotFound(tag, "file");
                return;
            }
            // "#00FF00" reads as 0 and, not being six characters, as a colour with alpha: the layer
            // shows nothing at all.
            if (!replay && !isHexNumber(color))
                context_.logAttribute(LOG_LEVEL_WARNING, tag, "color", color,
                                      platform::utf8ToGame("色は16進数の RRGGBB か AARRGGBB で書きます。"));
            surface->lock();
            surface->fill(hexToUint(color));
            surface->commitPixels();
            surface->unlock();
        }
        std::shared_ptr<ISurface> mask;
        if (tag.hasAttribute("mask")) {
            mask = cache->getSurface(tag.getAttribute("mask"), ImageUse::LEVELS);
            if (!mask || mask->getPixelBits() != ISurface::PIXEL_BITS_8) {
                context_.logFileNotFound(tag, "mask");
                cache->releaseSurface(surface.get());
                if (mask) cache->releaseSurface(mask.get());
                return;
            }
        }
        if (tag.getAttribute("economize") == "1") {
            surface->economize();
            if (mask) mask->economize();
        }
        image = renderer->createLayer();
        if (!image) {
            cache->releaseSurface(surface.get());
            if (mask) cache->releaseSurface(mask.get());
            return;
        }
        image->setSurface(surface);
        if (mask) image->setMask(mask);
        image->setAnchorX(image->getWidth() / 2);
        image->setAnchorY(image->getHeight() / 2);
        // The old layer goes only now, so that a picture that cannot be read leaves it standing.
        deleteLayers(tag, replay);
    }
    if (image)
        storeTagLayer(context_, *display, tag, std::make_shared<CVelorinLayer>(renderer, cache, image));
    if (!replay) {
        scene_.records.setTag(id, tag);
    }
}

void CLayerTags::tagLydel(CScriptBlock& tag, bool replay) {
    // A delete of what is not there is a tidy-up before a screen is made, and says nothing.
    deleteLayers(tag, replay);
}

void CLayerTags::deleteLayers(const CScriptBlock& tag, bool replay) {
    CStage* display = stage_;
    if (!display) return;
    std::vector<std::string> removed;
    display->deleteLayers(tag.getAttribute("id"), &removed);
    if (!replay) {
        for (const std::string& path : removed) scene_.records.erasePath(path);
    }
    if (context_.getDebugMode() == 0) return;
    // What the surface cache still holds, to follow the memory a game's pictures take.
    float bytes = 0.0f;
    std::string names = describeSurfaces(*display->surfaceManager, false, bytes);
    context_.log(LOG_LEVEL_TRACE, "Active(%fMB): %s", bytes / 1024.0 / 1024.0, names.c_str());
    names = describeSurfaces(*display->surfaceManager, true, bytes);
    context_.log(LOG_LEVEL_TRACE, "Cache (%fMB): %s", bytes / 1024.0 / 1024.0, names.c_str());
}

void CLayerTags::tagLydrag(CScriptBlock& tag, bool) {
    CStage* display = stage_;
    std::shared_ptr<CLayerSet> layer =
        display ? display->rootLayer->findLayer(tag.getAttribute("id")) : nullptr;
    if (!layer) {
        context_.logLayerNotFound(tag);
        return;
    }
    layer->beginDrag();
}

void CLayerTags::tagFlip(CScriptBlock&, bool) {
    if (context_.getDebugSkipTarget() == 0) context_.getStage().flip();
}

void CLayerTags::tagLyprop(CScriptBlock& tag, bool replay) {
    // A misspelt property ("alpah") would change nothing without a word. A handler's block carries
    // the handler's own attributes and a replayed record was checked when it ran, so only a
    // script's line is read.
    if (!replay && tag.getLine() > 0) {
        static const char* const kLayerOnly[] = {
            "id",       "clickablethreshold",  "draggable",
            "dragarea", "intermediate_render", "intermediate_render_mask"};
        for (const auto& [name, value] : tag.getAttributes()) {
            if (isLayerProperty(name) ||
                std::find(std::begin(kLayerOnly), std::end(kLayerOnly), name) != std::end(kLayerOnly))
                continue;
            context_.logAttribute(LOG_LEVEL_WARNING, tag, name, value,
                                  platform::utf8ToGame("このタグにこの属性はありません。"));
        }
    }
    CStage* display = stage_;
    const CLayerTarget target =
        display ? findLayerTarget(display->rootLayer, tag.getAttribute("id")) : CLayerTarget{};
    const CScriptBlock::Attributes& attributes = tag.getAttributes();
    if (target.layer) {
        const std::shared_ptr<CVelorinLayer>& layer = target.layer;
        setLayerProperties(layer->getWritablePage(), attributes);
        if (tag.hasAttribute("clickablethreshold")) {
            layer->setClickableThreshold(attributeToInt(tag.getAttribute("clickablethreshold")));
        }
        if (tag.hasAttribute("draggable"))
            layer->setDraggable(attributeToFlag(tag.getAttribute("draggable")));
        CRect area;
        if (tag.hasAttribute("dragarea") && parseDragArea(tag.getAttribute("dragarea"), area))
            layer->setDragArea(area);
        if (tag.hasAttribute("intermediate_render")) {
            const bool on = attributeToFlag(tag.getAttribute("intermediate_render"));
            layer->setIntermediateRender(on);
            if (on) {
                std::shared_ptr<ISurface> mask;
                if (tag.hasAttribute("intermediate_render_mask")) {
                    mask = display->surfaceManager->getSurface(tag.getAttribute("intermediate_render_mask"),
                                                               ImageUse::LEVELS);
                }
                layer->setMask(mask);
            }
        }
        if (tag.hasAttribute("alpha")) layer->setRememberedAlpha(attributeToInt(tag.getAttribute("alpha")));
    } else if (target.messageLayer && display->getMessageLayer(target.messageLayerName)) {
        setLayerProperties(display->getMessageLayer(target.messageLayerName), attributes);
    } else {
        context_.logLayerNotFound(tag);
        return;
    }
    if (!replay) scene_.records.recordLayerTag(tag, {}, true);
}

}  // namespace velorin
