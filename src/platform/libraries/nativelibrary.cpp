#include "platform/libraries/nativelibrary.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/files/fs.h"
#include "platform/files/resolved_path.h"
#include "platform/system/charset.h"

namespace velorin::platform {
namespace {

std::vector<void*>& loaded() {
    static auto* list = new std::vector<void*>;
    return *list;
}

bool endsWithIgnoringCase(const std::string& text, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    return text.size() > n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The entry of `folder` named `file`, exactly or else without regard to ASCII case; `twins` gets
// the names of the entries when the name is not there as given and more than one differs from it
// only in case.
std::string findInFolder(const std::string& folder, const std::string& file,
                         std::vector<std::string>& twins) {
    struct stat st {};
    if (::stat((folder + "/" + file).c_str(), &st) == 0) return folder + "/" + file;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return "";
    std::string found;
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, file.c_str()) != 0) continue;
        // The first in name order, as the listing's order is the file system's.
        if (found.empty() || folder + "/" + entry->d_name < found) found = folder + "/" + entry->d_name;
        matches.push_back(toShownPath(toEnginePath(entry->d_name)));
    }
    closedir(dir);
    if (matches.size() > 1 && twins.empty()) {
        std::sort(matches.begin(), matches.end());
        twins = std::move(matches);
    }
    return found;
}

}  // namespace

std::vector<std::string> nativeLibraryFiles(const std::string& name) {
    if (endsWithIgnoringCase(name, ".so")) return {name};
    std::string base = endsWithIgnoringCase(name, ".dll") ? name.substr(0, name.size() - 4) : name;
    return {base + ".so", "lib" + base + ".so"};
}

CNativeLibraryFile findNativeLibrary(const std::string& gameFolder, const std::string& name) {
    CNativeLibraryFile found;
    std::string utf8;
    if (name.empty() || convertCharset(name, charsetName(gameCharset()), "UTF-8", utf8).failed())
        return found;
    // A script names a plug-in; it must not reach a library elsewhere on the system.
    if (utf8.find_first_of("/\\:") != std::string::npos || utf8.find("..") != std::string::npos) {
        found.refused = "only files of the game folder load";
        return found;
    }
    const std::string folder = detail::realOsPath(toOsPath(gameFolder));
    if (folder.empty()) return found;
    std::string first;
    for (const std::string& file : nativeLibraryFiles(utf8)) {
        const std::string path = findInFolder(folder, file, found.answers);
        found.ambiguous = !found.answers.empty();
        if (path.empty()) continue;
        std::string resolved = detail::realOsPath(path);
        // A second file that answers the name (not a link to the first): which one loads is the
        // order of the tries.
        if (!found.path.empty()) {
            if (!found.ambiguous && resolved != found.path) {
                found.ambiguous = true;
                found.answers = {first, toShownPath(toEnginePath(path.substr(folder.size() + 1)))};
            }
            break;
        }
        first = toShownPath(toEnginePath(path.substr(folder.size() + 1)));
        if (resolved.rfind(folder + "/", 0) != 0) {
            detail::diagnostic("refused to load " + path + ": it leads out of the game folder");
            continue;
        }
        found.path = std::move(resolved);
    }
    return found;
}

void* loadNativeLibrary(const std::string& gameFolder, const std::string& name) {
    return loadNativeLibrary(findNativeLibrary(gameFolder, name), name);
}

void* loadNativeLibrary(const CNativeLibraryFile& file, const std::string& name) {
    if (!file.refused.empty()) {
        detail::diagnostic("refused to load the plug-in \"" + name + "\": " + file.refused);
        return nullptr;
    }
    if (file.path.empty() || file.ambiguous) return nullptr;
    void* handle = dlopen(file.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        detail::diagnostic("cannot load the plug-in " + file.path + ": " + (why ? why : "unknown error"));
        return nullptr;
    }
    loaded().push_back(handle);
    return handle;
}

void* findNativeSymbol(void* library, const std::string& symbol) {
    if (!library || symbol.empty()) return nullptr;
    // dlsym on a library's handle also searches everything the library depends on, the C library
    // among them, so a script could name "system" or hand "getenv"'s pointer to the plug-in's
    // "Delete". Only functions that the plug-in file itself defines answer.
    void* address = dlsym(library, symbol.c_str());
    if (!address) return nullptr;
    link_map* own = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 || !own) return nullptr;
    Dl_info info{};
    void* extra = nullptr;
    if (dladdr1(address, &info, &extra, RTLD_DL_LINKMAP) == 0 || static_cast<link_map*>(extra) != own)
        return nullptr;
    // Data is no function: calling it would crash.
    void* entry = nullptr;
    if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || !entry) return nullptr;
    const unsigned type = ELF64_ST_TYPE(static_cast<const ElfW(Sym)*>(entry)->st_info);
    return type == STT_FUNC || type == STT_GNU_IFUNC ? address : nullptr;
}

void unloadNativeLibraries() {
    for (void* handle : loaded()) dlclose(handle);
    loaded().clear();
}

}  // namespace velorin::platform
