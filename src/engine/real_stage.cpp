#include "engine/real_stage.h"

#include "app/main_window.h"
#include "display/tween_registry.h"
#include "foundation/dynamic_variables.h"
#include "input/input_base.h"
#include "sound/video.h"
#include "text/tags/message_text_layer.h"

namespace velorin {

namespace {

// A layer of the tree as the core handles it.
class CStageLayer : public IStageLayer {
public:
    explicit CStageLayer(std::shared_ptr<CVelorinLayer> layer) : layer_(std::move(layer)) {}

    int getAlpha() const override { return layer_->getAlpha(); }
    void setAlpha(int alpha) override { layer_->setAlpha(alpha); }
    int getAlphaSetting() const override { return layer_->getRememberedAlpha(); }
    void setVisible(bool visible) override { layer_->setVisible(visible); }
    void setX(int x) override { layer_->setX(x); }
    void setY(int y) override { layer_->setY(y); }
    void finishTweens() override { layer_->finishTweens(); }
    void addTween(int id) override { layer_->addTween(id); }
    bool isMediaPlaying() override { return layer_->isMediaPlaying(); }

private:
    std::shared_ptr<CVelorinLayer> layer_;
};

// The click-wait glyph as the text layer hangs it after the last character: the text layer places
// the holder, and the glyph keeps its own position inside it, an offset from the end of the text.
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

// The full-window movie, told of its completion through the main window's messages.
std::shared_ptr<IStageMovie> makeMovie(CStage& stage, CMainWindow* window) {
    auto video = std::make_shared<CVideo>(stage.getWindow(), stage.getRenderer(), window != nullptr);
    if (!window) return video;
    const auto owner = reinterpret_cast<uintptr_t>(video.get());
    window->addMessageHandler(owner, [weak = std::weak_ptr<CVideo>(video)](platform::HWND hwnd, platform::UINT message,
                                                                          platform::WPARAM wParam,
                                                                          platform::LPARAM lParam,
                                                                          platform::LRESULT* result) {
        std::shared_ptr<CVideo> live = weak.lock();
        return !live || live->onGraphEvent(hwnd, message, wParam, lParam, result);
    });
    // The hook goes with the movie; the window outlives the stage that owns it.
    return std::shared_ptr<IStageMovie>(video.get(), [video, window, owner](IStageMovie*) mutable {
        window->removeMessageHandler(owner);
        video.reset();
    });
}

CStageParts makeStageParts(CMainWindow* window) {
    CStageParts parts;
    parts.makeMovie = [window](CStage& stage) { return makeMovie(stage, window); };
    parts.makeMessageLayer = [](CStage& stage) { return makeMessageTextLayer(stage); };
    parts.mapInput = [](float scale, float offsetX, float offsetY) {
        // The engine's input is made before the stage; without one there is no mouse to map.
        if (CInputBase* input = CInputBase::getInstance()) {
            input->setScale(scale);
            input->setOffset(offsetX, offsetY);
        }
    };
    return parts;
}

// Without a main window the settings come from the store, as the core's tests and tools set them.
CEngineSettings storedSettings() { return CEngineSettings::fromStore(CDynamicVariables::getInstance()); }

std::unique_ptr<CStage> makeStage(CMainWindow* main, platform::HWND window, const CEngineSettings& settings) {
    return std::make_unique<CStage>(window, settings, CTweenRegistry::getInstance(), makeStageParts(main));
}

}  // namespace

CRealStage::CRealStage(CMainWindow* window)
    : stage_(window ? makeStage(window, window->getHandle(), window->getSettings())
                    : makeStage(nullptr, nullptr, storedSettings())) {}

CRealStage::CRealStage(platform::HWND window) : stage_(makeStage(nullptr, window, storedSettings())) {}

std::shared_ptr<IStageLayer> CRealStage::findLayer(const std::string& path) {
    CLayerTarget target = findLayerTarget(stage_->rootLayer, path);
    if (!target.layer) return nullptr;
    return std::make_shared<CStageLayer>(target.layer);
}

void CRealStage::resetLayers() {
    // The tree the held glyph came from goes away with the message layer it hangs in.
    heldGlyph_ = {};
    stage_->resetLayers();
}

bool CRealStage::attachWaitGlyph(const std::string& path) {
    if (heldGlyph_.layer) detachWaitGlyph(heldGlyph_.path);
    auto* text = dynamic_cast<IMessageLayer*>(stage_->currentMessageLayer.get());
    std::shared_ptr<CLayerSet> layer = path.empty() ? nullptr : stage_->rootLayer->findLayer(path);
    if (!text || !layer || holdsObject(*layer, stage_->currentMessageLayer)) return false;
    // Taken out of the shown tree too: the glyph must not also stand where it stood until a flip.
    stage_->rootLayer->setLayerAtOnce(path, nullptr);
    text->placeWaitGlyph(std::make_shared<CWaitGlyphHolder>(layer));
    heldGlyph_ = {std::move(layer), path, stage_->currentMessageLayer};
    return true;
}

bool CRealStage::detachWaitGlyph(const std::string&) {
    if (!heldGlyph_.layer) return false;
    CHeldGlyph held = std::move(heldGlyph_);
    heldGlyph_ = {};
    if (std::shared_ptr<IDisplayObject> owner = held.messageLayer.lock()) {
        if (auto* text = dynamic_cast<IMessageLayer*>(owner.get())) text->placeWaitGlyph(nullptr);
    }
    // Back where it was, in the shown tree as well, so that it does not wait for a flip.
    stage_->rootLayer->setLayer(held.path, held.layer);
    stage_->rootLayer->setLayerAtOnce(held.path, held.layer);
    return true;
}

IMessageLayer* CRealStage::getCurrentMessageLayer() {
    return dynamic_cast<IMessageLayer*>(stage_->currentMessageLayer.get());
}

IMessageLayer* CRealStage::findMessageLayer(const std::string& name) {
    return dynamic_cast<IMessageLayer*>(stage_->getMessageLayer(name).get());
}

void CRealStage::setOverlayImage(const std::string& file) {
    std::shared_ptr<IGraphicsRenderer> renderer = stage_->getRenderer();
    std::shared_ptr<ISurface> surface = stage_->surfaceManager->getSurface(file);
    std::shared_ptr<CLayer> layer = renderer->createLayer();
    if (!layer) return;
    // An image that cannot be read leaves the overlay empty; the screen still stands still.
    if (surface) layer->setSurface(surface);
    // The tree node gives the image back to the surface cache when the overlay goes.
    stage_->overlayLayer = std::make_shared<CVelorinLayer>(renderer, stage_->surfaceManager, layer);
}

}  // namespace velorin
