/*
 * Builds and clones the stage's message layers, and casts the core's message-layer interface back
 * to the text layer classes. Each new layer gets its own font renderer over the stage's graphics
 * renderer, and that font renderer's log lines go to the stage's font log for as long as the log
 * lives.
 */
#include "text/tags/message_text_layer.h"

#include "display/stage.h"
#include "text/font_renderer.h"

namespace velorin {

std::shared_ptr<IDisplayObject> CMessageTextLayer::clone(bool deep) const {
    auto copy = std::make_shared<CMessageTextLayer>();
    if (deep) copy->copyLinkableLayer(*this);
    return copy;
}

void CMessageTextLayer::startTweens(const CTweenList& list, bool onlyNew) {
    CTextLayer::startTweens(list, onlyNew);
}

std::shared_ptr<CMessageTextLayer> makeMessageTextLayer(CStage& stage) {
    std::shared_ptr<IGraphicsRenderer> renderer = stage.getRenderer();
    auto fonts = std::make_shared<CFontRenderer>(makeMessageLayerFonts(stage.fileFactory, stage.imageLoaders),
                                                 renderer);
    // The font log is held only weakly: once the stage's log is gone, or emptied by the message
    // layer tags' destructor, a line is dropped.
    fonts->setLogger([log = std::weak_ptr<CStage::TextLog>(stage.fontLog)](int level, const std::string& face,
                                                                           const std::string& text) {
        if (std::shared_ptr<CStage::TextLog> live = log.lock(); live && *live) (*live)(level, face, text);
    });
    auto layer = std::make_shared<CMessageTextLayer>(fonts, renderer);
    layer->setEncoding(stage.charset);
    return layer;
}

CTextLayer* asTextLayer(IMessageLayer* layer) { return dynamic_cast<CTextLayer*>(layer); }

CLinkableTextLayer* asLinkableLayer(IMessageLayer* layer) { return dynamic_cast<CLinkableTextLayer*>(layer); }

}  // namespace velorin
