// CMessageLayerTags: its part of a scene save and of the load that rebuilds the message layers.
#include <algorithm>
#include <map>

#include "display/stage.h"
#include "script/guard/saved_tags.h"
#include "script/values/velorin_variables.h"
#include "text/linkable_text_layer.h"
#include "text/message_state.h"
#include "text/tags/font_tags.h"
#include "text/tags/message_layer_tags.h"
#include "text/tags/message_text_layer.h"
#include "text/tags/text_records.h"
#include "text/tags/text_tag_support.h"
#include "text/text_layer.h"

namespace velorin {

// What a load read: the message state's saved fields and the module's own.
class CMessageLayerTags::CStaged : public ISceneStage {
public:
    explicit CStaged(CMessageLayerTags& owner) : owner_(owner) {}
    void transfer(CSceneFields& fields) override {
        messages_.transfer(fields);
        saved_.transfer(fields);
    }
    void commit() override {
        static_cast<CMessageSavedFields&>(owner_.messages_) = std::move(messages_);
        owner_.saved_ = std::move(saved_);
    }

private:
    CMessageLayerTags& owner_;
    CMessageSavedFields messages_;
    CMessageLayerSaved saved_;
};

void CMessageLayerTags::transferScene(CSceneFields& fields) {
    saved_.layeredMessageLayers.clear();
    if (stage_) {
        for (const auto& [name, entry] : stage_->messageLayers)
            if (entry.inTree) saved_.layeredMessageLayers.push_back(name);
    }
    takeLinkStates();
    messages_.transfer(fields);
    saved_.transfer(fields);
}

std::unique_ptr<ISceneStage> CMessageLayerTags::stageScene() { return std::make_unique<CStaged>(*this); }

void CMessageLayerTags::rebuildScene() {
    // The saved current layer; selecting layers to replay them changes it.
    const std::string current = messages_.currentMessageLayer;
    if (stage_) {
        for (const std::string& name : saved_.layeredMessageLayers) stage_->createLayer(name, 1);
    }
    if (CFontTags* fonts = context_.findModule<CFontTags>()) {
        fonts->restoreStacks();
        for (const auto& [name, stack] : fonts->getStackRecords()) {
            if (stack.empty() || !stage_) continue;
            stage_->createLayer(name, 0);
            fonts->applyToLayer(stack.back());
        }
    }

    const CTextRecords* records = textRecords(context_);
    if (records) {
        // The page-start rules first, so that the page's text breaks as it did. The records are
        // copied: a replayed tag may change them.
        const auto replayRules = [&](const std::map<std::string, CScriptBlock>& rules, const char* name) {
            for (const auto& [layer, tag] : rules) {
                selectLayer(layer);
                replaySavedTag(context_, tag, tag.getName() == name, "text");
            }
        };
        replayRules(std::map<std::string, CScriptBlock>(records->pageProhibitRecords), "prohibit");
        replayRules(std::map<std::string, CScriptBlock>(records->pageIndentRecords), "indent");

        const std::map<std::string, CTextRecords::TagList> pages = records->textRecords;
        for (const auto& [layer, tags] : pages) {
            selectLayer(layer);
            // The window is not shown or hidden again: the last of these tags tells how the page
            // left it.
            bool shown = true;
            for (const CScriptBlock& tag : tags) {
                if (tag.getName() == "scein" || tag.getName() == "sceout") {
                    shown = tag.getName() == "scein";
                    continue;
                }
                replaySavedTag(context_, tag, isTextRecordTag(tag.getName()), "text");
            }
            settleWindow(shown);
        }
        restoreLinkStates();
    }
    selectLayer(current);
}

void CMessageLayerTags::takeLinkStates() {
    saved_.linkStates.clear();
    const CTextRecords* records = textRecords(context_);
    if (stage_ && records) {
        for (const auto& [name, entry] : stage_->messageLayers) {
            // Only a recorded page comes back with a load.
            const auto* layer = dynamic_cast<const CLinkableTextLayer*>(entry.layer.get());
            if (!layer || !records->textRecords.contains(name)) continue;
            std::vector<int32_t> states;
            bool anyOff = false;
            for (size_t i = 0; i < layer->getLinks().size(); ++i) {
                const bool off = layer->isLinkSwitchedOff(i);
                anyOff = anyOff || off;
                states.push_back(off ? 0 : 1);
            }
            if (anyOff) saved_.linkStates[name] = std::move(states);
        }
    }
    // A save whose links are all on is written as before links kept their state.
    saved_.hasLinkStates = !saved_.linkStates.empty();
}

void CMessageLayerTags::restoreLinkStates() {
    const CTextRecords* records = textRecords(context_);
    for (const auto& [name, states] : saved_.linkStates) {
        CLinkableTextLayer* layer = nullptr;
        if (stage_ && records && records->textRecords.contains(name)) {
            auto found = stage_->messageLayers.find(name);
            if (found != stage_->messageLayers.end())
                layer = dynamic_cast<CLinkableTextLayer*>(found->second.layer.get());
        }
        const size_t links = layer ? layer->getLinks().size() : 0;
        const bool fits =
            layer && states.size() == links &&
            std::all_of(states.begin(), states.end(), [](int32_t s) { return s == 0 || s == 1; });
        if (!fits) {
            context_.log(LOG_LEVEL_ERROR,
                         "save data: the link states of message layer \"%s\" (%zu) do not fit its page "
                         "(%zu links); its links stay on",
                         name.c_str(), states.size(), links);
            continue;
        }
        for (size_t i = 0; i < states.size(); ++i) {
            if (states[i] == 0) layer->switchOffLink(i);
        }
    }
}

void CMessageLayerTags::finishScene() {
    for (const auto& [layer, glyph] : messages_.clickWaitGlyphs) {
        for (const std::string* path : {&glyph.glyphLayer, &glyph.pageGlyphLayer}) {
            if (path->empty()) continue;
            if (std::shared_ptr<IStageLayer> found = context_.getStage().findLayer(*path))
                found->setVisible(false);
        }
    }
}

void CMessageLayerTags::selectLayer(const std::string& name) {
    if (stage_) stage_->createLayer(name, 0);
    messages_.currentMessageLayer = name;
    context_.getVariables().setString("s.current_message_layer", name);
}

void CMessageLayerTags::settleWindow(bool shown) {
    CTextLayer* layer = currentTextLayer(context_);
    if (!layer) return;
    layer->startTweens(messages_.coverTweens(!shown), false);
    // A window whose page ended hidden comes back hidden, without playing its way out again.
    if (!shown) layer->stopTweens();
}

}  // namespace velorin
