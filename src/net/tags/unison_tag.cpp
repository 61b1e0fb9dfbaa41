#include "net/tags/unison_tag.h"

#include "foundation/dynamic_variables.h"
#include "foundation/text.h"
#include "net/save_sync.h"
#include "script/velorin_variables.h"

namespace velorin {

void CUnisonTag::registerTags(CTagTable& table) { table.add("unison", this, &CUnisonTag::tagUnison); }

void CUnisonTag::tagUnison(CScriptBlock& tag, bool) {
    CSaveSyncRequest request;
    request.file = tag.getAttribute("file");
    request.server = tag.getAttribute("server");
    request.appname = tag.getAttribute("appname");
    request.id = tag.getAttribute("id");
    request.pass = tag.getAttribute("pass");
    CSaveSync sync(CDynamicVariables::getInstance().getString("SaveDataPath"));
    const std::string result = sync.sync(request);
    if (result.empty()) return;
    // A server that echoes the password must not put it into the log.
    const std::string logged = request.pass.empty() ? result : replaceAll(result, request.pass, "***");
    context_.log(LOG_LEVEL_ERROR, "%s(%d): [%s] %s", context_.getCaret().file.c_str(), static_cast<int>(tag.getLine()),
                 tag.getName().c_str(), logged.c_str());
    context_.getVariables().setString("s.result", result);
}

}  // namespace velorin
