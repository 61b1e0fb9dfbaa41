#pragma once
// CPng: reads PNG files into surfaces and writes surfaces as PNG into memory.
// Grey images become 8-bit surfaces; RGB and palette images without transparency 24-bit ones
// (fourth byte 255); images with alpha, and palettes with transparency, 32-bit ones. Samples of
// 16 bits are cut to 8 and grey levels below 8 bits expanded.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/image_loader.h"
#include "graphics/png_writer.h"

namespace velorin {

class CPng : public IImageLoader {
public:
    ~CPng() override = default;

    // "png", "PNG".
    void getExtensions(std::vector<std::string>& extensions) override;
    [[nodiscard]] bool load(const std::shared_ptr<ISurface>& surface,
                            const std::shared_ptr<CFile>& file) override;

    // See writePng. True on failure.
    [[nodiscard]] virtual bool saveWithText(const std::shared_ptr<ISurface>& surface, PngWriteBuffer& buffer,
                                            int level, const std::map<std::string, std::string>& texts);
    [[nodiscard]] virtual bool save(const std::shared_ptr<ISurface>& surface, PngWriteBuffer& buffer,
                                    int level);
};

}  // namespace velorin
