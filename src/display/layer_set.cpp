/*
 * Implements the layer-tree nodes: the child-name order, dotted-path splitting, copy-on-write page
 * objects and child maps, and the passes that walk them. Setters go through forEachPage or
 * forEachLayerPage, so a value reaches the shown page and any split edited page. The stage passes
 * run on the previous page; the update/draw-current-page methods set currentPass_ so that a
 * container's CPropertyHolder, calling back into updateChildren, drawChildren or
 * collectChildBounds, picks the current children. flip promotes the edited pages and maps. An
 * intermediate-rendered container caches its children in an offscreen surface and redraws it only
 * when describeSubtree's fingerprint, a dirty bit or offscreenStale_ says so.
 */
#include "display/layer_set.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "display/bounds_box.h"
#include "foundation/text.h"

namespace velorin {

// The empty string never enters the loop and counts as an integer name, as does "-"; a '-'
// anywhere but index 0 fails, so "1-2" is not one.
bool isIntegerLayerName(const std::string& name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= '0' && c <= '9') continue;
        if (i == 0 && c == '-') continue;
        return false;
    }
    return true;
}

namespace {

// Compares two integer names by value without converting them, so that no length of digits can
// overflow: the sign, then the count of significant digits, then the digits.
int compareIntegerNames(const std::string& a, const std::string& b) {
    // Strips the sign and leading zeros and returns a view into s, which lives as long as the
    // caller's string: "-007" gives negative and "7".
    auto parse = [](const std::string& s, bool& negative) {
        size_t i = 0;
        negative = !s.empty() && s[0] == '-';
        if (negative) ++i;
        while (i < s.size() && s[i] == '0') ++i;
        return std::string_view(s).substr(i);
    };
    bool negA, negB;
    std::string_view da = parse(a, negA);
    std::string_view db = parse(b, negB);
    // "-0" and "-" are 0, like "0".
    if (da.empty()) negA = false;
    if (db.empty()) negB = false;
    // Any negative sorts before any non-negative, so "-999" < "0".
    if (negA != negB) return negA ? -1 : 1;
    // With no leading zeros, more digits means a larger value ("10" vs "9": 2 digits against 1
    // gives 1); equal lengths compare digit by digit, which matches value.
    int magnitude = da.size() != db.size() ? (da.size() < db.size() ? -1 : 1) : da.compare(db);
    if (magnitude != 0) magnitude = magnitude < 0 ? -1 : 1;
    // Among negatives the larger magnitude is the smaller value: "-10" vs "-9" has magnitude 1, so
    // the result is -1.
    return negA ? -magnitude : magnitude;
}

int compareBytes(const std::string& a, const std::string& b) {
    // std::string compares as unsigned bytes through char_traits<char>::compare (memcmp).
    const int result = a.compare(b);
    // Reduced to -1, 0 or 1 to match compareIntegerNames.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}  // namespace

// Example: "2" and "10" compare as 2 < 10; "10" and "1a" take the integer-first branch; "1a" and
// "b" compare by bytes.
int compareLayerNames(const std::string& a, const std::string& b) {
    const bool intA = isIntegerLayerName(a);
    const bool intB = isIntegerLayerName(b);
    if (intA && intB) return compareIntegerNames(a, b);
    // Integer names before all others: comparing an integer name with another name by bytes, while
    // integer names compare by value among themselves, would make the order circular ("2" < "10" <
    // "1a" < "2"), which a map cannot hold.
    if (intA != intB) return intA ? -1 : 1;
    return compareBytes(a, b);
}

// "a.b.c" gives head "a", rest "b.c" and true.
bool splitLayerPath(const std::string& path, std::string& head, std::string& rest) {
    size_t i = 0;
    while (i < path.size()) {
        int trail = 0;
        if (isLeadByte(static_cast<unsigned char>(path[i]), &trail, kCharsetShiftJis)) {
            // A lead byte and its trail bytes are skipped as one character; if the trail count
            // runs past the end, i passes size() and the loop ends with no split.
            i += 1 + size_t(trail);
            continue;
        }
        if (path[i] == '.') {
            head = path.substr(0, i);
            rest = path.substr(i + 1);
            return true;
        }
        ++i;
    }
    // No dot: the whole path is the head and rest is emptied, so a caller can tell the last name.
    head = path;
    rest.clear();
    return false;
}

// ---- construction ----

CLayerSet::CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer) : renderer_(std::move(renderer)) {
    // A container's page object points back at this node; both page indices start at 0, so the
    // shown and edited page are one object until the first getWritablePage.
    pages_[0] = std::make_shared<CPropertyHolder>(this);
}

CLayerSet::CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<IDisplayObject> object)
    : renderer_(std::move(renderer)), kind_(KIND_DISPLAY_OBJECT) {
    // A node must always have a page object; a missing one is an empty object.
    pages_[0] = object ? std::move(object) : std::make_shared<CDisplayObject>();
}

