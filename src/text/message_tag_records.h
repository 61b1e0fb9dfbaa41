#pragma once
// What is recorded to rebuild a message layer's page, as the variable queries report it. The
// module that keeps the text records implements it; the queries find it among the tag modules.
#include <string>
#include <vector>

namespace velorin {

class IMessageTagRecords {
public:
    virtual ~IMessageTagRecords() = default;
    // The layer's font-style stack at its page's start (each style's text form, stack order) and
    // its page's text tags (each tag's text form, in order). True when the layer has no record;
    // the lists are then left alone.
    [[nodiscard]] virtual bool getMessageTagRecord(const std::string& layer, std::vector<std::string>& fonts,
                                                   std::vector<std::string>& tags) const = 0;
};

}  // namespace velorin
