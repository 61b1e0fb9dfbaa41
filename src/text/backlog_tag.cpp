#include "text/backlog_tag.h"

namespace velorin {

const std::string& CBacklogTag::getAttribute(const std::string& key) const {
    static const std::string empty;
    auto found = attributes.find(key);
    return found == attributes.end() ? empty : found->second;
}

void CBacklogTag::save(CSerializer& serializer) {
    serializer.save(line, 2);
    serializer.save(name, 3);
    serializer.save(attributes, 4);
}

void CBacklogTag::load(CSerializer& serializer) {
    serializer.load(line, 2);
    serializer.load(name, 3);
    serializer.load(attributes, 4);
}

}  // namespace velorin
