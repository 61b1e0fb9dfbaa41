#include "text/text_property.h"

#include <array>

#include "platform/system/charset.h"

namespace velorin {

const std::string& defaultFaceName() {
    // Converted once per charset: styles are made often, and the game's charset is set once.
    static std::array<std::string, 3> names;
    static std::array<bool, 3> made{};
    const int kind = platform::gameCharset();
    const size_t slot = kind >= 0 && kind < 3 ? static_cast<size_t>(kind) : 0;
    if (!made[slot]) {
        names[slot] = platform::utf8ToGame("ＭＳ ゴシック");
        made[slot] = true;
    }
    return names[slot];
}

CTextLayer::CProperty::CProperty() : face(defaultFaceName()), rubyface(defaultFaceName()) {}

}  // namespace velorin
