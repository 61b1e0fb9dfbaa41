/*
 * Builds the engine's set: one manager with a default player factory, reading sounds through the
 * given loaders.
 */
#include "sound/tags/sound_set.h"

namespace velorin {

std::shared_ptr<CSoundSet> CSoundSet::makeEngineSet(const std::shared_ptr<CSoundLoaders>& loader) {
    return std::make_shared<CSoundSet>(
        std::make_shared<CSoundManager>(std::make_shared<CSoundPlayerFactory>(), loader));
}

}  // namespace velorin
