#pragma once
// CWaitGlyph: the click-wait glyph that follows the text. While a wait lasts, a layer of the tree
// leaves the tree and hangs after the last character of a message layer, at its own position
// relative to that point; when the wait ends it goes back into the tree under the path it was taken
// from.
#include <memory>
#include <string>

#include "display/display_object.h"
#include "display/layer_set.h"

namespace velorin {

class CWaitGlyph {
public:
    // Takes the layer at `path` of root's tree (a glyph held before goes back first) and hangs it
    // after the text of messageLayer. False when there is no such layer, when messageLayer is no
    // message layer, or when the layer holds messageLayer itself.
    bool attach(CLayerSet& root, const std::shared_ptr<IDisplayObject>& messageLayer,
                const std::string& path);
    // Puts the held layer back into root's tree and takes it off its message layer; false when no
    // layer is held.
    bool detach(CLayerSet& root);
    // Drops the held layer without putting it back: the tree it came from is gone.
    void forget() { held_ = {}; }

private:
    // The layer out of the tree, where it came from, and the message layer it hangs in.
    struct CHeld {
        std::shared_ptr<CLayerSet> layer;
        std::string path;
        std::weak_ptr<IDisplayObject> messageLayer;
    };

    CHeld held_;
};

}  // namespace velorin
