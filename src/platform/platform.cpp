// Backend choice, start and stop, and the clock that follows the running backend.
#include "platform/platform.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace velorin::platform {
namespace detail {
namespace {

struct Lifecycle {
    std::unique_ptr<BackendImpl> backend;
    bool exitHookInstalled = false;
    // The clock answered in real time before any backend ran; a headless backend that starts
    // later keeps real time so the clock never jumps back.
    bool realClockHandedOut = false;
};

Lifecycle& lifecycle() {
    static Lifecycle* state = new Lifecycle;  // never destroyed: the exit hook may still need it
    return *state;
}

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// "sdl", "headless" or "" (default), as VELORIN_PLATFORM asks.
std::string requestedBackend() {
    const char* value = std::getenv("VELORIN_PLATFORM");
    if (!value || !*value) return "";
    std::string name = value;
    if (name == "sdl" || name == "headless") return name;
    diagnostic("VELORIN_PLATFORM=" + name + " is neither sdl nor headless; choosing by the display");
    return "";
}

bool envFlag(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

void exitHook() { shutdown(); }

void install(std::unique_ptr<BackendImpl> backend) {
    Lifecycle& l = lifecycle();
    l.backend = std::move(backend);
    installStopSignals();
    if (!l.exitHookInstalled) {
        l.exitHookInstalled = true;
        std::atexit(exitHook);
    }
}

void startHeadless() {
    Lifecycle& l = lifecycle();
    install(makeHeadlessBackend(envFlag("VELORIN_REALTIME") || l.realClockHandedOut));
}

}  // namespace

BackendImpl* runningBackend() { return lifecycle().backend.get(); }

BackendImpl& backend() {
    if (!lifecycle().backend) startup();
    return *lifecycle().backend;
}

void diagnostic(const std::string& text) { std::fprintf(stderr, "velorin: %s\n", text.c_str()); }

uint32_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void monotonicSleep(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

uint32_t clockNow() {
    Lifecycle& l = lifecycle();
    if (!l.backend) {
        // Reading the clock must not open a display: only a headless run starts its backend here.
        std::string requested = requestedBackend();
        if (requested == "headless" || (requested.empty() && !hasDisplay())) {
            startHeadless();
        } else {
            l.realClockHandedOut = true;
            return monotonicMs();
        }
    }
    return l.backend->now();
}

void clockSleep(uint32_t ms) {
    Lifecycle& l = lifecycle();
    if (!l.backend) {
        clockNow();  // starts a headless backend when that is the choice
        if (!l.backend) {
            monotonicSleep(ms);
            return;
        }
    }
    l.backend->sleep(ms);
}

}  // namespace detail

void startup() {
    using namespace detail;
    if (lifecycle().backend) return;
    std::string requested = requestedBackend();
    if (requested == "headless") {
        startHeadless();
        return;
    }
    if (requested == "sdl" || hasDisplay()) {
        if (auto sdl = makeSdlBackend()) {
            install(std::move(sdl));
            return;
        }
        diagnostic(requested == "sdl" ? "the sdl backend cannot start; running headless"
                                      : "no usable display; running headless");
    }
    startHeadless();
}

Outcome startup(Backend which) {
    using namespace detail;
    Lifecycle& l = lifecycle();
    if (l.backend) return Outcome::successIf(l.backend->kind() == which);
    if (which == Backend::Headless) {
        startHeadless();
        return Outcome::success();
    }
    auto sdl = makeSdlBackend();
    if (!sdl) return Outcome::failure();
    install(std::move(sdl));
    return Outcome::success();
}

Backend currentBackend() { return detail::backend().kind(); }

void shutdown() {
    using namespace detail;
    Lifecycle& l = lifecycle();
    if (l.backend) {
        l.backend->stop();
        forEachWindow([&](Window& w) { l.backend->destroyNative(w); });
    }
    resetWindowSystem();
    resetInputState();
    l.backend.reset();
    l.realClockHandedOut = false;
}

}  // namespace velorin::platform
