#include "text/tags/message_layer_tags.h"

#include "display/easing.h"
#include "display/stage.h"
#include "foundation/fixed_point.h"
#include "script/values/attribute_values.h"
#include "script/values/velorin_variables.h"
#include "text/backlog.h"
#include "text/message_state.h"
#include "text/tags/backlog_service.h"
#include "text/tags/font_tags.h"
#include "text/tags/message_text_layer.h"
#include "text/tags/text_tag_support.h"
#include "text/text_layer.h"
#include "text/tween_info_serializer.h"

namespace velorin {

namespace {

int32_t tweenParam(const std::string& name, bool& entire) {
    static const char* const kParams[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};
    std::string_view plain = name;
    entire = plain.starts_with("entire");
    if (entire) plain.remove_prefix(6);
    for (int32_t i = 0; i < 6; ++i) {
        if (plain == kParams[i]) return i;
    }
    entire = false;
    return 6;
}

int32_t tweenEase(const std::string& name) {
    // "none" names the linear curve; any other name the curves do not know keeps a number of its
    // own (31), which draws linear too and is saved as it is.
    if (name == "none") return EASE_LINEAR;
    const int curve = easeFromName(name);
    return curve == EASE_LINEAR ? 31 : curve;
}

int32_t numberOf(const CScriptBlock& tag, const char* key) {
    return tag.hasAttribute(key) ? attributeToInt(tag.getAttribute(key)) : 0;
}

}  // namespace

CMessageLayerTags::CMessageLayerTags(ITagContext& context, CStage* stage)
    : context_(context), stage_(stage), messages_(context.getStage()) {
    // The tween lists are written by the serializer's extension: it is there before any save.
    CTweenInfoSerializer::registerOnce();
    if (stage_) {
        // A face is drawn when text is, later than the tag that named it: the line names that tag.
        *stage_->fontLog = [&context](int level, const std::string& face, const std::string& text) {
            if (CFontTags* fonts = context.findModule<CFontTags>()) fonts->logFace(level, face, text);
        };
    }
}

CMessageLayerTags::~CMessageLayerTags() {
    if (stage_) *stage_->fontLog = nullptr;
}

void CMessageLayerTags::registerTags(CTagTable& table) {
    table.add("chgmsg", this, &CMessageLayerTags::tagChgmsg);
    table.add("/chgmsg", this, &CMessageLayerTags::tagEndChgmsg);
    table.add("scetween", this, &CMessageLayerTags::tagScetween);
    table.add("scein", this, &CMessageLayerTags::tagScein, kDataTag);
    table.add("sceout", this, &CMessageLayerTags::tagSceout, kDataTag);
}

void CMessageLayerTags::onBoot(bool) {
    saved_ = CMessageLayerSaved();
    nameCounter_ = 0;
}

const CTweenList& CMessageLayerTags::outTweens(const std::string& layer) const {
    static const CTweenList kNone;
    auto found = saved_.textOutTweens.find(layer);
    return found == saved_.textOutTweens.end() ? kNone : found->second;
}

std::string CMessageLayerTags::freshName() {
    // Random names could meet a layer made before; a counter never does within a boot. The game's
    // own layers count too: with "layered" the message layer would take a game layer's place.
    const CFontTags* fonts = context_.findModule<CFontTags>();
    for (;;) {
        std::string name = std::to_string(nameCounter_++);
        const bool used = (stage_ && (stage_->messageLayers.count(name) ||
                                      (stage_->rootLayer && stage_->rootLayer->findLayer(name)))) ||
                          (fonts && fonts->findStack(name));
        if (!used) return name;
    }
}

void CMessageLayerTags::select(const CScriptBlock& tag, const std::string& name, int placement) {
    CMessageState& messages = messages_;
    // The glyph that is up belongs to the layer being left.
    messages.hideClickGlyph();
    if (stage_) stage_->createLayer(name, placement);
    messages.currentMessageLayer = name;
    context_.getVariables().setString("s.current_message_layer", name);
    logGameText(context_, LOG_LEVEL_TRACE, "%s(%d): [%s] メッセージレイヤーが %s に変更されました。",
                context_.getCaret().file.c_str(), tag.getLine(), tag.getName().c_str(), name.c_str());
}

void CMessageLayerTags::tagChgmsg(CScriptBlock& tag, bool) {
    CMessageState& messages = messages_;
    if (!(tag.hasAttribute("stack") && tag.getAttribute("stack") == "0"))
        saved_.messageLayerStack.push_back(messages.currentMessageLayer);
    const std::string name = tag.hasAttribute("id") ? tag.getAttribute("id") : freshName();
    int placement = 0;
    if (tag.hasAttribute("layered")) placement = tag.getAttribute("layered") == "0" ? -1 : 1;
    select(tag, name, placement);
    if (CFontTags* fonts = context_.findModule<CFontTags>()) fonts->startLayer(name);
}

void CMessageLayerTags::tagEndChgmsg(CScriptBlock& tag, bool) {
    if (saved_.messageLayerStack.empty()) {
        logGameText(context_, LOG_LEVEL_TRACE,
                    "%s(%d): [%s] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは %s です。",
                    context_.getCaret().file.c_str(), tag.getLine(), tag.getName().c_str(),
                    messages_.currentMessageLayer.c_str());
        return;
    }
    const std::string name = saved_.messageLayerStack.back();
    saved_.messageLayerStack.pop_back();
    select(tag, name, 0);
}

CTweenList* CMessageLayerTags::findList(const std::string& type, bool& out) {
    CMessageState& messages = messages_;
    const std::string& layer = messages.currentMessageLayer;
    out = type == "out" || type == "hide" || type == "backlog_down_out" || type == "backlog_up_out";
    if (type == "in") return &messages.textInTweens[layer];
    if (type == "out") return &saved_.textOutTweens[layer];
    if (type == "show") return &messages.showTweens[layer];
    if (type == "hide") return &messages.hideTweens[layer];
    // The backlog keeps its four lists itself, so that they are saved and loaded with its pages.
    // The message state holds the backlog, so its lists outlive the pointer.
    const std::shared_ptr<CBackLog> backlog = findBackLog(context_);
    if (!backlog || type.rfind("backlog_", 0) != 0) return nullptr;
    if (type == "backlog_down_in") return &backlog->getTweenList(false, false);
    if (type == "backlog_down_out") return &backlog->getTweenList(false, true);
    if (type == "backlog_up_in") return &backlog->getTweenList(true, false);
    if (type == "backlog_up_out") return &backlog->getTweenList(true, true);
    return nullptr;
}

void CMessageLayerTags::tagScetween(CScriptBlock& tag, bool) {
    const std::string& mode = tag.getAttribute("mode");
    if (mode != "init" && mode != "add") return;
    bool out = false;
    CTweenList* list = findList(tag.getAttribute("type"), out);
    if (!list) return;
    if (mode == "init") {
        list->clear();
        return;
    }
    CTweenInfo entry;
    entry.param = tweenParam(tag.getAttribute("param"), entry.entire);
    entry.ease = tweenEase(tag.getAttribute("ease"));
    entry.diff = numberOf(tag, "diff");
    if (entry.param == 3 || entry.param == 4) entry.diff = percentToFixed(entry.diff);
    entry.time = tag.hasAttribute("time") ? numberOf(tag, "time") : numberOf(tag, "msec");
    entry.delay = numberOf(tag, "delay");
    entry.randomdelay = isSwitchOn(tag, "randomdelay");
    entry.out = out;
    list->push_back(entry);
}

void CMessageLayerTags::runWindowTweens(CScriptBlock& tag, bool replay, bool show) {
    if (CTextLayer* layer = currentTextLayer(context_)) {
        layer->resetTweens();
        layer->startTweens(messages_.coverTweens(!show), false);
    }
    if (!replay) recordTextTag(context_, tag);
}

void CMessageLayerTags::tagScein(CScriptBlock& tag, bool replay) { runWindowTweens(tag, replay, true); }

void CMessageLayerTags::tagSceout(CScriptBlock& tag, bool replay) { runWindowTweens(tag, replay, false); }

}  // namespace velorin
