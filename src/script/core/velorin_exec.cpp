// CVelorin: the tag executor, macro calls and the engine log.
#include <algorithm>
#include <utility>

#include "foundation/file_guard.h"
#include "script/core/velorin.h"
#include "script/guard/secret_attributes.h"
#include "script/language/line_tag_notice.h"

namespace velorin {

namespace {

constexpr char kParserByte = '\v';

bool belongsToParser(const std::string& name) { return !name.empty() && name[0] == kParserByte; }

}  // namespace

std::string CVelorin::evaluateDollars(const std::string& value) {
    size_t count = 0;
    while (count < value.size() && value[count] == '$') ++count;
    std::string text = value.substr(count);
    for (size_t i = 0; i < count; ++i) text = variables->evaluate(text);
    return text;
}

void CVelorin::execTag(CScriptBlock tag, bool replay) { runTag(std::move(tag), replay, false); }

void CVelorin::runTag(CScriptBlock tag, bool replay, bool asWritten) {
    const std::string& name = tag.getName();
    if (name.empty()) return;

    CScriptBlock::Attributes& attributes = tag.getAttributes();
    std::vector<std::string> computed;
    const bool tracing = engineLog.debugMode != 0 && !replay && !belongsToParser(name);
    if (tracing) {
        // The text is only built when the log would keep it; the parser's own attributes are left
        // out and, while tracing, not evaluated.
        const bool written = engineLog.keeps(LOG_LEVEL_TRACE);
        std::string text;
        for (auto& [key, value] : attributes) {
            if (belongsToParser(key)) continue;
            const bool evaluated = isCodeExpression(value);
            // Credentials never reach the log.
            const bool secret = written && isSecretAttribute(attributes, key);
            if (written) {
                text += ' ';
                text += key;
                text += "=\"";
                text += secret ? "***" : value;
                text += '"';
            }
            if (evaluated) {
                value = evaluateDollars(value);
                computed.push_back(key);
                if (written) {
                    text += '(';
                    text += secret ? "***" : value;
                    text += ')';
                }
            }
        }
        if (written) {
            if (tag.getLine() < 1)
                log(LOG_LEVEL_TRACE, "%s%s", name.c_str(), text.c_str());
            else
                log(LOG_LEVEL_TRACE, "%s(%d): %s%s", position.caret.file.c_str(), tag.getLine(), name.c_str(),
                    text.c_str());
        }
    } else {
        for (auto& [key, value] : attributes) {
            if (!isCodeExpression(value)) continue;
            value = evaluateDollars(value);
            computed.push_back(key);
        }
    }

    // What the game computed runs only when the game writes it; a refused tag reaches neither the
    // filter nor its handler.
    if (!belongsToParser(name) && refusesComputedTag(tag, asWritten, computed)) return;

    // Blocks built from Lua values never reach the filter, so a filter cannot swallow its own tags.
    if (!replay && tag.getLine() != -1) {
        bool consumed = false;
        if (lua->filterTag(tag, consumed)) {
            log(LOG_LEVEL_ERROR, "[Lua] TagFilter %s: %s", name.c_str(), lua->getLastError().c_str());
        } else if (consumed) {
            return;
        }
    }

    if (const TagHandler* handler = tagTable.find(name)) {
        // A handler the tag sets knows where it was set; a replayed tag ran elsewhere, and a tag
        // run again (carried to the next page) keeps the place it was first run at.
        if (!replay && !tag.getHandlerOrigin() && tag.hasAttribute("handler"))
            tag.setHandlerOrigin({position.caret.file, tag.getLine()});
        // The handler may change the caret, the call stack and the status; nothing of the core is
        // read after it returns but the running tag's name, which it leaves as it found it.
        const std::string outer = std::exchange(runningTagName, name);
        (*handler)(tag, replay);
        runningTagName = outer;
    } else {
        execMacro(tag, replay);
    }
}

CGameScripts::CRunning CVelorin::runningGame() {
    return {getGameScripts().macrosIn(position.macroFiles),
            [this](const std::string& function) { return lua->isGameFunction(function); }};
}

bool CVelorin::refusesComputed(CODE_KIND kind, const std::string& value, const std::string& tag,
                               const std::string& key, const CScriptBlock::Attributes& attributes,
                               bool fromVariables) {
    const char* why = getGameScripts().whyNotWritten(kind, value, runningGame(), attributes);
    if (!why) return false;
    const std::string named = key.empty() ? std::string() : " " + key + "=\"" + shownName(value) + "\"";
    // Where the value came from is said only where it matters: not for the file a name opens.
    const char* from = fromVariables && !CGameScripts::isAboutTheFile(why) ? " came from variables and" : "";
    const std::string toDo = CGameScripts::whatToDo(why);
    log(LOG_LEVEL_ERROR, "%s(%d): [%s]%s%s %s; not run%s%s", position.caret.file.c_str(), runningLine(),
        tag.c_str(), named.c_str(), from, getGameScripts().said(why).c_str(), toDo.empty() ? "" : ": ",
        toDo.c_str());
    return true;
}

bool CVelorin::refusesComputedTag(const CScriptBlock& tag, bool asWritten,
                                  const std::vector<std::string>& computed) {
    const std::string& name = tag.getName();
    // A tag that is no block of a script as written was put together at run time, name and all.
    if (!asWritten && refusesComputed(CODE_TAG, name, name, "", {})) return true;
    if (asWritten && computed.empty()) return false;
    bool refused = false;
    tagTable.forEachCode(
        name, tag.getAttributes(), [&](std::string_view key, CODE_KIND kind, const std::string& value) {
            if (refused || value.empty()) return;
            if (asWritten && std::find(computed.begin(), computed.end(), key) == computed.end()) return;
            refused = refusesComputed(kind, value, name, std::string(key), tag.getAttributes());
        });
    return refused;
}

void CVelorin::execMacro(const CScriptBlock& tag, bool) {
    if (isCallStackFull()) {
        logCallTooDeep(tag.getLine());
        return;
    }
    for (const std::string& file : std::vector<std::string>(position.macroFiles)) {
        if (call(file, tag.getName())) continue;
        // A handler's tag knows where it was set; one a load brought back, only its frame.
        const bool asHandler = tag.getHandlerOrigin() || position.callStack.back().handlerFrame;
        position.caret.routine = {
            asHandler ? CCaret::CRoutine::KIND_HANDLER_MACRO : CCaret::CRoutine::KIND_MACRO, tag.getName(),
            position.caret.file};
        CVelorinVariables* scope = variables->topScope();
        if (scope) {
            for (const auto& [key, value] : tag.getAttributes()) scope->setString(key, value);
        }
        return;
    }
    // A handler's own tag: the line names where the handler was set. One run directly as a handler
    // that a load brought back has lost that place, but its frame still says what it is.
    if (const CHandlerOrigin* origin = tag.getHandlerOrigin()) {
        logUnknownHandler(tag, *origin);
        return;
    }
    if (tag.getLine() == 0 && position.caret.handlerFrame) {
        logUnknownHandler(tag, {});
        return;
    }
    log(LOG_LEVEL_ERROR, "%s(%d): [%s] %s", position.caret.file.c_str(), tag.getLine(), tag.getName().c_str(),
        texts.unknownTag.c_str());
    noteUnknownLineTag(tag);
}

void CVelorin::noteUnknownLineTag(const CScriptBlock& tag) {
    const CScriptFile* script = findScript(position.caret.file);
    if (!script) return;
    auto found = script->lineTags.find(tag.getLine());
    if (found == script->lineTags.end() || found->second.name != tag.getName()) return;
    if (!engineLog.firstLineTagNote(position.caret.file, tag.getLine())) return;
    noteUnusedLineTag(position.caret.file, found->second.line, tag.getName(), false);
}

void CVelorin::logV(int level, const char* format, va_list arguments) {
    engineLog.write(level, position.callStack.size(), format, arguments);
}

}  // namespace velorin
