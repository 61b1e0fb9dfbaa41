// CBacklogTags: the backlog's part of a scene save.
#include "foundation/serializer.h"
#include "text/backlog.h"
#include "text/message_state.h"
#include "text/tags/backlog_service.h"
#include "text/tags/backlog_tags.h"

namespace velorin {

// The settings and the pages a load read; the pages go into a backlog made for the load, as every
// backlog is made.
class CBacklogTags::CStaged : public ISceneStage {
public:
    explicit CStaged(CBacklogTags& owner) : owner_(owner), made_(owner.context_.makeBacklog()) {
        if (made_) read_ = made_->getPages();
    }

    void transfer(CSceneFields& fields) override {
        settings_.transfer(fields);
        if (read_) fields.field<ISerializable>("backlog", *read_);
    }

    void commit() override {
        owner_.settings_ = settings_;
        CMessageState* messages = findMessageState(owner_.context_);
        if (!messages) return;
        // The backlog after the load's boot is a fresh one; the pages read are copied in, so that
        // they take its load rules. A save without pages loads with an empty backlog.
        if (std::shared_ptr<IBacklog> fresh = owner_.context_.makeBacklog())
            messages->backlog = std::move(fresh);
        const std::shared_ptr<CBackLog> pages = messages->backlog ? messages->backlog->getPages() : nullptr;
        if (pages && read_) copyThrough(*read_, *pages);
    }

private:
    CBacklogTags& owner_;
    CBacklogSettings settings_;
    // The pages' host lives as long as they do.
    std::shared_ptr<IBacklog> made_;
    std::shared_ptr<CBackLog> read_;
};

void CBacklogTags::transferScene(CSceneFields& fields) {
    settings_.transfer(fields);
    // The message state holds the backlog, which outlives the binding.
    if (const std::shared_ptr<CBackLog> pages = findBackLog(context_))
        fields.field<ISerializable>("backlog", *pages);
}

std::unique_ptr<ISceneStage> CBacklogTags::stageScene() { return std::make_unique<CStaged>(*this); }

}  // namespace velorin