// The unused int only tells this overload apart; a null layer makes a display-object node with an
// empty object and no layer pages, so forEachLayerPage never reaches one.
CLayerSet::CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<ILayer> layer, int)
    : renderer_(std::move(renderer)), kind_(KIND_IMAGE) {
    if (!layer) {
        kind_ = KIND_DISPLAY_OBJECT;
        pages_[0] = std::make_shared<CDisplayObject>();
        return;
    }
    // Both arrays hold the same object, under the ILayer and the IDisplayObject interface.
    layerPages_[0] = layer;
    pages_[0] = std::move(layer);
}

// The copy is built with the container constructor; without deep it is an empty container, which
// is what setLayer uses to make missing containers on a path. With deep, copyFrom overwrites kind
// and everything else.
std::shared_ptr<IDisplayObject> CLayerSet::clone(bool deep) const {
    auto copy = std::make_shared<CLayerSet>(renderer_);
    if (deep) copy->copyFrom(*this);
    return copy;
}

// Only pointers are copied, so both nodes refer to the same page objects, layer pages, child
// layers and offscreen layer.
void CLayerSet::copyFrom(const CLayerSet& other) {
    renderer_ = other.renderer_;
    kind_ = other.kind_;
    for (int i = 0; i < 2; ++i) {
        pages_[i] = other.pages_[i];
        layerPages_[i] = other.layerPages_[i];
        children_[i] = other.children_[i];
    }
    previousPage_ = other.previousPage_;
    currentPage_ = other.currentPage_;
    previousChildren_ = other.previousChildren_;
    currentChildren_ = other.currentChildren_;
    offscreenLayer_ = other.offscreenLayer_;
    containerMask_ = other.containerMask_;
    currentPass_ = other.currentPass_;
    offscreenStale_ = other.offscreenStale_;
    offscreenEmpty_ = other.offscreenEmpty_;
    offscreenSubtree_ = other.offscreenSubtree_;
}

// ---- both pages ----

template <typename F>
void CLayerSet::forEachPage(F f) {
    // Before a split both indices name one object, which is then set once.
    f(*pages_[previousPage_]);
    if (pages_[currentPage_] != pages_[previousPage_]) f(*pages_[currentPage_]);
}

template <typename F>
void CLayerSet::forEachLayerPage(F f) {
    // Containers and display-object nodes have no layer pages, so layer setters do nothing on
    // them.
    if (kind_ != KIND_IMAGE) return;
    f(*layerPages_[previousPage_]);
    if (layerPages_[currentPage_] != layerPages_[previousPage_]) f(*layerPages_[currentPage_]);
}

// Writing the previous page makes the change show now; writing the current page too keeps it after
// flip, which drops the previous page once the two differ.
void CLayerSet::setX(int value) {
    forEachPage([&](IDisplayObject& o) { o.setX(value); });
}
void CLayerSet::setY(int value) {
    forEachPage([&](IDisplayObject& o) { o.setY(value); });
}
void CLayerSet::setAlpha(int value) {
    forEachPage([&](IDisplayObject& o) { o.setAlpha(value); });
}
void CLayerSet::setAnchorX(int value) {
    forEachPage([&](IDisplayObject& o) { o.setAnchorX(value); });
}
void CLayerSet::setAnchorY(int value) {
    forEachPage([&](IDisplayObject& o) { o.setAnchorY(value); });
}
void CLayerSet::setXScale(int value) {
    forEachPage([&](IDisplayObject& o) { o.setXScale(value); });
}
void CLayerSet::setYScale(int value) {
    forEachPage([&](IDisplayObject& o) { o.setYScale(value); });
}
void CLayerSet::setRotate(int degrees) {
    forEachPage([&](IDisplayObject& o) { o.setRotate(degrees); });
}
void CLayerSet::setReverseX(bool value) {
    forEachPage([&](IDisplayObject& o) { o.setReverseX(value); });
}
void CLayerSet::setReverseY(bool value) {
    forEachPage([&](IDisplayObject& o) { o.setReverseY(value); });
}
void CLayerSet::setClip(const IRect& clip) {
    forEachPage([&](IDisplayObject& o) { o.setClip(clip); });
}
void CLayerSet::setLayerMode(int mode) {
    forEachPage([&](IDisplayObject& o) { o.setLayerMode(mode); });
}
void CLayerSet::setVisible(bool value) {
    forEachPage([&](IDisplayObject& o) { o.setVisible(value); });
}
void CLayerSet::addDirtyFlags(int bits) {
    forEachPage([&](IDisplayObject& o) { o.addDirtyFlags(bits); });
}

