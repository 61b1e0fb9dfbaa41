#include "display/wait_glyph.h"

#include <utility>

#include "display/stage_port.h"
#include "foundation/matrix2d.h"

namespace velorin {

namespace {

// What the message layer hangs after the last character: it places the holder, and the glyph keeps
// its own position inside it, an offset from the end of the text.
class CWaitGlyphHolder : public CDisplayObject {
public:
    explicit CWaitGlyphHolder(std::shared_ptr<IDisplayObject> glyph) : glyph_(std::move(glyph)) {}

    std::shared_ptr<IDisplayObject> clone(bool deep) const override {
        if (!deep) return std::make_shared<CWaitGlyphHolder>(nullptr);
        auto copy = std::make_shared<CWaitGlyphHolder>(glyph_ ? glyph_->clone(true) : nullptr);
        copy->copyFrom(*this);
        return copy;
    }
    void collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) override {
        if (!glyph_) return;
        CMatrix2D transform(m);
        if (!mIsWorld) applyLocalTransform(transform);
        glyph_->collectBounds(list, transform, false);
    }
    void onUpdate(const CMatrix2D& world, float alpha, int) override {
        if (glyph_) glyph_->update(world, alpha);
    }
    void onDraw(const CMatrix2D& world, float alpha, int) override {
        if (glyph_) glyph_->draw(world, alpha);
    }

private:
    std::shared_ptr<IDisplayObject> glyph_;
};

// True when the subtree shows the object: a glyph holding the text it follows would draw itself
// without end.
bool holdsObject(const CLayerSet& layer, const std::shared_ptr<IDisplayObject>& object) {
    for (const bool current : {false, true}) {
        for (CLayerSet::CIterator it = layer.createIterator(current); it.isValid(); it.next()) {
            if (it.current() == object) return true;
        }
    }
    return false;
}

}  // namespace

bool CWaitGlyph::attach(CLayerSet& root, const std::shared_ptr<IDisplayObject>& messageLayer,
                        const std::string& path) {
    if (held_.layer) detach(root);
    auto* text = dynamic_cast<IMessageLayer*>(messageLayer.get());
    std::shared_ptr<CLayerSet> layer = path.empty() ? nullptr : root.findLayer(path);
    if (!text || !layer || holdsObject(*layer, messageLayer)) return false;
    // Taken out of the shown tree too: the glyph must not also stand where it stood until a flip.
    root.setLayerAtOnce(path, nullptr);
    text->placeWaitGlyph(std::make_shared<CWaitGlyphHolder>(layer));
    held_ = {std::move(layer), path, messageLayer};
    return true;
}

bool CWaitGlyph::detach(CLayerSet& root) {
    if (!held_.layer) return false;
    CHeld held = std::move(held_);
    held_ = {};
    if (std::shared_ptr<IDisplayObject> owner = held.messageLayer.lock()) {
        if (auto* text = dynamic_cast<IMessageLayer*>(owner.get())) text->placeWaitGlyph(nullptr);
    }
    // Back where it was, in the shown tree as well, so that it does not wait for a flip.
    root.setLayer(held.path, held.layer);
    root.setLayerAtOnce(held.path, held.layer);
    return true;
}

}  // namespace velorin
