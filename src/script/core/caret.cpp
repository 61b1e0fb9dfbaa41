#include "script/core/caret.h"

namespace velorin {

namespace {

// Caret field tags.
constexpr int32_t kTagStatus = 1;
constexpr int32_t kTagPreviousStatus = 2;
constexpr int32_t kTagFile = 3;
constexpr int32_t kTagBlockIndex = 4;
constexpr int32_t kTagOldDeadline = 5;  // written by older versions only
constexpr int32_t kTagQueuedTags = 6;
constexpr int32_t kTagPositionBlock = 8;
constexpr int32_t kTagHandlerFrame = 9;

}  // namespace

void CCaret::clearWaits() {
    waitDeadline = 0;
    timed = textShown = textCleared = soundEffect = media = false;
}

void CCaret::transfer(CFieldTransfer& fields) {
    const bool saving = fields.isSaving();
    STATUS savedStatus = status;
    STATUS savedPrevious = previousStatus;
    if (saving) {
        // What the caret waited for is not saved, so a waiting caret comes back running with the
        // interrupted status below it; a modal status comes back as the status it interrupted.
        const bool waiting = isWaiting();
        if (waiting) {
            savedStatus = STATUS_RUN;
        } else if (status < STATUS_RUN || status > STATUS_WAIT) {
            savedStatus = previousStatus;
        }
        if (waiting) savedPrevious = status;
    }
    fields.field(savedStatus, kTagStatus);
    fields.field(savedPrevious, kTagPreviousStatus);
    fields.field(file, kTagFile);
    fields.field(blockIndex, kTagBlockIndex);
    if (!saving && !fields.getSerializer().isRaw()) fields.field(waitDeadline, kTagOldDeadline);
    fields.field(queuedTags, kTagQueuedTags);
    fields.field(positionBlock, kTagPositionBlock);
    fields.field(handlerFrame, kTagHandlerFrame);
    if (saving) return;
    status = savedStatus;
    previousStatus = savedPrevious;
    // No script position lies before the first block: such a stream is damaged.
    if (blockIndex < 0) fields.getSerializer().markFailed();
}

}  // namespace velorin
