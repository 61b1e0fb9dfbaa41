#pragma once
// The backlog: the history of finished message pages. A page is kept as the tags that printed it,
// the text styles it started with, its annotation and the size of its content; to be shown it is
// replayed into a message layer, never stored as a picture.
//
// Two views: the backlog is itself a display object that stacks every page vertically and keeps
// message layers only for the pages that meet the screen (its y is the scroll position); or it
// replays one page at a time into a bound message layer and turns pages with tweens.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "display/display_object.h"
#include "foundation/matrix2d.h"
#include "foundation/rect.h"
#include "foundation/serializer.h"
#include "text/backlog_tag.h"
#include "text/font_property.h"
#include "text/layout_math.h"
#include "text/linkable_text_layer.h"

namespace velorin {

// What the backlog asks of the engine.
class IBackLogHost {
public:
    virtual ~IBackLogHost() = default;
    // Runs the sound handler of the "voice" tag with the recorded tag, as a replay that records
    // nothing.
    virtual void playVoice(const CBacklogTag& tag) = 0;
    // The part of the stage the screen shows, in stage coordinates.
    virtual CRect getVisibleScreen() const = 0;
};

class CBackLog : public CDisplayObject, public ITransferable, public std::enable_shared_from_this<CBackLog> {
public:
    using CFontStack = std::vector<CFontProperty>;

    // Pages held after an add at most; the oldest goes first.
    static constexpr size_t MAX_PAGES = 101;

    class CPage : public ITransferable {
    public:
        // Largest coordinate a loaded box keeps.
        static constexpr float MAX_PAGE_EXTENT = 1 << 20;

        // Height of the content box, its corners inclusive.
        int32_t getHeight() const { return truncateSaturated(double(box.maxY) - box.minY + 1); }

        void transfer(CFieldTransfer& fields) override;

        // The content box, moved so that its minimum is (0, 0).
        CFloatBox box;
        // The box at the page's place in the scrolling view; not saved.
        CFloatBox viewBox;
        std::string annotation;
        // The page's layer in the scrolling view while it meets the screen; not saved.
        std::shared_ptr<CLinkableTextLayer> pageLayer;
        // The page's y in the scrolling view; not saved.
        int32_t top = 0;
    };

    // The template of every page layer is a deep copy of current (the message layer current when
    // the backlog is made); without one the scrolling view shows no text.
    CBackLog(IBackLogHost& host, const std::shared_ptr<CLinkableTextLayer>& current);
    ~CBackLog() override;

    void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override;
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override;
    // Keeps the view between the scroll max and 0.
    void setY(int value) override;
    void transfer(CFieldTransfer& fields) override;

    // Records the page the layer shows, printed by tags, which began with the style stack
    // pageStart. A page without any "print" is not recorded.
    void addPage(CTextLayer& layer, const CFontStack& pageStart, const CBacklogTagList& tags,
                 bool includeFonts, const std::string& annotation);
    // Rebuilds a page in layer from its style stack and tags; scroll puts every style at top 0.
    void replayPage(const std::shared_ptr<CLinkableTextLayer>& layer, const CFontStack& styles,
                    const CBacklogTagList& tags, bool scroll);
    // Readies the scrolling view before it goes into the layer tree. True (refused) without pages.
    bool resetView();
    // Leaves whichever view is open.
    void close();
    // Shows the newest page in the layer (the bound view). True (refused) without a layer or a page.
    bool openLastPage(const std::shared_ptr<CLinkableTextLayer>& layer);
    // Turns the bound view one page back (previous wins) or forward. True when there is no bound
    // view or the newest page was passed: the caller leaves the backlog.
    bool turnPage(bool previous, bool next);
    // The target of a replayed voice link: replays the voice and lets the page's links work again.
    void playVoice(const CBacklogTag& voice, CLinkableTextLayer* pageLayer);
    // Forgets every page; a view that is open shows nothing more.
    void clearPageLists();

    int32_t getFirstShownPage() const { return firstShown_; }
    int32_t getLastShownPage() const { return lastShown_; }
    int32_t getScrollMax() const { return scrollMax_; }
    void setMarginTop(int32_t margin) { marginTop_ = margin; }
    void setMarginMiddle(int32_t margin) { marginMiddle_ = margin; }
    void setMarginBottom(int32_t margin) { marginBottom_ = margin; }
    // backlog_down_in (false, false), backlog_down_out (false, true), backlog_up_in (true, false),
    // backlog_up_out (true, true).
    CTextLayer::CTweenList& getTweenList(bool up, bool out);

    const std::deque<CPage>& getPages() const { return pages_; }
    const std::deque<CFontStack>& getPageFontStacks() const { return pageFontStacks_; }
    const std::deque<CBacklogTagList>& getPageTagLists() const { return pageTagLists_; }
    const std::shared_ptr<CLinkableTextLayer>& getBoundLayer() const { return boundLayer_; }
    // The layer every page layer of the scrolling view is copied from; may be empty.
    const std::shared_ptr<CLinkableTextLayer>& getTemplate() const { return template_; }

private:
    // A page layer for page i of the scrolling view.
    void buildPageLayer(size_t i);
    void replayInto(const std::shared_ptr<CLinkableTextLayer>& layer, size_t page, bool scroll);

    IBackLogHost& host_;
    std::shared_ptr<CLinkableTextLayer> template_;
    std::deque<CPage> pages_;
    std::deque<CFontStack> pageFontStacks_;
    std::deque<CBacklogTagList> pageTagLists_;
    int32_t marginTop_ = 0;
    int32_t marginMiddle_ = 0;
    int32_t marginBottom_ = 0;
    // Pages with a layer in the scrolling view; in the bound view firstShown_ is the page shown.
    int32_t firstShown_ = -1;
    int32_t lastShown_ = -1;
    int32_t scrollMax_ = 0;
    std::shared_ptr<CLinkableTextLayer> boundLayer_;
    CTextLayer::CTweenList downIn_;
    CTextLayer::CTweenList downOut_;
    CTextLayer::CTweenList upIn_;
    CTextLayer::CTweenList upOut_;
};

}  // namespace velorin
