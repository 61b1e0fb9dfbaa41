#pragma once
// The minimal implementations of the subsystems that have not landed yet: silent sound sets, save
// data that keeps no files, no Lua, HTTP requests that end at once, an empty backlog, a dialog
// without a window, and the answers of a message layer whose text is always complete.
#include <cstdint>
#include <string>

#include "script/services/lua_services.h"
#include "script/services/mode_services.h"
#include "script/services/net_services.h"
#include "script/services/save_services.h"
#include "script/services/sound_services.h"
#include "script/services/stage_services.h"
#include "script/services/text_services.h"
#include "script/services/ui_services.h"

namespace velorin {

class CMinimalSoundSet : public ISoundSet {
public:
    void update() override {}
    int isPlaying(int) override { return 0; }
    uint32_t getStartTime(int) override { return 0; }
    void setMute(bool) override {}
};

class CMinimalSaveData : public ISaveData {
public:
    bool load(const std::string&, bool) override { return true; }
    void save(const std::string&, bool, bool) override {}
    void takeSnapshot(CSerializer&, bool) override {}
    void restoreSnapshot(CSerializer&) override {}
    void clearRecords() override {}
};

// Lua is not available: chunks run nothing, and every function is missing.
class CMinimalLua : public ILuaBridge {
public:
    bool doString(const std::string&) override { return false; }
    bool call(const std::string& function) override;
    bool callFunction(const std::string& function, const CScriptBlock::Attributes&) override {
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

class CMinimalHttp : public IHttpRequest {
public:
    bool update() override { return true; }
    void cancel() override {}
};

class CMinimalBacklog : public IBacklog {
public:
    bool openLastPage(IMessageLayer*) override { return true; }
    bool turnPage(bool, bool) override { return true; }
    void close() override {}
};

class CMinimalDialog : public IDialog {
public:
    void destroy() override {}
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
    bool handleModeKeys() override { return false; }
    PASS handleRoleKeys(bool&) override { return PASS::NOTHING; }
    void runModalStatus(STATUS) override {}
    void leaveModalStatus(STATUS) override {}
    void onStatusSet(STATUS) override {}
    void onStatusRestored(STATUS) override {}
    void onCall() override {}
    void onReturn(bool) override {}
    bool hasWindowButtonHandler() const override { return false; }
    bool runWindowButtonHandler() override { return true; }
    void onMouseMove(uint32_t) override {}
    void onStopTag() override {}
    void setHandlerBlock(HANDLER, const CScriptBlock&) override {}
    void setPushHandler(int, bool, const CScriptBlock&) override {}
    void erasePushHandler(int) override {}
};

class CMinimalMessageLayer : public IMessageLayer {
public:
    void startTweens(const CTweenList&, bool) override {}
    void stopTweens() override {}
    void resetTweens() override {}
    bool areTweensDone() override { return true; }
    bool areClearTweensDone() override { return true; }
    void enableLinks() override {}
    void disableLinks() override {}
};

}  // namespace velorin