// The stage passes show the state at the last flip; the edited page only shows through
// updateCurrentPage and drawCurrentPage.
void CLayerSet::update(const CMatrix2D& parent, float parentAlpha) {
    pages_[previousPage_]->update(parent, parentAlpha);
}

void CLayerSet::draw(const CMatrix2D& parent, float parentAlpha) {
    pages_[previousPage_]->draw(parent, parentAlpha);
}

void CLayerSet::collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) {
    pages_[previousPage_]->collectBounds(list, m, mIsWorld);
}

// ---- ILayer ----

std::shared_ptr<ISurface> CLayerSet::getSurface() const {
    // A container reports its offscreen surface only while intermediate rendering is on;
    // otherwise, and for display-object nodes, null.
    if (kind_ == KIND_IMAGE) return layerPages_[previousPage_]->getSurface();
    if (kind_ == KIND_CONTAINER && offscreenLayer_) return offscreenLayer_->getSurface();
    return nullptr;
}

std::shared_ptr<ISurface> CLayerSet::getMask() const {
    if (kind_ == KIND_IMAGE) return layerPages_[previousPage_]->getMask();
    return kind_ == KIND_CONTAINER ? containerMask_ : nullptr;
}

uint32_t CLayerSet::getColorKey() const {
    return kind_ == KIND_IMAGE ? layerPages_[previousPage_]->getColorKey() : 0;
}

// On other kinds vague and level are left as the caller set them.
void CLayerSet::getMaskThreshold(int& vague, int& level) const {
    if (kind_ == KIND_IMAGE) layerPages_[previousPage_]->getMaskThreshold(vague, level);
}

int CLayerSet::getClickableThreshold() const {
    return kind_ == KIND_IMAGE ? layerPages_[previousPage_]->getClickableThreshold() : 0;
}

bool CLayerSet::isDraggable() const {
    return kind_ == KIND_IMAGE && layerPages_[previousPage_]->isDraggable();
}

CRect CLayerSet::getDragArea() const {
    return kind_ == KIND_IMAGE ? layerPages_[previousPage_]->getDragArea() : CRect();
}

ILayer::EventHandler CLayerSet::getEventHandler(int type) const {
    return kind_ == KIND_IMAGE ? layerPages_[previousPage_]->getEventHandler(type) : EventHandler();
}

bool CLayerSet::isEventEnabled(int type) const {
    return kind_ == KIND_IMAGE && layerPages_[previousPage_]->isEventEnabled(type);
}

void CLayerSet::setSurface(const std::shared_ptr<ISurface>& surface) {
    forEachLayerPage([&](ILayer& l) { l.setSurface(surface); });
}

void CLayerSet::setMask(const std::shared_ptr<ISurface>& mask) {
    // A container keeps the mask for its offscreen layer; drawIntermediate hands it on and uses
    // its size as the picture size.
    if (kind_ == KIND_CONTAINER) {
        containerMask_ = mask;
        // The offscreen picture is cut by the mask and must be drawn again with it.
        offscreenStale_ = true;
        return;
    }
    forEachLayerPage([&](ILayer& l) { l.setMask(mask); });
}

void CLayerSet::setColorKey(uint32_t color) {
    forEachLayerPage([&](ILayer& l) { l.setColorKey(color); });
}

void CLayerSet::setMaskThreshold(int vague, int level) {
    forEachLayerPage([&](ILayer& l) { l.setMaskThreshold(vague, level); });
}

void CLayerSet::setClickableThreshold(int threshold) {
    forEachLayerPage([&](ILayer& l) { l.setClickableThreshold(threshold); });
}

void CLayerSet::setDraggable(bool draggable) {
    forEachLayerPage([&](ILayer& l) { l.setDraggable(draggable); });
}

