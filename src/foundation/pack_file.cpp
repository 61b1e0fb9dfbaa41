#include "foundation/pack_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_set>

#include "foundation/file_guard.h"
#include "foundation/name_key.h"
#include "foundation/pack_archive.h"
#include "foundation/pack_report.h"
#include "foundation/seek_base.h"
#include "foundation/text.h"
#include "platform/files/fs.h"
#include "platform/system/charset.h"

namespace velorin {

std::string rootPackPath = "root.pfs";

namespace {

// Every pack and patch volume loaded so far, by the path it was loaded from.
std::unordered_map<std::string, std::shared_ptr<CPackFile::CPackFileInfo>>& packInfoCache() {
    static std::unordered_map<std::string, std::shared_ptr<CPackFile::CPackFileInfo>> cache;
    return cache;
}

// Paths with directories that were found neither on disk nor in any pack.
std::unordered_set<std::string>& missingPathCache() {
    static std::unordered_set<std::string> cache;
    return cache;
}

// An open file on every pack that served an entry, so that opening an entry costs no system call;
// entries share its stream, each reading at its own position.
std::unordered_map<std::string, std::shared_ptr<CPackFile>>& openPackCache() {
    static std::unordered_map<std::string, std::shared_ptr<CPackFile>> cache;
    return cache;
}

std::shared_ptr<CPackFile::CPackFileInfo> cachedPack(const std::string& path) {
    auto& cache = packInfoCache();
    auto it = cache.find(path);
    return it == cache.end() ? nullptr : it->second;
}

const CPackFile::CFileInfo* findEntry(const CPackFile::CPackFileInfo* pack, const std::string& path) {
    if (!pack) return nullptr;
    auto it = pack->entries.find(path);
    return it == pack->entries.end() ? nullptr : &it->second;
}

// The paths of the pack's entries that `key` names in the form names are compared in
// (foundation/name_key.h), in the order of their letters: the one place where a name meets a pack's
// entries whatever its letters.
const std::vector<std::string>& entriesByKey(CPackFile::CPackFileInfo& pack, const std::string& key) {
    const int charset = platform::gameCharset();
    if (pack.keysCharset != charset) {
        pack.keys.clear();
        for (const auto& [path, entry] : pack.entries) pack.keys[nameKey(path, charset)].push_back(path);
        for (auto& [entryKey, paths] : pack.keys) std::sort(paths.begin(), paths.end());
        pack.keysCharset = charset;
    }
    static const std::vector<std::string> kNone;
    const auto found = pack.keys.find(key);
    return found == pack.keys.end() ? kNone : found->second;
}

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts(1);
    for (char c : path) {
        if (c == '\\') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// The entry that a pack named after one of the leading folders of `parts` (as it is, or with ".pfs")
// holds for the rest of the path, the shallowest such pack first. `pack` gives a pack by its path
// (null when there is none), `find` looks the rest up in it.
template <class PackOf, class Find>
std::optional<CPackFile::CFileInfo> findInFolderPacks(const std::vector<std::string>& parts, PackOf pack,
                                                      Find find) {
    std::string prefix;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) prefix += '\\';
        prefix += parts[k];
        auto found = pack(prefix);
        if (!found) found = pack(prefix + ".pfs");
        if (const CPackFile::CFileInfo* e = find(found.get(), CPackFile::joinPath(parts, k + 1))) return *e;
    }
    return std::nullopt;
}

// The last component of a pack's path, as a maker finds the file in the game folder.
std::string packFileName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Entries are matched by their exact letters, so a volume's entry that differs from one of the
// pack's only in letter case replaces nothing, and the old file goes on playing: a maker who meant
// it as an update must hear why. A few lines per pack; the rest in one.
void tellOtherLetters(const std::string& volume, const std::string& entryPath, CPackFile::CPackFileInfo& pack,
                      size_t& told) {
    constexpr size_t kMaxTold = 20;
    const std::vector<std::string>& own = entriesByKey(pack, nameKey(entryPath));
    if (own.empty() || std::find(own.begin(), own.end(), entryPath) != own.end()) return;
    if (++told > kMaxTold) {
        if (told == kMaxTold + 1)
            reportFromPacks(2, "more entries of the patch volumes of \"" +
                                   shownName(packFileName(pack.path)) +
                                   "\" differ from the pack's in letters only");
        return;
    }
    reportFromPacks(2, "patch volume \"" + shownName(packFileName(volume)) + "\" holds \"" +
                           shownName(entryPath) + "\", which differs from the entry \"" +
                           shownName(own.front()) + "\" of \"" + shownName(packFileName(pack.path)) +
                           "\" in letters only, so it replaces nothing: entries are matched by their exact "
                           "letters; give it the letters of the entry it updates");
}

}  // namespace

