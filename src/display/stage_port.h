#pragma once
// What the engine core asks of the screen: the stage with its layer tree, message layers, movie and
// transition, one layer of the tree, and the tween registry. The display subsystem implements it;
// the text subsystem's layers are the message layers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/tween.h"

namespace velorin {

class IDisplayObject;

// The entries of a message layer's tween lists belong to the text subsystem (text/tween_info.h);
// the screen only passes them on.
struct CTweenInfo;
using CTweenList = std::vector<CTweenInfo>;

// A message layer, as the core's waits and modes use it.
class IMessageLayer {
public:
    virtual ~IMessageLayer() = default;
    // Lays the lines out when stale, then starts every entry of the list, on all characters or only
    // on those placed since the previous start.
    virtual void startTweens(const CTweenList& list, bool onlyNew) = 0;
    // Stops the running text-in tweens: the text shows at once.
    virtual void stopTweens() = 0;
    // Stops the running tweens and marks the layout stale.
    virtual void resetTweens() = 0;
    // True when no tween started by startTweens runs any more: the text is completely shown.
    virtual bool areTweensDone() = 0;
    // True when no clear (out) tween runs any more.
    virtual bool areClearTweensDone() = 0;
    // The hide mode and the backlog cover the page: its links stop, and each link comes back as it
    // was when the cover goes.
    virtual void setLinksCovered(bool covered) = 0;
    // The width in pixels of the widest line, and the height of the text (closed lines plus the
    // current one); the var tag reports them. 0 while no text is laid out.
    virtual int getMaxLineWidth() { return 0; }
    virtual int getTextHeight() { return 0; }
    // Shows the glyph right after the last character; null only takes the one shown away. A layer
    // without text has nowhere to show it.
    virtual void placeWaitGlyph(const std::shared_ptr<IDisplayObject>&) {}
};

// One layer of the layer tree, found by its dotted path.
class IStageLayer {
public:
    virtual ~IStageLayer() = default;
    virtual int getAlpha() const = 0;
    virtual void setAlpha(int alpha) = 0;
    // The opacity the layer's own settings give it (255 for a new layer), which a faded-in layer
    // returns to.
    virtual int getAlphaSetting() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setX(int x) = 0;
    virtual void setY(int y) = 0;
    // Finishes the tweens the layer remembers, and remembers one more.
    virtual void finishTweens() = 0;
    virtual void addTween(int id) = 0;
    // True while the layer plays a movie.
    virtual bool isMediaPlaying() = 0;
};

class IStage {
public:
    virtual ~IStage() = default;

    // The per-frame passes: layer update (layer events run their handlers here) and drawing.
    virtual void update() = 0;
    virtual void draw() = 0;

    // True when the software renderer draws; it keeps its size, so resizing does nothing.
    virtual bool isSoftwareRenderer() const = 0;
    // The character-set kind new message layers read their text in.
    virtual void setCharset(int charset) = 0;
    // A boot's fresh screen: a new empty layer tree; the tweens of every message layer stopped and
    // the message layers forgotten; the message layers "backlog" and "" made anew, "" current; the UI
    // objects removed.
    virtual void resetLayers() = 0;

    // Takes the window's new client size.
    virtual void applyScreenSize() = 0;
    // Window pixels per stage pixel, and the window position of the stage's top-left corner.
    virtual float getScreenScale() const = 0;
    virtual float getScreenOffsetX() const = 0;
    virtual float getScreenOffsetY() const = 0;

    // 0 no transition, 1 cross-fade, 2 rule transition.
    virtual int getTransitionMode() const = 0;
    virtual void setTransitionMode(int mode) = 0;
    // Opacity of the picture of the edited page drawn over the shown one during a transition.
    virtual void setTransitionLayerAlpha(int alpha) = 0;
    // Ends a transition (mode 0) and shows the edited pages.
    virtual void flip() = 0;

    // The full-window movie.
    virtual bool isMoviePlaying() = 0;
    virtual void stopMovie() = 0;

    // Suspends or resumes dragging in the layer tree.
    virtual void suspendDrag(bool suspend) = 0;
    // The layer at a dotted path of the layer tree, or null.
    virtual std::shared_ptr<IStageLayer> findLayer(const std::string& path) = 0;
    // Moves the layer at the path out of the tree to follow the end of the current message layer's
    // text, and back into the tree under its path. False when there was nothing to move.
    virtual bool attachWaitGlyph(const std::string& path) = 0;
    virtual bool detachWaitGlyph(const std::string& path) = 0;

    // The message layer text goes to, and a message layer by name; null when there is none.
    virtual IMessageLayer* getCurrentMessageLayer() = 0;
    virtual IMessageLayer* findMessageLayer(const std::string& name) = 0;

    // The picture drawn over everything (the avoid screen), from an image file; and its removal.
    virtual void setOverlayImage(const std::string& file) = 0;
    virtual void clearOverlay() = 0;
};

// The process-wide tween registry: integer tweens advanced once per frame, addressed by id.
class ITweenRegistry {
public:
    virtual ~ITweenRegistry() = default;
    // Advances every tween by the engine clock; finished tweens are removed and their completion
    // actions run.
    virtual void updateTweens() = 0;
    // A linear tween that hands `setter` the values from `from` to `to` over `duration` ms, then runs
    // `onFinished` (may be empty). Returns its id (never 0).
    virtual int registerTween(std::function<void(int)> setter, int from, int to, uint32_t duration,
                              std::function<void()> onFinished) = 0;
    // Sets the end value and runs the completion action at once; an unknown id does nothing.
    virtual void finishTween(int id) = 0;
    // Drops the tween where it stands, without its completion action.
    virtual void stopTween(int id) = 0;
    // Registers a tween built by the caller (eases, repetition, queues); returns its id, or 0 when
    // this registry cannot run it.
    virtual int registerTween(std::unique_ptr<ITween>) { return 0; }
};

// A message layer whose text is always completely shown.
class CMinimalMessageLayer : public IMessageLayer {
public:
    void startTweens(const CTweenList&, bool) override {}
    void stopTweens() override {}
    void resetTweens() override {}
    bool areTweensDone() override { return true; }
    bool areClearTweensDone() override { return true; }
    void setLinksCovered(bool) override {}
};

}  // namespace velorin
