/*
 * Attribute lookup on a recorded tag, plus its saved fields.
 */
#include "text/backlog_tag.h"

namespace velorin {

const std::string& CBacklogTag::getAttribute(const std::string& key) const {
    // Static, so a missing key returns a reference that stays valid.
    static const std::string empty;
    auto found = attributes.find(key);
    return found == attributes.end() ? empty : found->second;
}

void CBacklogTag::transfer(CFieldTransfer& fields) {
    fields.field(line, 2);
    fields.field(name, 3);
    fields.field(attributes, 4);
}

}  // namespace velorin
