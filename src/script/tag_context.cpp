#include "script/tag_context.h"

#include "foundation/file_guard.h"

namespace velorin {

void ITagContext::logLayerNotFound(const CScriptBlock& tag) {
    log(LOG_LEVEL_WARNING, "%s(%d): [%s id=\"%s\"] %s", getCaret().file.c_str(), tag.getLine(),
        tag.getName().c_str(), tag.getAttribute("id").c_str(), getTexts().layerNotFound.c_str());
}

void ITagContext::logFileRefused(const CScriptBlock& tag, const char* key, const char* why) {
    log(LOG_LEVEL_ERROR, "%s(%d): [%s %s=\"%s\"] not read: %s", getCaret().file.c_str(), tag.getLine(),
        tag.getName().c_str(), key, shownName(tag.getAttribute(key)).c_str(), why ? why : kReadRefused);
}

bool ITagContext::logIfRefused(const CScriptBlock& tag, const char* key) {
    const std::string& name = tag.getAttribute(key);
    const char* why = nullptr;
    if (name.empty() || CFileGuard::readPath(CFileRoots::fromSettings(), name, &why)) return false;
    logFileRefused(tag, key, why);
    return true;
}

void ITagContext::logUnknownValue(const CScriptBlock& tag, const char* key, const char* known) {
    log(LOG_LEVEL_WARNING, "%s(%d): [%s %s=\"%s\"] is not one of %s; the tag does nothing",
        getCaret().file.c_str(), tag.getLine(), tag.getName().c_str(), key, tag.getAttribute(key).c_str(),
        known);
}

void ITagContext::logFileNotFound(const CScriptBlock& tag, const char* key) {
    // A name the guard refuses is no missing file: a save may have named it to probe outside.
    if (logIfRefused(tag, key)) return;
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
