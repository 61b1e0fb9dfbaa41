#pragma once
// The input line drawn into a message layer: the layer's own printing, with the underline bit of its
// current style set for the composition.
#include <memory>

#include "input/ime.h"
#include "text/text_layer.h"

namespace velorin {

class CImeTextLayer : public IImeLayer {
public:
    CImeTextLayer(std::shared_ptr<CTextLayer> layer, int charset)
        : layer_(std::move(layer)), charset_(charset) {}

    int getCharset() const override { return charset_; }
    void clearTextNow() override { layer_->clearTextNow(); }
    void printText(const std::string& text) override { layer_->printTextNoRest(text.c_str()); }
    void setUnderline(bool on) override;
    void newLine() override { layer_->newLine(); }

private:
    std::shared_ptr<CTextLayer> layer_;
    int charset_;
    uint32_t savedStyle_ = 0;
    bool underlined_ = false;
};

}  // namespace velorin
