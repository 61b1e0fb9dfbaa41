/*
 * Looks for any installed outline font file without starting fontconfig, reading fontconfig's own
 * configuration files with a small text scanner. The constructor queues the main configuration
 * file. findFont then alternates between searching every queued folder and reading the next queued
 * file, whose <dir>, <rejectfont> and <include> elements add folders, reject globs and further
 * files to the queues. The search ends at the first regular file with a font extension, no
 * matching glob and a known leading signature. Size, depth and file-count limits bound the work,
 * and reaching a limit only narrows what is searched.
 */
#include "platform/fonts/font_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/outcome.h"

namespace velorin::platform {
namespace {

// Configuration files are small; a bigger one is not read (the full check then decides).
constexpr off_t kMaxConfigBytes = 1 << 20;
// fontconfig scans font directories to any depth; a deeper tree than this is left to it.
constexpr int kMaxDirectoryDepth = 16;
// Included files and folders read at most, against include cycles.
constexpr size_t kMaxConfigFiles = 256;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string home() { return environment("HOME"); }

// For example, "/etc/fonts/fonts.conf" gives "/etc/fonts", "/x" gives "/", and "fonts.conf", with
// no slash, gives ".".
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Only a regular file of at most kMaxConfigBytes is read. It loops because read may return fewer
// bytes than asked; a read of 0 before the expected size, as when the file shrank, fails the whole
// read.
Outcome readWholeFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Outcome::failure();
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxConfigBytes;
    if (ok) {
        text.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (ok && done < text.size()) {
            const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
            ok = got > 0;
            if (ok) done += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    return Outcome::successIf(ok);
}

// The text of an element with the five predefined entities replaced and the ends trimmed.
std::string elementText(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&') {
            static const std::pair<std::string_view, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool replaced = false;
            for (const auto& [name, character] : entities) {
                if (raw.substr(i, name.size()) != name) continue;
                out += character;
                // Skipping past the replaced entity keeps decoded text from being decoded again,
                // so "&amp;lt;" becomes "&lt;". An entity not in the table, such as "&x;", is
                // copied as it stands.
                i += name.size() - 1;
                replaced = true;
                break;
            }
            if (replaced) continue;
        }
        out += raw[i];
    }
    const size_t first = out.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
}

// The value of an attribute inside an element's start tag ("" when absent).
std::string attribute(std::string_view startTag, std::string_view name) {
    // A hit counts only after whitespace, so in dir myprefix="a" prefix="xdg" the first hit is
    // passed over and "xdg" is returned. A hit at 0 would be the element name itself.
    for (size_t at = startTag.find(name); at != std::string_view::npos; at = startTag.find(name, at + 1)) {
        if (at == 0 || (startTag[at - 1] != ' ' && startTag[at - 1] != '\t' && startTag[at - 1] != '\n'))
            continue;
        size_t i = at + name.size();
        while (i < startTag.size() && (startTag[i] == ' ' || startTag[i] == '\t')) ++i;
        if (i >= startTag.size() || startTag[i] != '=') continue;
        ++i;
        while (i < startTag.size() && (startTag[i] == ' ' || startTag[i] == '\t')) ++i;
        if (i >= startTag.size() || (startTag[i] != '"' && startTag[i] != '\'')) continue;
        // The value ends at the next quote of the same kind, so an apostrophe inside double quotes
        // is kept; an unclosed quote gives "".
        const size_t close = startTag.find(startTag[i], i + 1);
        if (close == std::string_view::npos) return "";
        return std::string(startTag.substr(i + 1, close - i - 1));
    }
    return "";
}

struct Element {
    std::string_view startTag;  // the inside of <...>, name and attributes
    std::string_view content;
};

// Every element of one name (not nested in itself) in a configuration whose comments are removed.
std::vector<Element> elements(std::string_view xml, std::string_view name) {
    std::vector<Element> found;
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    for (size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
        // The character after the name must end it, so a search for "dir" passes over "<dirx>" yet
        // accepts "<dir>", "<dir prefix=...>" and "<dir/>".
        const size_t after = at + open.size();
        if (after >= xml.size() || (xml[after] != '>' && xml[after] != ' ' && xml[after] != '\t' &&
                                    xml[after] != '\n' && xml[after] != '\r' && xml[after] != '/'))
            continue;
        const size_t tagEnd = xml.find('>', after);
        // With no '>' or no closing tag after this point, no later element can complete either, so
        // the search stops.
        if (tagEnd == std::string_view::npos) break;
        if (xml[tagEnd - 1] == '/') continue;  // empty element
        // Content runs to the first closing tag, so an element nested in one of the same name cuts
        // the outer one short. The search resumes after that tag.
        const size_t end = xml.find(close, tagEnd);
        if (end == std::string_view::npos) break;
        found.push_back({xml.substr(at + 1, tagEnd - at - 1), xml.substr(tagEnd + 1, end - tagEnd - 1)});
        at = end;
    }
    return found;
}

std::string withoutComments(const std::string& xml) {
    std::string out;
    size_t from = 0;
    for (size_t open = xml.find("<!--"); open != std::string::npos; open = xml.find("<!--", from)) {
        out.append(xml, from, open - from);
        const size_t close = xml.find("-->", open + 4);
        if (close == std::string::npos) return out;
        from = close + 3;
    }
    out.append(xml, from, std::string::npos);
    return out;
}

// A path of the configuration made absolute the way fontconfig does for <dir> and <include>.
std::string resolve(const std::string& path, const std::string& prefix, const std::string& configDir,
                    const char* xdgVariable, const char* xdgFallback) {
    if (path.empty()) return "";
    // An xdg path needs an absolute variable value, or else HOME plus the fallback. With
    // XDG_DATA_HOME unset and HOME=/home/u, "fonts" gives "/home/u/.local/share/fonts"; with
    // neither, the path is dropped.
    if (prefix == "xdg") {
        std::string base = environment(xdgVariable);
        if (base.empty() || base[0] != '/') base = home().empty() ? "" : home() + xdgFallback;
        return base.empty() ? "" : base + "/" + path;
    }
    // A leading ~ expands only when HOME is set: "~/f" becomes HOME + "/f".
    if (path[0] == '~') return home().empty() ? "" : home() + path.substr(1);
    if (path[0] == '/') return path;
    if (prefix == "relative") return configDir + "/" + path;
    return "";  // relative to the working directory or another default: left to fontconfig
}

// Only the first four bytes are read and compared with a fixed set of signatures; a file that
// cannot be opened, or is shorter, is not counted.
bool isOutlineFontFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char magic[4] = {};
    const bool read = ::read(fd, magic, sizeof magic) == static_cast<ssize_t>(sizeof magic);
    ::close(fd);
    if (!read) return false;
    static const unsigned char kinds[][4] = {
        {0x00, 0x01, 0x00, 0x00}, {'t', 'r', 'u', 'e'}, {'O', 'T', 'T', 'O'}, {'t', 't', 'c', 'f'}};
    for (const auto& kind : kinds)
        if (std::memcmp(magic, kind, sizeof magic) == 0) return true;
    return false;
}

