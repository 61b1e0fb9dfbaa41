#include "script/caret.h"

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

void CCaret::save(CSerializer& serializer) {
    // What the caret waited for is not saved, so a waiting caret comes back running with the
    // interrupted status below it; a modal status comes back as the status it interrupted.
    const bool waiting = isWaiting();
    STATUS saved = previousStatus;
    if (waiting) {
        saved = STATUS_RUN;
    } else if (status >= STATUS_RUN && status <= STATUS_WAIT) {
        saved = status;
    }
    const STATUS savedPrevious = waiting ? status : previousStatus;
    serializer.save(saved, kTagStatus);
    serializer.save(savedPrevious, kTagPreviousStatus);
    serializer.save(file, kTagFile);
    serializer.save(blockIndex, kTagBlockIndex);
    serializer.save(queuedTags, kTagQueuedTags);
    serializer.save(positionBlock, kTagPositionBlock);
    serializer.save(handlerFrame, kTagHandlerFrame);
}

void CCaret::load(CSerializer& serializer) {
    serializer.load(status, kTagStatus);
    serializer.load(previousStatus, kTagPreviousStatus);
    serializer.load(file, kTagFile);
    serializer.load(blockIndex, kTagBlockIndex);
    if (!serializer.isRaw()) serializer.load(waitDeadline, kTagOldDeadline);
    serializer.load(queuedTags, kTagQueuedTags);
    serializer.load(positionBlock, kTagPositionBlock);
    serializer.load(handlerFrame, kTagHandlerFrame);
    // No script position lies before the first block: such a stream is damaged.
    if (blockIndex < 0) serializer.markFailed();
}

}  // namespace velorin
