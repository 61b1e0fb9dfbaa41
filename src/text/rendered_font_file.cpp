/*
 * Turns one entry of a pre-rendered font file's directory into a read-only file of its own.
 * openGlyph opens the underlying file and reads the magic to choose a code-range table. findEntry
 * then maps the code to a directory index, readEntry reads and checks that entry, and the view
 * seeks to the glyph. After that, read, seek and tell work relative to glyphOffset and glyphSize.
 * For "rft3", the code-0 entry's INI text picks the table, and that answer is cached per name and
 * content.
 */
#include "text/rendered_font_file.h"

#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "foundation/file_guard.h"
#include "foundation/ini.h"
#include "foundation/seek_base.h"

namespace velorin {
namespace {

struct CodeRange {
    uint32_t first;
    uint32_t last;
};

// The directory holds an entry for every code of these ranges, in this order.
constexpr CodeRange kTableA[] = {
    {0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
constexpr CodeRange kTableB[] = {
    {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// The {0, 0} range gives code 0 the first entry, which holds the header text.
constexpr CodeRange kTableC[] = {{0, 0},           {0x21, 0x7E},     {0xA1, 0xDF},
                                 {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
constexpr CodeRange kTableD[] = {{0, 0}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};

// True when no range holds the code.
bool findEntry(std::span<const CodeRange> table, uint32_t code, uint32_t& index) {
    // Each range before the matching one adds its size. In kTableA, code 0xA1 skips 0x21..0x7E (94
    // codes), so its index is 94.
    uint32_t before = 0;
    for (const CodeRange& range : table) {
        if (code >= range.first && code <= range.last) {
            index = before + (code - range.first);
            return false;
        }
        before += range.last - range.first + 1;
    }
    return true;
}

// Whether an "rft3" header says "UTF-8", per file name and what the file is (its identity and
// change stamp): a file rewritten or replaced is read again, as a fresh start would read it.
std::map<std::string, bool>& headerCache() {
    static std::map<std::string, bool> cache;
    return cache;
}

uint32_t readLittleEndian(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

CRenderedFontFile::CRenderedFontFile(std::shared_ptr<CFileFactory> fileFactory)
    : fileFactory(std::move(fileFactory)) {}

std::shared_ptr<CFile> CRenderedFontFile::clone(bool copyState) const {
    auto copy = std::make_shared<CRenderedFontFile>(fileFactory);
    // Without copyState, or with nothing open, the copy is a closed view that shares only the file
    // factory.
    if (copyState && file) {
        copy->file = file->clone(true);
        copy->glyphOffset = glyphOffset;
        copy->glyphSize = glyphSize;
        copy->version = version;
        copy->color32 = color32;
        copy->fileSize_ = fileSize_;
        copy->path_ = path_;
    }
    return copy;
}

bool CRenderedFontFile::open(const char*) { return true; }

size_t CRenderedFontFile::read(void* buffer, size_t length) {
    const long position = tell();
    if (position < 0) return 0;
    // A 300-byte glyph read at position 290 gives at most 10 bytes, whatever length asks for.
    const size_t left = static_cast<size_t>(glyphSize - position);
    return file->read(buffer, length < left ? length : left);
}

int CRenderedFontFile::seek(long offset, int whence) {
    // Far beyond any glyph: refused before the sum below could overflow.
    constexpr long kFar = long(INT32_MAX) * 4;
    if (!file || offset > kFar || offset < -kFar) return -1;
    // For whence 1, current is the underlying file's absolute position, so the target is absolute
    // and only that target is checked against the glyph's bounds.
    const long current = whence == 1 ? file->tell() : 0;
    if (whence == 1 && current < 0) return -1;
    const long base = seekBase(whence, current, [this] { return long(glyphOffset) + glyphSize; });
    if (base < 0) return -1;
    // Only whence 0 adds glyphOffset here; for whence 2 the glyph's end comes in through the
    // lambda given to seekBase.
    const long start = whence == 0 ? glyphOffset : 0;
    const long target = base + start + offset;
    if (whence == 1 && (target < glyphOffset || target > long(glyphOffset) + glyphSize)) return -1;
    return file->seek(target, 0);
}

long CRenderedFontFile::tell() {
    if (!file) return -1;
    const long position = file->tell();
    // With glyphOffset 1000 and the underlying file at 1010, the result is 10; a position before
    // 1000 or past the glyph's end gives -1.
    if (position < 0 || position < glyphOffset || position - glyphOffset > glyphSize) return -1;
    return position - glyphOffset;
}

int CRenderedFontFile::close() {
    file.reset();
    glyphOffset = 0;
    glyphSize = 0;
    path_.clear();
    return 0;
}

bool CRenderedFontFile::readEntry(uint32_t index, uint32_t& offset, uint32_t& length) {
    uint8_t bytes[8];
    // Entries start after the 4-byte magic and take 8 bytes each, so index 94 sits at byte 756.
    // The 64-bit sums keep the bounds checks from wrapping.
    const int64_t at = 4 + int64_t(index) * 8;
    if (at + 8 > fileSize_ || file->seek(static_cast<long>(at), 0) != 0 ||
        file->read(bytes, sizeof bytes) != sizeof bytes) {
        return true;
    }
    offset = readLittleEndian(bytes);
    length = readLittleEndian(bytes + 4);
    return int64_t(offset) + length > fileSize_;
}

std::string CRenderedFontFile::contentKey(bool& settled) const {
    settled = false;
    if (!file) return {};
    const platform::CFileStamp stamp = file->stamp();
    // Without a change stamp the key is empty, and isUtf8Header then neither uses nor fills the
    // cache.
    if (stamp.text.empty()) return {};
    settled = stamp.settled;
    return file->origin().identity + " " + stamp.text;
}

bool CRenderedFontFile::isUtf8Header(const std::string& name, bool& utf8) {
    bool settled = false;
    const std::string content = contentKey(settled);
    const bool keyed = settled && !content.empty();
    const std::string key = name + '\0' + content;
    auto found = keyed ? headerCache().find(key) : headerCache().end();
    if (found != headerCache().end()) {
        utf8 = found->second;
        return false;
    }
    uint32_t offset = 0;
    uint32_t length = 0;
    // Entry 0 is the header in both "rft3" tables; only its first kMaxHeaderBytes are read.
    if (readEntry(0, offset, length) || file->seek(static_cast<long>(offset), 0) != 0) return true;
    std::string text(length < kMaxHeaderBytes ? length : kMaxHeaderBytes, '\0');
    if (file->read(text.data(), text.size()) != text.size()) return true;
    CIni ini;
    ini.parse(text);
    utf8 = ini.getString("FONT", "CHARSET") == "UTF-8";
    if (keyed) {
        // A game has a few such files; one whose files change without end only refills this.
        if (headerCache().size() >= 256) headerCache().clear();
        headerCache().emplace(key, utf8);
    }
    return false;
}

bool CRenderedFontFile::openGlyph(const std::string& name, uint32_t code) {
    glyphOffset = 0;
    glyphSize = 0;
    version = 0;
    color32 = false;
    path_.clear();
    // Each call starts from a fresh underlying file and cleared state, so a failed open leaves no
    // earlier glyph behind.
    file = fileFactory->create();
    found_ = false;
    // The name is built from a face that a script, and so a save, gives: it reads only what the file
    // guard lets it. A refusal is quiet here: the face's font file, tried first, says it.
    const std::optional<platform::CGuardedPath> path = CFileGuard::readPath(CFileRoots::fromSettings(), name);
    // open returns true on failure, so the name is tried as given and then with ".rft" appended.
    // If both fail, or the guard refuses the path, the call fails quietly with found_ still false.
    if (!path || (file->open(*path) && file->open(path->withSuffix(".rft")))) {
        file.reset();
        return true;
    }
    found_ = true;
    fileSize_ = file->getSize();
    char magic[4];
    // A file shorter than the magic, or one that cannot be read, closes the view. found_ stays
    // true, so a caller can tell a damaged file from a missing one.
    if (fileSize_ < 4 || file->seek(0, 0) != 0 || file->read(magic, sizeof magic) != sizeof magic) {
        close();
        return true;
    }
    const std::string_view kind(magic, sizeof magic);
    std::span<const CodeRange> table;
    if (kind == "rft0") {
        table = kTableA;
        version = 0;
    } else if (kind == "rft1" || kind == "rft2") {
        table = kTableB;
        version = 1;
        color32 = kind == "rft2";
    } else if (kind == "rft3") {
        version = 3;
        bool utf8 = false;
        if (isUtf8Header(name, utf8)) {
            close();
            return true;
        }
        table = utf8 ? std::span<const CodeRange>(kTableD) : std::span<const CodeRange>(kTableC);
    } else {
        close();
        return true;
    }
    uint32_t index = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    // The values are kept as int32_t, so larger ones are refused before the casts below.
    if (findEntry(table, code, index) || readEntry(index, offset, length) || offset > INT32_MAX ||
        length > INT32_MAX || file->seek(static_cast<long>(offset), 0) != 0) {
        close();
        return true;
    }
    glyphOffset = static_cast<int32_t>(offset);
    glyphSize = static_cast<int32_t>(length);
    path_ = file->getPath();
    return false;
}

}  // namespace velorin
