/*
 * Passes GL context requests from window handles to the platform backend: each call first finds
 * the backend window registered for the handle, and returns null, fails or does nothing when there
 * is none. The GL-window setting is a single flag kept in this file.
 */
#include "platform/gl/gl_context.h"

#include "platform/backend.h"

namespace velorin::platform {

using detail::backend;
using detail::findWindow;
using detail::runningBackend;

GlContext* createGlContext(HWND hwnd) {
    detail::Window* w = findWindow(hwnd);
    if (!w) return nullptr;
    return static_cast<GlContext*>(backend().createGlContext(*w));
}

void destroyGlContext(GlContext* context) {
    // After shutdown there is no backend left to release it with.
    if (context && runningBackend()) runningBackend()->destroyGlContext(context);
}

Outcome makeGlContextCurrent(HWND hwnd, GlContext* context) {
    detail::Window* w = findWindow(hwnd);
    if (!w || !context) return Outcome::failure();
    return backend().makeGlContextCurrent(*w, context);
}

void swapGlBuffers(HWND hwnd) {
    if (detail::Window* w = findWindow(hwnd)) backend().swapGlBuffers(*w);
}

void* getGlProcAddress(const char* name) {
    if (!name || !runningBackend()) return nullptr;
    return runningBackend()->glProcAddress(name);
}

bool glContextsAreOffscreen() { return runningBackend() && runningBackend()->glContextsAreOffscreen(); }

namespace {
// Starts true, so windows are made for GL until setWindowsMadeForGl(false) is called.
bool madeForGl = true;
}  // namespace

void setWindowsMadeForGl(bool value) { madeForGl = value; }
bool windowsMadeForGl() { return madeForGl; }

}  // namespace velorin::platform
