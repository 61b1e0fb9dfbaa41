#pragma once
// What a renderer remembers of the last frame, so that a frame which begins with the
// same pictures as the last one need not blend them again: the list of the last frame's pictures
// (CFrameStep says when one repeats another), and a snapshot of the back buffer as it stood after
// the first of them that the frame before also began with. In a moving scene the pictures below the
// first that changed cost one copy instead of their blends. A frame that repeats the last one whole,
// on a back buffer nobody else touched since, costs nothing: the buffer holds it already, and the
// renderer need not show it again.
//
// The pictures of a frame are held back until it is clear whether they repeat the last frame's up
// to the snapshot: then the snapshot replaces them; otherwise they are drawn late, in their order,
// before anything else reaches the back buffer. Anything else that touches the back buffer during
// a frame (a read, a write by others, an offscreen target) draws what was held back and ends the
// remembering until the next frame after it.
#include <cstddef>
#include <memory>
#include <vector>

#include "graphics/frame_step.h"
#include "graphics/graphics_renderer.h"

namespace velorin {

class CFrameCache {
public:
    // What the cache asks of the renderer, always on the back buffer.
    class IHost {
    public:
        virtual ~IHost() = default;
        // Draws the picture now, as drawPicture does.
        virtual void drawNow(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache) = 0;
        // Clears the back buffer, as beginScene does.
        virtual void clearBuffer() = 0;
        // Copies the back buffer into the host's snapshot, or back. True on failure (no memory,
        // another size).
        [[nodiscard]] virtual bool saveBuffer() = 0;
        [[nodiscard]] virtual bool restoreBuffer() = 0;
        // The cache object is of the renderer's own kind (made at an earlier draw).
        virtual bool ownsCache(const IPictureCache* cache) const = 0;
    };

    // A frame begins on the back buffer. True: the renderer clears the buffer now; false: the
    // clear waits, since the snapshot may replace it.
    bool beginFrame(IHost& host);
    // A picture for the back buffer during a frame. False: the cache took it (held back, or shown
    // by the snapshot); true: the renderer draws it now, everything before it having been drawn.
    bool offer(const CPictureDraw& picture, std::shared_ptr<IPictureCache>& cache);
    // Something other than offer touches the back buffer during a frame: what was held back is
    // drawn now, and this frame is not remembered.
    void interrupt();
    // Someone else reached the back buffer between frames: it may no longer hold the last frame.
    void touched() { intact_ = false; }
    // The frame ends: what was held back is drawn, and the frame is remembered. True when the frame
    // repeated the last one whole and left the back buffer as it was: there is nothing new to show.
    bool endFrame();
    // Forgets every frame (the back buffer was made anew).
    void reset();
    // Between beginFrame and endFrame, not interrupted.
    bool inFrame() const { return host_ != nullptr; }

private:
    // Draws the held-back pictures (and the clear before them).
    void drawHeldBack();
    // Snapshot of the back buffer as it stands now, after the frame's first count pictures.
    void snapshotAfter(size_t count);

    IHost* host_ = nullptr;
    std::vector<CFrameStep> last_;
    std::vector<CFrameStep> steps_;
    // Pictures of last_ the snapshot holds; 0: no snapshot.
    size_t snapAt_ = 0;
    // Pictures of this frame the snapshot holds once it ends.
    size_t nextSnapAt_ = 0;
    // steps_ not drawn yet, all of them from the start.
    size_t heldBack_ = 0;
    bool holding_ = false;
    bool clearPending_ = false;
    // Every picture so far repeats last_.
    bool matched_ = true;
    // The back buffer holds the frame last_ describes, whole: nothing touched it since it ended.
    bool intact_ = false;
    // This frame reached the back buffer (a clear, a picture drawn, the snapshot restored).
    bool wrote_ = false;
};

}  // namespace velorin
