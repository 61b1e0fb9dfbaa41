#include "net/tags/http_tags.h"

#include "foundation/dynamic_variables.h"
#include "foundation/file.h"
#include "foundation/file_guard.h"
#include "foundation/file_name.h"
#include "foundation/pack_file.h"
#include "net/http_token.h"
#include "net/tags/unison_tag.h"
#include "platform/system/charset.h"
#include "script/values/velorin_variables.h"

namespace velorin {

CHttpTags::CHttpTags(ITagContext& context) : CHttpTags(context, std::nullopt) {}

CHttpTags::CHttpTags(ITagContext& context, std::optional<bool> nat64) : context_(context), http_(nat64) {
    http_.setClock([this] { return context_.getNow(); });
}

void CHttpTags::registerTags(CTagTable& table) {
    const CTagCode request{REACH_OUTSIDE, {{"url", CODE_VALUE}}};
    table.add("httpget", this, &CHttpTags::tagHttp, request);
    table.add("httppost", this, &CHttpTags::tagHttp, request);
}

void CHttpTags::onBoot(bool) { http_.cancel(); }

void CHttpTags::tagHttp(CScriptBlock& tag, bool) {
    if (context_.getDebugSkipTarget() != 0) return;
    if (http_.isRunning()) {
        // Entering status 8 a second time would leave the script waiting for good.
        context_.log(
            LOG_LEVEL_ERROR, "%s",
            platform::utf8ToGame(tag.getName() + "タグ 前のリクエストがまだ終わっていません。").c_str());
        return;
    }
    context_.setStatus(STATUS_HTTP);
    context_.getVariables().setInt("s.http.cancel", 0);
    tag_ = tag;
    // A handler run is a block the engine built (line 0) named by its own "handler" attribute. Were
    // its result to run that handler again, the request would repeat for ever, each run nesting one
    // handler frame deeper: it ends with its result, as any event's handler does.
    runsHandler_ = !(tag.getLine() == 0 && tag.getAttribute("handler") == tag.getName());
    CHttpRequest request;
    if (readRequest(tag, request)) {
        setResult(CVelorinHttp::RESULT_START_FAILED,
                  CVelorinHttp::formatFailure(CVelorinHttp::RESULT_START_FAILED, 0, 0));
        return;
    }
    http_.start(request, [this](int code, const std::string& text) { setResult(code, text); });
}

bool CHttpTags::refuseUnsafe(const CScriptBlock& tag, const std::string& key) {
    const std::string& value = tag.getAttribute(key);
    if (value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) return false;
    context_.log(LOG_LEVEL_ERROR, "%s",
                 platform::utf8ToGame(tag.getName() + "タグ " + key +
                                      "パラメータに改行文字またはNUL文字は使えません。")
                     .c_str());
    return true;
}

bool CHttpTags::readRequest(const CScriptBlock& tag, CHttpRequest& request) {
    request.post = tag.getName() == "httppost";
    request.url = tag.getAttribute("url");
    if (refuseUnsafe(tag, "url")) return true;
    for (int n = 0;; ++n) {
        const std::string key = "header_key" + std::to_string(n);
        const std::string value = "header_value" + std::to_string(n);
        if (!tag.hasAttribute(key) || !tag.hasAttribute(value)) break;
        if (refuseUnsafe(tag, key) || refuseUnsafe(tag, value)) return true;
        // The socket would refuse the request anyway; the author has to learn which name did it.
        if (!isHttpToken(tag.getAttribute(key))) {
            context_.log(LOG_LEVEL_ERROR, "%s",
                         (platform::utf8ToGame(tag.getName() + "タグ " + key + "パラメータ「") +
                          tag.getAttribute(key) + platform::utf8ToGame("」はヘッダ名に使えません。"))
                             .c_str());
            return true;
        }
        request.headers[tag.getAttribute(key)] = tag.getAttribute(value);
    }
    if (tag.hasAttribute("filename")) {
        // The body goes into the save folder, never over the game's code or settings.
        const std::string& name = tag.getAttribute("filename");
        const char* refused = nullptr;
        request.saveFile = CFileGuard::writePath(CFileRoots::fromSettings(), name, &refused);
        if (!request.saveFile) {
            logUnwritable(tag, refused);
            return true;
        }
    }
    return request.post && readFields(tag, request);
}

bool CHttpTags::readFields(const CScriptBlock& tag, CHttpRequest& request) {
    for (int n = 0;; ++n) {
        const std::string index = std::to_string(n);
        const std::string key = "key" + index;
        if (!tag.hasAttribute(key)) break;
        if (refuseUnsafe(tag, key)) return true;
        CHttpFormField field;
        field.name = tag.getAttribute(key);
        if (tag.hasAttribute("value" + index)) {
            if (refuseUnsafe(tag, "value" + index)) return true;
            field.value = tag.getAttribute("value" + index);
        } else if (tag.hasAttribute("file" + index)) {
            const std::string& path = tag.getAttribute("file" + index);
            // Only the game's files and those of the save folder are sent: the name may come from a
            // save's variables.
            const char* refused = nullptr;
            const std::optional<platform::CGuardedPath> source =
                CFileGuard::readPath(CFileRoots::fromSettings(), path, &refused);
            if (!source) {
                context_.log(LOG_LEVEL_ERROR, "%s%s",
                             (platform::utf8ToGame("httppostタグ ") + "file" + index +
                              platform::utf8ToGame("パラメータで指定されたファイルは送れません。"))
                                 .c_str(),
                             refusalNote(path, refused).c_str());
                continue;
            }
            CVelorinPackFile file;
            const long size = file.open(*source) ? -1 : file.getSize();
            auto bytes = size >= 0 && size <= INT32_MAX
                             ? std::make_shared<CMemory>(static_cast<uint32_t>(size))
                             : nullptr;
            if (!bytes || (size > 0 && file.read(bytes->getData(), static_cast<size_t>(size)) !=
                                           static_cast<size_t>(size))) {
                context_.log(0, "%s",
                             (platform::utf8ToGame("httppostタグ ") + "file" + index +
                              platform::utf8ToGame("パラメータで指定されたファイルが見つかりません。"))
                                 .c_str());
                continue;
            }
            field.isFile = true;
            field.file = bytes;
            field.fileName = CFileName(path).getFileName();
        } else {
            context_.log(
                0, "%s",
                (platform::utf8ToGame("httppostタグ ") + key + platform::utf8ToGame("パラメータに対応する ") +
                 "value" + index + platform::utf8ToGame("パラメータまたは ") + "file" + index +
                 platform::utf8ToGame("パラメータがありません。"))
                    .c_str());
            continue;
        }
        request.fields.push_back(std::move(field));
    }
    return false;
}

void CHttpTags::logUnwritable(const CScriptBlock& tag, const char* why) {
    context_.log(
        LOG_LEVEL_ERROR, "%s%s",
        platform::utf8ToGame(tag.getName() + "タグ filenameパラメータのファイルには書き込めません。").c_str(),
        refusalNote(tag.getAttribute("filename"), why).c_str());
}

void CHttpTags::setResult(int code, const std::string& text) {
    if (const char* why = http_.getSaveRefusal()) logUnwritable(tag_, why);
    CVelorinVariables& variables = context_.getVariables();
    variables.setInt(tag_.getAttribute("varname_code"), code);
    variables.setString(tag_.getAttribute("varname_data"), text);
    // Now, in the request's own status, which the restore that follows ends: the result belongs to
    // the script that asked for it, and what the player did meanwhile waits behind it.
    if (runsHandler_) context_.runHandlerNow(tag_);
}

bool CHttpTags::update() {
    const bool requestOver = http_.update();
    // A save synchronisation waits in the same status; its module polls it every frame.
    const CUnisonTag* unison = context_.findModule<CUnisonTag>();
    return requestOver && !(unison && unison->isRunning());
}

void CHttpTags::cancel() {
    http_.cancel();
    if (CUnisonTag* unison = context_.findModule<CUnisonTag>()) unison->cancel();
}

}  // namespace velorin
