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

CScriptStatus::ON_LOAD CScriptStatus::onLoad(STATUS status) {
    switch (status) {
        // No wait: the script runs on, or has ended.
        case STATUS_RUN:
        case STATUS_END:
            return ON_LOAD::STAYS;
        // The page and the game's handlers come back with the save: the click or the handler ends it.
        case STATUS_CLICK_WAIT:
        case STATUS_STOP:
            return ON_LOAD::STAYS;
        // The transition's screens and tween are not saved; the load's own flip (or its transition)
        // shows the layers as the transition would have left them.
        case STATUS_TRANSITION:
            return ON_LOAD::ENDS;
        // A save writes this status only for a wait without a wait flag (a flagged one comes back
        // running already): a transition that takes no click, a tween with "sync" (the load puts it
        // at its end), the wait of an "exec" request or of a transition of type 0, a text input that
        // no tag of the script opened (a text entry of the script is saved running at its tag).
        // None of them is saved.
        case STATUS_WAIT:
            return ON_LOAD::ENDS;
        // A save writes the status below these; a file that holds one has no screen, movie, request
        // or dialog to end it either.
        case STATUS_HIDE:
        case STATUS_BACKLOG:
        case STATUS_VIDEO:
        case STATUS_HTTP:
        case STATUS_DIALOG:
        case STATUS_RESTORE:
            return ON_LOAD::ENDS;
    }
    // A number no tag sets (Lua may store any): nothing of this run would end it.
    return ON_LOAD::ENDS;
}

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
        // The entry opens again at the load, as its tag has it; the half-typed text is not kept.
        if (entryBlock >= 0) savedStatus = STATUS_RUN;
    }
    int32_t savedIndex = saving ? getSavedBlockIndex() : blockIndex;
    fields.field(savedStatus, kTagStatus);
    fields.field(savedPrevious, kTagPreviousStatus);
    fields.field(file, kTagFile);
    fields.field(savedIndex, kTagBlockIndex);
    if (!saving && !fields.getSerializer().isRaw()) fields.field(waitDeadline, kTagOldDeadline);
    fields.field(queuedTags, kTagQueuedTags);
    fields.field(positionBlock, kTagPositionBlock);
    fields.field(handlerFrame, kTagHandlerFrame);
    if (saving) return;
    blockIndex = savedIndex;
    status = savedStatus;
    previousStatus = savedPrevious;
    // Whatever build wrote the file: a wait that nothing in it would end has ended here.
    if (onLoad(status) == ON_LOAD::ENDS) {
        previousStatus = status;
        status = STATUS_RUN;
    }
    // No script position lies before the first block: such a stream is damaged.
    if (blockIndex < 0) fields.getSerializer().markFailed();
}

}  // namespace velorin
