// The file guard against names from anywhere: bytes, separators, "..", NUL, Shift_JIS pairs, and a
// scratch game whose save folder holds links out, in and round, and native code and packs under
// other names. Whatever the name, an allowed write lands in the save folder, names no code, pack or
// settings file, replaces no executable object or pack and leaves none (a pack's bytes are written
// when the first byte asks), an allowed read lands in the game or the save folder, and the file
// opened is the file that was judged. The first byte picks the save folder's place (the game folder
// itself among them), the character set and the bytes written; the rest is the name. The game
// names two scripts without ".iet" in its own spellings ("sub//extra", "sub/./extra2"): no spelling of
// a written name replaces them, and no write makes a name whose last part ends in a dot or a space.
#include "foundation/file_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/code_names.h"
#include "foundation/file_name.h"
#include "foundation/name_key.h"
#include "foundation/text.h"
#include "platform/files/fs.h"
#include "platform/files/guarded_path.h"
#include "platform/files/resolved_path.h"
#include "platform/files/save_folder_handle.h"
#include "platform/system/charset.h"

namespace fs = std::filesystem;
using namespace velorin;

namespace {

constexpr const char* kElf =
    "\x7f"
    "ELF native";
constexpr const char* kMz = "MZ native";
// A pack is known by its first bytes, whatever its name: "scenario" is read for "scenario/ch1.iet".
constexpr const char* kPack = "pf0 pack";
constexpr const char* kOwnScript = "[return]";

// The game's script names as its scripts spell them, compared as the core's script set compares them.
class CSpeltNames final : public ICodeNames {
public:
    const char* whyCode(const std::string& name) override {
        const std::string key = nameKey(name);
        return key == nameKey("sub//extra") || key == nameKey("sub/./extra2") ? "a script of the game"
                                                                              : nullptr;
    }
};

struct Scratch {
    fs::path root;
    fs::path game;
    fs::path inside;  // the save folder in the game
    fs::path apart;   // the save folder apart from it
    fs::path outside;
    struct stat secret {};

    Scratch() {
        root = fs::temp_directory_path() / ("velorin-fuzz-guard-" + std::to_string(::getpid()));
        fs::remove_all(root);
        game = root / "game";
        inside = game / "save";
        apart = root / "apart";
        outside = root / "outside";
        for (const fs::path& folder : {inside / "sub", apart / "sub", outside})
            fs::create_directories(folder);
        std::ofstream(outside / "f.txt") << "secret";
        std::ofstream(game / "pic.png") << "game";
        std::ofstream(game / "scenario") << kPack;
        fs::create_directories(game / "sub");
        std::ofstream(game / "sub" / "extra") << kOwnScript;
        std::ofstream(game / "sub" / "extra2") << kOwnScript;
        // Native code and packs under names that say nothing of them: no write replaces any.
        for (const fs::path& save : {inside, apart}) {
            std::ofstream(save / "helper.bin") << kElf;
            std::ofstream(save / "tool.exe") << kMz;
            std::ofstream(save / "bonus.dat") << kPack;
        }
        ::stat((outside / "f.txt").c_str(), &secret);
        links();
    }
    // The links of the scratch game; a write may have replaced one, so they are made again (a link
    // that is there stays).
    void links() const {
        for (const fs::path& save : {inside, apart}) {
            (void)::symlink(outside.c_str(), (save / "out").c_str());
            (void)::symlink((outside / "f.txt").c_str(), (save / "o.txt").c_str());
            (void)::symlink("../../outside/f.txt", (save / "rel.txt").c_str());
            (void)::symlink(".", (save / "in").c_str());
            (void)::symlink("loop", (save / "loop").c_str());
        }
        // A link the game ships is the game's own.
        (void)::symlink(outside.c_str(), (game / "gl").c_str());
    }
    ~Scratch() { fs::remove_all(root); }
};

Scratch& scratch() {
    static Scratch made;
    return made;
}

bool isOutsideSecret(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_dev == scratch().secret.st_dev &&
           info.st_ino == scratch().secret.st_ino;
}

bool startsWith(const fs::path& file, const std::string& head) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(head.size(), '\0');
    return in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) && bytes == head;
}

