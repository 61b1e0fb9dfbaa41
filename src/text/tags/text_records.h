#pragma once
// The tags from which the message layers' pages are rebuilt after a load: per message layer, the
// text tags of the page shown, and the last tag of each kind that set the line-break and indent
// rules (pending for the page being written, and as the page started). The text tags keep them up
// to date as their tags run (a replayed tag records nothing again); every boot empties them. Keys
// are message-layer names; the maps run in byte-wise key order.
#include <map>
#include <string>
#include <vector>

#include "save/scene_fields.h"
#include "script/language/script_block.h"

namespace velorin {

struct CTextRecords {
    using TagList = std::vector<CScriptBlock>;

    std::map<std::string, TagList> textRecords;
    std::map<std::string, CScriptBlock> pageProhibitRecords;
    std::map<std::string, CScriptBlock> prohibitRecords;
    std::map<std::string, CScriptBlock> pageIndentRecords;
    std::map<std::string, CScriptBlock> indentRecords;

    void transfer(CSceneFields& fields) {
        fields.field("textRecords", textRecords);
        fields.field("pageProhibitRecords", pageProhibitRecords);
        fields.field("prohibitRecords", prohibitRecords);
        fields.field("pageIndentRecords", pageIndentRecords);
        fields.field("indentRecords", indentRecords);
    }
};

}  // namespace velorin
