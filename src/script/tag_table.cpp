#include "script/tag_table.h"

#include <cstdio>

namespace velorin {

void CTagTable::add(const std::string& name, TagHandler handler, CTagCode code) {
    if (handlers_.try_emplace(name, std::move(handler)).second) {
        codes_.emplace(name, std::move(code));
        return;
    }
    std::fprintf(stderr, "velorin: the tag \"%s\" is registered twice; the first registration stays\n",
                 name.c_str());
}

void CTagTable::override(const std::string& name, TagHandler handler) {
    // A replaced handler keeps the name's declaration; a new name runs only as the game wrote it.
    codes_.try_emplace(name);
    handlers_[name] = std::move(handler);
}

}  // namespace velorin