bool hasFontExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension(name.substr(dot + 1));
    // ASCII capitals are lowered, so "A.TTF" matches. Only the text after the last dot counts, so
    // "a.ttf.bak" does not.
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return extension == "ttf" || extension == "otf" || extension == "ttc" || extension == "otc";
}

}  // namespace

FontProbe::FontProbe() {
    // A configuration under another root is left to fontconfig.
    if (!environment("FONTCONFIG_SYSROOT").empty()) return;
    std::string file = environment("FONTCONFIG_FILE");
    if (file.empty()) file = "fonts.conf";
    if (file[0] == '~') file = home().empty() ? "" : home() + file.substr(1);
    if (!file.empty() && file[0] != '/') {
        const std::string paths = environment("FONTCONFIG_PATH");
        std::string chosen;
        size_t from = 0;
        // Each colon-separated entry of FONTCONFIG_PATH is tried in order, and the first readable
        // file wins: "/a:/b" tries "/a/fonts.conf", then "/b/fonts.conf". With no entry, or no
        // readable candidate, the name goes under /etc/fonts.
        while (chosen.empty() && from <= paths.size() && !paths.empty()) {
            const size_t colon = std::min(paths.find(':', from), paths.size());
            const std::string candidate = paths.substr(from, colon - from) + "/" + file;
            if (::access(candidate.c_str(), R_OK) == 0) chosen = candidate;
            from = colon + 1;
        }
        file = chosen.empty() ? "/etc/fonts/" + file : chosen;
    }
    // A name starting with ~ while HOME is unset leaves the file empty and nothing is queued, so
    // findFont returns false at once.
    if (!file.empty()) pendingConfigs_.push_back(file);
}

