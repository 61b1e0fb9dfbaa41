#pragma once
// Nodes of the layer tree. A node is a container of named child layers, a layer whose content is one
// display object (animation, message layer, backlog view), or an image layer. Every node keeps two
// pages: the previous page, the state at the last flip, which the stage updates and draws; and the
// current page, which the layer tags edit. The first edit after a flip copies the previous page, so
// the screen keeps its old state until the next flip. Changes made through the node's display-object
// interface (the setters tweens use) reach both pages and so show at once. Page objects and child
// maps are double-buffered independently: property edits split the pages, adding or removing
// children splits the maps, and a split copies only the edited node, never its subtree.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "display/layer.h"

namespace velorin {

// A name of decimal digits, of which the first may be "-" instead (the empty name and "-" alone
// included).
bool isIntegerLayerName(const std::string& name);
// The order of children, which is also their drawing order (first drawn furthest back): integer
// names by value ("-5" < "3" < "10"; "7" and "007" are one name), then every other name by its bytes
// (unsigned, a shorter prefix first). Negative, zero or positive as a sorts before, with or after b.
int compareLayerNames(const std::string& a, const std::string& b);

struct CLayerNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return compareLayerNames(a, b) < 0; }
};

// Splits a dotted layer path at its first "." (read as Shift_JIS text, so a trail byte is never
// taken for one). Returns false when there is no ".": head is then the whole path.
bool splitLayerPath(const std::string& path, std::string& head, std::string& rest);

class CLayerSet : public ILayer {
public:
    enum KIND : int {
        KIND_CONTAINER = 0,
        KIND_DISPLAY_OBJECT = 1,
        KIND_IMAGE = 2,
    };
    using ChildMap = std::map<std::string, std::shared_ptr<CLayerSet>, CLayerNameLess>;

    class CPropertyHolder;
    class CIterator;

