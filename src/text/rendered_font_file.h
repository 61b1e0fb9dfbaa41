#pragma once
// A view of one glyph inside a pre-rendered font file (".rft"): openGlyph finds the directory entry
// of a character code, and the view then reads like a file holding only that glyph's image bytes.
//
// The format: a 4-byte magic ("rft0" to "rft3"), then 8-byte directory entries (offset, size; 32-bit
// little-endian) for every code of fixed code ranges, then the glyph images. "rft3" keeps INI text
// (section "FONT") in the entry of code 0; its CHARSET "UTF-8" indexes the directory by UTF-16
// units instead of Shift_JIS codes. Every directory value is checked against the file.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/file.h"
#include "foundation/file_factory.h"

namespace velorin {

class CRenderedFontFile : public CFile {
public:
    explicit CRenderedFontFile(std::shared_ptr<CFileFactory> fileFactory);
    ~CRenderedFontFile() override = default;

    // With copyState, a view of the same glyph in the same file, reading at its own position.
    std::shared_ptr<CFile> clone(bool copyState) const override;
    // Always fails: a glyph is opened with openGlyph.
    [[nodiscard]] bool open(const char* path) override;
    using CFile::open;
    // At most the bytes left in the glyph.
    size_t read(void* buffer, size_t length) override;
    // whence 0 and 2 relative to the glyph's start and end; whence 1 only to a target inside the
    // glyph (otherwise nothing moves and the result is -1).
    int seek(long offset, int whence) override;
    // The position inside the glyph; -1 outside it or when closed.
    long tell() override;
    long getSize() override { return glyphSize; }
    int close() override;

    // Opens the file `name` (or `name` + ".rft") and positions the view on the glyph of `code`.
    // True on failure: no file, a wrong magic, a code outside the file's ranges, or a directory
    // value that does not fit the file.
    [[nodiscard]] virtual bool openGlyph(const std::string& name, uint32_t code);
    // 0 for "rft0", 1 for "rft1" and "rft2", 3 for "rft3".
    virtual int32_t getVersion() const { return version; }
    // True for "rft2".
    virtual bool isColor32() const { return color32; }
    // Whether the last openGlyph found the file (it may have failed after that).
    bool wasFound() const { return found_; }
    // What tells this content of the open file from another (its identity and change stamp); empty
    // when closed. `settled` says whether a later change must move it (the file did not change in
    // this clock tick).
    std::string contentKey(bool& settled) const;

    // The longest header text read; the rest of a longer one is ignored.
    static constexpr uint32_t kMaxHeaderBytes = 64 * 1024;

private:
    // Reads the directory entry at `index` and checks it against the file. True on failure.
    [[nodiscard]] bool readEntry(uint32_t index, uint32_t& offset, uint32_t& length);
    // Whether the "rft3" file's header says "UTF-8", read once per name and content of the file. True on
    // failure.
    [[nodiscard]] bool isUtf8Header(const std::string& name, bool& utf8);

    std::shared_ptr<CFileFactory> fileFactory;
    std::shared_ptr<CFile> file;
    int32_t glyphOffset = 0;
    int32_t glyphSize = 0;
    int32_t version = 0;
    bool color32 = false;
    long fileSize_ = 0;
    bool found_ = false;
};

}  // namespace velorin
