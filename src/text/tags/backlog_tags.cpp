#include "text/tags/backlog_tags.h"

#include <deque>
#include <set>
#include <vector>

#include "display/stage.h"
#include "display/velorin_layer.h"
#include "foundation/text.h"
#include "save/manager/save_records.h"
#include "save/manager/scene_state.h"
#include "script/attribute_values.h"
#include "script/mode_settings.h"
#include "text/message_state.h"
#include "script/velorin_variables.h"
#include "text/tags/backlog_service.h"
#include "text/tags/text_tag_support.h"
#include "text/text_layer.h"

namespace velorin {
namespace {

// "backloglayer" switches: on when present with a value that is neither empty nor "0".
bool isFilledSwitch(const std::string& value) { return !value.empty() && value != "0"; }

CBacklogTag toBacklogTag(const CScriptBlock& block) {
    CBacklogTag tag(block.getName(), {}, block.getLine());
    block.forEachAttribute([&tag](std::string_view key, std::string_view value) {
        tag.attributes.emplace(std::string(key), std::string(value));
    });
    return tag;
}

}  // namespace

CBacklogTags::CBacklogTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

void CBacklogTags::registerTags(CTagTable& table) {
    table.add("backlog", this, &CBacklogTags::tagBacklog);
    table.add("backloglayer", this, &CBacklogTags::tagBackloglayer);
    table.add("writebacklog", this, &CBacklogTags::tagWritebacklog);
}

void CBacklogTags::onBoot(bool) {
    recording_ = true;
    includeFonts_ = true;
}

void CBacklogTags::recordPage(const CScriptBlock& rp, const std::string& layer) {
    const bool record = rp.hasAttribute("backlog") ? attributeToFlag(rp.getAttribute("backlog")) : recording_;
    CBacklogService* backlog = findBacklogService(context_);
    CTextLayer* page = currentTextLayer(context_);
    CSaveRecords* records = saveRecords(context_);
    if (!record || !backlog || !page || !records) return;

    CBacklogTagList tags;
    if (auto found = records->textRecords.find(layer); found != records->textRecords.end()) {
        tags.reserve(found->second.size());
        for (const CScriptBlock& tag : found->second) tags.push_back(toBacklogTag(tag));
    }
    CBackLog::CFontStack pageStart;
    if (auto found = records->fontStackRecords.find(layer); found != records->fontStackRecords.end()) {
        pageStart.assign(found->second.begin(), found->second.end());
    } else if (layer.empty() || layer == "backlog") {
        // Both layers start every boot and every load with the one default style; a page that
        // began before any page break of theirs began with it.
        pageStart.emplace_back();
    }
    backlog->getBackLog().addPage(*page, pageStart, tags, includeFonts_,
                                  context_.getVariables().getString("s.backlog.annotation"));
}

void CBacklogTags::tagBacklog(CScriptBlock& tag, bool) {
    CMessageState* state = findMessageState(context_);
    if (!state) return;
    CMessageState& messages = *state;
    IModeSettings* modes = context_.findModule<IModeSettings>();
    // An absent "allow" reads as the empty text, which allows.
    if (modes) modes->setBacklogAllowed(attributeToFlag(tag.getAttribute("allow")));
    if (tag.hasAttribute("includefont")) includeFonts_ = attributeToFlag(tag.getAttribute("includefont"));
    if (tag.hasAttribute("messagelayer")) {
        messages.backlogLayer = tag.getAttribute("messagelayer");
        if (stage_ && !stage_->getMessageLayer(messages.backlogLayer)) {
            // Making a message layer selects it; the current one is selected again.
            stage_->createLayer(messages.backlogLayer, 0);
            stage_->createLayer(messages.currentMessageLayer, 0);
        }
    }
    CIconInfo& companion = messages.backlogIndicators[messages.currentMessageLayer];
    companion.shown = tag.hasAttribute("layer");
    if (companion.shown) companion.layer = tag.getAttribute("layer");
    if (tag.hasAttribute("hide") && modes) {
        std::vector<std::string> names;
        split(tag.getAttribute("hide"), names, ",");
        std::set<std::string> layers;
        for (std::string& name : names) {
            if (!name.empty()) layers.insert(std::move(name));
        }
        modes->setBacklogModeLayers(std::move(layers));
    }
    if (isSwitchOn(tag, "clear")) {
        if (CBacklogService* backlog = findBacklogService(context_)) backlog->getBackLog().clearPageLists();
    }
}

void CBacklogTags::bindView(bool bind) {
    CBacklogService* backlog = findBacklogService(context_);
    if (!backlog) return;
    const CMessageState* state = findMessageState(context_);
    if (!state) return;
    const std::string& name = state->backlogLayer;
    if (bind) {
        // A backlog without pages shows nothing and stays out of the tree.
        if (backlog->getBackLog().resetView() || !stage_ || !stage_->rootLayer) return;
        // The template was copied when the engine started, before the game's character set was read.
        if (const auto& pageTemplate = backlog->getBackLog().getTemplate()) pageTemplate->setEncoding(stage_->charset);
        stage_->rootLayer->setLayer(name, std::make_shared<CVelorinLayer>(stage_->getRenderer(), stage_->surfaceManager,
                                                                         backlog->getSharedBackLog(), true));
        return;
    }
    if (stage_ && stage_->rootLayer) stage_->rootLayer->setLayer(name, nullptr);
    backlog->getBackLog().close();
}

void CBacklogTags::tagBackloglayer(CScriptBlock& tag, bool) {
    CMessageState* state = findMessageState(context_);
    if (!state) return;
    CMessageState& messages = *state;
    if (tag.hasAttribute("id")) messages.backlogLayer = tag.getAttribute("id");
    if (tag.hasAttribute("write")) recording_ = isFilledSwitch(tag.getAttribute("write"));
    if (tag.hasAttribute("includefont")) includeFonts_ = isFilledSwitch(tag.getAttribute("includefont"));
    if (tag.hasAttribute("bind")) bindView(isFilledSwitch(tag.getAttribute("bind")));

    CBacklogService* service = findBacklogService(context_);
    if (!service) return;
    CBackLog& backlog = service->getBackLog();
    if (tag.hasAttribute("clear") && backlog.getFirstShownPage() == -1) backlog.clearPageLists();

    CVelorinVariables& variables = context_.getVariables();
    auto query = [&tag, &variables](const char* key, int32_t value) {
        if (tag.hasAttribute(key)) variables.setInt(tag.getAttribute(key), value);
    };
    const auto pageCount = static_cast<int32_t>(backlog.getPages().size());
    query("get_page_size", pageCount);
    query("get_displayed_page_min", backlog.getFirstShownPage());
    query("get_displayed_page_max", backlog.getLastShownPage());
    query("get_scroll_max", backlog.getScrollMax());
    if (tag.hasAttribute("page")) {
        const int32_t index = attributeToInt(tag.getAttribute("page"));
        if (index >= 0 && index < pageCount) {
            const CBackLog::CPage& page = backlog.getPages()[size_t(index)];
            if (tag.hasAttribute("get_page_annotation"))
                variables.setString(tag.getAttribute("get_page_annotation"), page.annotation);
            query("get_page_offset", page.top);
        }
    }
    if (tag.hasAttribute("set_margin_top")) backlog.setMarginTop(attributeToInt(tag.getAttribute("set_margin_top")));
    if (tag.hasAttribute("set_margin_middle"))
        backlog.setMarginMiddle(attributeToInt(tag.getAttribute("set_margin_middle")));
    if (tag.hasAttribute("set_margin_bottom"))
        backlog.setMarginBottom(attributeToInt(tag.getAttribute("set_margin_bottom")));
}

void CBacklogTags::tagWritebacklog(CScriptBlock& tag, bool) { recording_ = isSwitchOn(tag, "mode"); }

void CBacklogTags::captureBacklog(CSceneState& state) const {
    state.backlogRecording = recording_;
    state.backlogIncludeFonts = includeFonts_;
}

void CBacklogTags::restoreBacklog(const CSceneState& state) {
    recording_ = state.backlogRecording;
    includeFonts_ = state.backlogIncludeFonts;
}

}  // namespace velorin
