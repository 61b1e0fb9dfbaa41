#include "save/tags/save_tags.h"

#include <string_view>

#include "display/stage.h"
#include "foundation/file_guard.h"
#include "foundation/file_name.h"
#include "foundation/os_functions.h"
#include "graphics/png_save.h"
#include "graphics/surface_manager.h"
#include "platform/files/fs.h"
#include "platform/system/charset.h"
#include "save/save_data.h"
#include "save/save_file.h"
#include "script/tag_table.h"
#include "script/values/attribute_values.h"

namespace velorin {

void CSaveTags::registerTags(CTagTable& table) {
    const CTagCode savesFile{REACH_GAME, {{"file", CODE_SAVE_FILE}}};
    table.add("save", this, &CSaveTags::tagSave, savesFile);
    table.add("load", this, &CSaveTags::tagLoad, savesFile);
    table.add("autosave", this, &CSaveTags::tagAutosave);
    table.add("takess", this, &CSaveTags::tagTakess);
    table.add("savess", this, &CSaveTags::tagSavess, savesFile);
}

void CSaveTags::tagSave(CScriptBlock& tag, bool) {
    // Without a file only the two global files are written.
    context_.getSaveData().save(tag.getAttribute("file"), true, true);
}

void CSaveTags::tagLoad(CScriptBlock& tag, bool replay) {
    if (context_.getSaveData().load(tag.getAttribute("file"), true)) return;
    // The rebuilt screen is revealed through the transition the tag describes, or at once: the
    // replayed layers wait behind the shown ones as any new layer does until a flip.
    if (tag.hasAttribute("type")) {
        CScriptBlock transition = tag;
        transition.setName("trans");
        context_.execTag(std::move(transition), replay);
        // A transition that started flips at its end. One that the transition tag refused (a type
        // it does not know, a rule picture it cannot use) would leave the loaded screen hidden, so
        // it is shown at once; after an immediate one the flip is done and another changes nothing.
        if (stage_ && stage_->transitionMode != CStage::TRANSITION_NONE) return;
    }
    if (stage_) stage_->flip();
}

void CSaveTags::tagAutosave(CScriptBlock& tag, bool) {
    const std::string allow = tag.getAttribute("allow");
    if (allow != "0" && allow != "1" && allow != "2") return;
    context_.getSaveData().setAutosaveMode(allow[0] - '0');
}

void CSaveTags::tagTakess(CScriptBlock&, bool) {
    if (stage_) stage_->takeScreenshot();
}

void CSaveTags::tagSavess(CScriptBlock& tag, bool) {
    const std::string& script = context_.getCaret().file;
    const int width = tag.hasAttribute("width") ? attributeToInt(tag.getAttribute("width"))
                                                : (stage_ ? stage_->getScreenWidth() : 0);
    const int height = tag.hasAttribute("height") ? attributeToInt(tag.getAttribute("height"))
                                                  : (stage_ ? stage_->getScreenHeight() : 0);
    if (width < 1 || height < 1) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): %s", script.c_str(), tag.getLine(),
                     platform::utf8ToGame("不正なパラメータです。").c_str());
        return;
    }
    const std::string file = tag.getAttribute("file");
    std::shared_ptr<CSurface> shot = stage_ ? stage_->captureScreen(width, height) : nullptr;
    // Thumbnails are save files: kept inside the save directory, never over the game's code or
    // settings, and replaced whole. The name is judged before the tag's own order of complaints.
    PngSave save;
    const PngSaveResult result = savePngToSaveFolder(file, shot, save);
    if (result == PngSaveResult::REFUSED) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): screenshot %s: %s; not written", script.c_str(), tag.getLine(),
                     shownName(save.name).c_str(), save.why.c_str());
        return;
    }
    if (!shot) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): %s", script.c_str(), tag.getLine(),
                     platform::utf8ToGame("takessタグを実行せずにsavessタグが実行されました。").c_str());
        return;
    }
    if (result == PngSaveResult::NOT_ENCODED) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): screenshot %s cannot be encoded", script.c_str(),
                     tag.getLine(), save.name.c_str());
        return;
    }
    if (result == PngSaveResult::NOT_WRITTEN) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): screenshot %s cannot be written (%s); the previous file stays",
                     script.c_str(), tag.getLine(), save.name.c_str(), save.why.c_str());
        return;
    }
    // A layer made later from this file, by any name that reaches it (through "s.savepath", with or
    // without ".png"), reads the new picture rather than a cached older one.
    if (stage_ && stage_->surfaceManager) stage_->surfaceManager->forgetFile(save.path);
}

}  // namespace velorin
