#include "text/tags/text_tags.h"

#include <map>

#include "save/manager/save_records.h"
#include "script/attribute_values.h"
#include "script/velorin_variables.h"
#include "text/font_property.h"
#include "text/tags/backlog_tags.h"
#include "text/tags/font_tags.h"
#include "text/tags/message_layer_tags.h"
#include "text/tags/message_text_layer.h"
#include "text/tags/text_tag_support.h"
#include "text/text_layer.h"

namespace velorin {

namespace {

// Blocks the engine makes itself carry line -1, so their log lines tell them from script tags.
constexpr int32_t kEngineLine = -1;

CScriptBlock engineTag(const char* name) { return CScriptBlock(name, kEngineLine); }

CScriptBlock enginePrint(std::string data) { return CScriptBlock("print", "data", std::move(data), kEngineLine); }

}  // namespace

CTextTags::CTextTags(ITagContext& context) : context_(context) {}

void CTextTags::registerTags(CTagTable& table) {
    table.add("print", this, &CTextTags::tagPrint);
    table.add("rt", this, &CTextTags::tagRt);
    table.add("rp", this, &CTextTags::tagRp);
    table.add("ruby", this, &CTextTags::tagRuby);
    table.add("/ruby", this, &CTextTags::tagEndRuby);
    table.add("indent", this, &CTextTags::tagIndent);
    table.add("prohibit", this, &CTextTags::tagProhibit);
}

void CTextTags::onBoot(bool) {
    rubyOpen = false;
    rubyBase.clear();
    rubyText.clear();
    rubyRecordAt_ = std::string::npos;
}

void CTextTags::logRefusal(const CScriptBlock& tag, int32_t result, const std::string& rest) {
    const char* format = result == CTextLayer::PUT_TOO_WIDE
                             ? "%s(%d): このシナリオブロックは単体で一行に収まらないため無視されます。(%s)"
                             : "%s(%d): メッセージレイヤーがあふれました。(%s)";
    logGameText(context_, LOG_LEVEL_WARNING, format, context_.getCaret().file.c_str(), tag.getLine(), rest.c_str());
}

void CTextTags::queueNextPage(std::initializer_list<CScriptBlock> tags) {
    context_.getVariables().setInt("s.overflowed", 1);
    std::deque<CScriptBlock>& queue = context_.getCaret().queuedTags;
    queue.push_back(engineTag("@"));
    queue.push_back(engineTag("rp"));
    for (const CScriptBlock& tag : tags) queue.push_back(tag);
}

void CTextTags::tagPrint(CScriptBlock& tag, bool replay) {
    const std::string& data = tag.getAttribute("data");
    CTextLayer* layer = currentTextLayer(context_);
    if (rubyOpen) {
        rubyBase += data;
    } else if (context_.getDebugSkipTarget() == 0 && layer) {
        const char* rest = nullptr;
        const int32_t result = layer->printText(data.c_str(), &rest);
        if (result < 0) {
            const std::string remainder = rest ? std::string(rest) : data;
            const std::string shown = data.substr(0, data.size() - remainder.size());
            logRefusal(tag, result, remainder);
            if (result == CTextLayer::PUT_PAGE_FULL) queueNextPage({enginePrint(remainder)});
            // The record keeps what the page showed, so a load and the backlog show the same.
            if (!replay && !shown.empty()) recordTextTag(context_, enginePrint(shown));
            return;
        }
    }
    if (!replay) recordTextTag(context_, tag);
}

void CTextTags::tagRt(CScriptBlock& tag, bool replay) {
    if (CTextLayer* layer = currentTextLayer(context_)) layer->newLine();
    if (!replay) recordTextTag(context_, tag);
}

void CTextTags::tagRp(CScriptBlock& tag, bool replay) {
    const std::string& name = currentMessageLayerName(context_);
    if (!replay) {
        if (CBacklogTags* backlog = context_.findModule<CBacklogTags>()) backlog->recordPage(tag, name);
        if (CSaveRecords* records = saveRecords(context_)) {
            records->textRecords[name].clear();
            if (CFontTags* fonts = context_.findModule<CFontTags>()) records->fontStackRecords[name] = fonts->fontStacks[name];
            auto promote = [&name](std::map<std::string, CScriptBlock>& pending,
                                   std::map<std::string, CScriptBlock>& pageStart) {
                auto found = pending.find(name);
                if (found == pending.end()) return;
                pageStart[name] = std::move(found->second);
                pending.erase(found);
            };
            promote(records->prohibitRecords, records->pageProhibitRecords);
            promote(records->indentRecords, records->pageIndentRecords);
        }
        if (rubyRecordLayer_ == name) rubyRecordAt_ = std::string::npos;
    }
    CTextLayer* layer = currentTextLayer(context_);
    if (!layer) return;
    if (context_.isSkipping()) {
        layer->clearTextNow();
        return;
    }
    const auto* tweens = context_.findModule<CMessageLayerTags>();
    layer->clearText(tweens ? tweens->outTweens(name) : CTweenList{});
}

void CTextTags::tagRuby(CScriptBlock& tag, bool replay) {
    if (rubyOpen) {
        logGameText(context_, LOG_LEVEL_ERROR, "%s(%d): [%s] rubyタグは二重にできません。",
                    context_.getCaret().file.c_str(), tag.getLine(), tag.getName().c_str());
    } else {
        rubyOpen = true;
        rubyBase.clear();
        rubyText = tag.getAttribute("text");
        rubyRecordAt_ = std::string::npos;
        if (!replay) {
            if (CSaveRecords* records = saveRecords(context_)) {
                rubyRecordLayer_ = currentMessageLayerName(context_);
                rubyRecordAt_ = records->textRecords[rubyRecordLayer_].size();
            }
        }
    }
    if (!replay) recordTextTag(context_, tag);
}

void CTextTags::tagEndRuby(CScriptBlock& tag, bool replay) {
    if (!rubyOpen) {
        logGameText(context_, LOG_LEVEL_ERROR, "%s(%d): [%s] 対になるrubyタグが見つかりません。",
                    context_.getCaret().file.c_str(), tag.getLine(), tag.getName().c_str());
        return;
    }
    CTextLayer* layer = currentTextLayer(context_);
    const int32_t result = layer ? layer->putText(rubyBase, rubyText) : 0;
    if (result == CTextLayer::PUT_PAGE_FULL) {
        logRefusal(tag, result, rubyBase);
        // The whole group moves to the next page: its record there starts with the group's own
        // tags, and the page it left keeps no half group.
        if (!replay) {
            CSaveRecords* records = saveRecords(context_);
            if (records && rubyRecordAt_ != std::string::npos) {
                auto& page = records->textRecords[rubyRecordLayer_];
                if (rubyRecordAt_ < page.size()) {
                    auto kept = page.begin() + static_cast<std::ptrdiff_t>(rubyRecordAt_);
                    for (auto it = kept; it != page.end(); ++it) {
                        if (it->getName() != "ruby" && it->getName() != "print") *kept++ = std::move(*it);
                    }
                    page.erase(kept, page.end());
                }
            }
        }
        CScriptBlock open("ruby", "text", rubyText, kEngineLine);
        queueNextPage({open, enginePrint(rubyBase), tag});
        rubyOpen = false;
        rubyBase.clear();
        rubyText.clear();
        rubyRecordAt_ = std::string::npos;
        return;
    }
    if (result == CTextLayer::PUT_TOO_WIDE) logRefusal(tag, result, rubyBase);
    // A group too wide for any line is dropped, but its record is closed all the same.
    rubyOpen = false;
    rubyRecordAt_ = std::string::npos;
    if (!replay) recordTextTag(context_, tag);
}

void CTextTags::tagIndent(CScriptBlock& tag, bool replay) {
    const std::vector<std::string> characters = splitCharacters(tag.getAttribute("pair"), context_.getCharset());
    std::map<std::string, std::string> pairs;
    for (size_t i = 0; i + 1 < characters.size(); i += 2) pairs[characters[i]] = characters[i + 1];
    const bool nesting = isSwitchOn(tag, "nest");
    const int32_t range = tag.hasAttribute("range") ? attributeToInt(tag.getAttribute("range")) : 0;
    if (CTextLayer* layer = currentTextLayer(context_)) layer->setIndent(pairs, range, nesting);
    if (replay) return;
    recordTextTag(context_, tag);
    if (CSaveRecords* records = saveRecords(context_)) records->indentRecords[currentMessageLayerName(context_)] = tag;
}

void CTextTags::tagProhibit(CScriptBlock& tag, bool replay) {
    const int charset = context_.getCharset();
    if (CTextLayer* layer = currentTextLayer(context_))
        layer->setKinsoku(splitCharacters(tag.getAttribute("head"), charset),
                          splitCharacters(tag.getAttribute("foot"), charset));
    if (replay) return;
    recordTextTag(context_, tag);
    if (CSaveRecords* records = saveRecords(context_)) records->prohibitRecords[currentMessageLayerName(context_)] = tag;
}

}  // namespace velorin
