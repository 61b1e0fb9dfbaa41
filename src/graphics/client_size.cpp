/*
 * Finds a window's client size. A true return means failure, and in that case width and height are
 * left untouched.
 */
#include "graphics/client_size.h"

namespace velorin {

bool rendererClientSize(platform::HWND window, int& width, int& height) {
    platform::RECT client;
    if (platform::getClientRect(window, client).failed()) return true;
    if (client.right < 1 || client.bottom < 1) {
        // An empty area is a failure unless the window is minimised; a minimised window is
        // restored and measured once more.
        if (!platform::isIconic(window)) return true;
        platform::showWindow(window, platform::SW_RESTORE);
        if (platform::getClientRect(window, client).failed() || client.right < 1 || client.bottom < 1)
            return true;
    }
    width = client.right;
    height = client.bottom;
    return false;
}

}  // namespace velorin
