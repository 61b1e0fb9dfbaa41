#pragma once
// The tags that attach script handlers to events ("seton…" and "delon…" followed by each event name)
// and manage a layer's handler with its enable flag in one tag ("lyevent"), and the gate every layer
// event, sound end and tween end passes on its way to its handler.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "save/scene_port.h"
#include "script/tag_context.h"

namespace velorin {

class CStage;
class ISoundSet;
struct CSoundSets;

// What a scene save keeps of the event tags: the story's sound-end handlers, of sounds that still
// play and of sounds that ended while the handler waited its turn.
struct CEventSceneState {
    // Written only when there are any, so that a save without them stays as it was.
    bool hasSoundEndHandlers = false;
    std::vector<CScriptBlock> soundEndHandlers;

    void transfer(CSceneFields& fields) {
        fields.optional("soundEndHandlers", hasSoundEndHandlers, soundEndHandlers);
    }
};

// The rule for a handler that belongs to a layer and waits its turn: it still runs only while
// `object` is what `id` finds on the stage (a layer of the tree, "!" the root, "~" and a name a
// message layer). Once that is deleted, or another is made at its path, the handler is dropped.
std::function<bool()> stillOnStage(CStage* stage, const std::shared_ptr<const void>& object,
                                   const std::string& id);

class CEventTags : public ITagModule, public ISceneOwner {
public:
    // `stage` may be null (a screen without a layer tree): layer events then find no layer.
    CEventTags(ITagContext& context, CStage* stage);

    // The forty "seton"/"delon" names and "lyevent".
    void registerTags(CTagTable& table) override;
    void onBoot(bool reset) override;
    // A new frame: the first click and rollover handlers of the frame may run again, and the story's
    // sound-end handlers held while it was covered run once it is back.
    void onFrame() override;

    // A layer event (an ILayer::EVENT_TYPE), a sound's end or a tween's end: nothing while the avoid
    // screen shows; without penetration only the first click (rollover) handler of a frame runs,
    // and the click it runs for is taken from a click wait (ITagContext::takeClick); the handler
    // runs now or in turn (ITagContext::runOrQueueHandler, which asks `stillMeant`, when
    // given, whether the layer it belongs to is still there).
    void onLayerEvent(int kind, bool penetration, const CScriptBlock& handler,
                      std::function<bool()> stillMeant);
    // A sound with a handler ended. The story's handlers (set outside the right-click routine) wait
    // while the routine or the avoid screen is in front of the story, as its page does, and while a
    // status holds them (hide mode, the backlog, a transition, a dialog): a save keeps them meanwhile.
    void onSoundEnd(const CScriptBlock& handler, bool story);

    void tagSeton(CScriptBlock& tag, bool replay);
    void tagDelon(CScriptBlock& tag, bool replay);
    void tagLyevent(CScriptBlock& tag, bool replay);

    // ---- the scene save (sound_end_events.cpp) ----
    std::string_view getSceneOwner() const override { return "events"; }
    void transferScene(CSceneFields& fields) override;
    std::unique_ptr<ISceneStage> stageScene() override;
    // Each saved handler goes back to its sound when the load brought that sound back, and runs in
    // the next frame, as if its sound had ended, when it did not (a sound played once never comes
    // back, and no status of the save that held a handler comes back with the load).
    void rebuildScene() override;

private:
    // The function a sound calls as it ends; a save finds the handler in it.
    struct CSoundEnd {
        CEventTags* events;
        CScriptBlock handler;
        bool story;
        void operator()() const { events->onSoundEnd(handler, story); }
    };

    // "setonsoundfinish" and "delonsoundfinish".
    void setSoundEndHandler(const CScriptBlock& tag);
    void clearSoundEndHandler(const CScriptBlock& tag);
    // A story's sound-end handler whose sound has ended and that has not run yet. One the status
    // holds is also in the core's queue of handlers, which runs it as the status comes back; its
    // entry here lets a save keep it meanwhile.
    struct CHeldSoundEnd {
        uint64_t id;
        CScriptBlock handler;
        bool inStatusQueue;
    };

    // The right-click routine or the avoid screen stands in front of the story.
    bool isStoryCovered();
    // The held handlers run (or queue) once the story is in front again; not those the status holds.
    void releaseHeldSoundEnds();
    // The queue of the status is about to run the held handler `id`: true, and it is held no more,
    // when nothing ran it since (a load replaces the held handlers with the save's).
    bool takeHeldSoundEnd(uint64_t id);
    // The story's handler of that sound, when it still plays.
    static void collectSoundEnd(ISoundSet* set, int id, std::vector<CScriptBlock>& handlers);

    ITagContext& context_;
    CStage* stage_;
    bool clickHandledThisFrame_ = false;
    bool rolloverHandledThisFrame_ = false;
    // The story's sound-end handlers whose sounds ended while it was covered or a status held them
    // (or that a load did not give their sounds back), in the order of the ends.
    std::vector<CHeldSoundEnd> heldSoundEnds_;
    // Never reused, so that a queued handler from before a load finds none of the load's.
    uint64_t nextHeldId_ = 1;
    CEventSceneState scene_;
};

}  // namespace velorin
