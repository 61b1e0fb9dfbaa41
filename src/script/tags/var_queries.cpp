// The var tag's queries: screen and window state, message layers, recorded tags, the backlog,
// layers, sounds, files and fonts. None of them logs but for a file name the file guard refuses; a
// query that finds nothing sets nothing unless it has an answer of its own for that.
#include <boost/crc.hpp>
#include <map>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "display/display_object.h"
#include "display/layer_set.h"
#include "display/stage.h"
#include "display/stage_port.h"
#include "display/velorin_layer.h"
#include "foundation/dynamic_variables.h"
#include "foundation/file.h"
#include "foundation/file_guard.h"
#include "foundation/fixed_point.h"
#include "foundation/os_functions.h"
#include "foundation/pack_file.h"
#include "foundation/text.h"
#include "platform/window/window.h"
#include "script/tags/var_operations.h"
#include "script/tags/var_tag.h"
#include "script/values/attribute_values.h"
#include "script/values/file_time_format.h"
#include "script/values/velorin_variables.h"
#include "sound/sound_port.h"
#include "text/backlog_port.h"
#include "text/message_state.h"
#include "text/message_tag_records.h"

namespace velorin {

namespace {

// File checksums read this much at a time, so a large file never sits in memory whole.
constexpr size_t kCrcBlockSize = 1048576;

// The stage size; a stand-in screen without a stage has the size the settings give the stage.
void screenWidth(CVarTag& var, const CScriptBlock& tag) {
    const CStage* display = var.stage();
    var.variables().setInt(resultName(tag),
                           display ? display->getScreenWidth() : var.context().getSettings().width);
}

void screenHeight(CVarTag& var, const CScriptBlock& tag) {
    const CStage* display = var.stage();
    var.variables().setInt(resultName(tag),
                           display ? display->getScreenHeight() : var.context().getSettings().height);
}

void fullscreen(CVarTag& var, const CScriptBlock& tag) {
    var.variables().setInt(resultName(tag),
                           var.context().getWindow() && var.context().getWindow()->isFullscreen() ? 1 : 0);
}

void minimize(CVarTag& var, const CScriptBlock& tag) {
    const bool iconic =
        var.context().getWindow() && platform::isIconic(var.context().getWindow()->getHandle());
    var.variables().setInt(resultName(tag), iconic ? 1 : 0);
}

void messageLayerWidth(CVarTag& var, const CScriptBlock& tag) {
    if (IMessageLayer* layer = var.context().getStage().getCurrentMessageLayer()) {
        var.variables().setInt(resultName(tag), layer->getMaxLineWidth());
    }
}

void messageLayerHeight(CVarTag& var, const CScriptBlock& tag) {
    if (IMessageLayer* layer = var.context().getStage().getCurrentMessageLayer()) {
        var.variables().setInt(resultName(tag), layer->getTextHeight());
    }
}

// name.0, name.1, ...: the font styles first when asked for, then the tags; name.size counts both.
void writeTagListing(CVarTag& var, const std::string& name, bool withFonts,
                     const std::vector<std::string>& fonts, const std::vector<std::string>& tags) {
    size_t count = 0;
    if (withFonts) {
        for (const std::string& style : fonts) var.variables().setString(itemName(name, count++), style);
    }
    for (const std::string& text : tags) var.variables().setString(itemName(name, count++), text);
    var.variables().setInt(name + ".size", static_cast<int32_t>(count));
}

void messageTags(CVarTag& var, const CScriptBlock& tag) {
    std::vector<std::string> fonts;
    std::vector<std::string> tags;
    const IMessageTagRecords* records = var.context().findModule<IMessageTagRecords>();
    if (!records || records->getMessageTagRecord(tag.getAttribute("id"), fonts, tags)) return;
    writeTagListing(var, resultName(tag), isSwitchOn(tag, "allfont"), fonts, tags);
}

void backlogSize(CVarTag& var, const CScriptBlock& tag) {
    const CMessageState* messages = findMessageState(var.context());
    var.variables().setInt(resultName(tag),
                           messages ? static_cast<int32_t>(messages->backlog->getPageCount()) : 0);
}

void backlogTags(CVarTag& var, const CScriptBlock& tag) {
    // Read as unsigned, a negative page lies beyond every backlog.
    const uint32_t page = static_cast<uint32_t>(attributeToInt(tag.getAttribute("page")));
    const CMessageState* messages = findMessageState(var.context());
    if (!messages || page >= messages->backlog->getPageCount()) return;
    std::vector<std::string> fonts;
    std::vector<std::string> tags;
    messages->backlog->getPageTexts(page, fonts, tags);
    writeTagListing(var, resultName(tag), isSwitchOn(tag, "allfont"), fonts, tags);
}

// prefix + "left" ... "visible", in this order; the scales in percent.
void writeLayerRecord(CVarTag& var, const std::string& prefix, const IDisplayObject& page) {
    CVelorinVariables& variables = var.variables();
    variables.setInt(prefix + "left", page.getX());
    variables.setInt(prefix + "top", page.getY());
    variables.setInt(prefix + "width", page.getWidth());
    variables.setInt(prefix + "height", page.getHeight());
    variables.setInt(prefix + "alpha", page.getAlpha());
    variables.setInt(prefix + "xscale", fixedToPercent(page.getXScale()));
    variables.setInt(prefix + "yscale", fixedToPercent(page.getYScale()));
    variables.setInt(prefix + "rotate", page.getRotate());
    variables.setInt(prefix + "layermode", page.getLayerMode());
    variables.setInt(prefix + "visible", page.isVisible() ? 1 : 0);
}

// A layer's properties are those of its current page, the one the layer tags edit.
void layerInfo(CVarTag& var, const CScriptBlock& tag) {
    const std::string prefix = resultName(tag) + ".";
    CStage* display = var.stage();
    std::shared_ptr<CVelorinLayer> root = display ? display->rootLayer : nullptr;
    if (tag.hasAttribute("id")) {
        std::shared_ptr<CLayerSet> layer = root ? root->findLayer(tag.getAttribute("id")) : nullptr;
        std::shared_ptr<IDisplayObject> page = layer ? layer->getCurrentPage() : nullptr;
        if (page) writeLayerRecord(var, prefix, *page);
        return;
    }
    // An ordered map, so that a listing comes out the same on every run.
    CVelorinLayer::LayerMap layers;
    if (root) root->collectAllLayers("", layers);
    var.variables().setInt(prefix + "size", static_cast<int32_t>(layers.size()));
    const bool byPath = tag.getAttribute("style") == "map";
    size_t index = 0;
    for (const auto& [path, layer] : layers) {
        const std::string record = prefix + (byPath ? path : toString(static_cast<uint32_t>(index))) + ".";
        ++index;
        var.variables().setString(record + "id", path);
        if (std::shared_ptr<IDisplayObject> page = layer->getCurrentPage())
            writeLayerRecord(var, record, *page);
    }
}

void writeSoundState(CVarTag& var, const std::string& prefix, ISoundSet* set, int id) {
    var.variables().setInt(prefix + "playing", set ? set->isPlaying(id) : 0);
    var.variables().setInt(prefix + "gain", set ? set->getVolume(id) : -1);
    var.variables().setInt(prefix + "pan", set ? set->getPan(id) : 0);
}

void soundInfo(CVarTag& var, const CScriptBlock& tag) {
    const std::string& name = resultName(tag);
    const CSoundSets* sounds = findSoundSets(var.context());
    if (!sounds) return;
    if (tag.hasAttribute("id")) {
        auto effect = sounds->effectIds.find(tag.getAttribute("id"));
        if (effect == sounds->effectIds.end()) {
            var.variables().setInt(name + ".playing", 0);
        } else {
            writeSoundState(var, name + ".", sounds->se.get(), effect->second);
        }
        return;
    }
    writeSoundState(var, name + ".", sounds->bgm.get(), sounds->musicId);
    var.variables().setInt(name + ".size", static_cast<int32_t>(sounds->effectIds.size()));
    size_t index = 0;
    for (const auto& [effectName, id] : sounds->effectIds) {
        const std::string item = itemName(name, index++);
        var.variables().setString(item + ".id", effectName);
        writeSoundState(var, item + ".", sounds->se.get(), id);
    }
}

void fileExist(CVarTag& var, const CScriptBlock& tag) {
    // A name that the guard refuses names nothing the game may look at: it does not exist.
    const CFileRoots roots = CFileRoots::fromSettings();
    const std::string& name = tag.getAttribute("file");
    const std::optional<platform::CGuardedPath> path =
        isSwitchOn(tag, "save") ? CFileGuard::savedPath(roots, name) : CFileGuard::readPath(roots, name);
    CVelorinPackFile file;
    const bool missing = !path || file.open(*path);
    file.close();
    var.variables().setInt(resultName(tag), missing ? 0 : 1);
}

void fileUpdateTime(CVarTag& var, const CScriptBlock& tag) {
    const std::string& file = tag.getAttribute("file");
    const char* refused = nullptr;
    if (!formatFileTime(var.variables(), resultName(tag), file, tag.getAttribute("format"), &refused)) return;
    var.variables().setString(resultName(tag), tag.getAttribute("noexist"));
    // A name that reaches outside the game is no missing file: it may be a save's probe.
    if (refused && !file.empty()) var.context().logFileRefused(tag, "file", refused);
}

// The standard CRC-32 of a disk file (the packs are not searched). True when it cannot be opened.
bool fileCrc32(const std::string& name, uint32_t& crc) {
    const std::optional<platform::CGuardedPath> path = CFileGuard::readPath(CFileRoots::fromSettings(), name);
    CFile file;
    if (!path || file.open(*path)) return true;
    boost::crc_32_type sum;
    std::vector<char> block(kCrcBlockSize);
    for (size_t count; (count = file.read(block.data(), block.size())) != 0;)
        sum.process_bytes(block.data(), count);
    crc = sum.checksum();
    return false;
}

void fileCrc(CVarTag& var, const CScriptBlock& tag) {
    uint32_t crc = 0;
    const bool missing = fileCrc32(tag.getAttribute("file"), crc);
    var.variables().setString(
        resultName(tag),
        missing ? std::string() : toHexString(crc, isSwitchOn(tag, "zerox"), isSwitchOn(tag, "caps")));
}

// Japanese outline fonts; the vertical forms (names that begin with "@") only when asked for, and
// then only they.
void fonts(CVarTag& var, const CScriptBlock& tag) {
    std::vector<std::string> families;
    enumerateFonts(families, false, true, isSwitchOn(tag, "monospace"), true);
    const bool vertical = isSwitchOn(tag, "vertical");
    const std::string& name = resultName(tag);
    size_t count = 0;
    for (const std::string& family : families) {
        const bool isVertical = !family.empty() && family[0] == '@';
        if (isVertical == vertical) var.variables().setString(itemName(name, count++), family);
    }
    var.variables().setInt(name + ".size", static_cast<int32_t>(count));
}

constexpr CVarOperationEntry kQueries[] = {
    {"screen_width", screenWidth},
    {"screen_height", screenHeight},
    {"fullscreen", fullscreen},
    {"minimize", minimize},
    {"get_message_layer_width", messageLayerWidth},
    {"get_message_layer_height", messageLayerHeight},
    {"get_message_tags", messageTags},
    {"get_backlog_size", backlogSize},
    {"get_backlog_tags", backlogTags},
    {"get_layer_info", layerInfo},
    {"get_sound_info", soundInfo},
    {"file_exist", fileExist},
    {"file_update_time", fileUpdateTime},
    {"file_crc", fileCrc},
    {"get_font", fonts},
};

}  // namespace

std::span<const CVarOperationEntry> getVarQueries() { return kQueries; }

}  // namespace velorin
