/*
 * Carries out the tags that reach beyond the game: moving and hiding the mouse, the window
 * caption, opening a URL, calling a function in a plug-in library, and the avoid image, while four
 * tags are accepted and do nothing. onBoot converts the error texts to the game's charset once,
 * and logTag writes them with the script file, line and tag name. openbrowser and callnative check
 * their input before handing it to the system: only a few URL schemes pass, and a module must be a
 * bare name.
 */
#include "input/tags/system_tags.h"

#include "app/window.h"
#include "foundation/os_functions.h"
#include "input/input.h"
#include "input/input_port.h"
#include "platform/system/charset.h"
#include "platform/system/shellopen.h"
#include "platform/window/window.h"
#include "script/mode_settings.h"
#include "script/values/attribute_values.h"
#include "script/values/velorin_variables.h"

namespace velorin {

namespace {

// The schemes "openbrowser" hands to the desktop; anything else could start a program or open a
// local file.
bool isBrowserUrl(const std::string& url) {
    std::string scheme;
    for (char c : url) {
        if (c == ':') break;
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // No colon means the whole url was copied into scheme; an empty url also stops here.
    if (scheme.size() == url.size()) return false;
    const std::string rest = url.substr(scheme.size() + 1);
    if (scheme == "mailto") return !rest.empty();
    return (scheme == "http" || scheme == "https") && rest.size() > 2 && rest.compare(0, 2, "//") == 0;
}

// The line after "function not found": which export the plug-in lacks, and what it must be, so
// that a maker can fix the library without reading the engine.
std::string missingFunction(const std::string& module, const std::string& method, NativeCallFailure failure) {
    const std::string plugin = "the plug-in \"" + module + "\"";
    // A missing Delete is reported before the method check, since it is the library that lacks it.
    if (failure == NativeCallFailure::NO_DELETE)
        return plugin + " exports no function \"Delete\", which frees what \"" + method +
               "\" returns: define void Delete(const char* text) in it, with C linkage";
    if (method.empty()) return "no method given: method=NAME names the plug-in's function to call";
    return plugin + " exports no function \"" + method + "\": define const char* " + method +
           "(const char* text) in it, with C linkage";
}

}  // namespace

void CSystemTags::registerTags(CTagTable& table) {
    table.add("mouse", this, &CSystemTags::tagMouse);
    table.add("caption", this, &CSystemTags::tagCaption);
    table.add("openbrowser", this, &CSystemTags::tagOpenbrowser,
              CTagCode{REACH_OUTSIDE, {{"url", CODE_VALUE}}});
    table.add("file", this, &CSystemTags::tagFile, CTagCode{REACH_OUTSIDE, {{"command", CODE_VALUE}}});
    table.add("callnative", this, &CSystemTags::tagCallnative,
              CTagCode{REACH_OUTSIDE, {{"module", CODE_MODULE}, {"method", CODE_VALUE}}});
    table.add("avoid", this, &CSystemTags::tagAvoid);
    // These four share one handler that ignores them, so scripts using them run without error.
    for (const char* name : {"statusbar", "vibrate", "trophy", "purchase"})
        table.add(name, this, &CSystemTags::tagAccepted);
}

void CSystemTags::onBoot(bool) {
    texts_.sourceNotFound = platform::utf8ToGame("ファイルが見つかりません。");
    texts_.cannotCreateTarget = platform::utf8ToGame("書き込み先ファイルが作成できません。");
    texts_.copyFailed = platform::utf8ToGame("ファイルのコピーに失敗しました。");
    texts_.notDeleted = platform::utf8ToGame("ファイルを削除できません。");
    texts_.notOpened = platform::utf8ToGame("http、https、mailto 以外のURLは開けません。");
    texts_.badLibraryName = platform::utf8ToGame("ライブラリ名にパスは指定できません。");
    texts_.noLibrary = platform::utf8ToGame("ライブラリが読み込めません。");
    texts_.noFunction = platform::utf8ToGame("関数が見つかりません。");
}

void CSystemTags::logTag(const CScriptBlock& tag, const std::string& message) {
    context_.log(LOG_LEVEL_ERROR, "%s(%d): [%s] %s", context_.getCaret().file.c_str(), tag.getLine(),
                 tag.getName().c_str(), message.c_str());
}

void CSystemTags::tagMouse(CScriptBlock& tag, bool) {
    // The mouse moves only when both coordinates are given and the input is a CInput.
    if (tag.hasAttribute("left") && tag.hasAttribute("top")) {
        if (auto* input = dynamic_cast<CInput*>(&context_.getInput()))
            input->warpMouse(attributeToInt(tag.getAttribute("left")),
                             attributeToInt(tag.getAttribute("top")));
    }
    if (tag.hasAttribute("hide")) {
        // Driven to the threshold, not stepped: any number of hides is undone by one show.
        if (attributeToFlag(tag.getAttribute("hide"))) {
            // The display count falls below zero after any number of calls: from 2 it takes three,
            // ending at -1.
            while (platform::showCursor(false) >= 0) {
            }
        } else {
            // The count climbs back to zero or above, however many hides came before.
            while (platform::showCursor(true) < 0) {
            }
        }
    }
    if (tag.hasAttribute("autohide")) {
        if (IModeSettings* modes = context_.findModule<IModeSettings>())
            modes->setMouseAutoHideDelay(attributeToInt(tag.getAttribute("autohide")));
    }
}

void CSystemTags::tagCaption(CScriptBlock& tag, bool) {
    // The caption is left alone when there is no main window; a failed set is not reported.
    if (CWindow* window = CWindow::getMainWindow())
        (void)platform::setWindowText(window->getHandle(), tag.getAttribute("data"));
}

void CSystemTags::tagOpenbrowser(CScriptBlock& tag, bool) {
    const std::string& url = tag.getAttribute("url");
    if (!isBrowserUrl(url)) {
        logTag(tag, texts_.notOpened);
        return;
    }
    // A browser that does not start is not reported to the script.
    (void)platform::shellOpen(url);
}

void CSystemTags::tagCallnative(CScriptBlock& tag, bool) {
    const std::string& module = tag.getAttribute("module");
    std::string answer;
    // Empty names, any slash, backslash or colon, and ".." are refused, so "../x" and "plugins/a"
    // both fail while "a" passes.
    if (module.empty() || module.find_first_of("/\\:") != std::string::npos ||
        module.find("..") != std::string::npos) {
        logTag(tag, texts_.badLibraryName);
    } else {
        NativeCallFailure failure = NativeCallFailure::NONE;
        answer = callNativeFunction(module, tag.getAttribute("method"), tag.getAttribute("param"), &failure);
        if (failure == NativeCallFailure::NO_LIBRARY) logTag(tag, texts_.noLibrary);
        // A file handed over beside the game may be tried before the one the game ships.
        if (failure == NativeCallFailure::TWO_LIBRARIES)
            logTag(tag,
                   "two files answer the module (two of the names tried for it, or two spellings "
                   "of one); neither is loaded: ship only one, or name the file with its ending");
        if (failure == NativeCallFailure::NO_FUNCTION || failure == NativeCallFailure::NO_DELETE) {
            logTag(tag, texts_.noFunction);
            logTag(tag, missingFunction(module, tag.getAttribute("method"), failure));
        }
    }
    const std::string& result = tag.getAttribute("result");
    // The result variable is set even when the call was refused, in which case it gets an empty
    // string.
    if (!result.empty()) context_.getVariables().setString(result, answer);
}

void CSystemTags::tagAvoid(CScriptBlock& tag, bool) {
    // Nothing happens when no mode settings module is loaded.
    if (IModeSettings* modes = context_.findModule<IModeSettings>())
        modes->setAvoidImage(tag.getAttribute("file"));
}

void CSystemTags::tagAccepted(CScriptBlock&, bool) {}

}  // namespace velorin
