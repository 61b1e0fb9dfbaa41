#include "text/tags/message_text_layer.h"

#include "display/stage.h"
#include "text/font_renderer.h"

namespace velorin {

std::shared_ptr<IDisplayObject> CMessageTextLayer::clone(bool deep) const {
    auto copy = std::make_shared<CMessageTextLayer>();
    if (deep) copy->copyLayer(*this);
    return copy;
}

CTextLayer::CTweenList toLayerTweens(const velorin::CTweenList& list) {
    CTextLayer::CTweenList converted;
    converted.reserve(list.size());
    for (const velorin::CTweenInfo& entry : list) {
        CTextLayer::CTweenInfo info;
        info.param = entry.param;
        info.entire = entry.entire;
        info.ease = entry.ease;
        info.diff = entry.diff;
        info.time = entry.time;
        info.delay = entry.delay;
        info.randomdelay = entry.randomdelay;
        info.yoyo = entry.yoyo;
        info.out = entry.out;
        converted.push_back(info);
    }
    return converted;
}

void CMessageTextLayer::startTweens(const velorin::CTweenList& list, bool onlyNew) {
    CTextLayer::startTweens(toLayerTweens(list), onlyNew);
}

std::shared_ptr<CMessageTextLayer> makeMessageTextLayer(CStage& stage) {
    std::shared_ptr<IGraphicsRenderer> renderer = stage.getRenderer();
    auto fonts = std::make_shared<CFontRenderer>(makeMessageLayerFonts(stage.fileFactory, stage.imageLoaders),
                                                 renderer);
    auto layer = std::make_shared<CMessageTextLayer>(fonts, renderer);
    layer->setEncoding(stage.charset);
    return layer;
}

CTextLayer* asTextLayer(IMessageLayer* layer) { return dynamic_cast<CTextLayer*>(layer); }

}  // namespace velorin
