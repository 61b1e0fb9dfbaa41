/*
 * Logs an error line when a layer's picture has one byte per pixel, naming the script file, line,
 * tag and its "file" attribute; other pictures log nothing.
 */
#include "display/tags/picture_notice.h"

namespace velorin {

void noteUndrawnPicture(ITagContext& context, const CScriptBlock& tag, const ISurface& picture) {
    if (picture.getPixelBits() != ISurface::PIXEL_BITS_8) return;
    context.log(LOG_LEVEL_ERROR,
                "%s(%d): [%s file=\"%s\"] the picture is greyscale (one channel), which a layer never "
                "draws; save it in colour (RGB or RGBA)",
                context.getCaret().file.c_str(), tag.getLine(), tag.getName().c_str(),
                tag.getAttribute("file").c_str());
}

}  // namespace velorin
