#pragma once
// Internal to the platform: a cheap look for an installed font, without fontconfig's start-up (which
// parses every file of its configuration and costs a headless start several times the rest). It reads
// the configuration's <dir> and <include> elements itself (the main file first, its includes only
// while nothing is found) and searches the folders for one TrueType or OpenType file, checked by its
// first bytes and not rejected by a <rejectfont> glob read so far. Finding one answers "a font is
// installed"; finding none answers nothing, and fontconfig must then decide.
#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velorin::platform {

class FontProbe {
public:
    // Starts from the file fontconfig would read: FONTCONFIG_FILE (searched in FONTCONFIG_PATH when
    // relative) or /etc/fonts/fonts.conf.
    FontProbe();
    // True when a font file was found.
    bool findFont();

private:
    void readConfig(const std::string& path);
    bool searchDirectory(const std::string& path, int depth);
    bool rejected(const std::string& path) const;

    std::vector<std::string> pendingConfigs_;
    std::vector<std::string> pendingDirectories_;
    std::vector<std::string> rejectGlobs_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

}  // namespace velorin::platform