void FontProbe::readConfig(const std::string& path) {
    std::string raw;
    if (readWholeFile(path, raw).failed()) return;
    const std::string xml = withoutComments(raw);
    const std::string configDir = directoryOf(path);
    // Folders are only queued here; findFont searches them before reading the next configuration.
    for (const Element& dir : elements(xml, "dir")) {
        const std::string resolved = resolve(elementText(dir.content), attribute(dir.startTag, "prefix"),
                                             configDir, "XDG_DATA_HOME", "/.local/share");
        if (!resolved.empty()) pendingDirectories_.push_back(resolved);
    }
    // Globs accumulate across files, so a folder is checked only against rejections read before it
    // was searched.
    for (const Element& reject : elements(xml, "rejectfont")) {
        for (const Element& glob : elements(reject.content, "glob"))
            rejectGlobs_.push_back(elementText(glob.content));
    }
    for (const Element& include : elements(xml, "include")) {
        std::string name = elementText(include.content);
        const std::string prefix = attribute(include.startTag, "prefix");
        std::string resolved;
        if (prefix == "xdg") {
            resolved = resolve(name, prefix, configDir, "XDG_CONFIG_HOME", "/.config");
        } else if (!name.empty() && name[0] != '/' && name[0] != '~') {
            // A plain relative include is looked for beside the including file first, then under
            // /etc/fonts.
            resolved = configDir + "/" + name;
            if (::access(resolved.c_str(), F_OK) != 0) resolved = "/etc/fonts/" + name;
        } else {
            resolved = resolve(name, "", configDir, "", "");
        }
        struct stat info {};
        // A missing target is skipped; anything that is not a folder is queued as one
        // configuration file.
        if (resolved.empty() || ::stat(resolved.c_str(), &info) != 0) continue;
        if (!S_ISDIR(info.st_mode)) {
            pendingConfigs_.push_back(resolved);
            continue;
        }
        // A folder of configuration files: those whose names start with a digit and end in .conf.
        std::vector<std::string> names;
        if (DIR* folder = ::opendir(resolved.c_str())) {
            while (const dirent* entry = ::readdir(folder)) {
                const std::string_view entryName = entry->d_name;
                // The length test excludes a bare ".conf": "10-a.conf" qualifies, while "a.conf"
                // and "README" do not.
                if (entryName.size() > 5 && entryName[0] >= '0' && entryName[0] <= '9' &&
                    entryName.substr(entryName.size() - 5) == ".conf")
                    names.emplace_back(entryName);
            }
            ::closedir(folder);
        }
        // readdir gives no order, so sorting makes "10-a.conf" read before "50-b.conf".
        std::sort(names.begin(), names.end());
        // Appended at the back, so included files are read after every file queued before them.
        for (const std::string& entry : names) pendingConfigs_.push_back(resolved + "/" + entry);
    }
}

bool FontProbe::rejected(const std::string& path) const {
    for (const std::string& glob : rejectGlobs_)
        if (::fnmatch(glob.c_str(), path.c_str(), 0) == 0) return true;
    return false;
}

bool FontProbe::searchDirectory(const std::string& path, int depth) {
    if (depth > kMaxDirectoryDepth) return false;
    // Each folder once, however many links lead to it.
    struct stat self {};
    // visited_ lasts across calls, so a folder reached again through a link, or listed twice, is
    // skipped and reported as holding nothing.
    if (::stat(path.c_str(), &self) != 0 || !visited_.insert({self.st_dev, self.st_ino}).second) return false;
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return false;
    std::vector<std::string> subfolders;
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(folder);
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        const std::string child = path + "/" + std::string(name);
        unsigned char type = entry->d_type;
        // Unknown types and links are resolved by stat, which follows a link to its target; an
        // entry that stat cannot read is skipped.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat info {};
            if (::stat(child.c_str(), &info) != 0) continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            subfolders.push_back(child);
        } else if (type == DT_REG && hasFontExtension(name) && !rejected(child) && isOutlineFontFile(child)) {
            found = true;
        }
    }
    ::closedir(folder);
    // Every file of this folder is checked before any subfolder, and subfolders are searched in
    // readdir order until one holds a font.
    for (size_t i = 0; !found && i < subfolders.size(); ++i)
        found = searchDirectory(subfolders[i], depth + 1);
    return found;
}

bool FontProbe::findFont() {
    size_t configsRead = 0;
    while (!pendingConfigs_.empty() || !pendingDirectories_.empty()) {
        // Folders named so far are searched before any further configuration file is read: the
        // main file names the usual ones, so the includes are seldom needed.
        for (const std::string& directory : pendingDirectories_) {
            if (searchDirectory(directory, 0)) return true;
        }
        pendingDirectories_.clear();
        if (pendingConfigs_.empty()) break;
        // At most kMaxConfigFiles files are read, which also ends include cycles.
        if (++configsRead > kMaxConfigFiles) break;
        const std::string next = pendingConfigs_.front();
        pendingConfigs_.erase(pendingConfigs_.begin());
        readConfig(next);
    }
    return false;
}

}  // namespace velorin::platform
