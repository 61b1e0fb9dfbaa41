#pragma once
// Tweens on layers ("lytween", "lytweendel") and the queues that run several one after another
// ("tweenset", "/tweenset").
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "script/tag_context.h"

namespace velorin {

class CStage;
class CTweenQueue;

class CTweenTags : public ITagModule {
public:
    // `stage` may be null (a screen without a layer tree): the tags then find no layer.
    CTweenTags(ITagContext& context, CStage* stage);
    ~CTweenTags() override;

    void registerTags(CTagTable& table) override;
    // A new game starts with no queue open: one left open by the last (a "tweenset" whose
    // "/tweenset" never came) would swallow every tween of the new one.
    void onBoot(bool reset) override;
    void onFrame() override;

    void tagLytween(CScriptBlock& tag, bool replay);
    void tagLytweendel(CScriptBlock& tag, bool replay);
    void tagTweenset(CScriptBlock& tag, bool replay);
    void tagEndTweenset(CScriptBlock& tag, bool replay);

private:
    // The wait that "/tweenset" makes for the set's "sync" steps: it ends once each has ended.
    struct CSetWait {
        WaitToken token = 0;
        int pending = 0;
    };
    // One more step of the open set that its wait waits for; the returned action is that step's end.
    std::function<void()> joinSetWait();

    ITagContext& context_;
    CStage* stage_;
    // The queue that "lytween" tags join between "tweenset" and "/tweenset", and their "id"s.
    std::unique_ptr<CTweenQueue> openTweenQueue_;
    std::set<std::string> tweenQueueLayers_;
    // The wait of the open set, once a "sync" asks for one; and whether the script waits for the
    // whole set ("sync" on "tweenset" or "/tweenset").
    std::shared_ptr<CSetWait> openSetWait_;
    bool syncWholeSet_ = false;
    // The waits of sync tweens, each beside what its tween's end action holds: once that is gone
    // the tween has gone, ended or not.
    struct CSyncWait {
        WaitToken token;
        std::weak_ptr<const void> endAction;
    };
    std::vector<CSyncWait> syncWaits_;
};

}  // namespace velorin
