#include "script/tag_table.h"

#include <cstdio>

namespace velorin {

void CTagTable::add(const std::string& name, TagHandler handler) {
    if (handlers_.try_emplace(name, std::move(handler)).second) return;
    std::fprintf(stderr, "velorin: the tag \"%s\" is registered twice; the first registration stays\n",
                 name.c_str());
}

void CTagTable::override(const std::string& name, TagHandler handler) {
    handlers_[name] = std::move(handler);
}

}  // namespace velorin
