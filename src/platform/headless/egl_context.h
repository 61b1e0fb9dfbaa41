#pragma once
// Offscreen OpenGL 3.3 core contexts for the headless backend: EGL without any surface (Mesa's
// surfaceless platform, drawn by llvmpipe where no GPU is present). libEGL is loaded only when the
// first context is asked for, so a headless run on the software renderer loads no GL library.
#include "platform/outcome.h"

namespace velorin::platform::detail {

struct EglContext;

// Made current. Null with a "velorin:" diagnostic when EGL or a 3.3 core context is not available.
EglContext* createEglContext();
void destroyEglContext(EglContext* context);
Outcome makeEglContextCurrent(EglContext* context);
// A GL function; null before a context was made.
void* eglGlProcAddress(const char* name);

}  // namespace velorin::platform::detail
