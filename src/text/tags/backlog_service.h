#pragma once
// The engine's backlog: the core's backlog seam over one CBackLog, which it also serves as host
// (recorded voices play again through the engine's effect player, "seplay"; the visible screen
// comes from the stage). The page view opens in the stage's message layer that the core names;
// the scrolling view and the page records are reached through getPages(). A scene save writes
// and reads it as the backlog's own stream.
#include <memory>
#include <string>
#include <vector>

#include "foundation/serializer.h"
#include "script/tag_context.h"
#include "text/backlog.h"
#include "text/backlog_port.h"

namespace velorin {

class CStage;

class CBacklogService : public IBacklog, public IBackLogHost, public ITransferable {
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
    std::shared_ptr<CBackLog> getPages() const override { return backlog_; }

    // ---- the host ----
    void playVoice(const CBacklogTag& tag) override;
    CRect getVisibleScreen() const override;

    // The pages' own fields, as if the service were the backlog.
    void transfer(CFieldTransfer& fields) override { backlog_->transfer(fields); }

private:
    ITagContext& context_;
    CStage* stage_;
    std::shared_ptr<CBackLog> backlog_;
};

// The pages of the engine's backlog, or null when the engine runs with a backlog that keeps none.
std::shared_ptr<CBackLog> findBackLog(ITagContext& context);

}  // namespace velorin
