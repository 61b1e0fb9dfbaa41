#include "app/minimal_core.h"

#include "app/main_window.h"
#include "foundation/pack_file.h"

namespace velorin {

CMinimalCore::CMinimalCore(CMainWindow& window)
    : window_(window), softwareRenderer_(window.getSettings().isSoftwareRequested()) {}

bool CMinimalCore::start() {
    const std::string& boot = window_.getSettings().bootScript;
    CVelorinPackFile file;
    // The pack file's open returns false on success, so a boot script that opens as given ends the
    // check at once.
    if (!file.open(boot)) return false;
    return file.open(boot + ".iet");
}

void CMinimalCore::onDisplayModeChanged() {
    if (softwareRenderer_) return;
    window_.toggleFullscreen();
    onScreenResized();
}

}  // namespace velorin