void clearPackCaches() {
    packInfoCache().clear();
    missingPathCache().clear();
    openPackCache().clear();
    platform::clearPathCache();
}

std::vector<CPackEntryName> packEntriesNamedBy(const std::string& path) {
    std::vector<CPackEntryName> named;
    // Names the entries of `pack` that `rest` gives and answers the first, for the search by folders.
    const auto collect = [&named](CPackFile::CPackFileInfo* pack,
                                  const std::string& rest) -> const CPackFile::CFileInfo* {
        if (!pack) return nullptr;
        const CPackFile::CFileInfo* first = nullptr;
        for (const std::string& entry : entriesByKey(*pack, rest)) {
            const CPackFile::CFileInfo& info = pack->entries.at(entry);
            named.push_back({packFileName(info.name), entry});
            if (!first) first = &info;
        }
        return first;
    };
    const std::string key = nameKey(path);
    CPackFile loader;
    if (collect(loader.loadPackInfo(rootPackPath).get(), key)) return named;
    const std::vector<std::string> levels = nameLevels(key);
    if (levels.size() < 2) return named;
    // Folder packs are opened by the names the path gives, which the disk matches without regard to
    // case as well.
    (void)findInFolderPacks(
        levels, [&loader](const std::string& pack) { return loader.loadPackInfo(pack); }, collect);
    return named;
}

bool packsHold(const std::string& path) { return !packEntriesNamedBy(path).empty(); }

CPackFile::CPackFile() = default;

CPackFile::~CPackFile() = default;

std::shared_ptr<CFile> CPackFile::clone(bool copyState) const { return cloneAs<CPackFile>(copyState); }

void CPackFile::copyPackStateTo(CPackFile& other) const {
    copyStateTo(other);
    other.entry_ = entry_;
    other.pack_ = pack_;
}

std::string CPackFile::joinPath(const std::vector<std::string>& components, size_t start) {
    std::string out;
    for (size_t i = start; i < components.size(); ++i) {
        if (i > start) out += '\\';
        out += components[i];
    }
    return out;
}

Outcome CPackFile::openEntry(const std::string& requestedPath, const CFileInfo& entry) {
    auto& files = openPackCache();
    auto it = files.find(entry.name);
    if (it == files.end()) {
        auto file = std::make_shared<CPackFile>();
        if (file->CFile::open(entry.name.c_str())) {
            close();
            return Outcome::failure();
        }
        it = files.emplace(entry.name, std::move(file)).first;
    }
    it->second->copyStateTo(*this);
    // The index was checked against the file's size, so the entry's bytes are there; the first read
    // seeks to them.
    position_ = static_cast<long>(entry.offset);
    entry_ = entry;
    pack_ = cachedPack(entry.name);
    path_ = requestedPath;
    return Outcome::success();
}

bool CPackFile::open(const char* path) {
    if (isOpen()) close();
    pack_.reset();
    entry_ = CFileInfo();
    if (!path) return true;
    std::string converted = path;
    std::replace(converted.begin(), converted.end(), '/', '\\');
    if (!CFile::open(converted.c_str())) return takeDiskFile().failed();
    const std::optional<CFileInfo> entry = findPackEntry(converted);
    return !entry || openEntry(converted, *entry).failed();
}

std::optional<CPackFile::CFileInfo> CPackFile::findPackEntry(const std::string& converted) {
    if (auto root = loadPackInfo(rootPackPath)) {
        if (const CFileInfo* e = findEntry(root.get(), converted)) return *e;
    }
    if (converted.find('\\') == std::string::npos) return std::nullopt;
    auto& missing = missingPathCache();
    if (missing.count(converted)) return std::nullopt;

    const std::vector<std::string> parts = splitPath(converted);
    // Packs already loaded first: a hit there costs no file-system access.
    std::optional<CFileInfo> entry = findInFolderPacks(parts, cachedPack, findEntry);
    if (!entry) {
        entry = findInFolderPacks(
            parts, [this](const std::string& pack) { return loadPackInfo(pack); }, findEntry);
    }
    if (!entry) missing.insert(converted);
    return entry;
}