void CLayerSet::setDragArea(const IRect& area) {
    forEachLayerPage([&](ILayer& l) { l.setDragArea(area); });
}

void CLayerSet::setEventHandler(int type, EventHandler handler) {
    forEachLayerPage([&](ILayer& l) { l.setEventHandler(type, handler); });
}

void CLayerSet::setEventEnabled(int type, bool enabled) {
    forEachLayerPage([&](ILayer& l) { l.setEventEnabled(type, enabled); });
}

void CLayerSet::beginDrag() {
    forEachLayerPage([](ILayer& l) { l.beginDrag(); });
}

// ---- pages and children ----

void CLayerSet::updateCurrentPage(const CMatrix2D& parent, float parentAlpha) {
    // The flag is saved and restored rather than cleared, so a current-page pass nested inside
    // another leaves the outer one still set when it returns. The page's update calls back into
    // updateChildren, which reads the flag to choose the current children.
    const bool saved = currentPass_;
    currentPass_ = true;
    pages_[currentPage_]->update(parent, parentAlpha);
    currentPass_ = saved;
}

void CLayerSet::drawCurrentPage(const CMatrix2D& parent, float parentAlpha) {
    const bool saved = currentPass_;
    currentPass_ = true;
    pages_[currentPage_]->draw(parent, parentAlpha);
    currentPass_ = saved;
}

// "a.b" finds "a" in the current children, requires it to be a container, then looks up "b" there;
// a single name returns whatever kind it finds.
std::shared_ptr<CLayerSet> CLayerSet::findLayer(const std::string& path) const {
    std::string head, rest;
    const bool dotted = splitLayerPath(path, head, rest);
    const ChildMap& children = children_[currentChildren_];
    const auto it = children.find(head);
    if (it == children.end()) return nullptr;
    if (!dotted) return it->second;
    if (it->second->getKind() != KIND_CONTAINER) return nullptr;
    return it->second->findLayer(rest);
}

// Copy-on-write: with both indices on slot 0, the previous page is deep-cloned into slot 1 and
// currentPage_ becomes 1; later calls until flip return that copy. If the clone fails or is not an
// ILayer for an image node, the shared page is returned and stays unsplit.
std::shared_ptr<IDisplayObject> CLayerSet::getWritablePage() {
    if (previousPage_ == currentPage_) {
        const int slot = 1 - previousPage_;
        if (kind_ == KIND_IMAGE) {
            auto copy = std::dynamic_pointer_cast<ILayer>(layerPages_[previousPage_]->clone(true));
            if (!copy) return pages_[currentPage_];
            layerPages_[slot] = copy;
            pages_[slot] = std::move(copy);
        } else {
            auto copy = pages_[previousPage_]->clone(true);
            if (!copy) return pages_[currentPage_];
            pages_[slot] = std::move(copy);
        }
        currentPage_ = slot;
    }
    return pages_[currentPage_];
}

// The copy is shallow: the new map holds the same child pointers, so splitting never copies a
// subtree.
void CLayerSet::splitChildren() {
    if (previousChildren_ != currentChildren_) return;
    currentChildren_ = 1 - previousChildren_;
    children_[currentChildren_] = children_[previousChildren_];
}

// A last name edits this node's map, split first so the shown map keeps the old entry until flip.
void CLayerSet::setLayer(const std::string& path, const std::shared_ptr<CLayerSet>& layer) {
    std::string head, rest;
    if (!splitLayerPath(path, head, rest)) {
        splitChildren();
        if (layer) {
            children_[currentChildren_].insert_or_assign(head, layer);
        } else {
            children_[currentChildren_].erase(head);
        }
        return;
    }
    const ChildMap& current = children_[currentChildren_];
    const auto it = current.find(head);
    std::shared_ptr<CLayerSet> child;
    if (it != current.end()) {
        // A path through an image or display-object layer stores nothing.
        if (it->second->getKind() != KIND_CONTAINER) return;
        // Shared by both maps: the child splits its own maps, not this node's.
        child = it->second;
    } else {
        // Deleting through a missing container has nothing to delete.
        if (!layer) return;
        child = std::dynamic_pointer_cast<CLayerSet>(clone(false));
        if (!child) return;
        splitChildren();
        children_[currentChildren_].emplace(head, child);
    }
    child->setLayer(rest, layer);
}

