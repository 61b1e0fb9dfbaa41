/*
 * Records finished message pages as the tags that printed them and the style stacks they began
 * with, then replays them into message layers for two views. Every page has one entry in each of
 * three deques, pages_, pageFontStacks_ and pageTagLists_, all found by the same index. addPage
 * and transfer keep those deques equal in length and no longer than MAX_PAGES. The scrolling view
 * is laid out by onUpdate on its first run after resetView, close or clearPageLists; from then on,
 * page layers are built and dropped as pages meet or leave the screen, and onDraw draws them. The
 * bound view is driven by openLastPage, turnPage and close, with firstShown_ as the page shown.
 * Both views rebuild pages through replayPage.
 */
#include "text/backlog.h"

#include <algorithm>
#include <cmath>

#include "display/bounds_box.h"
#include "foundation/polygon.h"
#include "text/text_property.h"

namespace velorin {
namespace {

// The screen in the backlog's own coordinates.
struct CView {
    PolygonF outline;
    CFloatBox bounds;
};

// The four screen corners are mapped through inverse. The outline keeps them in order, and the
// bounds are their smallest and largest x and y.
CView viewOf(const CRect& screen, const CMatrix2D& world) {
    CView view;
    const CMatrix2D inverse(world, true);
    float xs[4];
    float ys[4];
    inverse.transformCorners(screen, xs, ys);
    view.bounds = {xs[0], ys[0], xs[0], ys[0]};
    for (int i = 0; i < 4; ++i) {
        view.outline.outer().push_back(PointF(xs[i], ys[i]));
        view.bounds.minX = std::min(view.bounds.minX, xs[i]);
        view.bounds.minY = std::min(view.bounds.minY, ys[i]);
        view.bounds.maxX = std::max(view.bounds.maxX, xs[i]);
        view.bounds.maxY = std::max(view.bounds.maxY, ys[i]);
    }
    // The first corner is repeated to close the ring.
    view.outline.outer().push_back(PointF(xs[0], ys[0]));
    return view;
}

bool meets(const CView& view, const CFloatBox& box) {
    return convexOutlineMeetsBox(view.outline, PointF(box.minX, box.minY), PointF(box.maxX, box.maxY));
}

// Only an empty string or "0" counts as off; any other value, such as "false", counts as on.
bool isOff(const std::string& value) { return value.empty() || value == "0"; }

// The layer's style as a style record.
CFontProperty styleOf(const CTextLayer& layer) {
    CFontProperty style;
    // Only the CTextLayer::CProperty part is copied in; CFontProperty's own fields keep their
    // defaults.
    static_cast<CTextLayer::CProperty&>(style) = layer.getProperty();
    return style;
}

void setStyle(CTextLayer& layer, const CFontProperty& style) {
    // Only the base part goes back into the layer.
    layer.getProperty() = static_cast<const CTextLayer::CProperty&>(style);
}

}  // namespace

// ---- pages ----

void CBackLog::CPage::transfer(CFieldTransfer& fields) {
    // On load the box starts from zeroes before its fields are read.
    if (!fields.isSaving()) box = {};
    fields.field(box.minX, 0);
    fields.field(box.minY, 1);
    fields.field(box.maxX, 2);
    fields.field(box.maxY, 3);
    fields.field(annotation, 4);
    if (fields.isSaving()) return;
    // A page is never larger than this; a stream that says otherwise (or says NaN) is not ours, and
    // its sizes must not overflow the page positions.
    for (float* value : {&box.minX, &box.minY, &box.maxX, &box.maxY}) {
        *value = std::isfinite(*value) ? std::clamp(*value, -MAX_PAGE_EXTENT, MAX_PAGE_EXTENT) : 0.0f;
    }
}

// ---- the backlog ----

CBackLog::CBackLog(IBackLogHost& host, const std::shared_ptr<CLinkableTextLayer>& current) : host_(host) {
    // A clone that is not a CLinkableTextLayer leaves template_ empty, just as a null current
    // does.
    if (current) template_ = std::dynamic_pointer_cast<CLinkableTextLayer>(current->clone(true));
}

CBackLog::~CBackLog() = default;

void CBackLog::addPage(CTextLayer& layer, const CFontStack& pageStart, const CBacklogTagList& tags,
                       bool includeFonts, const std::string& annotation) {
    // Only pages that printed something are recorded.
    if (std::none_of(tags.begin(), tags.end(), [](const CBacklogTag& tag) { return tag.name == "print"; }))
        return;
    // The oldest entry leaves all three deques together, so page indices stay aligned and at most
    // MAX_PAGES remain.
    if (pages_.size() >= MAX_PAGES) {
        pages_.pop_front();
        pageFontStacks_.pop_front();
        pageTagLists_.pop_front();
    }

    PolygonList shapes;
    layer.collectBounds(shapes, CMatrix2D(), true);
    const CFloatBox extent = boundsBox(shapes);
    CPage page;
    // The content bounds are moved to the origin. Example: x from 10 to 210 gives a box from 0 to
    // 200.
    page.box = {0, 0, extent.maxX - extent.minX, extent.maxY - extent.minY};
    page.annotation = annotation;
    pages_.push_back(std::move(page));
    // This stack stays empty unless includeFonts is set and pageStart is not empty.
    pageFontStacks_.emplace_back();

    CBacklogTagList& stored = pageTagLists_.emplace_back();
    if (includeFonts) {
        stored = tags;
        if (!pageStart.empty()) {
            // Styles opened before the page that its tags close, plus the one it starts with.
            size_t closedBefore = 0;
            size_t open = 0;
            for (const CBacklogTag& tag : tags) {
                // Example: the tags font, /font, /font give open 1, then 0, then closedBefore 1,
                // so kept is 2 (at most the stack size) and the last two styles of pageStart are
                // kept.
                if (tag.name == "font") {
                    ++open;
                } else if (tag.name == "/font") {
                    if (open > 0) {
                        --open;
                    } else {
                        ++closedBefore;
                    }
                }
            }
            const size_t kept = std::min(closedBefore + 1, pageStart.size());
            pageFontStacks_.back().assign(pageStart.end() - std::ptrdiff_t(kept), pageStart.end());
        }
    } else {
        // Without fonts every style tag is dropped and the stack stays empty, so a replay keeps
        // the layer's own style.
        for (const CBacklogTag& tag : tags) {
            if (tag.name != "fontinit" && tag.name != "font" && tag.name != "/font") stored.push_back(tag);
        }
    }
    // Stamped whether or not a style stack was kept.
    if (!annotation.empty()) {
        for (CBacklogTag& tag : stored) {
            // Only the stored copies get the annotation; the caller's tags are untouched.
            if (tag.name == "print") tag.attributes["annotation"] = annotation;
        }
    }
}

void CBackLog::replayPage(const std::shared_ptr<CLinkableTextLayer>& layer, const CFontStack& styles,
                          const CBacklogTagList& tags, bool scroll) {
    if (!layer) return;
    // A copy, so a replay never changes the recorded stack.
    CFontStack stack = styles;
    if (scroll) {
        // With scroll, top is 0 in every style, including each style set by a "font" tag below.
        for (CFontProperty& style : stack) style.top = 0;
    }
    // The last entry is the style the page starts with.
    if (!stack.empty()) setStyle(*layer, stack.back());
    auto popStyle = [&stack, &layer] {
        // The bottom entry is never popped, so an unmatched "/font" keeps the starting style.
        if (stack.size() < 2) return;
        stack.pop_back();
        setStyle(*layer, stack.back());
    };

    bool inRuby = false;
    std::string base;
    std::string ruby;
    for (const CBacklogTag& tag : tags) {
        if (tag.name == "print") {
            // Inside a ruby, printed text is collected as the base and put out together with the
            // ruby text at "/ruby"; a nested "ruby" is ignored.
            if (inRuby) {
                base += tag.getAttribute("data");
            } else {
                layer->printTextNoRest(tag.getAttribute("data").c_str());
            }
        } else if (tag.name == "rt") {
            layer->newLine();
        } else if (tag.name == "font") {
            const CFontProperty unchanged = styleOf(*layer);
            CFontProperty style = unchanged;
            style.setFromAttributes(tag.attributes);
            if (scroll) style.top = 0;
            // A style excluded from the backlog is not applied, but an entry is still pushed so
            // that the closing "/font" pops the right depth.
            if (isOff(tag.getAttribute("exclude_backlog"))) {
                setStyle(*layer, style);
                stack.push_back(style);
            } else {
                // The style stays, and the matching "/font" pops back to it.
                stack.push_back(unchanged);
            }
        } else if (tag.name == "/font") {
            popStyle();
        } else if (tag.name == "ruby") {
            if (!inRuby) {
                inRuby = true;
                base.clear();
                ruby = tag.getAttribute("text");
            }
        } else if (tag.name == "/ruby") {
            if (inRuby) {
                inRuby = false;
                layer->putText(base, ruby);
            }
        } else if (tag.name == "voice") {
            CFontProperty style = styleOf(*layer);
            style.setFromAttributes(tag.attributes);
            setStyle(*layer, style);
            stack.push_back(style);
            // Weak pointers keep the link from holding the backlog or the page layer alive. A
            // click after either is gone does nothing, and so does any click when the backlog is
            // not owned by a shared_ptr, because self then never locks.
            std::weak_ptr<CBackLog> self = weak_from_this();
            std::weak_ptr<CLinkableTextLayer> page = layer;
            layer->beginLink([self, page, voice = tag] {
                auto backlog = self.lock();
                auto shown = page.lock();
                if (backlog && shown) backlog->playVoice(voice, shown.get());
            });
        } else if (tag.name == "/voice") {
            layer->endLink();
            popStyle();
        }
    }
    // Tweens are reset once the whole page has been replayed.
    layer->resetTweens();
}

void CBackLog::playVoice(const CBacklogTag& voice, CLinkableTextLayer* pageLayer) {
    host_.playVoice(voice);
    // Links are enabled again only after the voice has been handed to the host.
    if (pageLayer) pageLayer->enableLinks();
}

void CBackLog::replayInto(const std::shared_ptr<CLinkableTextLayer>& layer, size_t page, bool scroll) {
    // There is no bounds check: page must index all three deques.
    replayPage(layer, pageFontStacks_[page], pageTagLists_[page], scroll);
}

void CBackLog::buildPageLayer(size_t i) {
    CPage& page = pages_[i];
    // Without a template the page gets no layer, and it shows nothing while on screen.
    if (!template_) return;
    page.pageLayer = std::dynamic_pointer_cast<CLinkableTextLayer>(template_->clone(true));
    if (!page.pageLayer) return;
    replayInto(page.pageLayer, i, true);
    // Places the layer at the page's y in the stack, as found in onUpdate's layout.
    page.pageLayer->setY(page.top);
}

void CBackLog::onUpdate(const CMatrix2D& world, float alpha, int) {
    CMatrix2D matrix = world;
    const CRect screen = host_.getVisibleScreen();
    CView view = viewOf(screen, matrix);

    // -1 in both means not yet laid out; resetView, close and clearPageLists set this.
    if (firstShown_ == -1 && lastShown_ == -1) {
        if (pages_.empty()) return;
        firstShown_ = lastShown_ = int32_t(pages_.size()) - 1;
        // Pages are stacked from marginTop_. Example: margins 10 at the top and 5 between, heights
        // 100 and 50, give tops 10 and 115 and y 170, before the bottom margin is added.
        int32_t y = marginTop_;
        for (CPage& page : pages_) {
            page.top = y;
            page.viewBox = {page.box.minX, page.box.minY + float(y), page.box.maxX, page.box.maxY + float(y)};
            y = addSaturated(y, int64_t(page.getHeight()) + marginMiddle_);
        }
        y = addSaturated(y, marginBottom_);
        buildPageLayer(size_t(lastShown_));
        // scrollMax_ is the view height minus the content height. Example: a view 600 high and y
        // 1000 give -400, which shows the newest page at the bottom. Content that fits gives 0 or
        // more, and setY then leaves y alone.
        scrollMax_ =
            saturateToInt32(int64_t(truncateSaturated(double(view.bounds.maxY) - view.bounds.minY + 1)) - y);
        setY(scrollMax_);
        // The newest page stands at the bottom of the screen: look again from there.
        updateWorldMatrix();
        // The world matrix and view are taken again so that visibility is tested at the new scroll
        // position.
        matrix = getWorldMatrix();
        view = viewOf(screen, matrix);
    }

    auto visible = [this, &view](int32_t i) { return meets(view, pages_[size_t(i)].viewBox); };
    auto drop = [this](int32_t i) { pages_[size_t(i)].pageLayer.reset(); };

    int32_t i = firstShown_;
    // Pages that left the screen are dropped from both ends, but at least one page stays in the
    // range.
    for (; i < lastShown_ && !visible(i); ++i) drop(i);
    firstShown_ = i;
    i = lastShown_;
    for (; i > firstShown_ && !visible(i); --i) drop(i);
    lastShown_ = i;

    // If even that page is off screen (after a large jump), the first visible page becomes the new
    // range. When none is visible, the old range is kept.
    if (firstShown_ == lastShown_ && !visible(firstShown_)) {
        for (int32_t p = 0; p < int32_t(pages_.size()); ++p) {
            if (visible(p)) {
                drop(firstShown_);
                firstShown_ = lastShown_ = p;
                if (!pages_[size_t(p)].pageLayer) buildPageLayer(size_t(p));
                break;
            }
        }
    }
    // The range then grows outward while neighbours meet the screen, building their layers.
    for (i = firstShown_ - 1; i >= 0 && visible(i); --i) {
        firstShown_ = i;
        buildPageLayer(size_t(i));
    }
    for (i = lastShown_ + 1; i < int32_t(pages_.size()) && visible(i); ++i) {
        lastShown_ = i;
        buildPageLayer(size_t(i));
    }
    for (i = firstShown_; i <= lastShown_; ++i) {
        // Layers are updated with the matrix taken after any layout, not the one passed in.
        if (const auto& layer = pages_[size_t(i)].pageLayer) layer->update(matrix, alpha);
    }
}

void CBackLog::onDraw(const CMatrix2D& world, float alpha, int) {
    // Nothing is drawn before the scrolling view has been laid out.
    if (firstShown_ < 0 || lastShown_ < 0) return;
    // The size check guards against page lists that changed after the range was set.
    for (int32_t i = firstShown_; i <= lastShown_ && i < int32_t(pages_.size()); ++i) {
        if (const auto& layer = pages_[size_t(i)].pageLayer) layer->draw(world, alpha);
    }
}

void CBackLog::setY(int value) {
    if (scrollMax_ >= 0) return;
    // Moving down is clamped at 0 and moving up at scrollMax_. Example with scrollMax_ -400: from
    // -100, setY(50) gives 0 and setY(-500) gives -400.
    CDisplayObject::setY(value >= getY() ? std::min(value, 0) : std::max(value, scrollMax_));
}

bool CBackLog::resetView() {
    if (pages_.empty()) return true;
    // The view is marked as not laid out, so the next onUpdate lays it out afresh starting from
    // the newest page.
    firstShown_ = lastShown_ = -1;
    scrollMax_ = 0;
    CDisplayObject::setY(0);
    boundLayer_.reset();
    return false;
}

void CBackLog::close() {
    // Scrolling view: all page layers are released and the layout is forgotten.
    if (!boundLayer_) {
        for (int32_t i = std::max(firstShown_, 0); i <= lastShown_ && i < int32_t(pages_.size()); ++i) {
            pages_[size_t(i)].pageLayer.reset();
        }
        firstShown_ = lastShown_ = -1;
        scrollMax_ = 0;
        return;
    }
    // Bound view: the text leaves with the upOut_ tweens and only firstShown_ is cleared.
    boundLayer_->clearText(upOut_);
    boundLayer_.reset();
    firstShown_ = -1;
}

bool CBackLog::openLastPage(const std::shared_ptr<CLinkableTextLayer>& layer) {
    if (!layer || pages_.empty()) return true;
    boundLayer_ = layer;
    firstShown_ = int32_t(pages_.size()) - 1;
    // Without scroll, the styles keep their recorded tops.
    replayInto(boundLayer_, size_t(firstShown_), false);
    boundLayer_->startTweens(downIn_, true);
    return false;
}

bool CBackLog::turnPage(bool previous, bool next) {
    if (!boundLayer_) return true;
    if (previous) {
        // At the first page a step back does nothing and the view stays open.
        if (firstShown_ > 0) {
            boundLayer_->clearText(downOut_);
            --firstShown_;
            replayInto(boundLayer_, size_t(firstShown_), false);
            boundLayer_->startTweens(downIn_, true);
        }
    } else if (next) {
        // Going past the newest page tells the caller to leave.
        if (firstShown_ >= int32_t(pages_.size()) - 1) return true;
        boundLayer_->clearText(upOut_);
        ++firstShown_;
        replayInto(boundLayer_, size_t(firstShown_), false);
        boundLayer_->startTweens(upIn_, true);
    }
    return false;
}

void CBackLog::clearPageLists() {
    pages_.clear();
    pageFontStacks_.clear();
    pageTagLists_.clear();
    // An open view must not go on indexing pages that are gone: the scrolling view lays itself out
    // anew (and finds nothing), the page view has no page left to turn to and ends at the next turn.
    firstShown_ = lastShown_ = -1;
    scrollMax_ = 0;
}

CTextLayer::CTweenList& CBackLog::getTweenList(bool up, bool out) {
    // up picks the up pair of lists and out picks the out list of that pair.
    if (up) return out ? upOut_ : upIn_;
    return out ? downOut_ : downIn_;
}

void CBackLog::transfer(CFieldTransfer& fields) {
    fields.field(pages_, 7);
    fields.field(pageFontStacks_, 1);
    fields.field(pageTagLists_, 2);
    fields.field(downIn_, 3);
    fields.field(downOut_, 4);
    fields.field(upIn_, 5);
    fields.field(upOut_, 6);
    if (fields.isSaving()) return;
    // Every page is looked up in all three queues by index: a stream whose counts disagree gets
    // empty styles and tags for its extra pages and loses the lists no page owns. Of more pages
    // than a backlog holds, the newest stay.
    pageFontStacks_.resize(pages_.size());
    pageTagLists_.resize(pages_.size());
    // The oldest pages go first, as in addPage.
    while (pages_.size() > MAX_PAGES) {
        pages_.pop_front();
        pageFontStacks_.pop_front();
        pageTagLists_.pop_front();
    }
}

}  // namespace velorin
