/*
 * Keeps, per layer path, an ordered list of tag copies. recordLayerTag merges a tag into the first
 * matching record of its "id" path or appends it, eraseLayerTag removes matching records from a
 * path's list, and find hands back a path's list or null.
 */
#include "script/guard/layer_tag_records.h"

#include <algorithm>

namespace velorin {

void CLayerTagRecords::recordLayerTag(const CScriptBlock& tag, const std::set<std::string>& keys, bool add) {
    if (!tag.hasAttribute("id")) return;
    // operator[] makes an empty list for a new id even when nothing is appended (add false), so
    // find then returns an empty list rather than null.
    TagList& list = records_[tag.getAttribute("id")];
    auto matches = [&](const CScriptBlock& record) {
        if (record.getName() != tag.getName()) return false;
        return std::all_of(keys.begin(), keys.end(), [&](const std::string& key) {
            // A key missing from either side fails the match; with an empty key set all_of is
            // true, so the first record of that name matches.
            return record.hasAttribute(key) && tag.hasAttribute(key) &&
                   record.getAttribute(key) == tag.getAttribute(key);
        });
    };
    auto found = std::find_if(list.begin(), list.end(), matches);
    if (found != list.end()) {
        // Only the tag's own attributes are written over; attributes the record holds that the tag
        // lacks stay as they were.
        for (const auto& [key, value] : tag.getAttributes()) found->setAttribute(key, value);
    } else if (add) {
        list.push_back(tag);
    }
}

void CLayerTagRecords::eraseLayerTag(const std::string& path, const std::string& name,
                                     const CScriptBlock::Attributes& values, bool all) {
    auto entry = records_.find(path);
    if (entry == records_.end()) return;
    TagList& list = entry->second;
    auto matches = [&](const CScriptBlock& record) {
        if (record.getName() != name) return false;
        return std::all_of(values.begin(), values.end(), [&](const auto& pair) {
            return record.hasAttribute(pair.first) && record.getAttribute(pair.first) == pair.second;
        });
    };
    if (all) {
        // Erase-remove keeps the surviving records in their order.
        list.erase(std::remove_if(list.begin(), list.end(), matches), list.end());
    } else {
        auto found = std::find_if(list.begin(), list.end(), matches);
        if (found != list.end()) list.erase(found);
    }
}

const CLayerTagRecords::TagList* CLayerTagRecords::find(const std::string& path) const {
    auto found = records_.find(path);
    // The pointer stays valid until this path is erased, or the map is cleared or assigned.
    return found == records_.end() ? nullptr : &found->second;
}

}  // namespace velorin
