// A saved backlog read back and shown: arbitrary bytes as the backlog's stream, then every page
// replayed through the scrolling view (scrolled top to bottom) and the bound view (turned back to
// the oldest page and forward past the newest). Nothing may read out of bounds, overflow, loop or
// crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/layer.h"
#include "display/tween_registry.h"
#include "foundation/memory.h"
#include "graphics/software/gdi_renderer.h"
#include "text/backlog.h"
#include "text/font_renderer.h"
#include "width_font.h"

namespace {

using namespace velorin;

using fuzzing::CWidthFont;

class CHost : public IBackLogHost {
public:
    void playVoice(const CBacklogTag&) override {}
    CRect getVisibleScreen() const override { return CRect(0, 0, 64, 64); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto renderer = [] {
        auto made = std::make_shared<CGdiRenderer>();
        (void)made->create(64, 64, ISurface::PIXEL_BITS_24, 0);
        made->setLayerFactory(&CLayer::create);
        return made;
    }();
    static CTweenRegistry tweens;
    static CHost host;
    auto makeLayer = [] {
        auto fonts = std::make_shared<CFontRenderer>(
            std::vector<std::shared_ptr<CFont>>{std::make_shared<CWidthFont>()}, renderer);
        auto layer = std::make_shared<CLinkableTextLayer>(fonts, renderer);
        layer->setTweenRegistry(&tweens);
        return layer;
    };

    auto memory = std::make_shared<CMemory>(data, uint32_t(size));
    CSerializer in;
    if (in.beginRead(memory, 0)) return 0;
    auto backlog = std::make_shared<CBackLog>(host, makeLayer());
    backlog->load(in);

    if (!backlog->resetView()) {
        for (int y = 0; y > -4096; y -= 48) {
            backlog->setY(y);
            backlog->update(CMatrix2D(), 1.0f);
        }
        backlog->close();
    }
    auto bound = makeLayer();
    if (!backlog->openLastPage(bound)) {
        for (size_t i = 0; i <= backlog->getPages().size(); ++i) (void)backlog->turnPage(true, false);
        for (size_t i = 0; i <= backlog->getPages().size() && !backlog->turnPage(false, true); ++i) {
        }
        backlog->close();
    }
    tweens.deleteAllTweens();
    return 0;
}
