#pragma once
// The file class through which game data is read. A path is looked up on disk first, then in the root
// pack, then in packs named after its leading directories; an entry inside a pack then reads exactly
// like a whole file. Pack indexes are loaded once and kept in a process-wide cache, together with the
// paths that were found nowhere and one open stream per pack; clearPackCaches forgets them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/file.h"
#include "foundation/serializer.h"

namespace velorin {

// The pack searched for every path: "root.pfs" until the start-up chooses one.
extern std::string rootPackPath;

// Forgets every loaded pack index, the paths known to be missing, the streams kept open on packs and
// the cached directory listings. Files already open keep their own pack index and stream.
void clearPackCaches();

// An entry of a pack as the pack spells it, and the file name of the pack or patch volume whose bytes
// it is.
struct CPackEntryName {
    std::string pack;
    std::string entry;
};

// The entries of the game's packs that the path ('/' or '\\' separators) names when it is compared as
// names are (foundation/name_key.h: by characters, whatever the case of the letters or which of two
// codes a character is spelled in): those of the root pack, else those of the shallowest pack named
// after one of its leading folders that has any; in the order of their letters. A pack itself
// answers only an entry's exact letters. The disk is not asked.
std::vector<CPackEntryName> packEntriesNamedBy(const std::string& path);

// True when a pack of the game holds the path as packEntriesNamedBy compares it: a file written on
// disk under that name would be read in place of the pack's. The disk is not asked.
bool packsHold(const std::string& path);

class CPackFile : public CFile {
public:
    // One entry: the pack file (or patch volume) that holds its bytes, and where they lie in it.
    // Serialized as name, offset and size, untagged.
    class CFileInfo : public ITransferable {
    public:
        CFileInfo() = default;
        CFileInfo(uint32_t offset, uint32_t size) : offset(offset), size(size) {}
        CFileInfo(std::string name, uint32_t offset, uint32_t size)
            : name(std::move(name)), offset(offset), size(size) {}
        CFileInfo(const CFileInfo&) = default;
        CFileInfo& operator=(const CFileInfo&) = default;
        CFileInfo(CFileInfo&&) = default;
        CFileInfo& operator=(CFileInfo&&) = default;

        std::string name;
        uint32_t offset = 0;
        uint32_t size = 0;

    protected:
        void transfer(CFieldTransfer& fields) override {
            fields.field(name);
            fields.field(offset);
            fields.field(size);
        }
    };

    // One loaded pack index. Entry paths use '\' and compare exactly.
    struct CPackFileInfo {
        std::string path;
        std::unordered_map<std::string, CFileInfo> entries;
        // Entry bytes are XORed with the digest of the index.
        bool scrambled = false;
        std::array<uint8_t, 20> digest{};
        // The entry paths by the form names are compared in, in the character set they were made
        // for (-1: not made); made at the first look-up in that form, dropped when the entries
        // change.
        int keysCharset = -1;
        std::unordered_map<std::string, std::vector<std::string>> keys;
    };

    CPackFile();
    ~CPackFile() override;

    std::shared_ptr<CFile> clone(bool copyState) const override;
    // Looks the path ('/' or '\' separators) up on disk, then in the packs. True on failure; the
    // object is then closed.
    [[nodiscard]] bool open(const char* path) override;
    // A file of the save folder is read from the disk only; the game's data as open(const char*).
    [[nodiscard]] bool open(const platform::CGuardedPath& path) override;
    using CFile::open;
    // Reads at most the bytes left in the entry, unscrambled.
    size_t read(void* buffer, size_t length) override;
    // Relative to the entry; a target outside it (before its first byte or past its end) fails
    // without moving.
    int seek(long offset, int whence) override;
    // The position relative to the entry's first byte; -1 when closed.
    long tell() override;
    // The entry's size (for a disk file: its size when it was opened); -1 when closed.
    long getSize() override;
    int close() override;
    // A pack entry by its pack and place; a disk file as a file (in whatever letters, it is the
    // answer over a pack's entry).
    CFileOrigin origin() const override;

    // The pack or patch volume that holds the open entry; "" for a disk file or when closed.
    virtual std::string getPackName() const;
    // Every entry path of the pack (patch volumes included). True when it is not a pack.
    [[nodiscard]] virtual bool listFiles(const std::string& packPath, std::vector<std::string>& list);
    // The index of the pack at the path (cached), with its patch volumes unless nested; empty when the
    // file is not a readable pack.
    virtual std::shared_ptr<CPackFileInfo> loadPackInfo(const std::string& path, bool nested);
    std::shared_ptr<CPackFileInfo> loadPackInfo(const std::string& path) { return loadPackInfo(path, false); }

    // The components after `start` joined with '\'.
    static std::string joinPath(const std::vector<std::string>& components, size_t start);

protected:
    // A new object of class T, closed, or with copyState sharing this object's stream and entry.
    template <class T>
    std::shared_ptr<CFile> cloneAs(bool copyState) const {
        auto copy = std::make_shared<T>();
        if (copyState) copyPackStateTo(*copy);
        return copy;
    }
    void copyPackStateTo(CPackFile& other) const;

private:
    // The entry of the packs that opens for the path ('\\' separators), as open() looks for it.
    std::optional<CFileInfo> findPackEntry(const std::string& converted);
    // The disk file just opened is the entry; fails (closed) when it is too large.
    [[nodiscard]] Outcome takeDiskFile();
    [[nodiscard]] Outcome openEntry(const std::string& requestedPath, const CFileInfo& entry);

    CFileInfo entry_;
    std::shared_ptr<CPackFileInfo> pack_;
};

class CVelorinPackFile : public CPackFile {
public:
    CVelorinPackFile() = default;
    ~CVelorinPackFile() override = default;
    std::shared_ptr<CFile> clone(bool copyState) const override;
};

}  // namespace velorin
