/*
 * Makes every Lua function call fail with one fixed message.
 */
#include "script/services/minimal_services.h"

#include "platform/system/charset.h"

namespace velorin {

bool CMinimalLua::call(const std::string&) {
    lastError_ = platform::utf8ToGame("指定されたfunctionが見つかりません");
    return true;
}

}  // namespace velorin