// Only names before the last are checked: for "a.b.c", where container "a" holds image "b", the
// recursion on "b.c" returns b with prefix "b", and this level makes it "a.b".
std::shared_ptr<CLayerSet> CLayerSet::findChildlessOnPath(const std::string& path,
                                                          std::string& prefix) const {
    std::string head, rest;
    if (!splitLayerPath(path, head, rest)) return nullptr;
    const ChildMap& children = children_[currentChildren_];
    const auto it = children.find(head);
    if (it == children.end()) return nullptr;
    if (it->second->getKind() != KIND_CONTAINER) {
        prefix = head;
        return it->second;
    }
    std::shared_ptr<CLayerSet> found = it->second->findChildlessOnPath(rest, prefix);
    if (found) prefix = head + "." + prefix;
    return found;
}

// When both indices are equal the map is visited twice; insert_or_assign and erase give the same
// result on the second visit.
void CLayerSet::setLayerAtOnce(const std::string& path, const std::shared_ptr<CLayerSet>& layer) {
    std::string head, rest;
    const bool dotted = splitLayerPath(path, head, rest);
    // The shown and the edited map may be one map, or hold different containers on the way.
    const CLayerSet* walked = nullptr;
    for (const int index : {previousChildren_, currentChildren_}) {
        ChildMap& children = children_[index];
        if (!dotted) {
            if (layer) {
                children.insert_or_assign(head, layer);
            } else {
                children.erase(head);
            }
            continue;
        }
        const auto it = children.find(head);
        // walked keeps a container that both maps share from being edited twice.
        if (it == children.end() || it->second.get() == walked || it->second->getKind() != KIND_CONTAINER)
            continue;
        walked = it->second.get();
        it->second->setLayerAtOnce(rest, layer);
    }
}

// Without a renderer, or if createLayer gives nothing, offscreenLayer_ stays empty and
// drawChildren draws the children directly. Turning it off drops the layer with its surface.
void CLayerSet::setIntermediateRender(bool on) {
    if (kind_ != KIND_CONTAINER) return;
    if (on && !offscreenLayer_) {
        if (renderer_) offscreenLayer_ = renderer_->createLayer();
        offscreenStale_ = true;
    } else if (!on && offscreenLayer_) {
        offscreenLayer_.reset();
    }
}

void CLayerSet::collectBoundsGuarded(PolygonList& list, const CMatrix2D& m, bool mIsWorld) {
    const bool saved = currentPass_;
    currentPass_ = true;
    pages_[currentPage_]->collectBounds(list, m, mIsWorld);
    currentPass_ = saved;
}

// Children are flipped through the current map, so a child only the old map held is not flipped;
// it is let go when that map is cleared.
void CLayerSet::flip() {
    for (const auto& entry : children_[currentChildren_]) entry.second->flip();
    if (previousPage_ != currentPage_) {
        pages_[previousPage_].reset();
        layerPages_[previousPage_].reset();
    }
    if (previousChildren_ != currentChildren_) children_[previousChildren_].clear();
    previousPage_ = currentPage_;
    previousChildren_ = currentChildren_;
}

template <typename F>
void CLayerSet::forEachPassChild(F f) {
    // The pass flag chooses the map: current children inside a current-page pass, otherwise the
    // shown ones.
    const ChildMap& children = children_[currentPass_ ? currentChildren_ : previousChildren_];
    for (const auto& entry : children) {
        // Held while it runs: a handler it calls must not be able to destroy it under the pass.
        const std::shared_ptr<CLayerSet> child = entry.second;
        f(*child);
    }
}

// In a current pass each child runs updateCurrentPage, which sets its own flag, so the edited
// state is used all the way down.
void CLayerSet::updateChildren(const CMatrix2D& world, float alpha) {
    if (currentPass_) {
        forEachPassChild([&](CLayerSet& child) { child.updateCurrentPage(world, alpha); });
    } else {
        forEachPassChild([&](CLayerSet& child) { child.update(world, alpha); });
    }
}

// The offscreen path comes first in both passes; drawIntermediate itself reads the flag to choose
// pages.
void CLayerSet::drawChildren(const CMatrix2D& world, float alpha) {
    if (offscreenLayer_) {
        drawIntermediate(world, alpha);
    } else if (currentPass_) {
        forEachPassChild([&](CLayerSet& child) { child.drawCurrentPage(world, alpha); });
    } else {
        forEachPassChild([&](CLayerSet& child) { child.draw(world, alpha); });
    }
}

