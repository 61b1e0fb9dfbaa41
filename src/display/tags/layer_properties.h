#pragma once
// The display properties that scripts set by name ("left", "alpha", "xscale", ...): one vocabulary
// shared by the layer property tag, the animation tags and the tween tags.
#include <map>
#include <memory>
#include <string>

#include "display/display_object.h"
#include "foundation/rect.h"

namespace velorin {

// Applies the properties the map carries, in a fixed order (left, top, alpha, anchorx, anchory,
// rotate, xscale, yscale, reversex, reversey, visible, clip, layermode); absent ones are untouched.
// A "clip" without exactly four parts and an unknown "layermode" name change nothing.
void setLayerProperties(const std::shared_ptr<IDisplayObject>& object,
                        const std::map<std::string, std::string>& attributes);

// Whether `name` is one of the display properties above.
bool isLayerProperty(const std::string& name);

// "l,t,w,h" as a clip rectangle; false unless the text has exactly four parts.
bool parseClipRect(const std::string& text, CRect& rect);
// "l,t,r,b" (both corners inclusive, "\" escapes) as a drag area; false unless four parts.
bool parseDragArea(const std::string& text, CRect& rect);

}  // namespace velorin
