#include "display/stage.h"

#include <cmath>

#include "display/stage_layer.h"
#include "display/tween_registry.h"
#include "graphics/jpeg_loader.h"
#include "graphics/pixel_routines.h"
#include "graphics/png_loader.h"
#include "graphics/psd_loader.h"
#include "graphics/renderer_factory.h"
#include "platform/window/picture_fit.h"

namespace velorin {

namespace {

constexpr uint32_t kOpaqueBlack = 0xff000000u;

// Stands in while no video module is built: no movie ever plays.
class CNoMovie : public IStageMovie {
public:
    bool isPlaying() override { return false; }
    bool play(const std::string&, int) override { return true; }
    void stop() override {}
    void fitToWindow() override {}
};

}  // namespace

CStage::CStage(platform::HWND window, const CEngineSettings& settings, CTweenRegistry& tweens,
               CStageParts parts)
    : window(window), parts(std::move(parts)), tweens(tweens) {
    screenshot = std::make_shared<CSurface>();

    softwareRequested = settings.isSoftwareRequested();
    CRendererChoice choice = createRenderer(window, softwareRequested, &CLayer::create);
    renderer = std::move(choice.renderer);
    softwareRenderer = choice.software;

    screenWidth = settings.width;
    screenHeight = settings.height;
    sideCut = settings.sideCut;
    if (screenWidth <= 0) screenWidth = renderer->getWidth();
    if (screenHeight <= 0) screenHeight = renderer->getHeight();

    fileFactory = std::make_shared<CVelorinPackFileFactory>();
    imageLoaders = std::make_shared<CImageLoaders>(fileFactory);
    imageLoaders->addLoader(std::make_shared<CPng>());
    imageLoaders->addLoader(std::make_shared<CJpg>());
    imageLoaders->addLoader(std::make_shared<CPsdLoader>());
    surfaceManager = std::make_shared<CSurfaceManager>(renderer, imageLoaders, settings.surfaceCacheSize);
    rootLayer = std::make_shared<CVelorinLayer>(renderer, surfaceManager);

    transitionLayer = renderer->createLayer();
    ruleSurface = renderer->createSurface();
    auto snapshot = renderer->createSurface();
    // Without a stage size there is nothing to snapshot (the surface refuses it); the transition
    // then shows only the shown pages.
    (void)snapshot->create(screenWidth, screenHeight, ISurface::PIXEL_BITS_24, ISurface::FLAG_RENDER_TARGET);
    transitionLayer->setSurface(snapshot);

    barLayerA = renderer->createLayer();
    barLayerB = renderer->createLayer();
    barSurface = renderer->createSurface();
    barLayerA->setSurface(barSurface);
    barLayerB->setSurface(barSurface);

    const std::string& sideName = settings.sidePicture;
    if (!sideName.empty()) {
        sidePicture = std::make_shared<CSurface>();
        // An unreadable side picture leaves the bars plain black.
        if (imageLoaders->loadFile(sidePicture, sideName)) sidePicture.reset();
    }

    layout();

    if (this->parts.makeMovie) movie = this->parts.makeMovie(*this);
    if (!movie) movie = std::make_shared<CNoMovie>();

    createLayer("", 0);
}

CStage::~CStage() { stopMessageLayerTweens(); }

void CStage::stopMessageLayerTweens() {
    // Tweens on message layers hold setters into them; they must not run once the layers are gone.
    for (const auto& [name, entry] : messageLayers) {
        auto ids = messageLayerTweens.find(name);
        if (ids == messageLayerTweens.end()) continue;
        for (int id : ids->second) tweens.stopTween(id);
    }
}

void CStage::resetLayers() {
    waitGlyph.forget();
    rootLayer = std::make_shared<CVelorinLayer>(renderer, surfaceManager);
    stopMessageLayerTweens();
    messageLayers.clear();
    messageLayerTweens.clear();
    currentMessageLayer.reset();
    createLayer("backlog", 0);
    createLayer("", 0);
    uiObjects.clear();
}

std::shared_ptr<IDisplayObject> CStage::getMessageLayer(const std::string& name) const {
    auto it = messageLayers.find(name);
    return it == messageLayers.end() ? nullptr : it->second.layer;
}

std::shared_ptr<IStageLayer> CStage::findLayer(const std::string& path) {
    CLayerTarget target = findLayerTarget(rootLayer, path);
    if (!target.layer) return nullptr;
    return std::make_shared<CStageLayer>(target.layer);
}

bool CStage::attachWaitGlyph(const std::string& path) {
    return waitGlyph.attach(*rootLayer, currentMessageLayer, path);
}

bool CStage::detachWaitGlyph(const std::string&) { return waitGlyph.detach(*rootLayer); }

IMessageLayer* CStage::getCurrentMessageLayer() {
    return dynamic_cast<IMessageLayer*>(currentMessageLayer.get());
}

IMessageLayer* CStage::findMessageLayer(const std::string& name) {
    return dynamic_cast<IMessageLayer*>(getMessageLayer(name).get());
}

void CStage::setOverlayImage(const std::string& file) {
    std::shared_ptr<ISurface> surface = surfaceManager->getSurface(file);
    std::shared_ptr<CLayer> layer = renderer->createLayer();
    if (!layer) return;
    if (surface) layer->setSurface(surface);
    // The tree node gives the image back to the surface cache when the overlay goes.
    overlayLayer = std::make_shared<CVelorinLayer>(renderer, surfaceManager, layer);
}

void CStage::mapInput(float scale, float offsetX, float offsetY) const {
    if (parts.mapInput) parts.mapInput(scale, offsetX, offsetY);
}

void CStage::setBarsVisible(bool visible) {
    barLayerA->setVisible(visible);
    barLayerB->setVisible(visible);
}

bool CStage::prepareBars(int barWidth, int barHeight, int barBX, int barBY) {
    // A strip narrower than half a pixel rounds to nothing: there is no bar to show.
    if (barSurface->create(barWidth, barHeight, ISurface::PIXEL_BITS_24, 0)) return false;
    barSurface->lock();
    barSurface->fill(kOpaqueBlack);
    barSurface->unlock();
    if (sidePicture) tileSurface(*barSurface, *sidePicture);
    // The bar layers keep a composed picture of the old surface; handing it again makes them
    // compose anew.
    barLayerA->setSurface(barSurface);
    barLayerB->setSurface(barSurface);
    barLayerA->setX(0);
    barLayerA->setY(0);
    barLayerB->setX(barBX);
    barLayerB->setY(barBY);
    return true;
}

void CStage::layout() {
    const int windowWidth = renderer->getWidth();
    const int windowHeight = renderer->getHeight();

    screenMatrix = CMatrix2D();
    screenScale = 1.0f;
    screenOffsetX = 0.0f;
    screenOffsetY = 0.0f;

    // Without a back buffer or a stage size there is no mapping to make: draw and read the mouse
    // one to one rather than divide by zero.
    const bool unsized = windowWidth <= 0 || windowHeight <= 0 || screenWidth <= 0 || screenHeight <= 0;
    if (unsized || (windowWidth == screenWidth && windowHeight == screenHeight)) {
        setBarsVisible(false);
        mapInput(1.0f, 0.0f, 0.0f);
        return;
    }

    // The same fit shows a software frame drawn at another size than its window's.
    const platform::PictureFit fit =
        platform::fitPicture(screenWidth, screenHeight, windowWidth, windowHeight, sideCut);
    bool bars = false;
    float inputScale = static_cast<float>(screenHeight) / static_cast<float>(windowHeight);
    screenScale = fit.scale;
    screenOffsetX = fit.offsetX;
    screenOffsetY = fit.offsetY;
    screenMatrix.translate(fit.offsetX, fit.offsetY);
    if (fit.span == platform::PictureFit::WIDTH) {
        // The stage fills the width; bars above and below, or the top and bottom cut off.
        inputScale = static_cast<float>(screenWidth) / static_cast<float>(windowWidth);
        if (!sideCut) {
            const int barHeight = static_cast<int>(std::floor(fit.offsetY + 0.5f));
            bars = prepareBars(windowWidth, barHeight, 0, windowHeight - barHeight);
        }
    } else if (fit.span == platform::PictureFit::HEIGHT && !sideCut) {
        // The stage fills the height; bars left and right, or the sides cut off.
        const int barWidth = static_cast<int>(std::floor(fit.offsetX + 0.5f));
        bars = prepareBars(barWidth, windowHeight, windowWidth - barWidth, 0);
    }
    screenMatrix.scale(screenScale, screenScale);
    setBarsVisible(bars);
    mapInput(inputScale, screenOffsetX, screenOffsetY);
}

void CStage::update() {
    if (movie->isPlaying()) movie->update();
    // The screen stands still while a transition runs: nothing below reacts or moves.
    if (transitionMode != TRANSITION_NONE) return;
    CLayer::forgetTakenPress();
    rootLayer->update(screenMatrix, 255.0f);
    for (const auto& [name, entry] : messageLayers) {
        if (!entry.inTree) entry.layer->update(screenMatrix, 255.0f);
    }
    // Last: a press that a layer or a link took starts no drag of a slider drawn over them.
    for (const auto& [id, object] : uiObjects) object->update(screenMatrix, 255.0f);
}

void CStage::drawSnapshot() {
    const bool animating = rootLayer->isAnimating();
    if (!snapshotNeeded && !animating) return;
    // A still scene is drawn into the snapshot once; an animating one every frame.
    snapshotNeeded = animating;
    std::shared_ptr<ISurface> snapshot = transitionLayer->getSurface();
    if (!snapshot || snapshot->getWidth() <= 0) return;
    snapshot->lock();
    snapshot->fill(kOpaqueBlack);
    snapshot->unlock();
    renderer->beginOffscreen(*snapshot, false);
    rootLayer->drawCurrentPage(windowMatrix, 255.0f);
    renderer->endOffscreen();
    // The surface's pixels changed behind the layer's back.
    transitionLayer->addDirtyFlags(DIRTY_CONTENT);
}

void CStage::draw() {
    // A minimised window shows nothing: a moving picture would cost a frame's drawing for nobody.
    if (!platform::isWindowSeen(window)) {
        framesHeld = true;
        return;
    }
    framesHeld = false;
    drawFrame();
}

void CStage::drawFrame() {
    if (movie->isPlaying()) {
        movie->draw();
        return;
    }
    // Every renderer's beginScene clears the back buffer, so that no frame shows what the last one
    // left where nothing is drawn now.
    renderer->beginScene();
    rootLayer->draw(screenMatrix, 255.0f);
    if (transitionMode != TRANSITION_NONE) {
        drawSnapshot();
        if (transitionMode == TRANSITION_RULE) {
            transitionLayer->setMask(ruleSurface);
            transitionLayer->setMaskThreshold(ruleVague, ruleLevel);
        }
        transitionLayer->draw(screenMatrix, 255.0f);
    }
    for (const auto& [id, object] : uiObjects) object->draw(screenMatrix, 255.0f);
    for (const auto& [name, entry] : messageLayers) {
        if (!entry.inTree) entry.layer->draw(screenMatrix, 255.0f);
    }
    if (overlayLayer) overlayLayer->draw(screenMatrix, 255.0f);
    barLayerA->draw(windowMatrix, 255.0f);
    barLayerB->draw(windowMatrix, 255.0f);
    for (const auto& object : windowObjects) object->draw(windowMatrix, 255.0f);
    renderer->endScene();
}

void CStage::flip() {
    if (transitionMode == TRANSITION_RULE) {
        transitionLayer->setMask(nullptr);
        transitionLayer->setMaskThreshold(-1, 0);
    }
    transitionMode = TRANSITION_NONE;
    snapshotNeeded = true;
    rootLayer->flip();
}

bool CStage::setRule(const std::shared_ptr<CSurface>& rule) {
    if (rule->getWidth() == screenWidth && rule->getHeight() == screenHeight) {
        ruleSurface = rule;
        return true;
    }
    if (ruleSurface->getWidth() != screenWidth || ruleSurface->getHeight() != screenHeight ||
        ruleSurface->getPixelBits() != ISurface::PIXEL_BITS_8) {
        if (ruleSurface->create(screenWidth, screenHeight, ISurface::PIXEL_BITS_8, 0)) return false;
    }
    ruleSurface->lock();
    rule->lock();
    tileSurface(*ruleSurface, *rule);
    rule->unlock();
    ruleSurface->commitPixels();
    ruleSurface->unlock();
    return true;
}

void CStage::applyScreenSize() {
    // The software renderer keeps its back buffer size; only the layout is redone. The hardware
    // renderer's back buffer follows the window, and a running transition needs a new snapshot.
    if (!softwareRenderer) {
        (void)renderer->setDisplayMode(window, ISurface::PIXEL_BITS_24, true);
        if (transitionMode != TRANSITION_NONE) snapshotNeeded = true;
    }
    layout();
    movie->fitToWindow();
}

std::shared_ptr<IDisplayObject> CStage::makeMessageLayer() {
    std::shared_ptr<IDisplayObject> layer;
    if (parts.makeMessageLayer) layer = parts.makeMessageLayer(*this);
    if (!layer) layer = std::make_shared<CDisplayObject>();
    return layer;
}

void CStage::createLayer(const std::string& name, int mode) {
    auto wrap = [this](const std::shared_ptr<IDisplayObject>& layer) {
        // Message layers keep one page: text written between flips shows at once.
        return std::make_shared<CVelorinLayer>(renderer, surfaceManager, layer, true);
    };
    auto it = messageLayers.find(name);
    if (it == messageLayers.end()) {
        CMessageLayerEntry entry;
        entry.layer = makeMessageLayer();
        entry.inTree = mode > 0;
        if (entry.inTree) rootLayer->setLayer(name, wrap(entry.layer));
        it = messageLayers.emplace(name, std::move(entry)).first;
    } else if (mode != 0) {
        CMessageLayerEntry& entry = it->second;
        if (entry.inTree) {
            rootLayer->setLayer(name, nullptr);
            // The old wrapper may still be shown until the next flip; the tree gets a copy of its own.
            entry.layer = entry.layer->clone(true);
        }
        entry.inTree = mode > 0;
        if (entry.inTree) rootLayer->setLayer(name, wrap(entry.layer));
    }
    currentMessageLayer = it->second.layer;
}

void CStage::deleteLayers(const std::string& path, std::vector<std::string>* names) {
    if (names) {
        CVelorinLayer::LayerMap removed;
        rootLayer->collectAllLayers(path, removed);
        for (const auto& [name, layer] : removed) names->push_back(name);
    }
    rootLayer->setLayer(path, nullptr);
}

void CStage::takeScreenshot() {
    // The back buffer holds the last frame drawn, which a window out of sight may have drawn long ago.
    if (framesHeld) drawFrame();
    renderer->captureScreen(screenshot);
}

std::shared_ptr<CSurface> CStage::captureScreen(int width, int height) {
    if (screenshot->getWidth() <= 0 || screenshot->getHeight() <= 0) return nullptr;
    auto picture = std::make_shared<CSurface>();
    if (picture->create(width, height, ISurface::PIXEL_BITS_24, 0)) return nullptr;
    // The stage's part of the window: with side cut the offsets are negative and the rectangle
    // reaches beyond the screenshot, where the edge pixels repeat.
    const float sourceWidth = static_cast<float>(screenshot->getWidth()) - 2.0f * screenOffsetX;
    const float sourceHeight = static_cast<float>(screenshot->getHeight()) - 2.0f * screenOffsetY;
    scaleSurfaceBilinear(screenOffsetX, screenOffsetY, sourceWidth, sourceHeight, 0.0f, 0.0f, width, height,
                         *screenshot, *picture);
    return picture;
}

}  // namespace velorin
