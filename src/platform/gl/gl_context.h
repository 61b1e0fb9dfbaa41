#pragma once
// OpenGL contexts on windows, for the hardware renderer. The renderer's device layer loads the GL
// functions it calls through getGlProcAddress; which windowing system made the context stays here.
#include "platform/window/window.h"

namespace velorin::platform {

// A context, opaque outside the platform layer.
struct GlContext;

// Makes an OpenGL 3.3 core context, double-buffered, for the window's client area (a child window
// draws into its top-level window's), and makes it current. Null when the backend has no GL (the
// headless backend unless VELORIN_HEADLESS_GL asks for one), the window shows software frames already, or the
// driver refuses; a diagnostic on stderr then says why.
GlContext* createGlContext(HWND hwnd);
// Null does nothing.
void destroyGlContext(GlContext* context);
[[nodiscard]] Outcome makeGlContextCurrent(HWND hwnd, GlContext* context);
// Shows what was drawn into the window's default framebuffer.
void swapGlBuffers(HWND hwnd);
// A GL function of the current context; null when the driver lacks it or there is no GL.
void* getGlProcAddress(const char* name);
// The backend's contexts have no window framebuffer (headless): frames are read back and shown
// through presentFrame instead of swapped.
bool glContextsAreOffscreen();

// Whether native windows made from now on are made for GL drawing (the default). A program that
// knows it will draw in software says no, and its window never starts the GL driver; a window
// made without GL can still get a context, but its native window is then made again.
void setWindowsMadeForGl(bool madeForGl);
bool windowsMadeForGl();

}  // namespace velorin::platform
