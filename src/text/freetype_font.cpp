#include "text/freetype_font.h"

#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "foundation/file_guard.h"
#include "text/char_code.h"

namespace velorin {
namespace {

using COneFont = CFreeTypeFont::COneFont;

// The faces of the font files in use, by what the file is (its identity and change stamp), so that a
// file has one face however many fonts and names open it, and a file rewritten or replaced is read
// again. A face lives as long as a font holds it: this table keeps none alive.
std::map<std::string, std::weak_ptr<COneFont>>& facesByFile() {
    static std::map<std::string, std::weak_ptr<COneFont>> map;
    return map;
}

// Files found to be no font, by the same key; a few, since each stands for a file a game ships.
std::set<std::string>& notFonts() {
    static std::set<std::string> keys;
    return keys;
}

// The faces held, by the name each font opened them with.
std::multimap<std::string, std::weak_ptr<COneFont>>& facesByName() {
    static std::multimap<std::string, std::weak_ptr<COneFont>> map;
    return map;
}

void forgetName(const std::string& name, const std::shared_ptr<COneFont>& face) {
    auto [first, last] = facesByName().equal_range(name);
    for (auto at = first; at != last; ++at) {
        if (at->second.lock() == face) {
            facesByName().erase(at);
            return;
        }
    }
}

size_t g_faces = 0;

void sweepFaces() {
    for (auto at = facesByFile().begin(); at != facesByFile().end();)
        at = at->second.expired() ? facesByFile().erase(at) : std::next(at);
}

}  // namespace

CFreeTypeFont::COneFont::COneFont(std::unique_ptr<platform::FontFace> face) : face(std::move(face)) {
    ++g_faces;
}

CFreeTypeFont::COneFont::~COneFont() { --g_faces; }

size_t CFreeTypeFont::getFaceCount() { return g_faces; }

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
    auto found = facesByName().find(face);
    if (found == facesByName().end()) return 0;
    const std::shared_ptr<COneFont> shared = found->second.lock();
    return shared ? shared->useCount : 0;
}

void CFreeTypeFont::release() {
    if (!oneFont) return;
    --oneFont->useCount;
    forgetName(faceName, oneFont);
    oneFont.reset();
    faceName.clear();
}

std::shared_ptr<CFreeTypeFont::COneFont> CFreeTypeFont::findFace(const std::string& face, CMissing& lack) {
    if (const CMissing* known = missingNames.find(face)) {
        lack = *known;
        return nullptr;
    }
    // A face is a name a script gives, and so a save: it reads only what the guard lets it.
    const std::optional<platform::CGuardedPath> path =
        CFileGuard::readPath(CFileRoots::fromSettings(), face, &lack.why);
    lack.refused = !path;
    if (!path || file->open(*path)) {
        missingNames.remember(face, lack);
        return nullptr;
    }
    const platform::CFileStamp stamp = file->stamp();
    const std::string key = file->origin().identity + " " + stamp.text;
    // A file changed in this clock tick may change again unseen by its stamp: it is read, and kept by
    // no key.
    const bool keyed = stamp.settled && !stamp.text.empty();
    if (keyed) {
        auto known = facesByFile().find(key);
        if (known != facesByFile().end()) {
            if (std::shared_ptr<COneFont> shared = known->second.lock()) {
                (void)file->close();
                return shared;
            }
        }
        if (notFonts().count(key)) {
            (void)file->close();
            lack.noFont = true;
            return nullptr;
        }
    }
    const long length = file->getSize();
    std::vector<uint8_t> bytes(length > 0 && length <= kMaxFileBytes ? static_cast<size_t>(length) : 0);
    const bool complete = !bytes.empty() && file->read(bytes.data(), bytes.size()) == bytes.size();
    (void)file->close();
    std::unique_ptr<platform::FontFace> loaded =
        complete ? platform::FontFace::load(std::move(bytes), 0) : nullptr;
    if (!loaded) {
        lack.noFont = true;
        if (keyed) {
            if (notFonts().size() >= 64) notFonts().clear();
            notFonts().insert(key);
        }
        return nullptr;
    }
    auto shared = std::make_shared<COneFont>(std::move(loaded));
    shared->source = key;
    if (keyed) {
        sweepFaces();
        facesByFile()[key] = shared;
    }
    return shared;
}

std::shared_ptr<CFreeTypeFont::COneFont> CFreeTypeFont::loadFace(const std::string& face) {
    CMissing missing;
    std::shared_ptr<COneFont> found = findFace(face, missing);
    if (found) return found;
    if (missing.refused) {
        // Said once per face; the face then falls back as a missing one does.
        if (face != refusedFace) complaint = std::string("not read: ") + missing.why;
        refusedFace = face;
    } else if (missing.noFont) {
        complaint = "the file is not a font that can be read";
    } else if (namesFontFile(face, encoding)) {
        complaint = "file not found";
    }
    return nullptr;
}

bool CFreeTypeFont::open(const std::string& face, int, uint8_t pixelSize, bool bold, bool italic, bool mono) {
    complaint.clear();
    if (bold || italic || mono) return true;
    if (oneFont && face == faceName && pixelSize == size) return false;
    if (!oneFont || face != faceName) {
        std::shared_ptr<COneFont> shared = loadFace(face);
        if (!shared) return true;
        ++shared->useCount;
        release();
        oneFont = std::move(shared);
        faceName = face;
        facesByName().emplace(faceName, oneFont);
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

const std::string& CFreeTypeFont::getFaceSource() const {
    return oneFont ? oneFont->source : CFont::getFaceSource();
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
