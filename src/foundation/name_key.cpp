#include "foundation/name_key.h"

#include <algorithm>

#include "foundation/text.h"
#include "platform/charset.h"

namespace velorin {

std::string nameKey(std::string_view name, int charset) {
    std::string out;
    out.reserve(name.size());
    // Where each character of `out` starts, so that trailing separators are removed by characters.
    std::string singles;
    singles.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        int trail = 0;
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (isLeadByte(c, &trail, charset) && trail > 0) {
            const size_t length = std::min(name.size() - i, static_cast<size_t>(trail) + 1);
            out.append(name.substr(i, length));
            singles.append(length, 0);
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
    size_t start = 0;
    while (out.size() - start >= 2 && out[start] == '.' && out[start + 1] == '\\' && singles[start + 1])
        start += 2;
    size_t end = out.size();
    while (end > start && out[end - 1] == '\\' && singles[end - 1]) --end;
    return out.substr(start, end - start);
}

std::string nameKey(std::string_view name) { return nameKey(name, platform::gameCharset()); }

}  // namespace velorin
