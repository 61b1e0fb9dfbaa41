/*
 * Splits a path held as text into directory, file name, base name and extension, and tests whether
 * a relative path stays inside its folder. Each getter recomputes its part from path_ with a
 * search from the end, and the composite getters chain the simpler ones: getPathWithoutExtension
 * joins getDirectoryWithSeparator and getBaseName.
 */
#include "foundation/file_name.h"

namespace velorin {

CFileName::CFileName(const std::string& path) : path_(path) {}

std::string CFileName::getDirectory() const {
    size_t sep = path_.rfind(separator_);
    return sep == std::string::npos ? std::string() : path_.substr(0, sep);
}

std::string CFileName::getDirectoryWithSeparator() const {
    std::string dir = getDirectory();
    if (!dir.empty()) dir += separator_;
    return dir;
}

std::string CFileName::getFileName() const {
    size_t sep = path_.rfind(separator_);
    return sep == std::string::npos ? path_ : path_.substr(sep + 1);
}

std::string CFileName::getBaseName() const {
    std::string name = getFileName();
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFileName::getExtension() const {
    std::string name = getFileName();
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileName::getPathWithoutExtension() const { return getDirectoryWithSeparator() + getBaseName(); }

bool isConfinedRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '\\' || path[0] == '/') return false;
    if (path.find(':') != std::string::npos) return false;
    size_t start = 0;
    // Runs to start == size so that the level after a trailing separator is also checked; that
    // level is empty and passes.
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        // Only a level that is exactly ".." refuses: for "a/.." the levels "a" and ".." are
        // compared and the second fails, while "..x" and "..." pass.
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace velorin
