#pragma once
// A tag as the backlog keeps it: a name, its attributes and its script line. The engine records the
// tags that printed a page and hands them over in this form; the backlog replays them and saves
// them as the engine saves its own tag blocks (field tags 2 the line, 3 the name, 4 the
// attributes), so a saved page reads back as script tags too.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/serializer.h"

namespace velorin {

class CBacklogTag : public ITransferable {
public:
    using Attributes = std::map<std::string, std::string>;

    CBacklogTag() = default;
    CBacklogTag(std::string name, Attributes attributes, int32_t line = 0)
        : name(std::move(name)), attributes(std::move(attributes)), line(line) {}

    bool hasAttribute(const std::string& key) const { return attributes.count(key) != 0; }
    // The value, or the empty text.
    const std::string& getAttribute(const std::string& key) const;

    void transfer(CFieldTransfer& fields) override;

    std::string name;
    Attributes attributes;
    int32_t line = 0;
};

using CBacklogTagList = std::vector<CBacklogTag>;

}  // namespace velorin
