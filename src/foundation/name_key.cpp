#include "foundation/name_key.h"

#include "foundation/text.h"
#include "platform/system/charset.h"

namespace velorin {

namespace {

// The character in the one code the OS gives it back in. Some characters have two codes (ED40 and
// FA5C, 879A and 81E6, ...) that the OS turns into one file name, so the way to Unicode and back
// decides, as it does for the file on disk. A character that does not convert stays as written.
std::string canonicalCharacter(std::string_view character, int charset) {
    const std::string bytes(character);
    if (charset == kCharsetUtf8) return bytes;
    const char* name = platform::charsetName(charset);
    std::string unicode;
    std::string back;
    if (platform::convertCharset(bytes, name, "UTF-8", unicode).failed() ||
        platform::convertCharset(unicode, "UTF-8", name, back).failed() || back.empty())
        return bytes;
    return back;
}

// Whether `c` may follow a lead byte inside one character of the charset.
bool isTrailByte(unsigned char c, int charset) {
    switch (charset) {
        case kCharsetShiftJis:
            return (c >= 0x40 && c <= 0x7e) || (c >= 0x80 && c <= 0xfc);
        case kCharsetEucJp:
            return c >= 0xa1 && c <= 0xfe;
        case kCharsetUtf8:
            return c >= 0x80 && c <= 0xbf;
        default:
            return false;
    }
}

}  // namespace

size_t nameCharacterLength(std::string_view name, size_t at, int charset) {
    int trail = 0;
    if (at >= name.size() || !isLeadByte(static_cast<unsigned char>(name[at]), &trail, charset)) return 1;
    size_t length = 1;
    while (length <= static_cast<size_t>(trail) && at + length < name.size() &&
           isTrailByte(static_cast<unsigned char>(name[at + length]), charset))
        ++length;
    return length;
}

std::string nameKey(std::string_view name, int charset) {
    std::string out;
    out.reserve(name.size());
    // Where each character of `out` starts, so that trailing separators are removed by characters.
    std::string singles;
    singles.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const size_t length = nameCharacterLength(name, i, charset);
        if (length > 1) {
            const std::string character = canonicalCharacter(name.substr(i, length), charset);
            out.append(character);
            singles.append(character.size(), 0);
            i += length;
            continue;
        }
        char folded = static_cast<char>(c);
        if (folded == '/') folded = '\\';
        if (folded >= 'A' && folded <= 'Z') folded = static_cast<char>(folded - 'A' + 'a');
        out.push_back(folded);
        singles.push_back(1);
        ++i;
    }
    // The lexically normal form: empty and "." levels dropped wherever they stand, as the OS drops
    // them ("sub//x", "sub/./x" and "./sub/x/" are one file).
    // An absolute name stays one.
    const bool rooted = !out.empty() && out[0] == '\\' && singles[0];
    std::string key = rooted ? "\\" : "";
    key.reserve(out.size());
    size_t start = 0;
    for (size_t i = 0; i <= out.size(); ++i) {
        if (i < out.size() && !(out[i] == '\\' && singles[i])) continue;
        const std::string_view level(out.data() + start, i - start);
        if (!level.empty() && level != ".") {
            if (key.size() > (rooted ? 1u : 0u)) key.push_back('\\');
            key.append(level);
        }
        start = i + 1;
    }
    return key;
}

std::string nameKey(std::string_view name) { return nameKey(name, platform::gameCharset()); }

std::vector<std::string> nameLevels(std::string_view name, int charset) {
    std::vector<std::string> levels(1);
    for (size_t i = 0; i < name.size();) {
        const size_t length = nameCharacterLength(name, i, charset);
        if (length == 1 && (name[i] == '\\' || name[i] == '/')) {
            levels.emplace_back();
        } else {
            levels.back().append(name.substr(i, length));
        }
        i += length;
    }
    return levels;
}

std::vector<std::string> nameLevels(std::string_view name) {
    return nameLevels(name, platform::gameCharset());
}

}  // namespace velorin
