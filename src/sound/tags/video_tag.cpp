/*
 * Handles the "video" tag in two forms chosen by "id". Without it, a full-window movie plays
 * through the stage's movie player and the script then waits in the video status. With it, a frame
 * movie is opened from a pack file and stored as a new image layer. Failures log one of three
 * messages at the tag's position.
 */
#include "sound/tags/video_tag.h"

#include <vector>

#include "display/stage.h"
#include "display/tags/layer_records.h"
#include "display/tags/layer_removal.h"
#include "display/tags/layer_storing.h"
#include "display/velorin_layer.h"
#include "foundation/file_guard.h"
#include "foundation/pack_file.h"
#include "platform/files/fs.h"
#include "platform/system/charset.h"
#include "script/values/attribute_values.h"
#include "script/values/velorin_variables.h"
#include "sound/mjv.h"
#include "sound/video.h"

namespace velorin {

void CVideoTag::registerTags(CTagTable& table) { table.add("video", this, &CVideoTag::tagVideo, kDataTag); }

void CVideoTag::tagVideo(CScriptBlock& tag, bool replay) {
    if (tag.hasAttribute("id")) {
        playInLayer(tag, replay);
    } else {
        playFullWindow(tag);
    }
}

// Logs with the caret's script file and the tag's line; the text is converted from UTF-8 to the
// game's charset first.
void CVideoTag::logFile(const CScriptBlock& tag, const std::string& text) {
    context_.log(LOG_LEVEL_ERROR, "%s(%d): [%s file=\"%s\"] %s", context_.getCaret().file.c_str(),
                 tag.getLine(), tag.getName().c_str(), tag.getAttribute("file").c_str(),
                 platform::utf8ToGame(text).c_str());
}

void CVideoTag::playFullWindow(CScriptBlock& tag) {
    // While a debug skip runs, the movie is neither played nor waited for, and skipMode_ keeps its
    // previous value.
    if (context_.getDebugSkipTarget() != 0) return;
    const int volume = context_.getVariables().getInt("s.videovol");
    const std::string& file = tag.getAttribute("file");
    // The player opens the game's data by its name; a name the guard refuses, or one that lands in
    // the save folder (which the player cannot reach through the folder's handle), is not played.
    const std::optional<platform::CGuardedPath> path = CFileGuard::readPath(CFileRoots::fromSettings(), file);
    const bool playable = path && !path->inSaveFolder();
    // A movie that cannot play still enters the wait: its completion, posted at once, ends it.
    if (!stage_ || !playable || stage_->movie->play(path->relative(), volume)) {
        // The message is picked after the fact. A name of kMaxPathBytes bytes or more reads as too
        // long even if the file exists. A missing or save-folder file reads as not found. Anything
        // else reads as an unsupported format.
        if (file.size() >= CVideo::kMaxPathBytes) {
            logFile(tag, "ファイル名が長すぎます。");
        } else if (!playable || !platform::isRegularFile(*path)) {
            logFile(tag, "指定されたファイルは見つかりません。");
        } else {
            logFile(tag, "指定されたファイルは非対応形式です。");
        }
    }
    // Without a "skip" attribute the mode is 1, so the click role or skipping ends the movie.
    skipMode_ = tag.hasAttribute("skip") ? attributeToInt(tag.getAttribute("skip")) : 1;
    context_.setStatus(STATUS_VIDEO);
}

void CVideoTag::playInLayer(CScriptBlock& tag, bool replay) {
    if (!stage_) return;
    const std::string& id = tag.getAttribute("id");
    const std::string& name = tag.getAttribute("file");
    auto file = std::make_shared<CVelorinPackFile>();
    const std::optional<platform::CGuardedPath> path = CFileGuard::readPath(CFileRoots::fromSettings(), name);
    // The name is tried as given, then with ".mjv" appended; only when both opens fail is the file
    // reported missing.
    if (!path || (file->open(*path) && file->open(path->withSuffix(".mjv")))) {
        logFile(tag, "指定されたファイルは見つかりません。");
        return;
    }
    std::shared_ptr<IGraphicsRenderer> renderer = stage_->getRenderer();
    auto movie = std::make_shared<CMjv>();
    std::shared_ptr<CSurface> surface = renderer->createSurface();
    const bool loop = isSwitchOn(tag, "loop");
    std::shared_ptr<CLayer> image = renderer->createLayer();
    if (!image || movie->open(surface, file, loop)) {
        logFile(tag, "指定されたファイルは非対応形式です。");
        return;
    }
    image->setSurface(surface);
    // The anchor is the surface's centre, e.g. (320, 240) for a 640 x 480 movie.
    image->setAnchorX(surface->getWidth() / 2);
    image->setAnchorY(surface->getHeight() / 2);
    // The old layer goes only now, so that a movie that cannot play leaves it standing.
    if (ILayerRemoval* layers = context_.findModule<ILayerRemoval>()) {
        // With a layer-removal module, the removal follows the tag and the replay flag; without
        // one, the stage deletes whatever stands at the id.
        layers->deleteLayers(tag, replay);
    } else {
        stage_->deleteLayers(id);
    }
    storeTagLayer(context_, *stage_, tag,
                  std::make_shared<CVelorinLayer>(renderer, stage_->surfaceManager, image, movie));
    // A replay records nothing; otherwise the tag is kept under its id in the layer records.
    if (!replay) {
        if (CLayerTagRecords* records = findLayerRecords(context_)) records->setTag(id, tag);
    }
}

}  // namespace velorin
