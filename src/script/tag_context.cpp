/*
 * Gathers the tag context's log helpers, which all end in one log line naming the file, the tag's
 * line, the tag's name and one attribute. The file helpers first ask the file guard, so a name it
 * refuses is logged as refused, not as missing.
 */
#include "script/tag_context.h"

#include "foundation/file_guard.h"

namespace velorin {

// Names the caret's current file.
void ITagContext::logAttribute(int level, const CScriptBlock& tag, const std::string& key,
                               const std::string& value, const std::string& text) {
    logAttributeIn(getCaret().file, level, tag, key, value, text);
}

void ITagContext::logAttributeIn(const std::string& file, int level, const CScriptBlock& tag,
                                 const std::string& key, const std::string& value, const std::string& text) {
    log(level, "%s(%d): [%s %s=\"%s\"] %s", file.c_str(), tag.getLine(), tag.getName().c_str(), key.c_str(),
        value.c_str(), text.c_str());
}

void ITagContext::logLayerNotFound(const CScriptBlock& tag) {
    logAttribute(LOG_LEVEL_WARNING, tag, "id", tag.getAttribute("id"), getTexts().layerNotFound);
}

void ITagContext::logFileRefused(const CScriptBlock& tag, const char* key, const char* why) {
    // The value is passed through shownName before it is logged; a null why falls back to
    // kReadRefused.
    logAttribute(LOG_LEVEL_ERROR, tag, key, shownName(tag.getAttribute(key)),
                 std::string("not read: ") + (why ? why : kReadRefused));
}

// True only when a non-empty name is refused by the guard under the roots from the settings. An
// empty name or a path the guard allows logs nothing and gives false.
bool ITagContext::logIfRefused(const CScriptBlock& tag, const char* key) {
    const std::string& name = tag.getAttribute(key);
    const char* why = nullptr;
    if (name.empty() || CFileGuard::readPath(CFileRoots::fromSettings(), name, &why)) return false;
    logFileRefused(tag, key, why);
    return true;
}

// known is put into the message as it is, as the list of accepted values.
void ITagContext::logUnknownValue(const CScriptBlock& tag, const char* key, const char* known) {
    logAttribute(LOG_LEVEL_WARNING, tag, key, tag.getAttribute(key),
                 std::string("is not one of ") + known + "; the tag does nothing");
}

void ITagContext::logFileNotFound(const CScriptBlock& tag, const char* key) {
    // A name the guard refuses is no missing file: a save may have named it to probe outside.
    if (logIfRefused(tag, key)) return;
    logAttribute(LOG_LEVEL_ERROR, tag, key, tag.getAttribute(key), getTexts().fileNotFound);
}

}  // namespace velorin
