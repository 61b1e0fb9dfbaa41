#include "text/tags/text_tags.h"

#include <map>

#include "script/values/attribute_values.h"
#include "script/values/velorin_variables.h"
#include "text/font_property.h"
#include "text/tags/backlog_tags.h"
#include "text/tags/font_tags.h"
#include "text/tags/message_layer_tags.h"
#include "text/tags/message_text_layer.h"
#include "text/tags/text_records.h"
#include "text/tags/text_tag_support.h"
#include "text/text_layer.h"

namespace velorin {

namespace {

// Blocks the engine makes itself carry line -1, so their log lines tell them from script tags.
constexpr int32_t kEngineLine = -1;

CScriptBlock engineTag(const char* name) { return CScriptBlock(name, kEngineLine); }

CScriptBlock enginePrint(std::string data) {
    return CScriptBlock("print", "data", std::move(data), kEngineLine);
}

// Takes suffix off the end of text; false (text unchanged) when text does not end with it.
bool takeSuffix(std::string& text, const std::string& suffix) {
    if (!text.ends_with(suffix)) return false;
    text.resize(text.size() - suffix.size());
    return true;
}

// Takes the record of the ruby group whose block is being moved off the end of page: "ruby", the
// "print" tags of its base, "/ruby". False (page unchanged) when the page does not end so.
bool takeRubyGroup(CTextRecords::TagList& page, const std::string& base) {
    if (page.empty() || page.back().getName() != "/ruby") return false;
    std::string printed;
    for (size_t at = page.size() - 1; at-- > 0;) {
        const std::string& name = page[at].getName();
        if (name == "ruby") {
            if (printed != base) return false;
            page.erase(page.begin() + static_cast<std::ptrdiff_t>(at), page.end());
            return true;
        }
        if (name != "print") return false;
        printed.insert(0, page[at].getAttribute("data"));
    }
    return false;
}

// A full page carried blocks off its end: the player sees them on the next page, yet their tags are
// in this page's record (or in shown, the part of the refused print about to go into it). Takes
// them out of both and returns tags that print the blocks again after the page clear, so that each
// page's record, and with it a load and the backlog, holds what the page showed. When the record
// does not end with the blocks' own text (a tag of another kind stands between), nothing changes,
// nothing is returned and the layer puts the blocks on the next page itself.
std::vector<CScriptBlock> takeCarriedText(const CTextLayer& layer, CTextRecords::TagList* record,
                                          std::string& shown) {
    const auto& carried = layer.getCarriedBlocks();
    if (carried.empty() || !record) return {};
    CTextRecords::TagList page = *record;
    std::string rest = shown;
    std::vector<CScriptBlock> again;
    for (auto it = carried.rbegin(); it != carried.rend(); ++it) {
        const CTextLayer::COneBlock& block = **it;
        if (!block.getRubyText().empty()) {
            if (!rest.empty() || !takeRubyGroup(page, block.getText())) return {};
            again.push_back(CScriptBlock("/ruby", kEngineLine));
            again.push_back(enginePrint(block.getText()));
            again.push_back(CScriptBlock("ruby", "text", block.getRubyText(), kEngineLine));
            continue;
        }
        if (block.getText().empty()) return {};
        if (!takeSuffix(rest, block.getText())) {
            if (!rest.empty() || page.empty() || page.back().getName() != "print") return {};
            std::string data = page.back().getAttribute("data");
            if (!takeSuffix(data, block.getText())) return {};
            if (data.empty()) {
                page.pop_back();
            } else {
                page.back().setAttribute("data", std::move(data));
            }
        }
        again.push_back(enginePrint(block.getText()));
    }
    *record = std::move(page);
    shown = std::move(rest);
    return {again.rbegin(), again.rend()};
}

}  // namespace

CTextTags::CTextTags(ITagContext& context) : context_(context) {}

void CTextTags::registerTags(CTagTable& table) {
    table.add("print", this, &CTextTags::tagPrint, kDataTag);
    table.add("rt", this, &CTextTags::tagRt, kDataTag);
    table.add("rp", this, &CTextTags::tagRp, kDataTag);
    table.add("ruby", this, &CTextTags::tagRuby, kDataTag);
    table.add("/ruby", this, &CTextTags::tagEndRuby, kDataTag);
    table.add("indent", this, &CTextTags::tagIndent, kDataTag);
    table.add("prohibit", this, &CTextTags::tagProhibit, kDataTag);
}

void CTextTags::onBoot(bool) {
    records_ = CTextRecords();
    rubyOpen_ = false;
    rubyBase_.clear();
    rubyText_.clear();
    rubyRecordAt_ = std::string::npos;
}

void CTextTags::logRefusal(const CScriptBlock& tag, int32_t result, const std::string& rest) {
    const char* format = result == CTextLayer::PUT_TOO_WIDE
                             ? "%s(%d): このシナリオブロックは単体で一行に収まらないため無視されます。(%s)"
                             : "%s(%d): メッセージレイヤーがあふれました。(%s)";
    // A tag the engine made has no line of its own: the rest of an overflowing text, queued for the
    // next page, came from the script block run last, so that block's line names it.
    const int line = tag.getLine() > 0 ? tag.getLine() : context_.runningLine();
    logGameText(context_, LOG_LEVEL_WARNING, format, context_.getCaret().file.c_str(), line, rest.c_str());
}

void CTextTags::queueNextPage(const std::vector<CScriptBlock>& tags) {
    context_.getVariables().setInt("s.overflowed", 1);
    std::deque<CScriptBlock>& queue = context_.getCaret().queuedTags;
    queue.push_back(engineTag("@"));
    queue.push_back(engineTag("rp"));
    for (const CScriptBlock& tag : tags) queue.push_back(tag);
}

void CTextTags::tagPrint(CScriptBlock& tag, bool replay) {
    const std::string& data = tag.getAttribute("data");
    CTextLayer* layer = currentTextLayer(context_);
    if (rubyOpen_) {
        rubyBase_ += data;
    } else if (context_.getDebugSkipTarget() == 0 && layer) {
        const char* rest = nullptr;
        const int32_t result = layer->printText(data.c_str(), &rest);
        if (result < 0) {
            const std::string remainder = rest ? std::string(rest) : data;
            logRefusal(tag, result, remainder);
            // The record keeps what the page showed, so a load and the backlog show the same.
            std::string shown = data.substr(0, data.size() - remainder.size());
            if (result == CTextLayer::PUT_PAGE_FULL) {
                std::vector<CScriptBlock> next =
                    replay ? std::vector<CScriptBlock>() : takeCarried(*layer, shown);
                next.push_back(enginePrint(remainder));
                queueNextPage(next);
            }
            if (!replay && !shown.empty()) record(enginePrint(shown));
            return;
        }
    }
    if (!replay) record(tag);
}

std::vector<CScriptBlock> CTextTags::takeCarried(CTextLayer& layer, std::string& shown) {
    std::vector<CScriptBlock> again =
        takeCarriedText(layer, &records_.textRecords[currentMessageLayerName(context_)], shown);
    if (!again.empty()) layer.releaseCarriedBlocks();
    return again;
}

void CTextTags::tagRt(CScriptBlock& tag, bool replay) {
    if (CTextLayer* layer = currentTextLayer(context_)) layer->newLine();
    if (!replay) record(tag);
}

void CTextTags::tagRp(CScriptBlock& tag, bool replay) {
    const std::string& name = currentMessageLayerName(context_);
    if (!replay) {
        if (CBacklogTags* backlog = context_.findModule<CBacklogTags>()) backlog->recordPage(tag, name);
        if (CFontTags* fonts = context_.findModule<CFontTags>()) fonts->recordStack(name);
        records_.textRecords[name].clear();
        auto promote = [&name](std::map<std::string, CScriptBlock>& pending,
                               std::map<std::string, CScriptBlock>& pageStart) {
            auto found = pending.find(name);
            if (found == pending.end()) return;
            pageStart[name] = std::move(found->second);
            pending.erase(found);
        };
        promote(records_.prohibitRecords, records_.pageProhibitRecords);
        promote(records_.indentRecords, records_.pageIndentRecords);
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
    if (rubyOpen_) {
        logGameText(context_, LOG_LEVEL_ERROR, "%s(%d): [%s] rubyタグは二重にできません。",
                    context_.getCaret().file.c_str(), tag.getLine(), tag.getName().c_str());
    } else {
        rubyOpen_ = true;
        rubyBase_.clear();
        rubyText_ = tag.getAttribute("text");
        rubyRecordAt_ = std::string::npos;
        if (!replay) {
            rubyRecordLayer_ = currentMessageLayerName(context_);
            rubyRecordAt_ = records_.textRecords[rubyRecordLayer_].size();
        }
    }
    if (!replay) record(tag);
}

void CTextTags::tagEndRuby(CScriptBlock& tag, bool replay) {
    if (!rubyOpen_) {
        logGameText(context_, LOG_LEVEL_ERROR, "%s(%d): [%s] 対になるrubyタグが見つかりません。",
                    context_.getCaret().file.c_str(), tag.getLine(), tag.getName().c_str());
        return;
    }
    CTextLayer* layer = currentTextLayer(context_);
    const int32_t result = layer ? layer->putText(rubyBase_, rubyText_) : 0;
    if (result == CTextLayer::PUT_PAGE_FULL) {
        logRefusal(tag, result, rubyBase_);
        // The whole group moves to the next page: its record there starts with the group's own
        // tags, and the page it left keeps no half group.
        if (!replay && rubyRecordAt_ != std::string::npos) {
            auto& page = records_.textRecords[rubyRecordLayer_];
            if (rubyRecordAt_ < page.size()) {
                auto kept = page.begin() + static_cast<std::ptrdiff_t>(rubyRecordAt_);
                for (auto it = kept; it != page.end(); ++it) {
                    if (it->getName() != "ruby" && it->getName() != "print") *kept++ = std::move(*it);
                }
                page.erase(kept, page.end());
            }
        }
        std::string none;
        std::vector<CScriptBlock> next = replay ? std::vector<CScriptBlock>() : takeCarried(*layer, none);
        next.push_back(CScriptBlock("ruby", "text", rubyText_, kEngineLine));
        next.push_back(enginePrint(rubyBase_));
        next.push_back(tag);
        queueNextPage(next);
        rubyOpen_ = false;
        rubyBase_.clear();
        rubyText_.clear();
        rubyRecordAt_ = std::string::npos;
        return;
    }
    if (result == CTextLayer::PUT_TOO_WIDE) logRefusal(tag, result, rubyBase_);
    // A group too wide for any line is dropped, but its record is closed all the same.
    rubyOpen_ = false;
    rubyRecordAt_ = std::string::npos;
    if (!replay) record(tag);
}

void CTextTags::tagIndent(CScriptBlock& tag, bool replay) {
    const std::vector<std::string> characters =
        splitCharacters(tag.getAttribute("pair"), context_.getCharset());
    std::map<std::string, std::string> pairs;
    for (size_t i = 0; i + 1 < characters.size(); i += 2) pairs[characters[i]] = characters[i + 1];
    const bool nesting = isSwitchOn(tag, "nest");
    const int32_t range = tag.hasAttribute("range") ? attributeToInt(tag.getAttribute("range")) : 0;
    if (CTextLayer* layer = currentTextLayer(context_)) layer->setIndent(pairs, range, nesting);
    if (replay) return;
    record(tag);
    records_.indentRecords[currentMessageLayerName(context_)] = tag;
}

void CTextTags::tagProhibit(CScriptBlock& tag, bool replay) {
    const int charset = context_.getCharset();
    if (CTextLayer* layer = currentTextLayer(context_))
        layer->setKinsoku(splitCharacters(tag.getAttribute("head"), charset),
                          splitCharacters(tag.getAttribute("foot"), charset));
    if (replay) return;
    record(tag);
    records_.prohibitRecords[currentMessageLayerName(context_)] = tag;
}

std::unique_ptr<ISceneStage> CTextTags::stageScene() {
    return std::make_unique<CStagedScene<CTextRecords>>(records_);
}

void CTextTags::record(const CScriptBlock& tag) {
    records_.textRecords[currentMessageLayerName(context_)].push_back(tag);
}

bool CTextTags::getMessageTagRecord(const std::string& layer, std::vector<std::string>& fonts,
                                    std::vector<std::string>& tags) const {
    const CFontTags* styles = context_.findModule<CFontTags>();
    const CFontTags::CFontStack* stack = styles ? styles->findStackRecord(layer) : nullptr;
    const auto text = records_.textRecords.find(layer);
    if (text == records_.textRecords.end() && !stack) return true;
    fonts.clear();
    tags.clear();
    if (stack) {
        for (const CFontProperty& style : *stack) fonts.push_back(style.toString());
    }
    if (text != records_.textRecords.end()) {
        for (const CScriptBlock& tag : text->second) tags.push_back(tag.toString());
    }
    return false;
}

}  // namespace velorin
