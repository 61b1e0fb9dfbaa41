#pragma once
// CPsdLoader: reads the merged image of an 8-bit RGB Photoshop document (raw or PackBits), and,
// separately, its layers. Semi-transparent composite pixels are un-matted: the composite is stored
// as if drawn over white, and the colour before that blend is recovered.
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphics_renderer.h"
#include "graphics/image_loader.h"

namespace velorin {

// One layer of a document as the file describes it. Image layers belong to the display module;
// it turns these records into layers placed at (x, y) with the given opacity and blend mode.
struct PsdLayer {
    std::string name;
    int x = 0;
    int y = 0;
    // right - left and bottom - top; 0 or less for an empty layer, whose surface has no pixels.
    int width = 0;
    int height = 0;
    int alpha = 255;
    // The display objects' layer modes: 0 normal, 2 multiply ("mul "), 4 screen ("scrn").
    int layerMode = 0;
    std::shared_ptr<CSurface> surface;
};

class CPsdLoader : public IImageLoader {
public:
    static constexpr int kLayerModeNormal = 0;
    static constexpr int kLayerModeMultiply = 2;
    static constexpr int kLayerModeScreen = 4;

    ~CPsdLoader() override = default;

    // "psd", "PSD".
    void getExtensions(std::vector<std::string>& extensions) override;
    // The composite image: a 24-bit surface for 3 channels, 32-bit for 4.
    [[nodiscard]] bool load(const std::shared_ptr<ISurface>& surface,
                            const std::shared_ptr<CFile>& file) override;

    // Every layer in file order (bottom first), each with a surface made by the renderer, and the
    // document's size. True on failure: a header that is not 8-bit RGB (the list is then left as
    // given), or a layer with a user mask, an unknown compression or data cut short (the list is
    // then empty).
    [[nodiscard]] virtual bool loadLayers(std::vector<PsdLayer>& layers, int& width, int& height,
                                          const std::shared_ptr<CFile>& file,
                                          const std::shared_ptr<IGraphicsRenderer>& renderer);
};

}  // namespace velorin
