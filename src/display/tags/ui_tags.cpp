/*
 * Handles "slider" and "uidel". "slider" builds a CUISlider from the tag's position, optional
 * size, picture paths and range. It starts the slider at the integer variable named by "var_name"
 * and writes that variable on each slide. It then stores the slider under the tag's "id" in the
 * stage's uiObjects, and "uidel" erases that entry.
 */
#include "display/tags/ui_tags.h"

#include <memory>
#include <string>

#include "display/stage.h"
#include "display/ui_slider.h"
#include "platform/system/charset.h"
#include "script/values/attribute_values.h"
#include "script/values/velorin_variables.h"

namespace velorin {

namespace {

constexpr char kBadProperties[] = "パラメータが不足しているか、間違っています。";

}  // namespace

void CUiTags::registerTags(CTagTable& table) {
    table.add("slider", this, &CUiTags::tagSlider);
    table.add("uidel", this, &CUiTags::tagUidel);
}

void CUiTags::tagSlider(CScriptBlock& tag, bool) {
    if (!stage_) return;
    auto slider = std::make_shared<CUISlider>(stage_->getRenderer(), stage_->imageLoaders);
    auto number = [&tag](const char* key) { return int(attributeToInt(tag.getAttribute(key))); };
    CUISlider::PropertyMap properties;
    properties["x"] = number("x");
    properties["y"] = number("y");
    if (tag.hasAttribute("width")) properties["width"] = number("width");
    if (tag.hasAttribute("height")) properties["height"] = number("height");
    properties["background_path"] = tag.getAttribute("background_path");
    properties["controller_path"] = tag.getAttribute("controller_path");
    properties["var_min"] = number("var_min");
    properties["var_max"] = number("var_max");
    // Copied because the slide callback outlives the tag.
    const std::string variable = tag.getAttribute("var_name");
    properties["var_now"] = int(context_.getVariables().getInt(variable));
    ITagContext& context = context_;
    // The callback holds the context by reference, so the context must outlive the slider.
    properties["onslide"] = CUISlider::SlideFunction(
        [&context, variable](int value) { context.getVariables().setInt(variable, value); });
    // A true result means the properties were rejected: the error is logged and the new slider is
    // dropped, leaving any widget already stored under that id.
    if (slider->setProperty(properties)) {
        context_.log(LOG_LEVEL_ERROR, "%s(%d): [%s] %s", context_.getCaret().file.c_str(), tag.getLine(),
                     tag.getName().c_str(), platform::utf8ToGame(kBadProperties).c_str());
        return;
    }
    stage_->uiObjects[tag.getAttribute("id")] = slider;
}

void CUiTags::tagUidel(CScriptBlock& tag, bool) {
    if (stage_) stage_->uiObjects.erase(tag.getAttribute("id"));
}

}  // namespace velorin
