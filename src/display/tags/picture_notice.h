#pragma once
// What the tags that make image layers tell the game's author about a picture that loads but will
// never show.
#include "graphics/surface.h"
#include "script/tag_context.h"

namespace velorin {

// Logs one level-1 line naming the tag's script line and "file" when `picture` has one byte per
// pixel (a grey PNG or JPEG): layers draw pictures of four bytes per pixel only, so such a layer
// stands in the tree and shows nothing. Any other picture says nothing.
void noteUndrawnPicture(ITagContext& context, const CScriptBlock& tag, const ISurface& picture);

}  // namespace velorin
