#pragma once
// A pre-rendered font: the glyph images of one face at one size, kept in the file named by the
// face, "_", the size and ".rft", and decoded by the image loaders. Refuses bold, italic and mono,
// so that those styles go to the system font.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/file_factory.h"
#include "graphics/image_loader.h"
#include "graphics/surface.h"
#include "text/font.h"
#include "text/font_file_memo.h"
#include "text/rendered_font_file.h"

namespace velorin {

class CRenderedFont : public CFont {
public:
    CRenderedFont(std::shared_ptr<IImageLoader> imageLoader, std::shared_ptr<CFileFactory> fileFactory);

    [[nodiscard]] bool open(const std::string& face, int charset, uint8_t size, bool bold, bool italic,
                            bool mono) override;
    // A glyph's image is its whole cell. The spaces 0x20 and the full-width space have an advance
    // even without an entry; any other code without a decodable image fails.
    [[nodiscard]] bool getGlyph(uint16_t code, CGlyph& glyph) override;
    const std::string& getFaceSource() const override { return source_; }

    // The name of the open file, empty when none.
    const std::string& getFileName() const { return fileName; }
    bool isColor32() const { return color32; }

private:
    // What opening a file by name found: its metrics and colour flag, or that it is missing or
    // damaged.
    struct CFileHeader {
        bool opened = false;
        bool damaged = false;
        int32_t strikeoutSize = 0;
        int32_t strikeoutPosition = 0;
        int32_t underscoreSize = 0;
        int32_t underscorePosition = 0;
        bool color32 = false;
        // What the glyphs are read from (getFaceSource).
        std::string source;
    };

    CFileHeader readHeader(const std::string& name);
    // Takes the metrics and the colour flag from an "rft3" header.
    static void readIni(CRenderedFontFile& header, CFileHeader& into);

    std::shared_ptr<IImageLoader> imageLoader;
    std::shared_ptr<CFileFactory> fileFactory;
    std::string fileName;
    std::string source_;
    bool color32 = false;
    std::shared_ptr<CSurface> surface;
    // Names no file answered: a page switching between its base and ruby sizes in a face that a font
    // file or an installed font draws asks for two such names by turns.
    CFontFileMemo<bool> missing;
};

}  // namespace velorin
