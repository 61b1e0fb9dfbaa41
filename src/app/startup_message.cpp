#include "app/startup_message.h"

#include <cstdio>

#include "platform/platform.h"
#include "platform/system/charset.h"

namespace velorin {

void showStartupMessage(platform::HWND owner, const std::string& text, const std::string& caption,
                        platform::UINT flags) {
    // Written before the box opens: a calling script or a terminal learns why at once, not only once
    // somebody has closed the box.
    if (platform::currentBackend() != platform::Backend::Headless) {
        std::fprintf(stderr, "velorin: %s\n", platform::gameToUtf8(text).c_str());
        std::fflush(stderr);
    }
    platform::messageBox(owner, text, caption, flags);
}

}  // namespace velorin
