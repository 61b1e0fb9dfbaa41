#pragma once
// The modes and their tags: auto mode, command and control skip, hide mode, the backlog view, the
// right-click routine, the avoid screen and read marking, with the handler blocks scripts attach to
// them and the keys that switch them. The tags "automode", "skip", "hide", "alreadyread", "rclick",
// "exec" and "keyconfig" set their permissions and options, trigger them and rebind key roles.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "save/scene_port.h"
#include "script/mode_settings.h"
#include "script/services/mode_services.h"
#include "script/tag_context.h"
#include "script/tags/mode_scene_state.h"
#include "text/message_state.h"

namespace velorin {

// The saved fields are the private base CModeSceneState, which the module's code reads as its own.
class CModeTags : public ITagModule,
                  public IModes,
                  public IModeSettings,
                  public ISceneOwner,
                  private CModeSceneState {
public:
    explicit CModeTags(ITagContext& context) : context_(context) {}

    void registerTags(CTagTable& table) override;
    // Auto mode and skip switched off and their permissions reset, every mode's settings and
    // handlers forgotten (the window-button handler stays, so a game can always handle its close
    // box).
    void onBoot(bool reset) override;
    // A new frame: every key role may act again.
    void onFrame() override { spentRoles_.clear(); }

    // ---- the engine core's questions and calls (IModes) ----
    bool isSkipping(bool debugSkip) const override;
    bool isAutomode() const override { return automode; }
    bool isAutomodeAllowed() const override { return automodeAllowed; }
    bool isVoiceHoldingAutomode() const override;
    bool isReadTracking() const override { return readTracking; }
    bool stopsSkipAtUnread() const override { return !skipUnread && commandSkip; }
    void stopCommandSkip() override { setCommandSkip(false, false); }
    bool isAvoidScreenShown() const override { return avoidScreenShown_; }
    bool isInRightClickMode() const override { return inRightClickMode; }
    bool handleModeKeys() override;
    PASS handleRoleKeys(bool& done) override;
    void runModalStatus(STATUS status) override;
    void leaveModalStatus(STATUS status) override;
    void onStatusSet(STATUS status) override;
    void onStatusRestored(STATUS left) override;
    void onCall() override;
    void onReturn(bool fromHandler) override;
    // A jump out of the right-click file while the routine runs.
    bool leavesRightClickRoutine(const std::string& from, const std::string& to) const override;
    bool hasWindowButtonHandler() const override;
    bool runWindowButtonHandler() override;
    void onMouseMove(uint32_t now) override;
    void onStopTag() override;
    void setHandlerBlock(HANDLER handler, const CScriptBlock& block) override {
        handlerBlocks[handler] = block;
    }
    void setPushHandler(int key, bool repeating, const CScriptBlock& block) override;
    void erasePushHandler(int key) override;

    // ---- what the tags of other subsystems set (IModeSettings) ----
    void setMouseAutoHideDelay(int ms) override { mouseAutoHideDelay = ms; }
    void setAvoidImage(const std::string& file) override { avoidImage = file; }
    void setBacklogAllowed(bool allow) override { backlogAllowed = allow; }
    void setBacklogModeLayers(std::set<std::string> layers) override {
        backlogModeLayers = std::move(layers);
    }

    // ---- a scene save's part (ISceneOwner, mode_scene.cpp) ----
    std::string_view getSceneOwner() const override { return "modes"; }
    void transferScene(CSceneFields& fields) override;
    std::unique_ptr<ISceneStage> stageScene() override;
    // The load is over: auto mode, command skip and control skip end (their out handlers run), so
    // that a loaded game never goes on by itself.
    void finishScene() override;
    // The saved fields as they stand.
    const CModeSceneState& getSceneState() const { return *this; }

    // ---- switching the modes ----
    // Withdrawing a permission also switches the mode off. `force` switches on without permission.
    void setAutomodeAllowed(bool allow);
    void setAutomode(bool on, bool force);
    void setSkipAllowed(bool allow);
    void setCommandSkip(bool on, bool force);
    void setControlSkip(bool on, bool force);
    // Shows the avoid screen (its image over the stage, the sound muted) or takes it away, as its
    // keys do.
    void showAvoidScreen(bool shown);

    // ---- requests from "exec" ----
    // The right-click routine, hide mode or the backlog view asked for by the script: the next
    // key-role checks act on it whatever the permissions.
    enum REQUEST { REQUEST_RIGHT_CLICK, REQUEST_HIDE, REQUEST_BACKLOG, REQUEST_COUNT };
    void request(REQUEST which) { requests_[which] = true; }
    bool isRequested(REQUEST which) const { return requests_[which]; }

    // ---- the tags ----
    void tagAutomode(CScriptBlock& tag, bool replay);
    void tagSkip(CScriptBlock& tag, bool replay);
    void tagHide(CScriptBlock& tag, bool replay);
    void tagAlreadyread(CScriptBlock& tag, bool replay);
    void tagRclick(CScriptBlock& tag, bool replay);
    void tagExec(CScriptBlock& tag, bool replay);
    void tagKeyconfig(CScriptBlock& tag, bool replay);

private:
    // Fades a layer out (it stays visible at opacity 0) or in to its own opacity, over a second.
    void hideLayerFaded(const std::string& path);
    void showLayerFaded(const std::string& path);
    // The role's key was decided in this frame and the role has not failed to act on it yet.
    bool isRoleDecided(int role);
    // The right-click routine's script, named with or without its ".iet".
    bool isRightClickFile(const std::string& file) const;
    // A right-click role could not reach the routine (or its label): logged, and the role is spent
    // for the frame, so that the frame ends.
    void roleFailed(int role, const char* label);
    // The handler of a mode switched on or off, or of a modal screen left: at the switch
    // (ITagContext::runHandler).
    void runModeHandler(HANDLER slot);
    // A mode switched: its status variable shows the new state (`on`), now and again as its
    // handler begins should that handler wait its turn; then the handler runs.
    void runSwitchHandler(HANDLER slot, const char* variable, bool on);
    void enterHideMode();
    void leaveHideMode();
    bool enterBacklog();
    void leaveBacklog();
    // What hide mode and the backlog share on the way in (covered) and out: dragging stops, the
    // mode's layers fade out, the current message layer's links go dead and its hide tweens run; and
    // back.
    void setScreenCovered(const std::set<std::string>& modeLayers, bool covered);

    // ---- what no save holds ----
    std::array<bool, REQUEST_COUNT> requests_{};
    bool avoidScreenShown_ = false;
    int screenDirection_ = 0;
    int previousScreenDirection_ = 0;
    // The last time the mouse moved (0: the cursor is hidden).
    uint32_t lastMouseMove_ = 0;
    // The key roles that failed to act in this frame.
    std::set<int> spentRoles_;

    ITagContext& context_;
};

}  // namespace velorin
