#pragma once
// One character of a message layer: a display object that shows one glyph image through a glyph
// layer of the graphics renderer, turning and scaling about the glyph's centre.
#include <cstdint>
#include <memory>

#include "display/layer.h"
#include "text/text_layer.h"

namespace velorin {

class CTextLayer::COneLine::COneBlock::COneChar : public CDisplayObject {
public:
    // Takes the layer's next character index and the style's per-character values, and asks the
    // layer for the glyph image of code.
    COneChar(CTextLayer& layer, uint16_t code, bool isRuby);
    // An empty character (the start of a clone).
    COneChar() = default;
    ~COneChar() override = default;

    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    void collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) override;
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override;

    // Pushes the stored position, opacity, scales and rotation to the display object.
    virtual void applyProperty();
    virtual int32_t getAdvance() const { return advance_; }

    int32_t getIndex() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    int32_t getCharX() const { return placement_.x; }
    int32_t getCharY() const { return placement_.y; }
    void setCharX(int32_t x) { placement_.x = x; }
    void setCharY(int32_t y) { placement_.y = y; }
    const std::shared_ptr<ILayer>& getGlyphLayer() const { return glyphLayer_; }

protected:
    // Every field, the display properties and a deep copy of the glyph layer; for derived clones.
    void copyCharFrom(const COneChar& other);

private:
    int32_t index_ = 0;
    // x and y in the block, and the per-character values.
    CPlacement placement_;
    std::shared_ptr<ILayer> glyphLayer_;
    int32_t advance_ = 0;
};

}  // namespace velorin
