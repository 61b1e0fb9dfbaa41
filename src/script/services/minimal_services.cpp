#include "script/services/minimal_services.h"

#include <vector>

#include "foundation/timer.h"
#include "platform/charset.h"
#include "script/services/core_services.h"
#include "script/services/minimal_input.h"
#include "script/services/minimal_stage.h"

namespace velorin {

bool CMinimalLua::call(const std::string&) {
    lastError_ = platform::utf8ToGame("指定されたfunctionが見つかりません");
    return true;
}

void CMinimalTweenRegistry::complete(CTween& tween) {
    if (tween.setter) tween.setter(tween.to);
    if (tween.onFinished) tween.onFinished();
}

void CMinimalTweenRegistry::updateTweens() {
    const uint32_t now = CTimer::getInstance()->getTime();
    std::vector<CTween> finished;
    for (auto it = tweens_.begin(); it != tweens_.end();) {
        CTween& tween = it->second;
        const uint32_t elapsed = now - tween.start;
        if (elapsed >= tween.duration) {
            finished.push_back(std::move(tween));
            it = tweens_.erase(it);
            continue;
        }
        const int64_t span = static_cast<int64_t>(tween.to) - tween.from;
        if (tween.setter) tween.setter(static_cast<int>(tween.from + span * elapsed / tween.duration));
        ++it;
    }
    // Completion actions may register or finish tweens, so they run after the walk.
    for (CTween& tween : finished) complete(tween);
}

int CMinimalTweenRegistry::registerTween(std::function<void(int)> setter, int from, int to, uint32_t duration,
                                         std::function<void()> onFinished) {
    const int id = nextId_++;
    if (nextId_ <= 0) nextId_ = 1;
    tweens_[id] = CTween{std::move(setter),    from, to, CTimer::getInstance()->getTime(), duration,
                         std::move(onFinished)};
    return id;
}

void CMinimalTweenRegistry::finishTween(int id) {
    auto it = tweens_.find(id);
    if (it == tweens_.end()) return;
    CTween tween = std::move(it->second);
    tweens_.erase(it);
    complete(tween);
}

void CMinimalTweenRegistry::stopTween(int id) { tweens_.erase(id); }

CCoreServices makeDefaultCoreServices() {
    CCoreServices services;
    services.makeInput = [](CMainWindow*) { return std::make_shared<CMinimalInput>(); };
    services.makeTouch = [](CMainWindow*) { return std::make_shared<CMinimalTouch>(); };
    services.makeStage = [](CMainWindow* window) { return std::make_shared<CMinimalStage>(window); };
    services.makeKeyConfig = [](const std::shared_ptr<IInput>& input) {
        return std::make_shared<CMinimalKeyConfig>(input);
    };
    services.makeBacklog = [](CVelorin&) { return std::make_shared<CMinimalBacklog>(); };
    services.makeSaveData = [](CVelorin&) { return std::make_shared<CMinimalSaveData>(); };
    services.makeLua = [](CVelorin&) { return std::make_shared<CMinimalLua>(); };
    services.makeDialog = [] { return std::make_shared<CMinimalDialog>(); };
    services.makeHttp = [](CVelorin&) { return std::make_shared<CMinimalHttp>(); };
    services.makeSoundSet = [] { return std::make_shared<CMinimalSoundSet>(); };
    services.makeTweenRegistry = [] { return std::make_shared<CMinimalTweenRegistry>(); };
    return services;
}

}  // namespace velorin
