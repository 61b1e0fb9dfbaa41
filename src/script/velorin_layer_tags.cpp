// CVelorin: the tags that build the layer tree ("lyc", "lydel", "animedel", "lydrag", "flip") and
// set layer properties ("lyprop").
#include <string>
#include <vector>

#include "display/stage.h"
#include "display/velorin_layer.h"
#include "script/attribute_values.h"
#include "script/layer_properties.h"
#include "script/layer_tag_records.h"
#include "script/velorin.h"

namespace velorin {

namespace {

// Log levels: failures, missing layers, and the surface trace of debug mode.
constexpr int kLevelError = 1;
constexpr int kLevelLayer = 2;
constexpr int kLevelTrace = 3;

// The colour text as an unsigned hexadecimal number: an optional "0x", digits up to the first other
// character.
uint32_t readColor(const std::string& text) {
    // For example, "0xFF8000" gives 0xFF8000, and "12g4" stops at 'g' and gives 0x12. With more
    // than eight digits, only the last eight remain, because the unsigned value wraps.
    size_t i = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) i = 2;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

// The names of one surface map, each followed by ", ", and their bytes.
std::string describeSurfaces(const CSurfaceManager::SurfaceMap& map, float& bytes) {
    std::string names;
    bytes = 0.0f;
    for (const auto& [name, surface] : map) {
        names += name + ", ";
        // A null surface is listed by name but adds no bytes.
        if (surface) bytes += static_cast<float>(surface->getByteSize());
    }
    return names;
}

}  // namespace

void CVelorin::logLayerNotFound(const CScriptBlock& tag) {
    log(kLevelLayer, "%s(%d): [%s id=\"%s\"] %s", currentCaret.file.c_str(), tag.getLine(),
        tag.getName().c_str(), tag.getAttribute("id").c_str(), texts.layerNotFound.c_str());
}

void CVelorin::logFileNotFound(const CScriptBlock& tag, const char* key) {
    log(kLevelError, "%s(%d): [%s %s=\"%s\"] %s", currentCaret.file.c_str(), tag.getLine(),
        tag.getName().c_str(), key, tag.getAttribute(key).c_str(), texts.fileNotFound.c_str());
}

// The picture comes from the cache by "file", or failing that from a solid surface built from
// width, height and color. An optional 8-bit mask is then attached. The layer is stored under
// "id", and the tag is recorded unless this is a replay.
void CVelorin::tagLyc(CScriptBlock& tag, bool replay) {
    CStage* display = stage->getDisplayStage();
    if (!display) return;
    const std::string& id = tag.getAttribute("id");
    std::shared_ptr<IGraphicsRenderer> renderer = display->getRenderer();
    std::shared_ptr<CSurfaceManager> cache = display->surfaceManager;
    std::shared_ptr<CLayer> image;

    // Passing the same tag to tagLydel removes whatever stands under this id.
    if (debugSkipTarget != 0) {
        // A debug skip builds the tree without reading pictures: the layer stands where it belongs
        // so that later tags find it, and shows nothing.
        tagLydel(tag, replay);
        image = renderer->createLayer();
    } else {
        std::shared_ptr<ISurface> surface = cache->getSurface(tag.getAttribute("file"));
        if (!surface) {
            // All three attributes are needed to build the solid surface.
            if (!tag.hasAttribute("width") || !tag.hasAttribute("height") || !tag.hasAttribute("color")) {
                logFileNotFound(tag, "file");
                return;
            }
            const std::string& color = tag.getAttribute("color");
            surface = renderer->createSurface();
            // A size the surface refuses (not above 0, or too large) is reported as a missing file is.
            if (surface->create(attributeToInt(tag.getAttribute("width")),
                                attributeToInt(tag.getAttribute("height")),
                                color.size() == 6 ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32, 0)) {
                log(kLevelError, "%s(%d): [%s width=\"%s\" height=\"%s\"] %s", currentCaret.file.c_str(),
                    tag.getLine(), tag.getName().c_str(), tag.getAttribute("width").c_str(),
                    tag.getAttribute("height").c_str(), texts.badParameter.c_str());
                return;
            }
            // The fill happens between lock and unlock, and commitPixels is called before the
            // unlock.
            surface->lock();
            surface->fill(readColor(color));
            surface->commitPixels();
            surface->unlock();
        }
        std::shared_ptr<ISurface> mask;
        if (tag.hasAttribute("mask")) {
            mask = cache->getSurface(tag.getAttribute("mask"));
            // A mask that is missing or not 8-bit is reported under "mask". The surfaces already
            // taken from the cache are then released.
            if (!mask || mask->getPixelBits() != ISurface::PIXEL_BITS_8) {
                logFileNotFound(tag, "mask");
                cache->releaseSurface(surface.get());
                if (mask) cache->releaseSurface(mask.get());
                return;
            }
        }
        // Only the exact text "1" switches this on.
        if (tag.getAttribute("economize") == "1") {
            surface->economize();
            if (mask) mask->economize();
        }
        image = renderer->createLayer();
        // A renderer that gives no layer releases both surfaces and leaves the old layer in place.
        if (!image) {
            cache->releaseSurface(surface.get());
            if (mask) cache->releaseSurface(mask.get());
            return;
        }
        image->setSurface(surface);
        if (mask) image->setMask(mask);
        // The anchor is the centre; for example, a 640x480 picture anchors at 320, 240.
        image->setAnchorX(image->getWidth() / 2);
        image->setAnchorY(image->getHeight() / 2);
        // The old layer goes only now, so that a picture that cannot be read leaves it standing.
        tagLydel(tag, replay);
    }
    // The guard covers a null layer from the debug branch as well.
    if (image) display->rootLayer->setLayer(id, std::make_shared<CVelorinLayer>(renderer, cache, image));
    if (!replay) {
        // setTag stores this tag for the id.
        if (CLayerTagRecords* records = layerRecords()) records->setTag(id, tag);
    }
}

void CVelorin::tagLydel(CScriptBlock& tag, bool replay) {
    CStage* display = stage->getDisplayStage();
    if (!display) return;
    std::vector<std::string> removed;
    // deleteLayers fills removed with the path of every layer it deleted. The records of those
    // paths are erased so that a load does not rebuild them.
    display->deleteLayers(tag.getAttribute("id"), &removed);
    if (!replay) {
        if (CLayerTagRecords* records = layerRecords()) {
            for (const std::string& path : removed) records->erasePath(path);
        }
    }
    if (debugMode == 0) return;
    // What the surface cache still holds, to follow the memory a game's pictures take.
    float bytes = 0.0f;
    std::string names = describeSurfaces(display->surfaceManager->getActiveMap(), bytes);
    // The byte sums are divided by 1024 twice to give megabytes.
    log(kLevelTrace, "Active(%fMB): %s", bytes / 1024.0 / 1024.0, names.c_str());
    names = describeSurfaces(display->surfaceManager->getCacheMap(), bytes);
    log(kLevelTrace, "Cache (%fMB): %s", bytes / 1024.0 / 1024.0, names.c_str());
}

void CVelorin::tagLydrag(CScriptBlock& tag, bool) {
    CStage* display = stage->getDisplayStage();
    std::shared_ptr<CLayerSet> layer =
        display ? display->rootLayer->findLayer(tag.getAttribute("id")) : nullptr;
    // A missing stage is reported the same way as a missing layer.
    if (!layer) {
        logLayerNotFound(tag);
        return;
    }
    layer->beginDrag();
}

void CVelorin::tagFlip(CScriptBlock&, bool) {
    // No flip is done while a debug skip is running.
    if (debugSkipTarget == 0) stage->flip();
}

void CVelorin::tagLyprop(CScriptBlock& tag, bool replay) {
    CStage* display = stage->getDisplayStage();
    // The target is either an engine layer or a message layer. Without a stage it is empty and the
    // tag ends in the not-found log.
    const CLayerTarget target =
        display ? findLayerTarget(display->rootLayer, tag.getAttribute("id")) : CLayerTarget{};
    const CScriptBlock::Attributes& attributes = tag.getAttributes();
    // Engine layers take the common properties plus threshold, dragging, intermediate rendering
    // and alpha. Message layers take only the common properties.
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
            // Turning the mode on always replaces the mask. Without the attribute, or when the
            // cache lacks the file, the new mask is null. Turning the mode off leaves the mask
            // untouched.
            if (on) {
                std::shared_ptr<ISurface> mask;
                if (tag.hasAttribute("intermediate_render_mask")) {
                    mask = display->surfaceManager->getSurface(tag.getAttribute("intermediate_render_mask"));
                }
                layer->setMask(mask);
            }
        }
        if (tag.hasAttribute("alpha")) layer->setRememberedAlpha(attributeToInt(tag.getAttribute("alpha")));
    } else if (target.messageLayer && display->getMessageLayer(target.messageLayerName)) {
        setLayerProperties(display->getMessageLayer(target.messageLayerName), attributes);
    } else {
        logLayerNotFound(tag);
        return;
    }
    if (!replay) {
        // Only tags that found their target are recorded.
        if (CLayerTagRecords* records = layerRecords()) records->recordLayerTag(tag, {}, true);
    }
}

}  // namespace velorin
