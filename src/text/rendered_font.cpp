#include "text/rendered_font.h"

#include "foundation/ini.h"
#include "foundation/text.h"

namespace velorin {

CRenderedFont::CRenderedFont(std::shared_ptr<IImageLoader> imageLoader,
                             std::shared_ptr<CFileFactory> fileFactory)
    : imageLoader(std::move(imageLoader)),
      fileFactory(std::move(fileFactory)),
      surface(std::make_shared<CSurface>()) {}

void CRenderedFont::readIni(CRenderedFontFile& header, CFileHeader& into) {
    const long length = header.getSize();
    std::string text(static_cast<size_t>(length < long(CRenderedFontFile::kMaxHeaderBytes)
                                             ? length
                                             : long(CRenderedFontFile::kMaxHeaderBytes)),
                     '\0');
    text.resize(header.read(text.data(), text.size()));
    (void)header.close();
    CIni ini;
    ini.parse(text);
    into.strikeoutSize = ini.getInt("FONT", "STRIKEOUT_SIZE");
    into.strikeoutPosition = ini.getInt("FONT", "STRIKEOUT_POSITION");
    into.underscoreSize = ini.getInt("FONT", "UNDERSCORE_SIZE");
    into.underscorePosition = ini.getInt("FONT", "UNDERSCORE_POSITION");
    into.color32 = ini.getBool("FONT", "COLOR_32");
}

CRenderedFont::CFileHeader CRenderedFont::readHeader(const std::string& name) {
    CFileHeader header;
    CRenderedFontFile file(fileFactory);
    // Only an "rft3" file has an entry for code 0: its header.
    if (!file.openGlyph(name, 0)) {
        readIni(file, header);
    } else if (file.openGlyph(name, 'A')) {
        // Every table has an entry for 'A': a file that is there and still fails is damaged.
        header.damaged = file.wasFound();
        return header;
    } else {
        header.color32 = file.isColor32();
    }
    header.opened = true;
    bool settled = false;
    header.source = file.contentKey(settled);
    return header;
}

bool CRenderedFont::open(const std::string& face, int, uint8_t pixelSize, bool bold, bool italic, bool mono) {
    complaint.clear();
    if (bold || italic || mono) return true;
    const std::string name = face + "_" + toString(uint32_t(pixelSize)) + ".rft";
    if (name == fileName) return false;
    // A file that is there is read at each open, as the disk has it then; only a name that no file
    // answers is remembered, while no folder it was looked for in can have changed.
    CFileHeader header;
    if (!missing.find(name)) {
        header = readHeader(name);
        if (!header.opened && !header.damaged) missing.remember(name, true);
    }
    if (!header.opened) {
        if (header.damaged) complaint = "pre-rendered font \"" + name + "\" is damaged";
        return true;
    }
    strikeoutSize = header.strikeoutSize;
    strikeoutPosition = header.strikeoutPosition;
    underscoreSize = header.underscoreSize;
    underscorePosition = header.underscorePosition;
    color32 = header.color32;
    source_ = header.source;
    fileName = name;
    size = pixelSize;
    return false;
}

bool CRenderedFont::getGlyph(uint16_t code, CGlyph& glyph) {
    if (fileName.empty()) return true;
    auto file = std::make_shared<CRenderedFontFile>(fileFactory);
    if (file->openGlyph(fileName, code)) {
        if (code == 0x20) {
            makeSpace(glyph, (size + 1) / 2);
            return false;
        }
        if (code == fullWidthSpace()) {
            makeSpace(glyph, size);
            return false;
        }
        return true;
    }
    if (file->getSize() <= 0 || imageLoader->load(surface, file)) return true;
    // The pixel size comes from the decoded image, whatever the file claims, so that no row is
    // read beyond it.
    glyph = CGlyph();
    glyph.bitmap = surface->getLine(0);
    glyph.advance = glyph.width = surface->getWidth();
    glyph.cellHeight = glyph.height = surface->getHeight();
    glyph.bytesPerPixel = surface->getBytesPerPixel();
    glyph.pitch = surface->getPitch();
    return false;
}

}  // namespace velorin
