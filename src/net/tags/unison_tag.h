#pragma once
// The "unison" tag: synchronises one save file with a server. The script waits in status 8 while the
// exchange runs, polled once per frame, so the window keeps drawing and answering; a failure is then
// logged at level 1 and stored in "s.result".
#include <memory>
#include <string>

#include "net/save_sync.h"
#include "script/tag_context.h"

namespace velorin {

class CUnisonTag : public ITagModule {
public:
    explicit CUnisonTag(ITagContext& context) : context_(context) {}
    void registerTags(CTagTable& table) override;
    // A new game does not receive the end of the old one's synchronisation.
    void onBoot(bool reset) override;
    // Carries a running synchronisation on.
    void onFrame() override;
    void tagUnison(CScriptBlock& tag, bool replay);

    bool isRunning() const { return sync_ && sync_->isRunning(); }
    // Drops the running synchronisation without a result (the script abandons its wait).
    void cancel() { sync_.reset(); }

    // The longest a frame waits for the network while a synchronisation runs.
    static constexpr uint32_t FRAME_WAIT_MS = 1;

private:
    void report();

    ITagContext& context_;
    std::unique_ptr<CSaveSync> sync_;
    // The running tag, for the log line at its end.
    std::string file_;
    int32_t line_ = 0;
    std::string name_;
    std::string pass_;
};

}  // namespace velorin
