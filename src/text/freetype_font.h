#pragma once
// Fonts from font files in the game data, taken by face name as a path through the file guard
// (disk first, then the packs), read whole and drawn by FreeType without hinting as 8-bit coverage.
// A file is read once per process: every font that opens the same face name shares one face, each at
// its own size. Bold, italic and mono are refused, so those styles go to the system font.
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
        explicit COneFont(std::unique_ptr<platform::FontFace> face) : face(std::move(face)) {}
        virtual ~COneFont() = default;
        // Asks for the pixel size unless it is the one asked for last. True when the face cannot
        // take it.
        [[nodiscard]] bool setPixelSize(uint8_t size);

        std::unique_ptr<platform::FontFace> face;
        int32_t pixelSize = 0;
        int32_t useCount = 1;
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

    // How many fonts share the face of that name; 0 when no font holds it.
    static int32_t getUseCount(const std::string& face);

    // Font files larger than this are refused.
    static constexpr long kMaxFileBytes = 256L << 20;

private:
    // What looking for a face's file found: the face, or why there is none.
    struct CFaceFile {
        enum class EFound { FACE, REFUSED, MISSING, NOT_A_FONT };
        EFound found = EFound::MISSING;
        std::shared_ptr<COneFont> face;
        // The file guard's reason for a refusal.
        const char* why = nullptr;
    };

    // Gives up this font's share of its face.
    void release();
    // The face of a name that no font holds: its file read and its face made, or, while nothing can
    // have changed that, what the last look-up found. Null when the file is missing or no font, with
    // the complaint set.
    std::shared_ptr<COneFont> loadFace(const std::string& face);
    CFaceFile lookUp(const std::string& face);

    std::shared_ptr<CFile> file;
    std::string faceName;
    std::shared_ptr<COneFont> oneFont;
    int32_t ascent = 0;
    // The face the file guard refused last, which was said already.
    std::string refusedFace;
    // Faces given up stay here, so that a page switching between two font files reads neither again.
    CFontFileMemo<CFaceFile> files;
};

}  // namespace velorin
