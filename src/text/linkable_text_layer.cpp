/*
 * Keeps a layer's links in step with its characters and the pointer. beginLink opens a link; a
 * character created while it is open may build a white overlay, and addBlock adds a placed block's
 * characters to the last link. Each frame, onUpdate asks every link for a target: the link reads
 * and resets the click and hover flags that the overlay's handlers set, and it starts or ends the
 * pulse tween. The layer's cover flag is read by enableLinks and by each new character; it holds
 * links off while remembering what to give back.
 */
#include "text/linkable_text_layer.h"

#include <unordered_map>

#include "display/tween.h"
#include "display/tween_registry.h"
#include "graphics/surface.h"
#include "text/layout_math.h"
#include "text/text_property.h"

namespace velorin {

using CLinkableOneChar = CLinkableTextLayer::CLinkableOneChar;
using COneLink = CLinkableTextLayer::COneLink;

CLinkableTextLayer::CLinkableTextLayer(std::shared_ptr<CFontRenderer> fonts,
                                       std::shared_ptr<IGraphicsRenderer> renderer)
    : CTextLayer(std::move(fonts), std::move(renderer)) {}

CLinkableTextLayer::~CLinkableTextLayer() = default;

// Without deep, the copy is an empty layer with no renderers and no lines.
std::shared_ptr<IDisplayObject> CLinkableTextLayer::clone(bool deep) const {
    auto copy = std::make_shared<CLinkableTextLayer>();
    if (deep) copy->copyLinkableLayer(*this);
    return copy;
}

void CLinkableTextLayer::copyLinkableLayer(const CLinkableTextLayer& other) {
    copyLayer(other);
    // linkOpen_ is copied before the source's is cleared, so an open link stays open in the copy
    // and new characters join the copied last link.
    linkEnabled_ = other.linkEnabled_;
    linkOpen_ = other.linkOpen_;
    // The copied lines have the same shape as these: pair each character with its copy.
    std::unordered_map<const COneBlock::COneChar*, CLinkableOneChar*> copies;
    // Lines, blocks and both rows are matched by index, stopping at the shorter of each pair; a
    // copied character that is not linkable maps to null.
    auto pair = [&copies](const std::vector<LinePtr>& from, const std::vector<LinePtr>& to) {
        for (size_t l = 0; l < from.size() && l < to.size(); ++l) {
            const auto& blocks = from[l]->getBlocks();
            const auto& copiedBlocks = to[l]->getBlocks();
            for (size_t b = 0; b < blocks.size() && b < copiedBlocks.size(); ++b) {
                auto pairRow = [&copies](const std::vector<COneBlock::CharPtr>& chars,
                                         const std::vector<COneBlock::CharPtr>& copiedChars) {
                    for (size_t c = 0; c < chars.size() && c < copiedChars.size(); ++c) {
                        copies[chars[c].get()] = dynamic_cast<CLinkableOneChar*>(copiedChars[c].get());
                    }
                };
                pairRow(blocks[b]->getBaseChars(), copiedBlocks[b]->getBaseChars());
                pairRow(blocks[b]->getRubyChars(), copiedBlocks[b]->getRubyChars());
            }
        }
    };
    pair(other.getLines(), getLines());
    pair(other.getFadingLines(), getFadingLines());
    // Each link is rebuilt over the copied characters; a character with no copy, or with a null
    // one, is left out.
    for (const LinkPtr& link : other.links_) {
        std::vector<CLinkableOneChar*> chars;
        for (CLinkableOneChar* c : link->getChars()) {
            auto found = copies.find(c);
            if (found != copies.end() && found->second) chars.push_back(found->second);
        }
        links_.push_back(link->copyFor(*this, std::move(chars)));
    }
    auto& source = const_cast<CLinkableTextLayer&>(other);
    source.links_.clear();
    source.linkOpen_ = false;
}

void CLinkableTextLayer::onUpdate(const CMatrix2D& world, float alpha, int frameFlags) {
    CTextLayer::onUpdate(world, alpha, frameFlags);
    // Targets run once the walk is over: one may clear the page and with it the links.
    std::vector<Target> clicked;
    for (size_t i = 0; i < links_.size(); ++i) {
        LinkPtr link = links_[i];
        // An empty Target means no click this frame; update always returns a callable one for a
        // click.
        if (Target target = link->update()) clicked.push_back(std::move(target));
    }
    for (Target& target : clicked) target();
}

bool CLinkableTextLayer::addBlock(BlockPtr block) {
    // The base returns true when it refused the block because the page is full, so only a placed
    // block's characters join the open link.
    if (CTextLayer::addBlock(block)) return true;
    if (linkOpen_ && !links_.empty()) {
        for (const auto* row : {&block->getBaseChars(), &block->getRubyChars()}) {
            for (const auto& c : *row) {
                // Base and ruby characters both join; characters that are not CLinkableOneChar are
                // skipped.
                if (auto* linkable = dynamic_cast<CLinkableOneChar*>(c.get()))
                    links_.back()->addChar(linkable);
            }
        }
    }
    return false;
}

void CLinkableTextLayer::clearText(const CTweenList& list) {
    // A page that fades out behind the new one keeps its characters for a while: their overlays
    // must neither pulse on nor take the pointer's events.
    disableLinks();
    CTextLayer::clearText(list);
    // Links hold raw pointers into the lines, so they are dropped once the base has cleared the
    // text.
    links_.clear();
    linkOpen_ = false;
}

std::shared_ptr<CTextLayer::COneBlock::COneChar> CLinkableTextLayer::createChar(uint16_t code, bool isRuby) {
    return std::make_shared<CLinkableOneChar>(*this, code, isRuby);
}

void CLinkableTextLayer::layoutLines() {
    if (linkOpen_) endLink();
    CTextLayer::layoutLines();
}

void CLinkableTextLayer::beginLink(Target target) {
    // Ending first means a character always joins the most recent link.
    if (linkOpen_) endLink();
    links_.push_back(std::make_shared<COneLink>(*this, std::move(target)));
    linkOpen_ = true;
}

void CLinkableTextLayer::endLink() { linkOpen_ = false; }

template <typename Action>
void CLinkableTextLayer::forEachLinkChar(Action action) const {
    for (const LinkPtr& link : links_) {
        for (CLinkableOneChar* c : link->getChars()) action(*c);
    }
}

void CLinkableTextLayer::enableLinks() {
    // Under a cover the player sees no link: one switched on shows as the cover goes.
    forEachLinkChar([this](CLinkableOneChar& c) {
        if (covered_) {
            // setOnWhenUncovered ignores a character without an overlay.
            c.setOnWhenUncovered(true);
        } else {
            c.enable();
        }
    });
}

void CLinkableTextLayer::disableLinks() {
    for (const LinkPtr& link : links_) link->switchOff();
}

bool CLinkableTextLayer::isLinkSwitchedOff(size_t index) const {
    // An index past the end gives false.
    return index < links_.size() && links_[index]->isSwitchedOff();
}

void CLinkableTextLayer::switchOffLink(size_t index) {
    if (index < links_.size()) links_[index]->switchOff();
}

void CLinkableTextLayer::coverLinks() {
    // The guard matters: a second cover would read enabled_ after the first had cleared it and
    // would record every character as off.
    if (covered_) return;
    covered_ = true;
    forEachLinkChar([](CLinkableOneChar& c) { c.cover(); });
}

void CLinkableTextLayer::uncoverLinks() {
    if (!covered_) return;
    covered_ = false;
    forEachLinkChar([](CLinkableOneChar& c) { c.uncover(); });
}

// ---- characters ----

CLinkableOneChar::CLinkableOneChar(CLinkableTextLayer& layer, uint16_t code, bool isRuby)
    : COneChar(layer, code, isRuby), tweens_(&layer.getTweenRegistry()) {
    // Characters made outside a link, or by a layer without a graphics renderer, get no overlay
    // and never take events.
    if (!layer.isLinkOpen() || !layer.getGraphicsRenderer()) return;
    const CProperty& style = layer.getProperty();
    // Example: size 24, spacemiddle 4 and spacebottom 2 give a height of 30; with an advance of 24
    // the cell is 720 pixels, far under the limit of 262144.
    const int width = getAdvance();
    // Summed wide: a damaged save can hold spacings whose int sum overflows.
    const int64_t height = isRuby ? int64_t(style.rubysize) + style.spacetop
                                  : int64_t(style.size) + style.spacemiddle + style.spacebottom;
    // A character that takes no room has nothing to point at. Nor does one whose cell no font and
    // spacing a game draws with could make (a damaged save's style, say): its overlay would be a
    // surface of that size for every linked character.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxOverlayPixels) return;
    const std::shared_ptr<IGraphicsRenderer>& renderer = layer.getGraphicsRenderer();
    std::shared_ptr<CSurface> surface = renderer->createSurface();
    // A nonzero result from create, like a null surface, leaves the character without an overlay.
    if (!surface || surface->create(width, int(height), ISurface::PIXEL_BITS_32, 0)) return;
    surface->lock();
    // The overlay is opaque white everywhere; with alpha 0 and additive mode it stays invisible
    // until the pulse raises the alpha.
    surface->fill(0xFFFFFFFF);
    surface->commitPixels();
    surface->unlock();
    overlay_ = renderer->createLayer();
    if (!overlay_) return;
    overlay_->setSurface(surface);
    // The overlay is raised by the spacing above the glyph so that it covers that band as well;
    // the negation is done in 64 bits, because negating INT32_MIN in int32 overflows.
    overlay_->setY(saturateToInt32(-int64_t(isRuby ? style.spacetop : style.spacemiddle)));
    overlay_->setAlpha(0);
    overlay_->setLayerMode(CLinkableTextLayer::OVERLAY_LAYER_MODE);
    // A link printed while the page is covered waits for the cover to go, as the others do.
    if (layer.areLinksCovered()) {
        onWhenUncovered_ = true;
    } else {
        enable();
    }
}

CLinkableOneChar::~CLinkableOneChar() {
    stopHoverTween();
    // The overlay may outlive this character in someone's hands; its handlers must not reach it.
    if (overlay_) {
        // The handlers capture this character's address.
        for (int type : {ILayer::EVENT_CLICK, ILayer::EVENT_ROLLOVER, ILayer::EVENT_ROLLOUT}) {
            overlay_->setEventHandler(type, {});
        }
    }
}

std::shared_ptr<IDisplayObject> CLinkableOneChar::clone(bool deep) const {
    auto copy = std::make_shared<CLinkableOneChar>();
    if (!deep) return copy;
    copy->copyCharFrom(*this);
    auto& source = const_cast<CLinkableOneChar&>(*this);
    copy->clicked_ = clicked_;
    copy->hover_ = hover_;
    copy->tweens_ = tweens_;
    // The source is left with neither the tween id nor the overlay, so its destructor cannot stop
    // the copy's tween or unbind the copy's handlers.
    copy->tweenId_ = std::exchange(source.tweenId_, 0);
    copy->overlay_ = std::move(source.overlay_);
    // Handlers that were bound follow the overlay, bound to the copy. The copy is not covered: a
    // character its cover stopped comes out as the cover would give it back.
    if (copy->overlay_ && (enabled_ || onWhenUncovered_)) copy->enable();
    return copy;
}

void CLinkableOneChar::onUpdate(const CMatrix2D& world, float alpha, int frameFlags) {
    COneChar::onUpdate(world, alpha, frameFlags);
    // The overlay is updated and drawn after the glyph, so it lies on top of it.
    if (overlay_) overlay_->update(world, alpha);
}

void CLinkableOneChar::onDraw(const CMatrix2D& world, float alpha, int frameFlags) {
    COneChar::onDraw(world, alpha, frameFlags);
    if (overlay_) overlay_->draw(world, alpha);
}

void CLinkableOneChar::enable() {
    if (!overlay_) return;
    enabled_ = true;
    // Each binding replaces any earlier one; disable and the destructor replace them with empty
    // handlers.
    overlay_->setEventHandler(ILayer::EVENT_CLICK, [this] { setClicked(); });
    overlay_->setEventHandler(ILayer::EVENT_ROLLOVER, [this] { setHover(); });
    overlay_->setEventHandler(ILayer::EVENT_ROLLOUT, [this] { clearHover(); });
}

void CLinkableOneChar::disable() {
    clicked_ = false;
    hover_ = false;
    enabled_ = false;
    stopHoverTween();
    if (!overlay_) return;
    // Opacity goes back to 0, because a tween stopped mid-swing would leave the highlight at the
    // value it had reached.
    overlay_->setAlpha(0);
    for (int type : {ILayer::EVENT_CLICK, ILayer::EVENT_ROLLOVER, ILayer::EVENT_ROLLOUT}) {
        overlay_->setEventHandler(type, {});
    }
}

void CLinkableOneChar::cover() {
    // Called only once per cover through coverLinks' guard, so enabled_ still holds the state from
    // before the cover.
    onWhenUncovered_ = enabled_;
    disable();
}

void CLinkableOneChar::uncover() {
    if (onWhenUncovered_) enable();
    onWhenUncovered_ = false;
}

void CLinkableOneChar::stopHoverTween() {
    // An id of 0 means there is no tween; a character built empty has no registry.
    if (tweenId_ != 0 && tweens_) tweens_->stopTween(tweenId_);
    tweenId_ = 0;
}

void CLinkableOneChar::startHoverEffect() {
    stopHoverTween();
    if (!overlay_ || !tweens_) return;
    // The tween holds the overlay only weakly, so a tween that outlives the overlay sets nothing.
    std::weak_ptr<ILayer> overlay = overlay_;
    auto tween = std::make_unique<TTween<int>>(
        [overlay](int value) {
            if (auto shown = overlay.lock()) shown->setAlpha(value);
        },
        0, CLinkableTextLayer::HOVER_ALPHA, CLinkableTextLayer::HOVER_TIME, 0);
    tween->setEase(EASE_LINEAR);
    tween->setYoyoCount(-1);
    tween->setTarget(overlay_);
    tweenId_ = tweens_->registerTween(std::move(tween));
}

void CLinkableOneChar::endHoverEffect() {
    if (tweenId_ == 0 || !tweens_) return;
    // If the tween is gone or is not a TTween<int>, nothing changes.
    auto* tween = dynamic_cast<TTween<int>*>(tweens_->findTween(tweenId_));
    if (!tween) return;
    // Rising: one more swing back down; falling: this swing is the last.
    tween->setYoyoCount(tween->isReversed() ? 0 : 1);
}

// ---- links ----

CLinkableTextLayer::Target COneLink::update() {
    bool clicked = false;
    bool hover = false;
    for (CLinkableOneChar* c : chars_) {
        clicked = clicked || c->isClicked();
        hover = hover || c->isHover();
        // Every character's flag is reset each frame, even after a click is found, so one click is
        // acted on only once.
        c->resetClicked();
    }
    if (clicked) {
        // Every link of the layer, this one included, is switched off, so no later click reaches
        // any target.
        layer_->disableLinks();
        hoverActive_ = false;
        // A link without a target still returns a callable that does nothing, because an empty
        // Target would read as no click.
        return target_ ? target_ : Target([] {});
    }
    // hoverActive_ makes the pulse start and end once per change of hover, not on every frame.
    if (!hoverActive_ && hover) {
        for (CLinkableOneChar* c : chars_) c->startHoverEffect();
        hoverActive_ = true;
    } else if (hoverActive_ && !hover) {
        for (CLinkableOneChar* c : chars_) c->endHoverEffect();
        hoverActive_ = false;
    }
    return {};
}

bool COneLink::isSwitchedOff() const {
    bool clickable = false;
    for (const CLinkableOneChar* c : chars_) {
        // A character without an overlay cannot be clicked and does not count; a link made only of
        // such characters is never off.
        if (!c->getOverlay()) continue;
        if (c->isEnabled() || c->isOnWhenUncovered()) return false;
        clickable = true;
    }
    return clickable;
}

void COneLink::switchOff() {
    for (CLinkableOneChar* c : chars_) {
        c->disable();
        // Clearing the flag after disable keeps a later uncover from switching the character back
        // on.
        c->setOnWhenUncovered(false);
    }
}

CLinkableTextLayer::LinkPtr COneLink::copyFor(CLinkableTextLayer& layer,
                                              std::vector<CLinkableOneChar*> chars) const {
    // The caller supplies the characters; the copy keeps the target and the hover state.
    auto copy = std::make_shared<COneLink>(layer, target_);
    copy->chars_ = std::move(chars);
    copy->hoverActive_ = hoverActive_;
    return copy;
}

}  // namespace velorin
