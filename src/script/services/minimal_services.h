#pragma once
// The core's own stand-ins: no Lua, and modes that are never on. The stand-ins of the subsystems sit
// beside their ports (display/stage_port.h, sound/sound_port.h, ...).
#include <cstdint>
#include <string>

#include "script/services/lua_services.h"
#include "script/services/mode_services.h"

namespace velorin {

// Lua is not available: chunks run nothing, and every function is missing.
class CMinimalLua : public ILuaBridge {
public:
    bool doString(const std::string&) override { return false; }
    bool call(const std::string& function) override;
    bool callFunction(const std::string& function, const CScriptBlock::Attributes&) override {
        return call(function);
    }
    bool callGameFunction(const std::string& function, const CScriptBlock::Attributes&) override {
        return call(function);
    }
    bool isGameFunction(const std::string&) override { return false; }
    bool filterTag(const CScriptBlock&, bool& consumed) override {
        consumed = false;
        return false;
    }
    const std::string& getLastError() const override { return lastError_; }

private:
    std::string lastError_;
};

// No mode is ever on, and no handler is ever attached.
class CMinimalModes : public IModes {
public:
    bool isSkipping(bool debugSkip) const override { return debugSkip; }
    bool isAutomode() const override { return false; }
    bool isAutomodeAllowed() const override { return false; }
    bool isVoiceHoldingAutomode() const override { return false; }
    bool isReadTracking() const override { return true; }
    bool stopsSkipAtUnread() const override { return false; }
    void stopCommandSkip() override {}
    bool isAvoidScreenShown() const override { return false; }
    bool isInRightClickMode() const override { return false; }
    bool handleModeKeys() override { return false; }
    PASS handleRoleKeys(bool&) override { return PASS::NOTHING; }
    void runModalStatus(STATUS) override {}
    void leaveModalStatus(STATUS) override {}
    void onStatusSet(STATUS) override {}
    void onStatusRestored(STATUS) override {}
    void onCall() override {}
    void onReturn(bool) override {}
    bool leavesRightClickRoutine(const std::string&, const std::string&) const override { return false; }
    bool hasWindowButtonHandler() const override { return false; }
    bool runWindowButtonHandler() override { return true; }
    void onMouseMove(uint32_t) override {}
    void onStopTag() override {}
    void setHandlerBlock(HANDLER, const CScriptBlock&) override {}
    void setPushHandler(int, bool, const CScriptBlock&) override {}
    void erasePushHandler(int) override {}
};

}  // namespace velorin
