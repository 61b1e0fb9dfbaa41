#pragma once
// The engine core's part of a scene save: the script position, the call stack, the macro files, the
// log levels, the Lua event functions, the key configuration and the variables. One list serves
// the running core (a save) and the staged copy a load reads into.
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "save/scene_port.h"
#include "script/core/caret.h"
#include "script/values/velorin_variables.h"

namespace velorin {

class CVelorin;
class IKeyConfig;

// The core's saved fields, wherever they live.
struct CCoreSceneFields {
    static constexpr size_t LUA_EVENTS = 6;

    std::vector<std::string>& macroFiles;
    CCaret& caret;
    // A copy of the block at the caret's position, taken when the scene is saved.
    CScriptBlock& caretBlock;
    std::deque<CCaret>& callStack;
    int& debugMode;
    int& debugLevel;
    std::array<std::string, LUA_EVENTS>& luaHandlerNames;
    // Null when the key configuration keeps nothing.
    ISerializable* keyConfig;
    CVelorinVariables& variables;

    void transfer(CSceneFields& fields) const;
};

// What a load read of the core, held until the load is sure.
class CCoreSceneStage : public ISceneStage {
public:
    explicit CCoreSceneStage(CVelorin& core);
    void transfer(CSceneFields& fields) override;
    // Puts the position (with the copy of its block, for the repair), the stack, the log levels and
    // the Lua names in place, the key configuration read (a fresh one when the core makes them) and
    // the variables, which take the read values with their own character set.
    void commit() override;

private:
    CVelorin& core_;
    std::vector<std::string> macroFiles_;
    CCaret caret_;
    CScriptBlock caretBlock_;
    std::deque<CCaret> callStack_;
    int debugMode_ = 0;
    int debugLevel_ = 0;
    std::array<std::string, CCoreSceneFields::LUA_EVENTS> luaHandlerNames_;
    std::shared_ptr<IKeyConfig> keyConfig_;
    CVelorinVariables variables_;
};

}  // namespace velorin
