/*
 * Works out the player's folders on Linux as engine paths. The home directory comes from HOME, or
 * else from the password database. XDG base folders come from their variables when those hold
 * absolute paths, or else from the defaults below home. User folders come from their variables,
 * then from user-dirs.dirs, then from a default name below home. getSpecialFolderPath maps one
 * folder number to one folder. playerFolders lists the distinct folders that the numbers map to,
 * plus the config folder. runFolders gathers start-up, service and application folders ('inside')
 * and bin folders from home and PATH ('bins'), each kept once.
 */
#include "platform/files/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/fs.h"

namespace velorin::platform {
namespace {

// The size check keeps a lone "/" as it is, while "/a//" becomes "/a".
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string homeDirectory() {
    // Only an absolute HOME counts. When neither source gives a home, the result is empty and
    // every caller below gives up.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return withoutTrailingSlash(home);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        return withoutTrailingSlash(pw->pw_dir);
    }
    return "";
}

// An XDG base directory: the variable when it holds an absolute path (relative ones are invalid),
// else the default below the home directory.
std::string baseDirectory(const char* variable, const std::string& home, const char* fallback) {
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return withoutTrailingSlash(value);
    return home + "/" + fallback;
}

// XDG_<NAME>_DIR from the environment or from user-dirs.dirs, whose lines read
// XDG_DESKTOP_DIR="$HOME/Desktop" or hold an absolute path.
std::string userDirectory(const std::string& name, const std::string& home, const char* fallback) {
    const std::string key = "XDG_" + name + "_DIR";
    if (const char* value = std::getenv(key.c_str()); value && value[0] == '/')
        return withoutTrailingSlash(value);
    std::ifstream in(baseDirectory("XDG_CONFIG_HOME", home, ".config") + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        // This is a prefix test. A later matching line overwrites what an earlier one found, so
        // the last one wins.
        if (line.rfind(key + "=\"", 0) != 0) continue;
        std::string value;
        // Reading starts after the key, '=' and the opening quote, and stops at the next unescaped
        // quote. A backslash takes the byte after it literally. For example,
        // XDG_MUSIC_DIR="$HOME/My Music" gives the value "$HOME/My Music".
        for (size_t i = key.size() + 2; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        // "$HOME" alone, or followed by '/', is replaced by the home directory, so "$HOME/My
        // Music" becomes home + "/My Music". Something like "$HOMEX" is neither this nor absolute,
        // so it is ignored.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            found = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            found = value;
        }
    }
    // When the file is missing, unreadable or has no usable line, the default below home is used.
    return found.empty() ? home + "/" + fallback : withoutTrailingSlash(found);
}

std::string osFolder(int csidl) {
    const std::string home = homeDirectory();
    // Without a home, even absolute XDG variables are not consulted.
    if (home.empty()) return "";
    switch (csidl) {
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY:
        case CSIDL_COMMON_DESKTOPDIRECTORY:
            return userDirectory("DESKTOP", home, "Desktop");
        case CSIDL_PERSONAL:
        case CSIDL_COMMON_DOCUMENTS:
            return userDirectory("DOCUMENTS", home, "Documents");
        case CSIDL_MYMUSIC:
        case CSIDL_COMMON_MUSIC:
            return userDirectory("MUSIC", home, "Music");
        case CSIDL_MYVIDEO:
        case CSIDL_COMMON_VIDEO:
            return userDirectory("VIDEOS", home, "Videos");
        case CSIDL_MYPICTURES:
        case CSIDL_COMMON_PICTURES:
            return userDirectory("PICTURES", home, "Pictures");
        case CSIDL_TEMPLATES:
        case CSIDL_COMMON_TEMPLATES:
            return userDirectory("TEMPLATES", home, "Templates");
        case CSIDL_APPDATA:
        case CSIDL_LOCAL_APPDATA:
        case CSIDL_COMMON_APPDATA:
            return baseDirectory("XDG_DATA_HOME", home, ".local/share");
        case CSIDL_INTERNET_CACHE:
            return baseDirectory("XDG_CACHE_HOME", home, ".cache");
        case CSIDL_FONTS:
            return baseDirectory("XDG_DATA_HOME", home, ".local/share") + "/fonts";
        case CSIDL_PROFILE:
            return home;
        default:
            return "";
    }
}

}  // namespace

std::string getSpecialFolderPath(int csidl) {
    std::string path = osFolder(csidl);
    // An unknown folder stays "" rather than being converted.
    return path.empty() ? path : toEnginePath(path);
}

std::vector<std::string> playerFolders() {
    const std::string home = homeDirectory();
    if (home.empty()) return {};
    // One number for each folder the table above maps to; the rest name the same folders.
    const int numbers[] = {CSIDL_PROFILE,        CSIDL_DESKTOP,    CSIDL_PERSONAL,  CSIDL_MYMUSIC,
                           CSIDL_MYVIDEO,        CSIDL_MYPICTURES, CSIDL_TEMPLATES, CSIDL_APPDATA,
                           CSIDL_INTERNET_CACHE, CSIDL_FONTS};
    std::vector<std::string> osPaths;
    for (int csidl : numbers) osPaths.push_back(osFolder(csidl));
    // Not a special folder, but the desktop's start files live there.
    osPaths.push_back(baseDirectory("XDG_CONFIG_HOME", home, ".config"));
    std::vector<std::string> folders;
    for (const std::string& path : osPaths) {
        // Duplicates are compared after conversion, and the first occurrence keeps its place. For
        // example, a desktop folder set to the home directory collapses into the profile entry.
        const std::string folder = toEnginePath(path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

CRunFolders runFolders() {
    CRunFolders folders;
    const std::string home = homeDirectory();
    const auto add = [](std::vector<std::string>& list, const std::string& path) {
        // Empty and relative paths are dropped here, which covers PATH entries like "" or "bin".
        if (path.empty() || path[0] != '/') return;
        const std::string folder = toEnginePath(withoutTrailingSlash(path));
        if (std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
    };
    if (!home.empty()) {
        const std::string config = baseDirectory("XDG_CONFIG_HOME", home, ".config");
        const std::string data = baseDirectory("XDG_DATA_HOME", home, ".local/share");
        for (const char* below :
             {"/autostart", "/autostart-scripts", "/systemd/user", "/environment.d", "/plasma-workspace"})
            add(folders.inside, config + below);
        for (const char* below : {"/applications", "/systemd/user", "/dbus-1/services"})
            add(folders.inside, data + below);
        add(folders.bins, home + "/.local/bin");
        add(folders.bins, home + "/bin");
    }
    // These system folders are added even when no home directory is known.
    add(folders.inside, "/etc/xdg/autostart");
    add(folders.inside, "/usr/share/applications");
    add(folders.inside, "/usr/local/share/applications");
    // Empty and relative entries run nothing the engine would find (they are skipped).
    if (const char* path = std::getenv("PATH")) {
        const std::string text = path;
        // Using '<=' makes a trailing ':' produce a final empty entry, which add skips. For
        // example, "/usr/bin::bin" yields "/usr/bin", "" and "bin", and only "/usr/bin" is kept.
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find(':', start);
            if (end == std::string::npos) end = text.size();
            add(folders.bins, text.substr(start, end - start));
            start = end + 1;
        }
    }
    return folders;
}

}  // namespace velorin::platform
