#include "display/tags/image_edit_tags.h"

#include <cstring>
#include <memory>
#include <string>

#include "display/stage.h"
#include "display/tags/layer_records.h"
#include "display/velorin_layer.h"
#include "foundation/file_guard.h"
#include "foundation/file_name.h"
#include "foundation/os_functions.h"
#include "foundation/text.h"
#include "graphics/image_filters.h"
#include "graphics/png_save.h"
#include "graphics/png_writer.h"
#include "graphics/surface_lock.h"
#include "platform/system/charset.h"
#include "script/values/attribute_values.h"

namespace velorin {

namespace {

constexpr char kNoSurface[] = "このレイヤーにはサーフェイスがありません。";
constexpr char kNoPixels[] = "このレイヤーはピクセル操作できません。";
constexpr char kEconomized[] =
    "この画像は別のレイヤーに economize=\"1\" で読み込まれているため、使用できません。";
constexpr char kWriteFailed[] = "ファイルを保存できません。";

// Makes the layer's surface its own before it is written: the cache forgets it when no other layer
// shows it, else the layer gets a private copy. Returns the surface to edit (locked by the caller
// afterwards), or null when no copy can be made.
std::shared_ptr<ISurface> detachFromCache(CLayerSet& layer, const std::shared_ptr<ISurface>& surface,
                                          CSurfaceManager& cache, IGraphicsRenderer& renderer) {
    cache.releaseSurface(surface.get());
    if (cache.getRefCount(surface.get()) == 0) {
        for (const auto& [name, cached] : cache.getCacheMap()) {
            if (cached.get() == surface.get()) {
                cache.discardCached(name);
                break;
            }
        }
        return surface;
    }
    std::shared_ptr<CSurface> copy = renderer.createSurface();
    if (!copy || copy->create(surface->getWidth(), surface->getHeight(), surface->getPixelBits(), 0))
        return nullptr;
    {
        SurfaceLock from(*surface);
        SurfaceLock to(*copy);
        const size_t pitch = size_t(surface->getPitch());
        for (int y = 0; y < surface->getHeight(); ++y)
            std::memcpy(copy->getLine(y), surface->getLine(y), pitch);
        copy->commitPixels();
    }
    // A new surface drops the layer's mask; the edit keeps it (and the cache reference it holds).
    const std::shared_ptr<ISurface> mask = layer.getMask();
    layer.setSurface(copy);
    if (mask) layer.setMask(mask);
    return copy;
}

}  // namespace

void CImageEditTags::registerTags(CTagTable& table) {
    table.add("lyedit", this, &CImageEditTags::tagLyedit, kDataTag);
    table.add("lysave", this, &CImageEditTags::tagLysave, CTagCode{REACH_GAME, {{"file", CODE_SAVE_FILE}}});
}

void CImageEditTags::logAbout(int level, const CScriptBlock& tag, const char* key, const char* message) {
    context_.logAttribute(level, tag, key, tag.getAttribute(key), platform::utf8ToGame(message));
}

std::shared_ptr<CLayerSet> CImageEditTags::findPictureLayer(const CScriptBlock& tag,
                                                            std::shared_ptr<ISurface>& surface) {
    std::shared_ptr<CLayerSet> layer =
        stage_ ? stage_->rootLayer->findLayer(tag.getAttribute("id")) : nullptr;
    if (!layer) {
        context_.logLayerNotFound(tag);
        return nullptr;
    }
    surface = layer->getSurface();
    if (!surface) {
        logAbout(LOG_LEVEL_WARNING, tag, "id", kNoSurface);
        return nullptr;
    }
    return layer;
}

void CImageEditTags::tagLyedit(CScriptBlock& tag, bool replay) {
    std::shared_ptr<ISurface> surface;
    std::shared_ptr<CLayerSet> layer = findPictureLayer(tag, surface);
    if (!layer) return;
    {
        // A surface without pixel memory, or of one byte per pixel, which the filters do not read.
        SurfaceLock lock(*surface);
        if (!surface->getLine(0) || surface->getBytesPerPixel() != 4) {
            logAbout(LOG_LEVEL_WARNING, tag, "id", kNoPixels);
            return;
        }
    }
    CSurfaceManager& cache = *stage_->surfaceManager;
    surface = detachFromCache(*layer, surface, cache, *stage_->getRenderer());
    if (!surface) {
        logAbout(LOG_LEVEL_WARNING, tag, "id", kNoPixels);
        return;
    }

    const std::string& mode = tag.getAttribute("mode");
    {
        SurfaceLock lock(*surface);
        if (mode == "negative") {
            filterNegative(*surface);
        } else if (mode == "gray") {
            filterGray(*surface);
        } else if (mode == "sepia") {
            filterSepia(*surface);
        } else if (mode == "add") {
            filterAdd(*surface, hexToUint(tag.getAttribute("color")));
        } else if (mode == "multiply") {
            filterMultiply(*surface, hexToUint(tag.getAttribute("color")));
        } else if (mode == "blend") {
            // The image stays alive through this reference; the cache need not count it.
            std::shared_ptr<ISurface> image = cache.getSurface(tag.getAttribute("file"));
            if (!image) {
                context_.logFileNotFound(tag, "file");
                return;
            }
            cache.releaseSurface(image.get());
            SurfaceLock imageLock(*image);
            if (!image->getLine(0)) {
                logAbout(LOG_LEVEL_WARNING, tag, "file", kEconomized);
                return;
            }
            blendImageOnto(*surface, *image, attributeToInt(tag.getAttribute("left")),
                           attributeToInt(tag.getAttribute("top")));
        }
        surface->commitPixels();
    }
    // The layer's picture changed behind its back: what the renderer made of it is stale.
    layer->addDirtyFlags(DIRTY_CONTENT);
    if (!replay) {
        if (CLayerTagRecords* records = findLayerRecords(context_))
            records->appendTag(tag.getAttribute("id"), tag);
    }
}

void CImageEditTags::tagLysave(CScriptBlock& tag, bool) {
    std::shared_ptr<ISurface> surface;
    if (!findPictureLayer(tag, surface)) return;
    // Scripts name files inside the save folder only, and never the game's code or settings.
    PngSave save;
    switch (savePngToSaveFolder(tag.getAttribute("file"), surface, save)) {
        case PngSaveResult::WRITTEN:
            // A layer made later from this file reads what was just written, not a cached older picture.
            stage_->surfaceManager->forgetFile(save.path);
            return;
        case PngSaveResult::REFUSED:
            // The attribute is in the line already; the reason follows the tag's own message.
            logAbout(LOG_LEVEL_ERROR, tag, "file",
                     (std::string(kWriteFailed) + " (" + save.why + ")").c_str());
            return;
        default:
            logAbout(LOG_LEVEL_ERROR, tag, "file", kWriteFailed);
            return;
    }
}

}  // namespace velorin
