#pragma once
// Tweens on layers ("lytween", "lytweendel") and the queues that run several one after another
// ("tweenset", "/tweenset").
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
    ITagContext& context_;
    CStage* stage_;
    // The queue that "lytween" tags join between "tweenset" and "/tweenset", and their "id"s.
    std::unique_ptr<CTweenQueue> openTweenQueue_;
    std::set<std::string> tweenQueueLayers_;
    // The waits of sync tweens, each beside what its tween's end action holds: once that is gone
    // the tween has gone, ended or not.
    struct CSyncWait {
        WaitToken token;
        std::weak_ptr<const void> endAction;
    };
    std::vector<CSyncWait> syncWaits_;
};

}  // namespace velorin
