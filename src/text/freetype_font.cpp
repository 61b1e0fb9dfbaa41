#include "text/freetype_font.h"

#include <map>
#include <optional>
#include <vector>

#include "foundation/file_guard.h"
#include "text/char_code.h"

namespace velorin {
namespace {

// The faces in use, by face name compared byte for byte.
std::map<std::string, std::shared_ptr<CFreeTypeFont::COneFont>>& faces() {
    static std::map<std::string, std::shared_ptr<CFreeTypeFont::COneFont>> map;
    return map;
}

}  // namespace

bool CFreeTypeFont::COneFont::setPixelSize(uint8_t size) {
    if (size == pixelSize) return false;
    if (face->setCellHeight(size).failed()) {
        pixelSize = 0;
        return true;
    }
    pixelSize = size;
    return false;
}

CFreeTypeFont::CFreeTypeFont(const std::shared_ptr<CFileFactory>& fileFactory)
    : file(fileFactory->create()) {}

CFreeTypeFont::~CFreeTypeFont() { release(); }

int32_t CFreeTypeFont::getUseCount(const std::string& face) {
    auto found = faces().find(face);
    return found == faces().end() ? 0 : found->second->useCount;
}

void CFreeTypeFont::release() {
    if (!oneFont) return;
    if (--oneFont->useCount == 0) {
        auto found = faces().find(faceName);
        if (found != faces().end() && found->second == oneFont) faces().erase(found);
    }
    oneFont.reset();
    faceName.clear();
}

CFreeTypeFont::CFaceFile CFreeTypeFont::lookUp(const std::string& face) {
    // A face is a name a script gives, and so a save: it reads only what the guard lets it.
    CFaceFile result;
    const std::optional<platform::CGuardedPath> path =
        CFileGuard::readPath(CFileRoots::fromSettings(), face, &result.why);
    if (!path) {
        result.found = CFaceFile::EFound::REFUSED;
        return result;
    }
    if (file->open(*path)) return result;
    const long length = file->getSize();
    std::vector<uint8_t> bytes(length > 0 && length <= kMaxFileBytes ? static_cast<size_t>(length) : 0);
    const bool complete = !bytes.empty() && file->read(bytes.data(), bytes.size()) == bytes.size();
    (void)file->close();
    std::unique_ptr<platform::FontFace> loaded =
        complete ? platform::FontFace::load(std::move(bytes), 0) : nullptr;
    if (!loaded) {
        result.found = CFaceFile::EFound::NOT_A_FONT;
        return result;
    }
    result.found = CFaceFile::EFound::FACE;
    result.face = std::make_shared<COneFont>(std::move(loaded));
    return result;
}

std::shared_ptr<CFreeTypeFont::COneFont> CFreeTypeFont::loadFace(const std::string& face) {
    CFaceFile found;
    if (const CFaceFile* known = files.find(face)) {
        found = *known;
    } else {
        found = lookUp(face);
        files.remember(face, found);
    }
    switch (found.found) {
        case CFaceFile::EFound::FACE:
            return found.face;
        case CFaceFile::EFound::REFUSED:
            // Said once per face; the face then falls back as a missing one does.
            if (face != refusedFace) complaint = std::string("not read: ") + found.why;
            refusedFace = face;
            return nullptr;
        case CFaceFile::EFound::MISSING:
            if (namesFontFile(face, encoding)) complaint = "file not found";
            return nullptr;
        case CFaceFile::EFound::NOT_A_FONT:
            complaint = "the file is not a font that can be read";
            return nullptr;
    }
    return nullptr;
}

bool CFreeTypeFont::open(const std::string& face, int, uint8_t pixelSize, bool bold, bool italic, bool mono) {
    complaint.clear();
    if (bold || italic || mono) return true;
    if (oneFont && face == faceName && pixelSize == size) return false;
    if (!oneFont || face != faceName) {
        std::shared_ptr<COneFont> shared;
        auto found = faces().find(face);
        if (found != faces().end()) {
            shared = found->second;
            ++shared->useCount;
        } else {
            shared = loadFace(face);
            if (!shared) return true;
            // A face kept from an earlier use comes back with this font as its only user.
            shared->useCount = 1;
            faces().emplace(face, shared);
        }
        release();
        oneFont = std::move(shared);
        faceName = face;
    }
    size = pixelSize;
    // A size the face cannot take fails the font, so that the next kind is tried.
    if (oneFont->setPixelSize(pixelSize)) {
        complaint = "the font file has no size " + std::to_string(pixelSize);
        release();
        size = 0;
        return true;
    }
    ascent = oneFont->face->getAscent();
    return false;
}

bool CFreeTypeFont::getGlyph(uint16_t code, CGlyph& glyph) {
    if (!oneFont || oneFont->setPixelSize(size)) return true;
    platform::FontFace::Glyph rendered;
    if (oneFont->face->render(codeToUnicode(code, encoding), rendered).failed()) return true;
    glyph = CGlyph();
    glyph.bitmap = rendered.width > 0 && rendered.rows > 0 ? rendered.pixels : nullptr;
    glyph.bytesPerPixel = 1;
    glyph.pitch = rendered.pitch;
    placeBitmap(glyph, rendered.advance, rendered.left, ascent - rendered.top, rendered.width, rendered.rows);
    return false;
}

}  // namespace velorin
