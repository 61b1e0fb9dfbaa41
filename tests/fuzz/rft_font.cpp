// Pre-rendered font files: arbitrary bytes as an ".rft" file, opened as a font and asked for one
// glyph. Nothing may read outside the file or the decoded image, loop or crash.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../graphics/memory_file.h"
#include "graphics/image_loaders.h"
#include "graphics/jpeg_loader.h"
#include "graphics/png_loader.h"
#include "text/rendered_font.h"

namespace {

// Every file it makes holds the same bytes, whatever name is opened.
class MemoryFileFactory : public velorin::CFileFactory {
public:
    explicit MemoryFileFactory(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::shared_ptr<velorin::CFile> create() override {
        return std::make_shared<velorin::testing::MemoryFile>(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velorin;
    if (size < 3) return 0;
    // Two bytes choose the code and the encoding, the rest is the file.
    const uint16_t code = static_cast<uint16_t>(data[0] << 8 | data[1]);
    auto files = std::make_shared<MemoryFileFactory>(std::vector<uint8_t>(data + 2, data + size));
    auto images = std::make_shared<CImageLoaders>(files);
    images->addLoader(std::make_shared<CPng>());
    images->addLoader(std::make_shared<CJpg>());

    // The header cache is kept by name for the process: a name per content keeps runs repeatable.
    const std::string face = "f" + std::to_string(std::hash<std::string_view>()(
                                       std::string_view(reinterpret_cast<const char*>(data + 2), size - 2)));
    CRenderedFont font(images, files);
    font.setEncoding(code & 1 ? 2 : 0);
    if (!font.open(face, 128, 24, false, false, false)) {
        CFont::CGlyph glyph;
        if (!font.getGlyph(code, glyph) && glyph.bitmap) {
            // Every byte the glyph claims must be readable.
            uint32_t sum = 0;
            for (int y = 0; y < glyph.height; ++y) {
                for (int x = 0; x < glyph.width * glyph.bytesPerPixel; ++x)
                    sum += glyph.bitmap[y * glyph.pitch + x];
            }
            // Kept, so that the reads are not optimised away.
            if (sum == 0xFFFFFFFF) __builtin_trap();
        }
    }

    CRenderedFontFile view(files);
    if (!view.openGlyph(face, code)) {
        uint8_t buffer[64];
        (void)view.read(buffer, sizeof buffer);
        (void)view.seek(-3, 1);
        (void)view.seek(5, 2);
        (void)view.tell();
        (void)view.read(buffer, sizeof buffer);
    }
    return 0;
}
