#pragma once
// CSaveRecords: the tags from which message layers, layers and sounds are rebuilt after a load. The
// tag modules keep them up to date as their tags run (a replayed tag records nothing again); scene
// saves carry them; every boot empties them. Keys are message-layer names, layer paths or sound
// ids; the maps run in byte-wise key order.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "script/layer_tag_records.h"
#include "script/script_block.h"
#include "text/font_property.h"

namespace velorin {

struct CSaveRecords {
    using TagList = std::vector<CScriptBlock>;

    // Per message layer: the text tags of the page shown, and its text-style stack.
    std::map<std::string, TagList> textRecords;
    std::map<std::string, std::deque<CFontProperty>> fontStackRecords;
    // Per message layer: the last tag of each kind that set the line-break and indent rules.
    std::map<std::string, CScriptBlock> pageProhibitRecords;
    std::map<std::string, CScriptBlock> prohibitRecords;
    std::map<std::string, CScriptBlock> pageIndentRecords;
    std::map<std::string, CScriptBlock> indentRecords;
    // Per layer path: the tags that rebuild the layer tree.
    CLayerTagRecords layerRecords;
    // Per effect id: the tag that plays a looping sound effect.
    std::map<std::string, CScriptBlock> soundEffectRecords;
    // The tag that plays the background music, when one plays.
    bool bgmRecorded = false;
    CScriptBlock bgmRecord;

    void clear();
};

}  // namespace velorin
