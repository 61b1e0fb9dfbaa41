#include "display/tags/layer_storing.h"

#include <string>

#include "display/stage.h"
#include "display/velorin_layer.h"

namespace velorin {

void storeTagLayer(ITagContext& context, CStage& stage, const CScriptBlock& tag,
                   const std::shared_ptr<CVelorinLayer>& layer) {
    const std::string& id = tag.getAttribute("id");
    std::string prefix;
    if (const std::shared_ptr<CLayerSet> childless = stage.rootLayer->findChildlessOnPath(id, prefix)) {
        // The tree ignores such a path without a word; a maker who wrote "star.dot" under a picture
        // "star" would otherwise learn of it only from later tags that find no "star.dot".
        const char* what =
            childless->getKind() == CLayerSet::KIND_IMAGE ? "a picture" : "an animation or a text layer";
        context.log(LOG_LEVEL_ERROR,
                    "%s(%d): [%s id=\"%s\"] \"%s\" is %s and holds no layers; nothing is stored",
                    context.getCaret().file.c_str(), tag.getLine(), tag.getName().c_str(), id.c_str(),
                    prefix.c_str(), what);
        return;
    }
    stage.rootLayer->setLayer(id, layer);
}

}  // namespace velorin
