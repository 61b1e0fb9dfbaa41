#pragma once
// CLuaRunner: the core's side of Lua. It hands the code of "lua" blocks to the Lua bridge while
// scripts load, and keeps the Lua functions the engine's events call by name (the events are the
// core's numbering, CVelorin::LUA_EVENT), with what a load asks of them: the function each event
// called when the load began, and every function the game's code bound in this run.
#include <array>
#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include "script/language/script_block.h"
#include "script/language/script_loader.h"
#include "script/services/lua_services.h"

namespace velorin {

class CLuaRunner : public ILuaRunner {
public:
    static constexpr size_t kEvents = 6;
    // The function each event calls; empty for none.
    using Functions = std::array<std::string, kEvents>;

    // `bridge` is the core's, which may be made after this runner and stays empty without Lua.
    explicit CLuaRunner(const std::shared_ptr<ILuaBridge>& bridge) : bridge_(bridge) {}
    CLuaRunner(const CLuaRunner&) = delete;
    CLuaRunner& operator=(const CLuaRunner&) = delete;

    bool runLua(const std::string& code, std::string& error) override;

    // The event's function; empty for none (an event out of range has none).
    const std::string& getFunction(int event) const;
    // Binds the game's `function` to the event (an event out of range binds nothing). Only the
    // game's own code runs Lua: what it binds in this run is the game's binding.
    void bind(int event, std::string function);
    // Whether the game's code bound `function` to the event in this run.
    bool boundInThisRun(int event, const std::string& function) const;
    // The function the event called when the load that runs now began: what a saved function the
    // load drops leaves in place.
    const std::string& getBeforeLoad(int event) const { return beforeLoad_.at(event); }
    // A load begins: the functions bound now are what its dropped functions leave in place.
    void beginLoad() { beforeLoad_ = functions_; }
    // Every event calls nothing (a boot).
    void unbindAll();
    // What a save keeps and a load puts in place.
    Functions& getFunctions() { return functions_; }

    // Calls the event's function, with the attributes as its second argument when there are any.
    // True when it failed, with its name in `function` and the bridge's error in `error`: the
    // function is then forgotten, so that its failure is told once.
    bool callEvent(int event, const CScriptBlock::Attributes& attributes, std::string& function,
                   std::string& error);

private:
    const std::shared_ptr<ILuaBridge>& bridge_;
    Functions functions_;
    Functions beforeLoad_;
    // Every function the game's code bound to each event in this run.
    std::array<std::set<std::string>, kEvents> boundThisRun_;
};

}  // namespace velorin
