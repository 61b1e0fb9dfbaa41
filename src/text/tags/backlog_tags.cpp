/*
 * Runs the backlog tags and hands finished pages to the backlog. The two settings in settings_ are
 * reset on boot and read by recordPage; "backlog" and "backloglayer" otherwise write into the
 * core's message state, the mode settings and script variables. recordPage joins the text records
 * of the ending page with the font module's stack record for that layer and passes both to the
 * CBackLog. bindView inserts a CVelorinLayer over the pages into the stage's root layer, or
 * removes it and closes the backlog. Each handler returns quietly when the message state or
 * backlog is missing.
 */
#include "text/tags/backlog_tags.h"

#include <deque>
#include <set>
#include <vector>

#include "display/stage.h"
#include "display/velorin_layer.h"
#include "foundation/text.h"
#include "script/mode_settings.h"
#include "script/values/attribute_values.h"
#include "script/values/velorin_variables.h"
#include "text/message_state.h"
#include "text/tags/backlog_service.h"
#include "text/tags/font_tags.h"
#include "text/tags/text_records.h"
#include "text/tags/text_tag_support.h"
#include "text/text_layer.h"

namespace velorin {
namespace {

// "backloglayer" switches: on when present with a value that is neither empty nor "0".
bool isFilledSwitch(const std::string& value) { return !value.empty() && value != "0"; }

// The name, every attribute and the line are copied into the backlog's own tag form, so a stored
// page does not keep script blocks.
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

void CBacklogTags::onBoot(bool) { settings_ = CBacklogSettings(); }

void CBacklogTags::recordPage(const CScriptBlock& rp, const std::string& layer) {
    // rp's own "backlog" attribute decides for this one page and leaves settings_ as it is.
    const bool record =
        rp.hasAttribute("backlog") ? attributeToFlag(rp.getAttribute("backlog")) : settings_.backlogRecording;
    const std::shared_ptr<CBackLog> backlog = findBackLog(context_);
    CTextLayer* page = currentTextLayer(context_);
    const CTextRecords* records = textRecords(context_);
    // Any missing piece skips the page without a message.
    if (!record || !backlog || !page || !records) return;

    CBacklogTagList tags;
    // A layer with no text records gives a page with an empty tag list.
    if (auto found = records->textRecords.find(layer); found != records->textRecords.end()) {
        tags.reserve(found->second.size());
        for (const CScriptBlock& tag : found->second) tags.push_back(toBacklogTag(tag));
    }
    CBackLog::CFontStack pageStart;
    const CFontTags* fonts = context_.findModule<CFontTags>();
    // The stack recorded when the page started is copied, so later font tags do not change the
    // stored page.
    if (const CFontTags::CFontStack* start = fonts ? fonts->findStackRecord(layer) : nullptr) {
        pageStart.assign(start->begin(), start->end());
    } else if (layer.empty() || layer == "backlog") {
        // Both layers start every boot and every load with the one default style; a page that
        // began before any page break of theirs began with it.
        pageStart.emplace_back();
    }
    // The annotation is read from the variable as the page ends, so each page keeps the value of
    // that moment.
    backlog->addPage(*page, pageStart, tags, settings_.backlogIncludeFonts,
                     context_.getVariables().getString("s.backlog.annotation"));
}

void CBacklogTags::tagBacklog(CScriptBlock& tag, bool) {
    CMessageState* state = findMessageState(context_);
    if (!state) return;
    CMessageState& messages = *state;
    // Mode settings are optional; without them "allow" and "hide" have no effect.
    IModeSettings* modes = context_.findModule<IModeSettings>();
    // An absent "allow" reads as the empty text, which allows.
    if (modes) modes->setBacklogAllowed(attributeToFlag(tag.getAttribute("allow")));
    if (tag.hasAttribute("includefont"))
        settings_.backlogIncludeFonts = attributeToFlag(tag.getAttribute("includefont"));
    if (tag.hasAttribute("messagelayer")) {
        // The name is replaced even when the layer already exists; only a missing one is made.
        messages.backlogLayer = tag.getAttribute("messagelayer");
        if (stage_ && !stage_->getMessageLayer(messages.backlogLayer)) {
            // Making a message layer selects it; the current one is selected again.
            stage_->createLayer(messages.backlogLayer, 0);
            stage_->createLayer(messages.currentMessageLayer, 0);
        }
    }
    // The indicator belongs to the current message layer, not the backlog layer; operator[]
    // creates its entry on first use.
    CIconInfo& companion = messages.backlogIndicators[messages.currentMessageLayer];
    // A tag without "layer" turns the indicator off.
    companion.shown = tag.hasAttribute("layer");
    if (companion.shown) companion.layer = tag.getAttribute("layer");
    if (tag.hasAttribute("hide") && modes) {
        std::vector<std::string> names;
        // For example hide="a,,b" gives the set {a, b}: empty names are dropped and repeats
        // collapse.
        split(tag.getAttribute("hide"), names, ",");
        std::set<std::string> layers;
        for (std::string& name : names) {
            if (!name.empty()) layers.insert(std::move(name));
        }
        modes->setBacklogModeLayers(std::move(layers));
    }
    // This clear works whether or not pages are shown, unlike backloglayer's clear.
    if (isSwitchOn(tag, "clear")) {
        if (const std::shared_ptr<CBackLog> backlog = findBackLog(context_)) backlog->clearPageLists();
    }
}

void CBacklogTags::bindView(bool bind) {
    const std::shared_ptr<CBackLog> backlog = findBackLog(context_);
    if (!backlog) return;
    const CMessageState* state = findMessageState(context_);
    if (!state) return;
    const std::string& name = state->backlogLayer;
    if (bind) {
        // A backlog without pages shows nothing and stays out of the tree.
        if (backlog->resetView() || !stage_ || !stage_->rootLayer) return;
        // The template was copied when the engine started, before the game's character set was read.
        if (const auto& pageTemplate = backlog->getTemplate()) pageTemplate->setEncoding(stage_->charset);
        stage_->rootLayer->setLayer(name, std::make_shared<CVelorinLayer>(
                                              stage_->getRenderer(), stage_->surfaceManager, backlog, true));
        return;
    }
    // The backlog is closed even when there is no stage or root layer to remove the view from.
    if (stage_ && stage_->rootLayer) stage_->rootLayer->setLayer(name, nullptr);
    backlog->close();
}

void CBacklogTags::tagBackloglayer(CScriptBlock& tag, bool) {
    CMessageState* state = findMessageState(context_);
    if (!state) return;
    CMessageState& messages = *state;
    // "id" is applied before "bind", so a tag that gives both binds under the new name.
    if (tag.hasAttribute("id")) messages.backlogLayer = tag.getAttribute("id");
    if (tag.hasAttribute("write")) settings_.backlogRecording = isFilledSwitch(tag.getAttribute("write"));
    if (tag.hasAttribute("includefont"))
        settings_.backlogIncludeFonts = isFilledSwitch(tag.getAttribute("includefont"));
    if (tag.hasAttribute("bind")) bindView(isFilledSwitch(tag.getAttribute("bind")));

    const std::shared_ptr<CBackLog> pages = findBackLog(context_);
    if (!pages) return;
    CBackLog& backlog = *pages;
    // The lists are emptied only while no page is shown (first shown page is -1).
    if (tag.hasAttribute("clear") && backlog.getFirstShownPage() == -1) backlog.clearPageLists();

    CVelorinVariables& variables = context_.getVariables();
    // Each query writes into the variable named by the attribute's value: get_page_size="f.n" with
    // 5 pages sets f.n to 5.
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
        // An out-of-range page leaves the annotation and offset variables untouched.
        if (index >= 0 && index < pageCount) {
            const CBackLog::CPage& page = backlog.getPages()[size_t(index)];
            if (tag.hasAttribute("get_page_annotation"))
                variables.setString(tag.getAttribute("get_page_annotation"), page.annotation);
            query("get_page_offset", page.top);
        }
    }
    // The queries above run before these margin changes, so a tag that both sets and queries reads
    // the values from before.
    if (tag.hasAttribute("set_margin_top"))
        backlog.setMarginTop(attributeToInt(tag.getAttribute("set_margin_top")));
    if (tag.hasAttribute("set_margin_middle"))
        backlog.setMarginMiddle(attributeToInt(tag.getAttribute("set_margin_middle")));
    if (tag.hasAttribute("set_margin_bottom"))
        backlog.setMarginBottom(attributeToInt(tag.getAttribute("set_margin_bottom")));
}

void CBacklogTags::tagWritebacklog(CScriptBlock& tag, bool) {
    // Only recording follows "mode"; the fonts setting is left as it is.
    settings_.backlogRecording = isSwitchOn(tag, "mode");
}

}  // namespace velorin