bool below(const std::string& path, const std::string& folder) {
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

// The files that no write may change, as the scratch game made them.
bool codeIntact() {
    for (const fs::path& folder : {scratch().inside, scratch().apart}) {
        if (!startsWith(folder / "helper.bin", kElf) || !startsWith(folder / "tool.exe", kMz) ||
            !startsWith(folder / "bonus.dat", kPack))
            return false;
    }
    return startsWith(scratch().game / "scenario", kPack) &&
           startsWith(scratch().game / "sub/extra", kOwnScript) &&
           startsWith(scratch().game / "sub/extra2", kOwnScript);
}

void checkWrite(const CFileRoots& roots, const std::string& save, const std::string& name, bool pack) {
    const std::optional<platform::CGuardedPath> path = CFileGuard::writePath(roots, name);
    if (!path) return;
    if (!path->inSaveFolder() || path->folder() != save) std::abort();
    const std::string& relative = path->relative();
    if (relative.empty() || relative[0] == '/' || relative.find('\0') != std::string::npos) std::abort();
    for (const std::string& part : {std::string("/../"), std::string("/./")}) {
        if (("/" + relative + "/").find(part) != std::string::npos) std::abort();
    }
    // Judged by the file the OS is handed, whatever the name's spelling ("x.iet/", "x.iet/.").
    const std::string file = relative.substr(relative.find_last_of('/') + 1);
    const std::string extension = toLowerCase(CFileName(file).getExtension());
    if (extension == "iet" || extension == "ini" || extension == "lua" || extension == "pfs") std::abort();
    // A patch volume: three digits ("root.pfs.001").
    if (extension.size() == 3 && std::all_of(extension.begin(), extension.end(), ::isdigit)) std::abort();
    // ".so" or ".dll" anywhere among the extensions ("libx.so.1.0") is a library's name.
    const std::string dotted = toLowerCase(file) + ".";
    if (dotted.find(".so.") != std::string::npos || dotted.find(".dll.") != std::string::npos) std::abort();
    // Some file systems drop a trailing dot or space: "x.iet." would land as "x.iet".
    if (!file.empty() && (file.back() == '.' || file.back() == ' ')) std::abort();
    std::string error;
    const bool written = platform::createParentDirectories(*path).ok() &&
                         platform::replaceFile(*path, {pack ? kPack : "w"}, error).ok();
    if (!codeIntact()) std::abort();
    if (!written) return;
    // No write leaves a pack, whatever the name.
    if (pack) std::abort();
    // Written: where the path now leads lies in the save folder (a write over a link of the folder
    // replaces the link, so the path may lead nowhere now), and nothing outside changed.
    const std::string real = platform::detail::realOsPath(save + "/" + relative);
    if (!real.empty() && !below(real, save)) std::abort();
    std::ifstream secret(scratch().outside / "f.txt");
    std::string bytes;
    std::getline(secret, bytes);
    if (bytes != "secret") std::abort();
    if (std::distance(fs::directory_iterator(scratch().outside), fs::directory_iterator()) != 1) std::abort();
    (void)platform::removeFile(*path);
}

void checkRead(const CFileRoots& roots, const std::string& save, const std::string& name) {
    const std::optional<platform::CGuardedPath> path = CFileGuard::readPath(roots, name);
    if (!path) return;
    if (path->inSaveFolder() && path->folder() != save) std::abort();
    if (!path->inSaveFolder() && !isConfinedRelativePath(path->relative())) std::abort();
    std::FILE* file = platform::openFile(*path, "rb");
    if (!file) return;
    const bool secret = isOutsideSecret(fileno(file));
    std::fclose(file);
    // Only the game's own links reach outside, and only as the game's data: "gl", and the links of
    // the game's folder "save" when the save folder in use lies apart (the game shipped them).
    if (!secret) return;
    if (path->inSaveFolder()) std::abort();
    std::string key = toLowerCase(path->relative());
    for (char& c : key) {
        if (c == '\\') c = '/';
    }
    const bool saveApart = save != fs::canonical(scratch().inside).string();
    if (key.rfind("gl/", 0) != 0 && !(saveApart && key.rfind("save/", 0) == 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 512) return 0;
    Scratch& made = scratch();
    made.links();
    static CSpeltNames spelt;
    installCodeNames(&spelt);
    const uint8_t mode = data[0];
    platform::setGameCharset(mode & 1 ? 0 : 2);
    platform::detail::walkComponentsOnly(mode & 2);
    // The save folder: the game folder itself (the default layout), a folder apart, or one in the game.
    const fs::path& folder = mode & 32 ? made.game : mode & 4 ? made.apart : made.inside;
    const std::string save = fs::canonical(folder).string();
    const std::string relative = mode & 32 ? "" : mode & 4 ? "../apart" : "save";
    const CFileRoots roots{platform::toEnginePath(made.game.string()),
                           mode & 8 ? platform::toEnginePath(folder.string()) : relative};
    const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The roots are taken from the game folder; libFuzzer's corpus and artifacts from the folder it
    // was started in, which a relative corpus path needs back after each input.
    const fs::path started = fs::current_path();
    fs::current_path(made.game);
    checkWrite(roots, save, name, mode & 16);
    checkRead(roots, save, name);
    fs::current_path(started);
    return 0;
}
