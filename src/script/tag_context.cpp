#include "script/tag_context.h"

namespace velorin {

void ITagContext::logLayerNotFound(const CScriptBlock& tag) {
    log(LOG_LEVEL_WARNING, "%s(%d): [%s id=\"%s\"] %s", getCaret().file.c_str(), tag.getLine(),
        tag.getName().c_str(), tag.getAttribute("id").c_str(), getTexts().layerNotFound.c_str());
}

void ITagContext::logFileNotFound(const CScriptBlock& tag, const char* key) {
    log(LOG_LEVEL_ERROR, "%s(%d): [%s %s=\"%s\"] %s", getCaret().file.c_str(), tag.getLine(),
        tag.getName().c_str(), key, tag.getAttribute(key).c_str(), getTexts().fileNotFound.c_str());
}

bool ITagContext::refusesComputedCode(const CScriptBlock& tag, const std::string& key) {
    const char* why = whyComputedBeyondGame(tag, key);
    if (!why) return false;
    log(LOG_LEVEL_ERROR, "%s(%d): [%s] %s=\"%s\" came from variables and %s; not run",
        getCaret().file.c_str(), tag.getLine(), tag.getName().c_str(), key.c_str(),
        tag.getAttribute(key).c_str(), why);
    return true;
}

}  // namespace velorin
