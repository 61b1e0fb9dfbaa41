#include "net/tags/unison_tag.h"

#include "foundation/dynamic_variables.h"
#include "foundation/text.h"
#include "platform/system/charset.h"
#include "script/values/velorin_variables.h"

namespace velorin {

void CUnisonTag::registerTags(CTagTable& table) {
    table.add("unison", this, &CUnisonTag::tagUnison, CTagCode{REACH_OUTSIDE, {{"file", CODE_SAVE_FILE}}});
}

void CUnisonTag::onBoot(bool) { cancel(); }

void CUnisonTag::onFrame() {
    if (isRunning() && sync_->poll(FRAME_WAIT_MS)) report();
}

void CUnisonTag::tagUnison(CScriptBlock& tag, bool) {
    if (isRunning()) {
        // Entering status 8 a second time would leave the script waiting for good.
        context_.log(LOG_LEVEL_ERROR, "%s",
                     platform::utf8ToGame(tag.getName() + "タグ 前の同期がまだ終わっていません。").c_str());
        return;
    }
    CSaveSyncRequest request;
    request.file = tag.getAttribute("file");
    request.server = tag.getAttribute("server");
    request.appname = tag.getAttribute("appname");
    request.id = tag.getAttribute("id");
    request.pass = tag.getAttribute("pass");
    file_ = context_.getCaret().file;
    line_ = tag.getLine();
    name_ = tag.getName();
    pass_ = request.pass;
    sync_ = std::make_unique<CSaveSync>(CDynamicVariables::getInstance().getString("SaveDataPath"));
    sync_->setClock([this] { return context_.getNow(); });
    sync_->start(request);
    // What can be done without waiting happens now; a name refused or a connection refused at once
    // ends the tag here, as it always did.
    if (sync_->poll(0)) {
        report();
        return;
    }
    // The script waits as for an HTTP request, and like one can be abandoned with "s.http.cancel".
    context_.setStatus(STATUS_HTTP);
    context_.getVariables().setInt("s.http.cancel", 0);
}

void CUnisonTag::report() {
    const std::string result = sync_->getResult();
    // A refused name is named in the log line, not in the script's result.
    const std::string refusal = sync_->getRefusal();
    sync_.reset();
    if (result.empty()) return;
    // A server that echoes the password must not put it into the log.
    const std::string logged = pass_.empty() ? result : replaceAll(result, pass_, "***");
    context_.log(LOG_LEVEL_ERROR, "%s(%d): [%s] %s%s", file_.c_str(), static_cast<int>(line_), name_.c_str(),
                 logged.c_str(), refusal.c_str());
    context_.getVariables().setString("s.result", result);
}

}  // namespace velorin
