#pragma once
// The engine's backlog: the core's backlog seam over one CBackLog, which it also serves as host
// (recorded voices play again through the engine's effect player, "seplay"; the visible screen
// comes from the stage). The page view opens in the stage's message layer that the core names;
// the scrolling view and the page records are reached through getBackLog(). A scene save writes
// and reads it as the backlog's own stream.
#include <memory>
#include <string>
#include <vector>

#include "foundation/serializer.h"
#include "text/backlog_port.h"
#include "script/tag_context.h"
#include "text/backlog.h"

namespace velorin {

class CStage;

class CBacklogService : public IBacklog, public IBackLogHost, public ISerializable {
public:
    // stage may be null (a screen without message layers): nothing is ever shown then. The pages'
    // template is a copy of the stage's current message layer as it is now.
    CBacklogService(ITagContext& context, CStage* stage);
    ~CBacklogService() override;

    // ---- the core's seam ----
    bool openLastPage(IMessageLayer* layer) override;
    bool turnPage(bool previous, bool next) override;
    void close() override;
    size_t getPageCount() override;
    void getPageTexts(size_t page, std::vector<std::string>& fonts, std::vector<std::string>& tags) override;

    // ---- the host ----
    void playVoice(const CBacklogTag& tag) override;
    CRect getVisibleScreen() const override;

    void save(CSerializer& serializer) override { backlog_->save(serializer); }
    void load(CSerializer& serializer) override { backlog_->load(serializer); }

    CBackLog& getBackLog() { return *backlog_; }
    const std::shared_ptr<CBackLog>& getSharedBackLog() const { return backlog_; }

private:
    ITagContext& context_;
    CStage* stage_;
    std::shared_ptr<CBackLog> backlog_;
};

// The engine's backlog service, or null when the engine runs with another backlog.
CBacklogService* findBacklogService(ITagContext& context);

}  // namespace velorin
