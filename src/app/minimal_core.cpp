#include "app/minimal_core.h"

#include "app/main_window.h"
#include "foundation/dynamic_variables.h"
#include "foundation/pack_file.h"

namespace velorin {

CMinimalCore::CMinimalCore(CMainWindow& window) : window_(window) {
    const CDynamicVariables& settings = CDynamicVariables::getInstance();
    softwareRenderer_ = settings.getMap("ApplicationArguments").count("fsr") > 0 ||
                        settings.getBool("ini.ForceSoftwareRender");
}

bool CMinimalCore::start() {
    const std::string boot = CDynamicVariables::getInstance().getString("ini.Boot");
    CVelorinPackFile file;
    if (!file.open(boot)) return false;
    return file.open(boot + ".iet");
}

void CMinimalCore::onDisplayModeChanged() {
    if (softwareRenderer_) return;
    window_.toggleFullscreen();
    onScreenResized();
}

}  // namespace velorin
