#include "app/game_application.h"

#include "app/fps.h"
#include "platform/window/window.h"

namespace velorin {

using namespace platform;

CGameApplication::CGameApplication(uint32_t frameRate) : fps_(std::make_shared<CFps>(frameRate)) {}

CGameApplication::~CGameApplication() = default;

int CGameApplication::run() {
    for (;;) {
        MSG msg;
        if (peekMessage(msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // 0 is WM_QUIT; -1 cannot happen without a filter window but must not spin either.
            if (getMessage(msg, nullptr, 0, 0) <= 0) return 0;
            translateMessage(msg);
            dispatchMessage(msg);
            continue;
        }
        fps_->wait();
        update();
        if (!fps_->isLate()) draw();
    }
}

}  // namespace velorin