// Each value is folded in by xor then multiply; dirty is reset so the caller gets only this walk's
// result.
uint64_t CLayerSet::describeSubtree(bool& dirty) const {
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    dirty = false;
    CIterator it = createIterator(currentPass_);
    // The first object is this node's own page: its own changes move the picture, not its content.
    for (it.next(); it.isValid(); it.next()) {
        const auto object = it.current();
        if (!object) continue;
        dirty = dirty || object->getDirtyFlags() != 0;
        // The object's address makes added, removed or replaced objects change the hash even when
        // their settings match.
        mix(reinterpret_cast<uintptr_t>(object.get()));
        // Opacity, visibility and the low four bits of the blend mode are packed into one value at
        // separate shifts.
        mix(uint64_t(uint32_t(object->getAlpha())) << 8 | uint64_t(object->isVisible()) << 4 |
            uint64_t(uint32_t(object->getLayerMode()) & 15));
        // A move raises only the matrix bit, and the update pass, which runs before the draw,
        // already takes that away when it places the object; the placement itself is kept here.
        for (int value : {object->getX(), object->getY(), object->getAnchorX(), object->getAnchorY(),
                          object->getXScale(), object->getYScale(), object->getRotate()}) {
            // The cast keeps a negative value's bits, so -1 and 1 differ.
            mix(uint32_t(value));
        }
        mix(uint64_t(object->getReverseX()) << 1 | uint64_t(object->getReverseY()));
    }
    return hash;
}

void CLayerSet::drawIntermediate(const CMatrix2D& world, float alpha) {
    std::shared_ptr<ISurface> surface = offscreenLayer_->getSurface();
    // Dirty bits alone would miss a child that was removed, hidden, faded or given another blend
    // mode, and the offscreen picture would go on showing it as it was.
    bool dirty = false;
    const uint64_t subtree = describeSubtree(dirty);
    // offscreenStale_ covers a new mask or a fresh offscreen layer, where neither the fingerprint
    // nor a dirty bit changed.
    bool redraw = offscreenStale_ || dirty || subtree != offscreenSubtree_;
    // The first draw makes the surface; if that fails nothing is drawn this frame.
    if (!surface) {
        if (!renderer_ || !(surface = renderer_->createSurface())) return;
        offscreenLayer_->setSurface(surface);
        redraw = true;
    }

    if (redraw) {
        offscreenStale_ = false;
        offscreenSubtree_ = subtree;
        offscreenEmpty_ = true;
        float left = 0, top = 0;
        double width = 0, height = 0;
        if (containerMask_) {
            width = containerMask_->getWidth();
            height = containerMask_->getHeight();
        } else {
            PolygonList bounds;
            const CMatrix2D identity;
            // With mIsWorld true the container page's own transform is not applied, so the box is
            // in the container's local space; that transform is applied later when the offscreen
            // layer is drawn with world.
            if (currentPass_) {
                collectBoundsGuarded(bounds, identity, true);
            } else {
                collectBounds(bounds, identity, true);
            }
            const std::optional<CFloatBox> box = findBoundsBox(bounds);
            // Nothing below has a size, so there is nothing to show.
            if (!box) return;
            left = box->minX;
            top = box->minY;
            // The box is inclusive: minX 10.2 and maxX 49.7 give floor(40.5) = 40 pixels.
            width = std::floor(double(box->maxX) - left + 1.0);
            height = std::floor(double(box->maxY) - top + 1.0);
        }
        // Written so that a NaN size also fails, since every comparison with NaN is false.
        if (!(width >= 1.0 && height >= 1.0 && width <= 65536.0 && height <= 65536.0)) return;
        // The surface is recreated only when its size or depth differs; a nonzero result from
        // create is taken as failure.
        if ((surface->getWidth() != int(width) || surface->getHeight() != int(height) ||
             surface->getPixelBits() != ISurface::PIXEL_BITS_32) &&
            surface->create(int(width), int(height), ISurface::PIXEL_BITS_32, 0)) {
            return;
        }
        offscreenLayer_->setMask(containerMask_);

        // The picture starts transparent; the outer target comes back afterwards, so that a
        // container drawn into another container's offscreen surface leaves that one as it was.
        renderer_->beginOffscreen(*surface, true);
        // Shifting by the box's top-left puts the children's picture at the surface origin; they
        // draw at full opacity, and the container's opacity is applied once when the offscreen
        // layer draws with alpha.
        CMatrix2D shift;
        shift.translate(-left, -top);
        if (currentPass_) {
            forEachPassChild([&](CLayerSet& child) { child.drawCurrentPage(shift, 255.0f); });
        } else {
            forEachPassChild([&](CLayerSet& child) { child.draw(shift, 255.0f); });
        }
        renderer_->endOffscreen();

        // Rounds to nearest and clamps before the int conversion: -3.6 gives floor(-3.1) = -4.
        auto toPosition = [](float v) { return int(std::clamp(std::floor(double(v) + 0.5), -1.0e9, 1.0e9)); };
        // The offscreen layer sits at the box origin, so the picture lands where the children
        // would have drawn.
        offscreenLayer_->setX(toPosition(left));
        offscreenLayer_->setY(toPosition(top));
        // New pixels: a turned or scaled container must compose its picture again.
        offscreenLayer_->addDirtyFlags(DIRTY_CONTENT);
        offscreenEmpty_ = false;
    }
    // Without a redraw the cached picture is drawn again.
    if (!offscreenEmpty_) offscreenLayer_->draw(world, alpha);
}

