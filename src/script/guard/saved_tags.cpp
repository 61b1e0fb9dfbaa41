/*
 * Sorts tag names by the kind of save record that may hold them, and replays a recorded tag only
 * when its kind allows it, logging and skipping it otherwise.
 */
#include "script/guard/saved_tags.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "script/tag_context.h"

namespace velorin {
namespace {

bool isNamed(const std::string& name, std::initializer_list<std::string_view> names) {
    // An exact, case-sensitive match against the listed names.
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool isLayerRecordTag(const std::string& name) {
    return isNamed(name,
                   {"lyc", "anime", "lyedit", "video", "lyprop", "lytween", "lyevent", "setonclick",
                    "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout", "delonclick",
                    "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout"});
}

bool isTextRecordTag(const std::string& name) {
    return isNamed(name, {"print", "rt", "ruby", "/ruby", "font", "/font", "fontinit", "link", "/link",
                          "scein", "sceout", "voice", "/voice", "prohibit", "indent"});
}

bool isMusicRecordTag(const std::string& name) { return isNamed(name, {"splay", "sfadein", "sxfade"}); }

// "voice" is also in the text list, so records of either kind may hold it.
bool isEffectRecordTag(const std::string& name) { return isNamed(name, {"seplay", "sefadein", "voice"}); }

void replaySavedTag(ITagContext& context, const CScriptBlock& tag, bool allowed, const char* kind) {
    // The empty name is checked before allowed, so an empty record is skipped silently and never
    // logs an error.
    if (tag.getName().empty()) return;
    if (!allowed) {
        context.log(LOG_LEVEL_ERROR,
                    "save data: the %s records hold the tag [%s], which is never recorded there; skipped",
                    kind, tag.getName().c_str());
        return;
    }
    context.execTag(tag, true);
}

}  // namespace velorin
