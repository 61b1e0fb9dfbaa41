#pragma once
// What the text, font and message-layer tags share: the current message layer as a text layer,
// the records of its page, the engine's messages in the game's character set, and the
// cutting of attribute values into characters.
#include <string>
#include <vector>

#include "script/language/script_block.h"
#include "script/tag_context.h"

namespace velorin {

class CTextLayer;
struct CTextRecords;

// The name of the current message layer.
const std::string& currentMessageLayerName(ITagContext& context);

// The current message layer, or null when the screen has no text layer (a stand-in stage).
CTextLayer* currentTextLayer(ITagContext& context);

// The text records, or null when the engine runs without the text tags.
CTextRecords* textRecords(ITagContext& context);

// Appends the tag to the text-tag record of the current message layer's page.
void recordTextTag(ITagContext& context, const CScriptBlock& tag);

// One log line; `utf8Format` is converted into the game's character set first, so its text mixes
// with the script text in the arguments.
void logGameText(ITagContext& context, int level, const char* utf8Format, ...)
    __attribute__((format(printf, 3, 4)));

// The characters of a value in the game's character set; a character cut off by the end of the
// value ends it.
std::vector<std::string> splitCharacters(const std::string& value, int charset);

}  // namespace velorin
