#pragma once
// The message layer with links: runs of characters that pulse with a white additive highlight while
// the pointer is over them and run their target when clicked. Each character of a link carries a
// small white image layer (its hover overlay) that takes the layer tree's click and rollover events
// and is drawn over the glyph.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "display/layer.h"
#include "text/text_char.h"
#include "text/text_layer.h"

namespace velorin {

class CLinkableTextLayer : public CTextLayer {
public:
    class CLinkableOneChar;
    class COneLink;
    using Target = std::function<void()>;
    using LinkPtr = std::shared_ptr<COneLink>;

    // Highest opacity of the hover pulse and the time of one swing (ms).
    static constexpr int HOVER_ALPHA = 128;
    static constexpr int HOVER_TIME = 500;
    // The largest character cell, in pixels, that gets an overlay: four times the 255 x 255 cell of
    // the largest font size, room for any kerning and spacing a game lays text out with.
    static constexpr int64_t kMaxOverlayPixels = int64_t(1) << 18;
    // Layer mode of the overlay: added to the glyph.
    static constexpr int OVERLAY_LAYER_MODE = 1;

    CLinkableTextLayer(std::shared_ptr<CFontRenderer> fonts, std::shared_ptr<IGraphicsRenderer> renderer);
    // A layer without renderers and without lines, the start of a clone.
    CLinkableTextLayer() = default;
    ~CLinkableTextLayer() override;

    // A deep copy takes the links over: they refer to the copy's characters, and this layer keeps
    // its text without links.
    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override;
    bool addBlock(BlockPtr block) override;
    void clearText(const CTweenList& list) override;
    void clearTextNow() override { clearText({}); }
    std::shared_ptr<COneBlock::COneChar> createChar(uint16_t code, bool isRuby) override;
    // A link left open ends here, so a link without an end stops at the next layout.
    void layoutLines() override;

    // Stored and copied with the layer; nothing else reads it.
    virtual bool isLinkEnabled() const { return linkEnabled_; }
    virtual void setLinkEnabled(bool enabled) { linkEnabled_ = enabled; }
    // Opens a new link (ending an open one: links never nest); characters made until endLink join it.
    virtual void beginLink(Target target);
    virtual void endLink();
    // While the page is covered (below), these change only what each link is given back.
    virtual void enableLinks();
    virtual void disableLinks();
    // The hide mode and the backlog cover the page: every link stops, and uncovering gives each the
    // state it had, so a link that a click or a script switched off stays off.
    virtual void coverLinks();
    virtual void uncoverLinks();
    bool areLinksCovered() const { return covered_; }
    // Whether a link of the page (by its place in getLinks) can be clicked, counting one that a
    // cover holds as it will be given back; a link without characters to click is never off.
    bool isLinkSwitchedOff(size_t index) const;
    // Switches one link off as disableLinks does them all (a load giving the page its saved state).
    void switchOffLink(size_t index);

    const std::vector<LinkPtr>& getLinks() const { return links_; }
    bool isLinkOpen() const { return linkOpen_; }

protected:
    // The deep copy of `other` into this empty layer, for the clones of this class and of those
    // built on it; `other` gives its links up.
    void copyLinkableLayer(const CLinkableTextLayer& other);

private:
    template <typename Action>
    void forEachLinkChar(Action action) const;

    bool linkEnabled_ = true;
    std::vector<LinkPtr> links_;
    bool linkOpen_ = false;
    bool covered_ = false;
};

class CLinkableTextLayer::CLinkableOneChar : public CTextLayer::COneLine::COneBlock::COneChar {
public:
    // Builds the hover overlay when the layer has a link open.
    CLinkableOneChar(CLinkableTextLayer& layer, uint16_t code, bool isRuby);
    // An empty character (the start of a clone).
    CLinkableOneChar() = default;
    // Stops the highlight tween.
    ~CLinkableOneChar() override;

    // A deep copy takes the overlay (with its handlers bound to the copy) and the tween id over.
    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override;
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override;

    // Binds the overlay's click, rollover and rollout handlers to this character.
    virtual void enable();
    // Clears the flags, stops the highlight and unbinds the handlers.
    virtual void disable();
    virtual void startHoverEffect();
    // Lets the pulse finish its swing and stop at opacity 0.
    virtual void endHoverEffect();
    // Stops the character, remembering whether it was on; uncover switches it on again if so.
    void cover();
    void uncover();
    // What uncover gives back: a link switched on or off while its page is covered.
    void setOnWhenUncovered(bool on) { onWhenUncovered_ = on && overlay_; }
    bool isOnWhenUncovered() const { return onWhenUncovered_; }
    virtual void setClicked() { clicked_ = true; }
    virtual void setHover() { hover_ = true; }
    virtual void clearHover() { hover_ = false; }

    bool isClicked() const { return clicked_; }
    void resetClicked() { clicked_ = false; }
    bool isHover() const { return hover_; }
    bool isEnabled() const { return enabled_; }
    const std::shared_ptr<ILayer>& getOverlay() const { return overlay_; }
    int getHoverTweenId() const { return tweenId_; }

private:
    void stopHoverTween();

    bool clicked_ = false;
    bool hover_ = false;
    // The overlay's handlers are bound.
    bool enabled_ = false;
    bool onWhenUncovered_ = false;
    std::shared_ptr<ILayer> overlay_;
    int tweenId_ = 0;
    CTweenRegistry* tweens_ = nullptr;
};

class CLinkableTextLayer::COneLink {
public:
    COneLink(CLinkableTextLayer& layer, Target target) : layer_(&layer), target_(std::move(target)) {}
    virtual ~COneLink() = default;

    // One frame: a click disables every link of the layer and returns the target to run (after
    // the walk over the links); a change of hover starts or ends the pulse on every character.
    virtual Target update();

    void addChar(CLinkableOneChar* c) { chars_.push_back(c); }
    const std::vector<CLinkableOneChar*>& getChars() const { return chars_; }
    bool isHoverActive() const { return hoverActive_; }
    // Off: it has characters to click, and none of them is on or given back on by a cover.
    bool isSwitchedOff() const;
    // Stops every character of the link; a cover gives none of them back.
    void switchOff();
    // The same link over another layer's characters (a deep copy's).
    LinkPtr copyFor(CLinkableTextLayer& layer, std::vector<CLinkableOneChar*> chars) const;

private:
    // Not owned: the characters live in the layer's lines.
    std::vector<CLinkableOneChar*> chars_;
    CLinkableTextLayer* layer_;
    Target target_;
    bool hoverActive_ = false;
};

}  // namespace velorin
