/*
 * Maps an event-function name from Lua to its engine event by a linear search of a fixed table;
 * the name must match exactly, case included.
 */
#include "script/lua/lua_event_names.h"

#include <utility>

#include "script/core/velorin.h"

namespace velorin {

int findLuaEvent(std::string_view name) {
    // "onClickWait" and "onClickWaitIn" both bind the click-wait-in event.
    static constexpr std::pair<std::string_view, CVelorin::LUA_EVENT> kEvents[] = {
        {"onEnterFrame", CVelorin::LUA_ON_ENTER_FRAME},
        {"onClickWait", CVelorin::LUA_ON_CLICK_WAIT_IN},
        {"onClickWaitIn", CVelorin::LUA_ON_CLICK_WAIT_IN},
        {"onClickWaitOut", CVelorin::LUA_ON_CLICK_WAIT_OUT},
        {"onSave", CVelorin::LUA_ON_SAVE},
        {"onLoad", CVelorin::LUA_ON_LOAD},
        {"onDebugSkipOut", CVelorin::LUA_ON_DEBUG_SKIP_OUT},
    };
    for (const auto& [key, event] : kEvents) {
        if (key == name) return event;
    }
    // Unknown names answer -1, which setEventHandler skips.
    return -1;
}

}  // namespace velorin
