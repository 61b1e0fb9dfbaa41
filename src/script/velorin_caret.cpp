// CVelorin::CCaret and the small persistent records of the core: their saved forms.
#include "script/velorin.h"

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

void CVelorin::CCaret::clearWaits() {
    waitDeadline = 0;
    timed = textShown = textCleared = soundEffect = media = false;
}

void CVelorin::CCaret::save(CSerializer& serializer) {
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

void CVelorin::CCaret::load(CSerializer& serializer) {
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

void CVelorin::CIconInfo::save(CSerializer& serializer) {
    serializer.save(shown, 1);
    serializer.save(layer, 2);
}

void CVelorin::CIconInfo::load(CSerializer& serializer) {
    serializer.load(shown, 1);
    serializer.load(layer, 2);
}

void CVelorin::CGlyphInfo::save(CSerializer& serializer) {
    serializer.save(homing, 1);
    serializer.save(hasGlyph, 2);
    serializer.save(hasPageGlyph, 3);
    serializer.save(glyphLayer, 4);
    serializer.save(pageGlyphLayer, 5);
    serializer.save(static_cast<int32_t>(glyphPosition.getX()), 6);
    serializer.save(static_cast<int32_t>(glyphPosition.getY()), 7);
    serializer.save(static_cast<int32_t>(pageGlyphPosition.getX()), 8);
    serializer.save(static_cast<int32_t>(pageGlyphPosition.getY()), 9);
}

void CVelorin::CGlyphInfo::load(CSerializer& serializer) {
    serializer.load(homing, 1);
    serializer.load(hasGlyph, 2);
    serializer.load(hasPageGlyph, 3);
    serializer.load(glyphLayer, 4);
    serializer.load(pageGlyphLayer, 5);
    int32_t x = glyphPosition.getX();
    int32_t y = glyphPosition.getY();
    serializer.load(x, 6);
    serializer.load(y, 7);
    glyphPosition = CPoint(x, y);
    x = pageGlyphPosition.getX();
    y = pageGlyphPosition.getY();
    serializer.load(x, 8);
    serializer.load(y, 9);
    pageGlyphPosition = CPoint(x, y);
}

}  // namespace velorin