    // A container.
    explicit CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer);
    // A display-object layer.
    CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<IDisplayObject> object);
    // An image layer (any ILayer, chosen over the display-object form).
    template <typename T, std::enable_if_t<std::is_base_of_v<ILayer, T>, int> = 0>
    CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<T> layer)
        : CLayerSet(std::move(renderer), std::shared_ptr<ILayer>(std::move(layer)), 0) {}
    CLayerSet(const CLayerSet&) = delete;
    CLayerSet& operator=(const CLayerSet&) = delete;
    ~CLayerSet() override = default;

    // IDisplayObject: getters read the previous page; setters write the previous page and, when it
    // is another object, the current one; the passes run over the previous page.
    int getX() const override { return previous().getX(); }
    int getY() const override { return previous().getY(); }
    int getWidth() const override { return previous().getWidth(); }
    int getHeight() const override { return previous().getHeight(); }
    int getRight() const override { return previous().getRight(); }
    int getBottom() const override { return previous().getBottom(); }
    // A new container on the same renderer; with deep, a copy of every field, so that it shares the
    // pages and children of this node.
    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    void update(const CMatrix2D& parent, float parentAlpha) override;
    void draw(const CMatrix2D& parent, float parentAlpha) override;
    int getAlpha() const override { return previous().getAlpha(); }
    int getAnchorX() const override { return previous().getAnchorX(); }
    int getAnchorY() const override { return previous().getAnchorY(); }
    int getXScale() const override { return previous().getXScale(); }
    int getYScale() const override { return previous().getYScale(); }
    int getRotate() const override { return previous().getRotate(); }
    bool getReverseX() const override { return previous().getReverseX(); }
    bool getReverseY() const override { return previous().getReverseY(); }
    const CRect& getClip() const override { return previous().getClip(); }
    int getLayerMode() const override { return previous().getLayerMode(); }
    bool isVisible() const override { return previous().isVisible(); }
    int getDirtyFlags() const override { return previous().getDirtyFlags(); }
    void setX(int value) override;
    void setY(int value) override;
    void setAlpha(int value) override;
    void setAnchorX(int value) override;
    void setAnchorY(int value) override;
    void setXScale(int value) override;
    void setYScale(int value) override;
    void setRotate(int degrees) override;
    void setReverseX(bool value) override;
    void setReverseY(bool value) override;
    void setClip(const IRect& clip) override;
    void setLayerMode(int mode) override;
    void setVisible(bool value) override;
    void addDirtyFlags(int bits) override;
    void collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) override;

    // ILayer: an image layer reads its previous layer page and writes both pages. A container gives
    // its intermediate surface and keeps a mask for it; everything else reads as empty and ignores
    // writes.
    std::shared_ptr<ISurface> getSurface() const override;
    std::shared_ptr<ISurface> getMask() const override;
    uint32_t getColorKey() const override;
    void getMaskThreshold(int& vague, int& level) const override;
    int getClickableThreshold() const override;
    bool isDraggable() const override;
    CRect getDragArea() const override;
    EventHandler getEventHandler(int type) const override;
    bool isEventEnabled(int type) const override;
    void setSurface(const std::shared_ptr<ISurface>& surface) override;
    void setMask(const std::shared_ptr<ISurface>& mask) override;
    void setColorKey(uint32_t color) override;
    void setMaskThreshold(int vague, int level) override;
    void setClickableThreshold(int threshold) override;
    void setDraggable(bool draggable) override;
    void setDragArea(const IRect& area) override;
    void setEventHandler(int type, EventHandler handler) override;
    void setEventEnabled(int type, bool enabled) override;
    void beginDrag() override;

    // The passes over the current pages, all the way down (a transition draws the edited screen so).
    virtual void updateCurrentPage(const CMatrix2D& parent, float parentAlpha);
    virtual void drawCurrentPage(const CMatrix2D& parent, float parentAlpha);
    virtual int getKind() const { return kind_; }
    // The layer at a dotted path below this node, through the current children; empty when a name is
    // missing or names a layer that is not a container before the last name.
    virtual std::shared_ptr<CLayerSet> findLayer(const std::string& path) const;
    virtual const ChildMap& getPreviousChildren() const { return children_[previousChildren_]; }
    virtual const ChildMap& getCurrentChildren() const { return children_[currentChildren_]; }
    virtual std::shared_ptr<IDisplayObject> getCurrentPage() const { return pages_[currentPage_]; }
    // The current page object, copied from the previous page first when the two are still shared.
    virtual std::shared_ptr<IDisplayObject> getWritablePage();
    // Walks the page objects of the current or the previous tree in pre-order.
    virtual CIterator createIterator(bool current) const;
    // Stores layer at the dotted path in the current children (an empty pointer deletes). Missing
    // containers on the way are made of this node's own class; a path through a layer that is not a
    // container changes nothing.
    virtual void setLayer(const std::string& path, const std::shared_ptr<CLayerSet>& layer);
    // The start of a dotted path ("a" or "a.b" of "a.b.c") that names a layer holding no children
    // (an image or a display-object layer) in the current children, which stops setLayer from
    // storing anything at the path; null when the way is free.
    std::shared_ptr<CLayerSet> findChildlessOnPath(const std::string& path, std::string& prefix) const;
    // Stores layer at the dotted path in the shown children as well as the edited ones (an empty
    // pointer deletes), so that the change shows at once instead of at the next flip. No container
    // is made on the way: a tree that lacks one is left as it is.
    virtual void setLayerAtOnce(const std::string& path, const std::shared_ptr<CLayerSet>& layer);
    // Containers only: draw the children into an offscreen surface and show that in their place.
    virtual void setIntermediateRender(bool on);
    // Bounds of the current page, with the current-pass flag on.
    virtual void collectBoundsGuarded(PolygonList& list, const CMatrix2D& m, bool mIsWorld);
    // The edited pages become the shown pages, all the way down; what only the shown pages held is
    // let go.
    virtual void flip();
    // Called by a container's page object with the world matrix and opacity it computed.
    virtual void updateChildren(const CMatrix2D& world, float alpha);
    virtual void drawChildren(const CMatrix2D& world, float alpha);
    virtual std::shared_ptr<CIterator> createSharedIterator(bool current) const;
    virtual void collectChildBounds(PolygonList& list, const CMatrix2D& m);

    // Every field: afterwards this node shares the other's pages and children.
    void copyFrom(const CLayerSet& other);

    std::shared_ptr<IDisplayObject> getPreviousPage() const { return pages_[previousPage_]; }
    // The layer pages of an image layer (empty for other kinds).
    std::shared_ptr<ILayer> getPreviousLayerPage() const { return layerPages_[previousPage_]; }
    std::shared_ptr<ILayer> getCurrentLayerPage() const { return layerPages_[currentPage_]; }
    // The layer that shows the offscreen surface of an intermediate-rendered container.
    std::shared_ptr<ILayer> getOffscreenLayer() const { return offscreenLayer_; }
    bool isCurrentPass() const { return currentPass_; }

