#pragma once
// Fonts from font files in the game data, taken by face name as a path through the file guard
// (disk first, then the packs), read whole and drawn by FreeType without hinting as 8-bit coverage.
// A font file has one face in the process, shared by every font that opens it by whatever name, each
// at its own size; the face goes with the last font that holds it. Each open of a face name looks at
// the file as the disk has it then, so a file rewritten or replaced gets a face of its own. Bold,
// italic and mono are refused, so those styles go to the system font.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/file_factory.h"
#include "platform/fonts/font_face.h"
#include "text/font.h"
#include "text/font_file_memo.h"

namespace velorin {

class CFreeTypeFont : public CFont {
public:
    // A face shared by every font that opened its name.
    class COneFont {
    public:
        explicit COneFont(std::unique_ptr<platform::FontFace> face);
        virtual ~COneFont();
        // Asks for the pixel size unless it is the one asked for last. True when the face cannot
        // take it.
        [[nodiscard]] bool setPixelSize(uint8_t size);

        std::unique_ptr<platform::FontFace> face;
        // The file's identity and change stamp when it was read (getFaceSource). A file rewritten
        // twice in one clock tick may keep its stamp; then only its glyphs already drawn stay old.
        std::string source;
        int32_t pixelSize = 0;
        // The fonts that hold it.
        int32_t useCount = 0;
    };

    explicit CFreeTypeFont(const std::shared_ptr<CFileFactory>& fileFactory);
    ~CFreeTypeFont() override;
    CFreeTypeFont(const CFreeTypeFont&) = delete;
    CFreeTypeFont& operator=(const CFreeTypeFont&) = delete;

    [[nodiscard]] bool open(const std::string& face, int charset, uint8_t size, bool bold, bool italic,
                            bool mono) override;
    // Fails without a face, when the size cannot be set again, or when FreeType cannot load or
    // render the character (nothing is then drawn for it).
    [[nodiscard]] bool getGlyph(uint16_t code, CGlyph& glyph) override;
    const std::string& getFaceSource() const override;

    // How many fonts share the face of that name; 0 when no font holds it.
    static int32_t getUseCount(const std::string& face);
    // How many faces of font files the process holds.
    static size_t getFaceCount();

    // Font files larger than this are refused.
    static constexpr long kMaxFileBytes = 256L << 20;

private:
    // Why looking for a face's file found no face.
    struct CMissing {
        bool refused = false;
        // The file guard's reason for a refusal.
        const char* why = nullptr;
        // A file answered, and it is no font that can be read.
        bool noFont = false;
    };

    // Gives up this font's share of its face.
    void release();
    // The face of the file a name opens now, shared with every font that holds that file's face;
    // null when it is missing, refused or no font, with the complaint set.
    std::shared_ptr<COneFont> loadFace(const std::string& face);
    // Null with `lack` set when no face answers the name.
    std::shared_ptr<COneFont> findFace(const std::string& face, CMissing& lack);

    std::shared_ptr<CFile> file;
    std::string faceName;
    std::shared_ptr<COneFont> oneFont;
    int32_t ascent = 0;
    // The face the file guard refused last, which was said already.
    std::string refusedFace;
    // Names no file answered, while no folder they were looked for in can have changed: a page that
    // switches between its base and ruby sizes asks again and again for a name that the pre-rendered
    // or installed fonts draw.
    CFontFileMemo<CMissing> missingNames;
};

}  // namespace velorin
