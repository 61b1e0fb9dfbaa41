/*
 * Keeps a stack of CFontProperty per message layer: each tag edits the current layer's stack in
 * fontStacks_ and copies the resulting style into the text layer. stackRecords_ holds snapshots
 * taken by recordStack, read when the backlog stores a page and copied back by restoreStacks on a
 * load. Boot puts the default style on the unnamed layer and on "backlog" and empties the records.
 * facePlaces_ remembers where each face was last named so logFace can point there.
 */
#include "text/tags/font_tags.h"

#include "foundation/file_guard.h"
#include "script/values/attribute_values.h"
#include "text/tags/text_tag_support.h"
#include "text/text_layer.h"

namespace velorin {

// onBoot runs here so the two default stacks exist before any tag.
CFontTags::CFontTags(ITagContext& context) : context_(context) { onBoot(false); }

void CFontTags::registerTags(CTagTable& table) {
    table.add("fontdefault", this, &CFontTags::tagFontdefault);
    table.add("font", this, &CFontTags::tagFont, kDataTag);
    table.add("/font", this, &CFontTags::tagEndFont, kDataTag);
    table.add("fontinit", this, &CFontTags::tagFontinit, kDataTag);
}

void CFontTags::onBoot(bool) {
    defaultStyle_ = CFontProperty();
    stackRecords_.clear();
    fontStacks_.clear();
    // These two layers start with one default entry but no record; the backlog's recordPage
    // supplies the same default when it finds none.
    fontStacks_[""].push_back(defaultStyle_);
    fontStacks_["backlog"].push_back(defaultStyle_);
}

bool CFontTags::startLayer(const std::string& name) {
    // A layer already known keeps its stack, and the text layer's style is not touched.
    if (fontStacks_.count(name)) return false;
    // The style goes to the current text layer, so the caller must have selected the new layer
    // first.
    applyToLayer(defaultStyle_);
    fontStacks_[name].push_back(defaultStyle_);
    recordStack(name);
    return true;
}

const CFontTags::CFontStack* CFontTags::findStack(const std::string& layer) const {
    auto found = fontStacks_.find(layer);
    return found == fontStacks_.end() ? nullptr : &found->second;
}

// The stack is copied; operator[] makes an unknown layer's stack, which is then recorded as empty.
void CFontTags::recordStack(const std::string& layer) { stackRecords_[layer] = fontStacks_[layer]; }

const CFontTags::CFontStack* CFontTags::findStackRecord(const std::string& layer) const {
    auto found = stackRecords_.find(layer);
    return found == stackRecords_.end() ? nullptr : &found->second;
}

void CFontTags::applyToLayer(const CFontProperty& style) {
    if (CTextLayer* layer = currentTextLayer(context_))
        layer->getProperty() = static_cast<const CTextLayer::CProperty&>(style);
}

void CFontTags::noteFaces(const CScriptBlock& tag) {
    for (const char* key : {"face", "rubyface"}) {
        // A later naming of the same face overwrites the earlier place.
        if (tag.hasAttribute(key)) facePlaces_[tag.getAttribute(key)] = {context_.getCaret().file, tag, key};
    }
}

void CFontTags::logFace(int level, const std::string& face, const std::string& text) {
    auto found = facePlaces_.find(face);
    // A face no tag named is reported at the running script's file and line.
    if (found == facePlaces_.end()) {
        context_.log(level, "%s(%d): font face \"%s\": %s", context_.getCaret().file.c_str(),
                     context_.runningLine(), shownName(face).c_str(), text.c_str());
        return;
    }
    const CFacePlace& place = found->second;
    context_.logAttributeIn(place.file, level, place.tag, place.key, shownName(face), text);
}

void CFontTags::tagFontdefault(CScriptBlock& tag, bool) {
    noteFaces(tag);
    defaultStyle_.setFromAttributes(tag.getAttributes());
}

void CFontTags::tagFont(CScriptBlock& tag, bool replay) {
    // operator[] creates an empty stack for a layer not seen before.
    CFontStack& stack = fontStacks_[currentMessageLayerName(context_)];
    CFontProperty style;
    if (CTextLayer* layer = currentTextLayer(context_)) {
        static_cast<CTextLayer::CProperty&>(style) = layer->getProperty();
    } else if (!stack.empty()) {
        // Without a text layer the stack's top stands for the layer's style.
        style = stack.back();
    }
    if (!replay) noteFaces(tag);
    style.setFromAttributes(tag.getAttributes());
    applyToLayer(style);
    // stack="0" replaces the top instead of pushing, so a later /font returns to the style below;
    // on an empty stack it pushes anyway.
    if (!stack.empty() && tag.hasAttribute("stack") && tag.getAttribute("stack") == "0")
        stack.back() = style;
    else
        stack.push_back(style);
    if (!replay) recordTextTag(context_, tag);
}

void CFontTags::tagEndFont(CScriptBlock& tag, bool replay) {
    CFontStack& stack = fontStacks_[currentMessageLayerName(context_)];
    // The bottom entry is never popped: a stack of size 1 only logs a trace line and stays.
    if (stack.size() <= 1) {
        logGameText(context_, LOG_LEVEL_TRACE, "%s(%d): [%s] 対になるfontタグが見つかりません。",
                    context_.getCaret().file.c_str(), tag.getLine(), tag.getName().c_str());
        return;
    }
    stack.pop_back();
    // After the pop the new top is applied again: [default, A, B] drops B and applies A.
    applyToLayer(stack.back());
    if (!replay) recordTextTag(context_, tag);
}

void CFontTags::tagFontinit(CScriptBlock& tag, bool replay) {
    applyToLayer(defaultStyle_);
    CFontStack& stack = fontStacks_[currentMessageLayerName(context_)];
    // The stack ends with exactly one entry, the default style.
    stack.clear();
    stack.push_back(defaultStyle_);
    if (!replay) recordTextTag(context_, tag);
}

}  // namespace velorin
