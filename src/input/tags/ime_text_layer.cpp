/*
 * Forwards the input line's printing to a message layer. Underline is toggled by saving the
 * layer's current style and restoring it afterwards.
 */
#include "input/tags/ime_text_layer.h"

#include "text/text_property.h"

namespace velorin {

void CImeTextLayer::setUnderline(bool on) {
    uint32_t& style = layer_->getProperty().style;
    // The saved style is taken only on the off-to-on edge, so repeated calls neither stack nor
    // lose the original style.
    if (on && !underlined_) {
        savedStyle_ = style;
        style |= CTextLayer::CProperty::STYLE_UNDERLINE;
        underlined_ = true;
    } else if (!on && underlined_) {
        style = savedStyle_;
        underlined_ = false;
    }
}

}  // namespace velorin
