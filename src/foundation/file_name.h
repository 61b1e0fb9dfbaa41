#pragma once
// CFileName: a path held as text, with getters for its parts. The searches for the separator and for
// '.' run byte-wise from the end; a '.' inside a directory name never counts.
#include <string>

namespace velorin {

class CFileName {
public:
    explicit CFileName(const std::string& path);
    virtual ~CFileName() = default;

    std::string getPath() const { return path_; }
    // Up to, not including, the last separator; "" when there is none.
    std::string getDirectory() const;
    // getDirectory and the separator; "" when the directory is empty.
    std::string getDirectoryWithSeparator() const;
    // After the last separator, extension included; the whole path when there is no separator.
    std::string getFileName() const;
    // The file name up to its last '.'; the whole file name when it has none.
    std::string getBaseName() const;
    // After the last '.' of the file name; "" when it has none.
    std::string getExtension() const;
    // getDirectoryWithSeparator followed by getBaseName.
    std::string getPathWithoutExtension() const;

    char getSeparator() const { return separator_; }

protected:
    // Derived path kinds (URLs) scan with another separator.
    void setSeparator(char separator) { separator_ = separator; }

    std::string path_;
    char separator_ = '\\';
};

// True when path, taken relative to a folder, names something inside that folder: it is not empty, not
// absolute (no leading '\\' or '/'), has no ':' (a drive such as "C:" or a stream), and no level of it
// is "..". Both separators count, byte by byte, so a multibyte character can only make the test
// stricter.
bool isConfinedRelativePath(const std::string& path);

}  // namespace velorin
