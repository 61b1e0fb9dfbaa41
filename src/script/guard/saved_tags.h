#pragma once
// The tags that each kind of save record may hold, and their replay after a load. A recorded tag
// outside its kind's list is never replayed: a save is outside bytes.
#include <string>

namespace velorin {

class CScriptBlock;
class ITagContext;

bool isLayerRecordTag(const std::string& name);
bool isTextRecordTag(const std::string& name);
bool isMusicRecordTag(const std::string& name);
// A looping voice is recorded as its "voice" tag, which a replay runs as nothing.
bool isEffectRecordTag(const std::string& name);

// Runs a recorded tag as a replay. An empty record (an effect that played once) stands for
// "nothing plays" and runs nothing; a tag that this kind of record never holds (allowed false) is
// logged with the kind's name and skipped.
void replaySavedTag(ITagContext& context, const CScriptBlock& tag, bool allowed, const char* kind);

}  // namespace velorin
