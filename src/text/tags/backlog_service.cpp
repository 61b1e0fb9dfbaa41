/*
 * Wraps one CBackLog, made at construction, so the core's page-view calls (open, turn, close,
 * count, page texts) forward to it, while the same object serves the CBackLog as its host for
 * replayed voices and the visible screen. Recorded backlog tags are rebuilt into script blocks,
 * both to print page texts and to replay voices. findBackLog reaches the same pages through the
 * message state's backlog, for callers that hold only the tag context.
 */
#include "text/tags/backlog_service.h"

#include "display/stage.h"
#include "display/stage_port.h"
#include "graphics/graphics_renderer.h"
#include "script/language/script_block.h"
#include "text/linkable_text_layer.h"
#include "text/message_state.h"
#include "text/tags/text_tag_support.h"

namespace velorin {
namespace {

CScriptBlock toScriptBlock(const CBacklogTag& tag) {
    CScriptBlock block(tag.name, tag.line);
    for (const auto& [key, value] : tag.attributes) block.setAttribute(key, value);
    return block;
}

}  // namespace

// The CBackLog gets this service as host and the stage's current message layer only when that
// layer is a CLinkableTextLayer; otherwise, or without a stage, it gets a null layer.
CBacklogService::CBacklogService(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {
    std::shared_ptr<CLinkableTextLayer> current;
    if (stage_) current = std::dynamic_pointer_cast<CLinkableTextLayer>(stage_->currentMessageLayer);
    backlog_ = std::make_shared<CBackLog>(*this, current);
}

CBacklogService::~CBacklogService() = default;

bool CBacklogService::openLastPage(IMessageLayer* layer) {
    // With no stage or no layer there is nothing to open, and the call reports true just as when
    // no stage layer matches.
    if (!stage_ || !layer) return true;
    // The core names the layer by its seam; the backlog keeps the stage's own layer object.
    for (const auto& [name, entry] : stage_->messageLayers) {
        // Each entry is compared through its IMessageLayer view, because the core passes that
        // pointer rather than the shared owner held by the stage.
        if (dynamic_cast<IMessageLayer*>(entry.layer.get()) != layer) continue;
        return backlog_->openLastPage(std::dynamic_pointer_cast<CLinkableTextLayer>(entry.layer));
    }
    return true;
}

bool CBacklogService::turnPage(bool previous, bool next) { return backlog_->turnPage(previous, next); }

void CBacklogService::close() { backlog_->close(); }

size_t CBacklogService::getPageCount() { return backlog_->getPages().size(); }

void CBacklogService::getPageTexts(size_t page, std::vector<std::string>& fonts,
                                   std::vector<std::string>& tags) {
    // An out-of-range page returns before clearing, so the caller's vectors keep their old
    // contents; with 3 pages, page 3 returns at once.
    if (page >= backlog_->getPages().size()) return;
    fonts.clear();
    tags.clear();
    // The font stacks and tag lists are indexed by the same page number, so they must hold one
    // entry per page alongside getPages().
    for (const CFontProperty& style : backlog_->getPageFontStacks()[page]) fonts.push_back(style.toString());
    for (const CBacklogTag& tag : backlog_->getPageTagLists()[page])
        tags.push_back(toScriptBlock(tag).toString());
}

void CBacklogService::playVoice(const CBacklogTag& tag) {
    // "voice" run as a replay plays nothing (a restore must not speak the lines again), so the
    // recorded line goes straight to the effect player, still as a replay that records nothing.
    CScriptBlock voice = toScriptBlock(tag);
    // Only the name changes; the recorded attributes and line stay, and true runs it as a replay.
    voice.setName("seplay");
    context_.execTag(std::move(voice), true);
}

CRect CBacklogService::getVisibleScreen() const {
    if (!stage_ || !stage_->getRenderer()) return {};
    // The offset is trimmed from both sides: a 1280x720 renderer with offsets 40 and 20 gives a
    // rect at (40,20) sized 1200x680.
    const int offsetX = static_cast<int>(stage_->screenOffsetX);
    const int offsetY = static_cast<int>(stage_->screenOffsetY);
    const std::shared_ptr<IGraphicsRenderer> renderer = stage_->getRenderer();
    return CRect(offsetX, offsetY, renderer->getWidth() - 2 * offsetX, renderer->getHeight() - 2 * offsetY);
}

// Null when there is no message state, it holds no backlog, or that backlog's getPages() is null.
std::shared_ptr<CBackLog> findBackLog(ITagContext& context) {
    const CMessageState* state = findMessageState(context);
    return state && state->backlog ? state->backlog->getPages() : nullptr;
}

}  // namespace velorin