protected:
    CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<ILayer> layer, int);

    const IDisplayObject& previous() const { return *pages_[previousPage_]; }
    // Applies f to the previous page object and, when it is another object, to the current one.
    template <typename F>
    void forEachPage(F f);
    template <typename F>
    void forEachLayerPage(F f);
    // Gives the current page its own child map when it still shares the previous page's.
    void splitChildren();
    // A child pass over the current or the previous children, as the current-pass flag says.
    template <typename F>
    void forEachPassChild(F f);
    // The offscreen step of drawChildren.
    void drawIntermediate(const CMatrix2D& world, float alpha);
    // A fingerprint of what is below this node: which objects, their placement, and the settings
    // that change their picture without raising a dirty bit (visibility, opacity, blend mode). dirty
    // tells whether any of them has a dirty bit.
    uint64_t describeSubtree(bool& dirty) const;

    std::shared_ptr<IGraphicsRenderer> renderer_;
    int kind_ = KIND_CONTAINER;
    std::shared_ptr<IDisplayObject> pages_[2];
    std::shared_ptr<ILayer> layerPages_[2];
    ChildMap children_[2];
    int previousPage_ = 0;
    int currentPage_ = 0;
    int previousChildren_ = 0;
    int currentChildren_ = 0;
    std::shared_ptr<ILayer> offscreenLayer_;
    std::shared_ptr<ISurface> containerMask_;
    bool currentPass_ = false;
    // The offscreen surface must be drawn again although nothing below changed (a new mask).
    bool offscreenStale_ = false;
    // Nothing below has a size: there is no offscreen picture to show.
    bool offscreenEmpty_ = false;
    // describeSubtree at the last redraw of the offscreen surface.
    uint64_t offscreenSubtree_ = 0;
};

// The page object of a container: the container's own position, scale, rotation and opacity. Its
// passes hand the world matrix and opacity they computed to the owner's children.
class CLayerSet::CPropertyHolder : public CDisplayObject {
public:
    // The owner outlives its page objects.
    explicit CPropertyHolder(CLayerSet* owner) : owner_(owner) {}

    std::shared_ptr<IDisplayObject> clone(bool deep) const override;
    void collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) override;
    void onUpdate(const CMatrix2D& world, float alpha, int frameFlags) override;
    void onDraw(const CMatrix2D& world, float alpha, int frameFlags) override;

private:
    CLayerSet* owner_;
};

// A pre-order walk over the page objects of a subtree: the node's own page object, then each
// child's subtree in child order. Valid while the tree is not changed.
class CLayerSet::CIterator {
public:
    bool isValid() const { return valid_; }
    std::shared_ptr<IDisplayObject> current() const;
    void next();

private:
    friend class CLayerSet;

    bool valid_ = false;
    bool hasChildren_ = false;
    bool currentPages_ = false;
    std::shared_ptr<IDisplayObject> page_;
    std::shared_ptr<CIterator> child_;
    ChildMap::const_iterator position_;
    ChildMap::const_iterator end_;
};

}  // namespace velorin