std::shared_ptr<CLayerSet::CIterator> CLayerSet::createSharedIterator(bool current) const {
    return std::make_shared<CIterator>(createIterator(current));
}

// page_ makes the node's own page come first; the first child's iterator is made at once. A
// non-container or a container without children yields only its page.
CLayerSet::CIterator CLayerSet::createIterator(bool current) const {
    CIterator it;
    it.valid_ = true;
    it.currentPages_ = current;
    it.page_ = current ? pages_[currentPage_] : pages_[previousPage_];
    const ChildMap& children = children_[current ? currentChildren_ : previousChildren_];
    if (kind_ == KIND_CONTAINER && !children.empty()) {
        it.hasChildren_ = true;
        it.position_ = children.begin();
        it.end_ = children.end();
        it.child_ = it.position_->second->createSharedIterator(current);
    }
    return it;
}

// m is already the container's world matrix, so each child applies its own local transform
// (mIsWorld false).
void CLayerSet::collectChildBounds(PolygonList& list, const CMatrix2D& m) {
    if (currentPass_) {
        forEachPassChild([&](CLayerSet& child) { child.collectBoundsGuarded(list, m, false); });
    } else {
        forEachPassChild([&](CLayerSet& child) { child.collectBounds(list, m, false); });
    }
}

// ---- iterator ----

std::shared_ptr<IDisplayObject> CLayerSet::CIterator::current() const {
    // Yields this node's page until next drops it, then whatever the child walk is on.
    if (page_) return page_;
    return child_ ? child_->current() : nullptr;
}

// For a container with children A and B: the container page, then A's subtree, then B's; when B's
// walk ends, position_ reaches end_ and the iterator becomes invalid.
void CLayerSet::CIterator::next() {
    if (!valid_) return;
    if (page_) {
        page_.reset();
        if (!hasChildren_) valid_ = false;
        return;
    }
    child_->next();
    if (child_->isValid()) return;
    if (++position_ == end_) {
        child_.reset();
        valid_ = false;
        return;
    }
    child_ = position_->second->createSharedIterator(currentPages_);
}

// ---- container page object ----

std::shared_ptr<IDisplayObject> CLayerSet::CPropertyHolder::clone(bool deep) const {
    // The copy keeps the same owner, so a split container page still hands its passes to the same
    // node.
    auto copy = std::make_shared<CPropertyHolder>(owner_);
    if (deep) copy->copyFrom(*this);
    return copy;
}

void CLayerSet::CPropertyHolder::collectBounds(PolygonList& list, const CMatrix2D& m, bool mIsWorld) {
    // With mIsWorld true, m already holds this page's transform, or drawIntermediate leaves that
    // transform out on purpose.
    CMatrix2D transform(m);
    if (!mIsWorld) applyLocalTransform(transform);
    owner_->collectChildBounds(list, transform);
}

void CLayerSet::CPropertyHolder::onUpdate(const CMatrix2D& world, float alpha, int) {
    // The frame flags are not used; children read their own pages.
    owner_->updateChildren(world, alpha);
}

void CLayerSet::CPropertyHolder::onDraw(const CMatrix2D& world, float alpha, int) {
    owner_->drawChildren(world, alpha);
}

}  // namespace velorin
