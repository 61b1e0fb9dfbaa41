/*
 * Implements CLuaRunner: functions_ holds one function name per event index, set by bind and
 * cleared by unbindAll or a failing callEvent, while boundThisRun_ collects every name bound to
 * each event; runLua and callEvent go through the bridge.
 */
#include "script/lua/lua_runner.h"

#include <utility>

namespace velorin {

namespace {

// Valid events run from 0 to kEvents - 1.
bool isEvent(int event) { return event >= 0 && event < static_cast<int>(CLuaRunner::kEvents); }

}  // namespace

bool CLuaRunner::runLua(const std::string& code, std::string& error) {
    // Without a bridge nothing runs and false is returned; otherwise error is filled only when
    // doString returns true.
    if (!bridge_ || !bridge_->doString(code)) return false;
    error = bridge_->getLastError();
    return true;
}

const std::string& CLuaRunner::getFunction(int event) const {
    static const std::string kNone;
    return isEvent(event) ? functions_[event] : kNone;
}

void CLuaRunner::bind(int event, std::string function) {
    if (!isEvent(event)) return;
    // Inserted before the move, since the move leaves function empty.
    boundThisRun_[event].insert(function);
    functions_[event] = std::move(function);
}

bool CLuaRunner::boundInThisRun(int event, const std::string& function) const {
    return isEvent(event) && boundThisRun_[event].count(function) != 0;
}

void CLuaRunner::unbindAll() {
    for (std::string& function : functions_) function.clear();
}

bool CLuaRunner::callEvent(int event, const CScriptBlock::Attributes& attributes, std::string& function,
                           std::string& error) {
    if (!isEvent(event)) return false;
    std::string& bound = functions_[event];
    if (bound.empty() || !bridge_->callFunction(bound, attributes)) return false;
    function = bound;
    error = bridge_->getLastError();
    bound.clear();
    return true;
}

}  // namespace velorin
