#include "foundation/os_functions.h"

#include <algorithm>
#include <cstdint>

#include "foundation/text.h"
#include "platform/charset.h"
#include "platform/fs.h"

namespace velorin {

namespace {

// Creates the directory before every separator of `path` that is a character of its own.
// Existing levels and names that are no directory (a leading "\" gives "") fail harmlessly.
void createLevels(const std::string& path) {
    const int kind = platform::gameCharset();
    for (std::size_t i = 0; i < path.size();) {
        int trail = 0;
        if (isLeadByte(static_cast<unsigned char>(path[i]), &trail, kind)) {
            i += 1 + static_cast<std::size_t>(trail);
            continue;
        }
        if (path[i] == '\\' && i > 0) platform::createDirectory(path.substr(0, i));
        ++i;
    }
}

std::string withBackslashes(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

void setCurrentDirectory(const std::string& path) { platform::setCurrentDirectory(path); }

std::time_t getFileTime(const std::string& path, std::tm* record) {
    int64_t seconds = 0;
    if (!platform::isRegularFile(path) || platform::fileModificationTime(path, seconds)) return 0;
    const std::time_t time = static_cast<std::time_t>(seconds);
    const std::tm* local = std::localtime(&time);
    if (!local) return 0;
    std::tm fields = *local;
    fields.tm_yday = 0;
    fields.tm_isdst = 0;
    if (record) *record = fields;
    return std::mktime(&fields);
}

bool createFileWithDirectories(const std::string& path, std::FILE** handle) {
    const std::string converted = withBackslashes(path);
    createLevels(converted);
    std::FILE* file = platform::openFile(converted, "wb");
    if (!file) return true;
    if (handle) {
        *handle = file;
    } else {
        std::fclose(file);
    }
    return false;
}

bool createDirectories(const std::string& path) {
    std::string converted = withBackslashes(path);
    createLevels(converted + "\\");
    return !platform::isDirectory(converted);
}

}  // namespace velorin
