/*
 * Names each of the core's saved fields in one fixed order and passes it to the scene field list.
 * The references point either at the running core or at the stage's own members. CCoreSceneStage
 * is built from the core and read into through transfer, and only commit moves the values into the
 * core. The static asserts tie the row names, the field count and the runner's event count to
 * LUA_EVENT.
 */
#include "script/core/core_scene.h"

#include <iterator>

#include "foundation/serializer.h"
#include "script/core/velorin.h"

namespace velorin {
namespace {

// The rows of the Lua event functions, in the order of CVelorin::LUA_EVENT.
constexpr const char* kLuaHandlerRows[] = {"luaOnEnterFrame", "luaOnClickWaitIn", "luaOnClickWaitOut",
                                           "luaOnSave",       "luaOnLoad",        "luaOnDebugSkipOut"};
// A new LUA_EVENT without a row, or any count out of step, stops the build rather than letting
// transfer index past an array.
static_assert(std::size(kLuaHandlerRows) == CVelorin::LUA_EVENT_COUNT);
static_assert(CCoreSceneFields::LUA_EVENTS == CVelorin::LUA_EVENT_COUNT);
static_assert(CLuaRunner::kEvents == CVelorin::LUA_EVENT_COUNT);

}  // namespace

void CCoreSceneFields::transfer(CSceneFields& fields) const {
    fields.field("macroFiles", macroFiles);
    fields.field("caret", caret);
    fields.field("caretBlock", caretBlock);
    fields.field("callStack", callStack);
    fields.field("debugMode", debugMode);
    fields.field("debugLevel", debugLevel);
    // Event N is stored under row N, so LUA_ON_SAVE (3) goes under "luaOnSave".
    for (size_t event = 0; event < LUA_EVENTS; ++event)
        fields.field(kLuaHandlerRows[event], luaHandlerNames[event]);
    // With no key configuration no row is written or read, and commit then keeps the core's
    // current one.
    if (keyConfig) fields.field("keyConfig", *keyConfig);
    fields.field("variables", static_cast<ISerializable&>(variables));
}

CCoreSceneStage::CCoreSceneStage(CVelorin& core)
    : core_(core),
      keyConfig_(core.services.makeKeyConfig ? core.services.makeKeyConfig(core.input) : nullptr) {
    // The staged variables take the core's character set before anything is read into them.
    variables_.setCharset(core.getVariables().getCharset());
}

void CCoreSceneStage::transfer(CSceneFields& fields) {
    // The dynamic_cast yields null when there is no key configuration or it is not serializable,
    // and transfer then skips its row.
    CCoreSceneFields{
        macroFiles_, caret_,      caretBlock_,      callStack_,
        debugMode_,  debugLevel_, luaHandlerNames_, dynamic_cast<ISerializable*>(keyConfig_.get()),
        variables_}
        .transfer(fields);
}

void CCoreSceneStage::commit() {
    core_.position.macroFiles = std::move(macroFiles_);
    core_.position.caret = std::move(caret_);
    // The copy the save took for the position; one the caret itself brought is a frame's from
    // before a return, and says nothing of where the caret stands.
    core_.position.caret.positionBlock = std::move(caretBlock_);
    core_.position.callStack = std::move(callStack_);
    core_.engineLog.debugMode = debugMode_;
    core_.engineLog.debugLevel = debugLevel_;
    core_.luaRunner.getFunctions() = std::move(luaHandlerNames_);
    // A stage whose core made no key configuration leaves the core's own in place.
    if (keyConfig_) core_.keyConfig = std::move(keyConfig_);
    copyThrough(variables_, *core_.variables);
}

}  // namespace velorin
