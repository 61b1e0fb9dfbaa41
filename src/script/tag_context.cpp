#include "script/tag_context.h"

namespace velorin {

void ITagContext::logLayerNotFound(const CScriptBlock& tag) {
    log(LOG_LEVEL_WARNING, "%s(%d): [%s id=\"%s\"] %s", getCaret().file.c_str(), tag.getLine(),
        tag.getName().c_str(), tag.getAttribute("id").c_str(), getTexts().layerNotFound.c_str());
}

void ITagContext::logUnknownValue(const CScriptBlock& tag, const char* key, const char* known) {
    log(LOG_LEVEL_WARNING, "%s(%d): [%s %s=\"%s\"] is not one of %s; the tag does nothing",
        getCaret().file.c_str(), tag.getLine(), tag.getName().c_str(), key, tag.getAttribute(key).c_str(),
        known);
}

void ITagContext::logFileNotFound(const CScriptBlock& tag, const char* key) {
    log(LOG_LEVEL_ERROR, "%s(%d): [%s %s=\"%s\"] %s", getCaret().file.c_str(), tag.getLine(),
        tag.getName().c_str(), key, tag.getAttribute(key).c_str(), getTexts().fileNotFound.c_str());
}

}  // namespace velorin
