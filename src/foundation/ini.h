#pragma once
// Reader of INI texts (system.ini, tag.ini, the INI text inside pre-rendered font files).
// Section names, keys and values are byte texts in the object's character set, compared
// byte for byte. A byte-order mark is not skipped here: callers that accept one strip it.
#include <cstdint>
#include <map>
#include <string>

namespace velorin {

class CIni {
public:
    using Section = std::map<std::string, std::string>;

    CIni();
    virtual ~CIni();

    // The character-set kind used to keep multibyte characters whole (0 Shift_JIS, the
    // default; 1 EUC-JP; 2 UTF-8). Set before parse.
    void setCharsetKind(int kind);
    int getCharsetKind() const;

    // Replaces all sections by those of `text`, read up to its first NUL byte. Keys before the
    // first section header go to the section with the empty name; a section that occurs twice
    // keeps only the keys of its last occurrence.
    void parse(const std::string& text);

    // The value, or "" when the section or key is absent.
    std::string getString(const std::string& section, const std::string& key) const;
    // The value, or `defaultValue` when the section or key is absent (a present empty value
    // is returned as "").
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const;

    // The value as a decimal integer (leading blanks, a sign, digits up to the first other
    // byte; out-of-range values saturate); 0 when it is empty or absent.
    int32_t getInt(const std::string& section, const std::string& key) const;
    // As getInt, but `defaultValue` when the value is empty or absent.
    int32_t getInt(const std::string& section, const std::string& key, int32_t defaultValue) const;

    // Whether the decimal value is not 0 (so "true" reads false); false when empty or absent.
    bool getBool(const std::string& section, const std::string& key) const;
    // As getBool, but `defaultValue` when the value is empty or absent.
    bool getBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // `text` without leading and trailing CR, LF, tab and blank bytes.
    std::string trim(const std::string& text) const;

    const std::map<std::string, Section>& getSections() const { return sections_; }

private:
    const std::string* find(const std::string& section, const std::string& key) const;

    int kind_ = 0;
    std::map<std::string, Section> sections_;
};

}  // namespace velorin
