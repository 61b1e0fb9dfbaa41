#include "text/font_renderer.h"

#include "graphics/image_loaders.h"
#include "text/char_code.h"
#include "text/freetype_font.h"
#include "text/rendered_font.h"
#include "text/system_font.h"

namespace velorin {

CFontRenderer::CFontRenderer(std::vector<std::shared_ptr<CFont>> fonts) : fonts_(std::move(fonts)) {}

bool CFontRenderer::selectFont(const std::string& face, int charset, uint8_t size, bool bold, bool italic,
                               bool underline, bool strikeout, bool mono) {
    face_ = face;
    size_ = size;
    setFlag(FLAG_BOLD, bold);
    setFlag(FLAG_ITALIC, italic);
    setFlag(FLAG_UNDERLINE, underline);
    setFlag(FLAG_STRIKEOUT, strikeout);
    for (const std::shared_ptr<CFont>& font : fonts_) {
        const bool failed = font->open(face, charset, size, bold, italic, mono);
        // A refusal is an error only when it was bad input; a drawn substitute is worth a warning.
        if (log_ && !font->getComplaint().empty()) log_(failed ? 1 : 2, font->getComplaint());
        if (!failed) {
            current_ = font;
            return false;
        }
    }
    return true;
}

void CFontRenderer::setEncoding(int32_t encoding) {
    encoding_ = encoding;
    for (const std::shared_ptr<CFont>& font : fonts_) font->setEncoding(encoding);
}

uint16_t CFontRenderer::getCharCode(std::string_view text) const {
    return velorin::getCharCode(text, encoding_);
}

std::vector<std::shared_ptr<CFont>> makeMessageLayerFonts(const std::shared_ptr<CFileFactory>& files,
                                                          const std::shared_ptr<CImageLoaders>& images) {
    return {std::make_shared<CFreeTypeFont>(files), std::make_shared<CRenderedFont>(images, files),
            std::make_shared<CSystemFont>()};
}

}  // namespace velorin
