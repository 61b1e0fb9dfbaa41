/*
 * Adds the sound modules to a core's module list: first the video tag on the given stage, then the
 * sound tags.
 */
#include "sound/tags/sound_tag_modules.h"

#include "sound/tags/sound_tags.h"
#include "sound/tags/video_tag.h"

namespace velorin {

void addSoundTagModules(std::vector<std::unique_ptr<ITagModule>>& modules, ITagContext& context,
                        CStage* stage) {
    modules.push_back(std::make_unique<CVideoTag>(context, stage));
    modules.push_back(std::make_unique<CSoundTags>(context));
}

}  // namespace velorin
