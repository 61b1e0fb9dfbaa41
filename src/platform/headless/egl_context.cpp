/*
 * Opens a desktop OpenGL 3.3 core context with no window, through a libEGL loaded at run time and
 * its surfaceless platform display. loadEgl loads the library, looks up its entry points and
 * starts the display once, into one shared Egl record that every context then uses.
 * createEglContext binds the OpenGL API, picks a configuration, makes the context and makes it
 * current. GL entry points come through eglGlProcAddress, which only works once loading has found
 * eglGetProcAddress.
 */
#include "platform/headless/egl_context.h"

#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "platform/backend.h"

namespace velorin::platform::detail {

namespace {

using EGLDisplay = void*;
using EGLConfig = void*;
using EGLContext = void*;
using EGLSurface = void*;
using EGLint = int32_t;
using EGLenum = unsigned;
using EGLBoolean = unsigned;

enum : EGLint {
    kPlatformSurfacelessMesa = 0x31DD,
    kNone = 0x3038,
    kRenderableType = 0x3040,
    kOpenGlBit = 0x0008,
    kSurfaceType = 0x3033,
    kPbufferBit = 0x0001,
    kOpenGlApi = 0x30A2,
    kContextMajorVersion = 0x3098,
    kContextMinorVersion = 0x30FB,
    kContextProfileMask = 0x30FD,
    kCoreProfileBit = 0x0001,
};

// Shared by every context; display is set only after eglInitialize succeeds, and a non-null
// display marks loading as done.
struct Egl {
    void* library = nullptr;
    void* (*GetProcAddress)(const char*) = nullptr;
    EGLDisplay (*GetPlatformDisplayEXT)(EGLenum, void*, const EGLint*) = nullptr;
    EGLBoolean (*Initialize)(EGLDisplay, EGLint*, EGLint*) = nullptr;
    EGLBoolean (*BindAPI)(EGLenum) = nullptr;
    EGLBoolean (*ChooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*) = nullptr;
    EGLContext (*CreateContext)(EGLDisplay, EGLConfig, EGLContext, const EGLint*) = nullptr;
    EGLBoolean (*DestroyContext)(EGLDisplay, EGLContext) = nullptr;
    EGLBoolean (*MakeCurrent)(EGLDisplay, EGLSurface, EGLSurface, EGLContext) = nullptr;
    EGLint (*GetError)() = nullptr;
    EGLDisplay display = nullptr;
};

// A function-local static, so the library and display are made on first use and kept for the whole
// run.
Egl& egl() {
    static Egl instance;
    return instance;
}

template <class Fn>
void symbol(Fn& fn, const char* name) {
    // dlsym is tried first, and eglGetProcAddress is the fallback for names the library does not
    // export.
    fn = reinterpret_cast<Fn>(dlsym(egl().library, name));
    if (!fn && egl().GetProcAddress) fn = reinterpret_cast<Fn>(egl().GetProcAddress(name));
}

// A failure tells its reason.
Outcome loadEgl() {
    Egl& e = egl();
    // A failed attempt leaves display null, so a later call tries again, reusing the library
    // handle if dlopen already worked.
    if (e.display) return Outcome::success();
    if (!e.library) e.library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!e.library) {
        diagnostic("no GL context headless: cannot load libEGL.so.1");
        return Outcome::failure();
    }
    // Looked up first, because every later lookup falls back on it.
    symbol(e.GetProcAddress, "eglGetProcAddress");
    symbol(e.GetPlatformDisplayEXT, "eglGetPlatformDisplayEXT");
    symbol(e.Initialize, "eglInitialize");
    symbol(e.BindAPI, "eglBindAPI");
    symbol(e.ChooseConfig, "eglChooseConfig");
    symbol(e.CreateContext, "eglCreateContext");
    symbol(e.DestroyContext, "eglDestroyContext");
    symbol(e.MakeCurrent, "eglMakeCurrent");
    symbol(e.GetError, "eglGetError");
    if (!e.GetProcAddress || !e.GetPlatformDisplayEXT || !e.Initialize || !e.BindAPI || !e.ChooseConfig ||
        !e.CreateContext || !e.DestroyContext || !e.MakeCurrent || !e.GetError) {
        diagnostic("no GL context headless: libEGL lacks the surfaceless platform");
        return Outcome::failure();
    }
    // The surfaceless platform needs no native display, so no window system has to be running.
    EGLDisplay display = e.GetPlatformDisplayEXT(kPlatformSurfacelessMesa, nullptr, nullptr);
    EGLint major = 0, minor = 0;
    if (!display || !e.Initialize(display, &major, &minor)) {
        diagnostic("no GL context headless: EGL's surfaceless display does not start");
        return Outcome::failure();
    }
    e.display = display;
    return Outcome::success();
}

}  // namespace

struct EglContext {
    EGLContext context = nullptr;
};

EglContext* createEglContext() {
    if (loadEgl().failed()) return nullptr;
    Egl& e = egl();
    // The API must be bound before eglCreateContext, which makes a context for the API bound at
    // that moment.
    if (!e.BindAPI(kOpenGlApi)) {
        diagnostic("no GL context headless: EGL has no desktop OpenGL");
        return nullptr;
    }
    const EGLint configAttributes[] = {kRenderableType, kOpenGlBit, kSurfaceType, kPbufferBit, kNone};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Asks for at most one matching configuration; count stays below 1 when none matches.
    if (!e.ChooseConfig(e.display, configAttributes, &config, 1, &count) || count < 1) {
        diagnostic("no GL context headless: no EGL configuration for OpenGL");
        return nullptr;
    }
    const EGLint contextAttributes[] = {
        kContextMajorVersion, 3, kContextMinorVersion, 3, kContextProfileMask, kCoreProfileBit, kNone};
    // No share context is passed, so this context shares no objects with any other.
    EGLContext context = e.CreateContext(e.display, config, nullptr, contextAttributes);
    if (!context) {
        diagnostic("no GL context headless: the driver refuses OpenGL 3.3 core");
        return nullptr;
    }
    auto* made = new EglContext{context};
    // The context is made current at once so that GL calls can follow; if that fails, it is
    // destroyed and null is returned.
    if (makeEglContextCurrent(made).failed()) {
        diagnostic("no GL context headless: the context cannot be made current");
        destroyEglContext(made);
        return nullptr;
    }
    return made;
}

void destroyEglContext(EglContext* context) {
    if (!context) return;
    Egl& e = egl();
    // Releases whatever context is current before destroying this one.
    e.MakeCurrent(e.display, nullptr, nullptr, nullptr);
    e.DestroyContext(e.display, context->context);
    delete context;
}

Outcome makeEglContextCurrent(EglContext* context) {
    Egl& e = egl();
    // Made current with no draw or read surface, so no surface is needed; fails when there is no
    // context or the display never started.
    return Outcome::successIf(context && e.display &&
                              e.MakeCurrent(e.display, nullptr, nullptr, context->context));
}

void* eglGlProcAddress(const char* name) {
    Egl& e = egl();
    if (!e.GetProcAddress) return nullptr;
    return e.GetProcAddress(name);
}

}  // namespace velorin::platform::detail
