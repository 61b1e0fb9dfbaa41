#pragma once
// CLayerTagRecords: per layer path (as written in a tag's "id", "~" names included), the ordered
// tags that rebuild the layer after a load. The layer tags keep it, change it as they run, write it
// into scene saves and replay it after a load.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "script/language/script_block.h"

namespace velorin {

class CLayerTagRecords {
public:
    using TagList = std::vector<CScriptBlock>;
    using RecordMap = std::map<std::string, TagList>;

    // The path's list becomes exactly this one tag.
    void setTag(const std::string& path, const CScriptBlock& tag) { records_[path] = TagList{tag}; }
    // Appends the tag to the path's list, making the list when missing.
    void appendTag(const std::string& path, const CScriptBlock& tag) { records_[path].push_back(tag); }
    void erasePath(const std::string& path) { records_.erase(path); }
    // Merges the tag into the first record of its name (under its "id") whose key attributes exist
    // in both with equal values (no keys: the first record of the name); when none matches and add
    // is true, a copy is appended. A tag without "id" records nothing.
    void recordLayerTag(const CScriptBlock& tag, const std::set<std::string>& keys, bool add);
    // Removes the first record named `name` whose attributes carry every given value (none: any of
    // that name); with all, every such record.
    void eraseLayerTag(const std::string& path, const std::string& name,
                       const CScriptBlock::Attributes& values, bool all);
    // The path's list, or null.
    const TagList* find(const std::string& path) const;
    const RecordMap& getRecords() const { return records_; }
    // The map itself, for a scene save to write and read in place.
    RecordMap& getWritableRecords() { return records_; }
    void clear() { records_.clear(); }
    // Replaces every list (a loaded game's records).
    void assign(RecordMap records) { records_ = std::move(records); }

private:
    RecordMap records_;
};

}  // namespace velorin
