#pragma once
// Special folders by their Windows CSIDL numbers, mapped to the XDG user directories.
#include <string>
#include <vector>

namespace velorin::platform {

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;  // documents
constexpr int CSIDL_MYMUSIC = 0x000D;
constexpr int CSIDL_MYVIDEO = 0x000E;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_FONTS = 0x0014;
constexpr int CSIDL_TEMPLATES = 0x0015;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_INTERNET_CACHE = 0x0020;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_SYSTEM = 0x0025;
constexpr int CSIDL_MYPICTURES = 0x0027;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_COMMON_TEMPLATES = 0x002D;
constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E;
constexpr int CSIDL_COMMON_MUSIC = 0x0035;
constexpr int CSIDL_COMMON_PICTURES = 0x0036;
constexpr int CSIDL_COMMON_VIDEO = 0x0037;

// The folder's path in engine form (game charset, '\' separators), without a trailing separator;
// the empty text for numbers without a Linux counterpart (CSIDL_WINDOWS, CSIDL_SYSTEM, unknown
// numbers) or when the home directory is unknown. The folder need not exist yet.
//   desktop (0x00, 0x10, 0x19)            XDG_DESKTOP_DIR, else ~/Desktop
//   documents (0x05, 0x2E)                XDG_DOCUMENTS_DIR, else ~/Documents
//   music, videos, pictures, templates    XDG_MUSIC_DIR, XDG_VIDEOS_DIR, XDG_PICTURES_DIR,
//     (0x0D/0x35, 0x0E/0x37, 0x27/0x36,   XDG_TEMPLATES_DIR, else ~/Music, ~/Videos, ~/Pictures,
//      0x15/0x2D)                         ~/Templates
//   application data (0x1A, 0x1C, 0x23)   $XDG_DATA_HOME, else ~/.local/share; the all-users folder
//                                         maps there too, since system folders are not writable
//   internet cache (0x20)                 $XDG_CACHE_HOME, else ~/.cache
//   fonts (0x14)                          $XDG_DATA_HOME/fonts
//   profile (0x28)                        $HOME
// The XDG_*_DIR values come from the environment, else from $XDG_CONFIG_HOME/user-dirs.dirs.
std::string getSpecialFolderPath(int csidl);

// The folders that hold the player's own files, in engine form, each once: the home folder, every
// folder getSpecialFolderPath maps a number to, and the settings folder ($XDG_CONFIG_HOME, else
// ~/.config), where the desktop's start files live. Empty when the home directory is unknown.
std::vector<std::string> playerFolders();

// The folders the desktop or the shell runs files from, in engine form, each once. `inside` holds
// those that also run what lies in folders below them: the autostart folders, the applications
// folders and the user's service folders (systemd, D-Bus, the session's environment). `bins` holds
// the absolute folders on PATH besides ~/.local/bin and ~/bin, which run the files right in them.
struct CRunFolders {
    std::vector<std::string> inside;
    std::vector<std::string> bins;
};
CRunFolders runFolders();

}  // namespace velorin::platform