CFileOrigin CPackFile::origin() const {
    if (!isOpen()) return {};
    if (pack_) return {"pack " + entry_.name + " " + std::to_string(entry_.offset), true, false, {}};
    // A disk file, in whatever letters, stands over a pack's entry of that name: that is how a patch
    // folder updates a packed game, and the disk is asked first whichever spelling the game writes.
    return CFile::origin();
}

bool CPackFile::open(const platform::CGuardedPath& path) {
    if (!path.inSaveFolder()) return open(path.relative().c_str());
    if (isOpen()) close();
    pack_.reset();
    entry_ = CFileInfo();
    // A file of the save folder is never looked for in the packs.
    return CFile::open(path) || takeDiskFile().failed();
}

Outcome CPackFile::takeDiskFile() {
    long size = rawSize();
    if (size < 0 || size > static_cast<long>(UINT32_MAX)) {
        close();
        return Outcome::failure();
    }
    entry_ = CFileInfo("", 0, static_cast<uint32_t>(size));
    return Outcome::success();
}

size_t CPackFile::read(void* buffer, size_t length) {
    if (!isOpen()) return 0;
    long p = tell();
    if (p < 0 || static_cast<uint64_t>(p) >= entry_.size) return 0;
    size_t count = std::min<uint64_t>(length, entry_.size - static_cast<uint64_t>(p));
    size_t n = readRaw(buffer, count);
    if (pack_ && pack_->scrambled) pack::xorWithKey(static_cast<uint8_t*>(buffer), n, pack_->digest, p);
    return n;
}

int CPackFile::seek(long offset, int whence) {
    if (!isOpen()) return -1;
    const long base = seekBase(whence, tell(), [this] { return static_cast<long>(entry_.size); });
    // A target outside the entry fails without moving. Entries are below 4 GiB, so an offset beyond
    // that range misses whatever the base, and the sum cannot overflow.
    const long limit = static_cast<long>(UINT32_MAX);
    if (base < 0 || offset > limit || offset < -limit) return 1;
    long target = base + offset;
    if (target < 0 || target > static_cast<long>(entry_.size)) return 1;
    return seekRaw(static_cast<long>(entry_.offset) + target).failed() ? 1 : 0;
}

long CPackFile::tell() {
    if (!isOpen()) return -1;
    long p = position_ - static_cast<long>(entry_.offset);
    return p < 0 || p > static_cast<long>(entry_.size) ? -1 : p;
}

long CPackFile::getSize() { return isOpen() ? static_cast<long>(entry_.size) : -1; }

int CPackFile::close() {
    if (!isOpen()) return -1;
    entry_ = CFileInfo();
    return CFile::close();
}

std::string CPackFile::getPackName() const { return isOpen() && pack_ ? entry_.name : std::string(); }

bool CPackFile::listFiles(const std::string& packPath, std::vector<std::string>& list) {
    auto pack = loadPackInfo(packPath, false);
    if (!pack) return true;
    list.clear();
    list.reserve(pack->entries.size());
    for (const auto& [path, entry] : pack->entries) list.push_back(path);
    return false;
}

std::shared_ptr<CPackFile::CPackFileInfo> CPackFile::loadPackInfo(const std::string& path, bool nested) {
    if (auto cached = cachedPack(path)) return cached;
    // A file of its own, so that loading never disturbs what this object has open.
    CFile file;
    if (file.open(path)) return nullptr;
    pack::FileSource source(file);
    std::shared_ptr<CPackFileInfo> index = pack::readIndex(source, path);
    file.close();
    if (!index) return nullptr;
    if (!nested) {
        // Each volume's entries are weighed against the pack's own, which stay as they are until every
        // volume is read; a later volume wins over an earlier one.
        std::unordered_map<std::string, CFileInfo> updates;
        size_t told = 0;
        char suffix[8];
        for (int n = 0; n < 1000; ++n) {
            std::snprintf(suffix, sizeof suffix, ".%03d", n);
            auto volume = loadPackInfo(path + suffix, true);
            if (!volume) continue;
            for (const auto& [entryPath, entry] : volume->entries) {
                tellOtherLetters(path + suffix, entryPath, *index, told);
                updates.insert_or_assign(entryPath, entry);
            }
        }
        for (auto& [entryPath, entry] : updates) index->entries.insert_or_assign(entryPath, std::move(entry));
        // The keys were made of the pack's own entries.
        index->keys.clear();
        index->keysCharset = -1;
    }
    packInfoCache()[path] = index;
    return index;
}

std::shared_ptr<CFile> CVelorinPackFile::clone(bool copyState) const {
    return cloneAs<CVelorinPackFile>(copyState);
}

}  // namespace velorin
