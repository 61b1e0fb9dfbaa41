#pragma once
// CFile: the read-only file interface over a stdio stream. Its interface's operations that can fail
// return true on failure (open) or -1 (seek, tell, getSize, close on a closed file); its own helpers
// an Outcome.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/fs.h"
#include "platform/files/guarded_path.h"
#include "platform/outcome.h"

namespace velorin {

// What an open file is, so that a check can ask whether two names open the same file.
struct CFileOrigin {
    // The same text for the same file, whatever name opened it; empty when nothing is open.
    std::string identity;
    // An entry of one of the game's packs, never a file on disk.
    bool packed = false;
    // Another file answers the name as well (two spellings on disk, neither the one asked for):
    // which one opened is the lookup's order, not the name's choice. A disk file over a pack's entry
    // is no second answer: the disk always comes first.
    bool ambiguous = false;
    // When ambiguous, the files that answer, as a maker would find them.
    std::vector<std::string> answers;
};

class CFile {
public:
    CFile();
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // A new, closed object of the same class; with copyState it shares this object's open stream and
    // takes its path and position. The stream is closed only when the last object that uses it lets
    // go, and each object keeps its own position, so clones never disturb each other.
    virtual std::shared_ptr<CFile> clone(bool copyState) const;
    // Opens the path (engine form, as given: no separator conversion, no pack lookup) for reading.
    // Closes an open file first. True on failure; the object is then closed.
    [[nodiscard]] virtual bool open(const char* path);
    [[nodiscard]] bool open(const std::string& path) { return open(path.c_str()); }
    // Opens a file that a script, a save or a peer named, at the path the file guard made of it: the
    // game's data by its name as open(const char*) does, a file of the save folder through the
    // folder's handle. True on failure.
    [[nodiscard]] virtual bool open(const platform::CGuardedPath& path);
    // Reads up to length bytes; fewer at the end of the file; 0 when closed.
    virtual size_t read(void* buffer, size_t length);
    // whence 0 from the start, 1 from the current position, 2 from the end. 0 on success, nonzero on
    // failure, -1 when closed.
    virtual int seek(long offset, int whence);
    // The current position; -1 when closed.
    virtual long tell();
    // The file's length; the position does not change. -1 when closed.
    virtual long getSize();
    // 0 on success; -1 when closed. The path is cleared.
    virtual int close();
    // The path given to the last successful open; empty when closed.
    virtual const std::string& getPath() const;

    bool isOpen() const { return handle_ != nullptr; }
    // What the open file is; a file without a stream is known by its path.
    virtual CFileOrigin origin() const;
    // What the bytes of the file on disk that holds the open file are now (for a pack's entry, the
    // pack's); with origin(), what tells one content of the file from another. Empty when closed.
    platform::CFileStamp stamp() const;

protected:
    // One stdio stream shared by an object and its clones. `position` is where the stream stands
    // (-1 when unknown), so an object whose own position differs seeks before reading.
    struct Handle {
        std::FILE* stream = nullptr;
        long position = -1;
        ~Handle();
    };

    // Takes the stream (null: fails) as this object's open file under `path`.
    [[nodiscard]] Outcome adopt(std::FILE* stream, const std::string& path);
    // Copies handle, path and position into a clone.
    void copyStateTo(CFile& other) const;
    // Reads at this object's own position, which follows the read.
    size_t readRaw(void* buffer, size_t length);
    // Positions the stream absolutely.
    [[nodiscard]] Outcome seekRaw(long position);
    long rawSize();

    std::shared_ptr<Handle> handle_;
    std::string path_;
    // How the last open found its file on disk.
    platform::CReadMatch match_;
    long position_ = 0;
};

}  // namespace velorin
