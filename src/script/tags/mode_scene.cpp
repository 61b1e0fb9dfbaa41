// CModeTags: its part of a scene save and of the load.
#include "save/manager/scene_state.h"
#include "script/tags/mode_tags.h"

namespace velorin {

void CModeTags::captureModes(CSceneState& state) const { copyModeFields(state, *this); }

void CModeTags::restoreModes(const CSceneState& state) { copyModeFields(*this, state); }

void CModeTags::finishRestore() {
    setAutomode(false, false);
    setCommandSkip(false, false);
    setControlSkip(false, false);
}

}  // namespace velorin
