// SIGINT and SIGTERM handlers, the main loop's answer to them, and the watchdog that ends a program
// that does not answer them.
//
// The first signal is the window's close box: the game may ask the player first (a window-button
// handler). The user who sent it still wants the program gone, so a second signal, or the first one
// left kForceStopMs without the program ending, closes the windows without asking: the main window's
// WM_DESTROY then writes what a normal exit writes and the message loop ends.
//
// Thread safety. The handler only touches lock-free atomics and writes one byte to a non-blocking
// pipe, both async-signal-safe. The watchdog thread is started with the handlers (never from a
// handler) and sleeps on that pipe until the first signal; from then on the program is ending and it
// watches that it does. Every signal counts a request before it marks one pending; the main loop
// takes the pending one (pollStopSignals) and records how many requests it has answered. The
// watchdog ends the process when a request is still unanswered kStopGraceMs after it saw it (a frame
// that never ends), or when the process outlives the deadline that the main loop set for its end.
//
// The script position belongs to the main thread, which is by then busy changing it (a loop that
// jumps to itself rewrites the caret on every turn). Reading it from the watchdog thread would be a
// data race that can follow a freed pointer, and keeping a copy up to date on every tag would cost
// every game for a rare failure. So the watchdog forks: the child is a frozen copy of the process in
// which only the reporter runs, and it writes the text back through a pipe. If the copy caught the
// state half-changed and the reporter crashes or hangs there, only the child is lost (it is killed
// after kReportMs): the line then names no position and the exit status is the same. glibc keeps
// malloc usable in the child of a threaded process; the child touches no stdio, SDL or display and
// leaves with _exit.
//
// Any other forked copy (a helper that a library forks, such as the window system's message box)
// has no watchdog, so our handler would only swallow the signal there: a Ctrl+C would end the
// program and leave the helper's window behind. Such a child gets the default actions back.
#include "platform/system/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/system/charset.h"
#include "platform/window/window_system.h"

namespace velorin::platform {
namespace detail {
namespace {

std::atomic<uint64_t> requests{0};  // signals received
std::atomic<uint64_t> answered{0};  // requests counted when the main loop last took one
std::atomic<int> pendingSignal{0};  // the signal of the request not yet taken; 0: none
std::atomic<int> lastSignal{0};
// The monotonic time by which the program must have ended, once a stop has begun; 0: none yet.
std::atomic<uint32_t> endDeadline{0};
int wakeRead = -1;
int wakeWrite = -1;

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

// How long the forked copy may take to name the position, and how much of the name is kept.
constexpr int kReportMs = 500;
constexpr size_t kPositionBytes = 256;
// How often the watchdog looks whether the request was answered.
constexpr uint32_t kWatchStepMs = 10;

// Set by the watchdog thread while it forks the reporter, whose copy keeps the handler.
thread_local bool forkingReporter = false;

// The main thread's side of a stop (only pollStopSignals and stopEndsWaiting touch these).
bool stopping = false;
bool forced = false;
uint32_t stopStartedMs = 0;

StopPositionReporter& reporter() {
    static auto* stored = new StopPositionReporter;  // never destroyed: a forked child may read it at exit
    return *stored;
}

void onStopSignal(int signal) {
    const int savedErrno = errno;
    lastSignal.store(signal);
    requests.fetch_add(1);
    int none = 0;
    if (pendingSignal.compare_exchange_strong(none, signal)) {
        const char byte = 1;
        // A full pipe holds a wake-up already, so a write that fails loses nothing.
        const ssize_t written = write(wakeWrite, &byte, 1);
        (void)written;
    }
    errno = savedErrno;
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// The reporter's text, from a forked copy of the process (see the top of the file); 0 bytes when
// there is none or the copy did not answer within kReportMs.
size_t readPosition(char* out, size_t capacity) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return 0;
    forkingReporter = true;
    const pid_t child = fork();
    forkingReporter = false;
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    if (child == 0) {
        close(fds[0]);
        std::string text;
        if (reporter()) text = gameToUtf8(reporter()());
        writeAll(fds[1], text.data(), std::min(text.size(), capacity));
        _exit(0);
    }
    close(fds[1]);
    size_t length = 0;
    const uint32_t start = monotonicMs();
    while (length < capacity) {
        const int left = kReportMs - static_cast<int>(monotonicMs() - start);
        if (left <= 0) break;
        pollfd readable{fds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = read(fds[0], out + length, capacity - length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        length += static_cast<size_t>(got);
    }
    close(fds[0]);
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The report is one line.
    std::replace_if(
        out, out + length, [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return length;
}

enum class StopReason { StuckFrame, NoEnd };

// Written with write(2): the stuck thread may hold the stdio lock of stderr.
[[noreturn]] void endProcess(int signal, StopReason reason) {
    char position[kPositionBytes];
    const size_t length = readPosition(position, sizeof position);
    const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    char where[kPositionBytes + 8] = "";
    if (length > 0) std::snprintf(where, sizeof where, " in %.*s", static_cast<int>(length), position);
    char line[kPositionBytes + 128];
    int size = 0;
    if (reason == StopReason::StuckFrame) {
        size = length > 0 ? std::snprintf(line, sizeof line,
                                          "velorin: stopped by %s%s, where a frame ran for more than %u ms\n",
                                          name, where, kStopGraceMs)
                          : std::snprintf(line, sizeof line,
                                          "velorin: stopped by %s; a frame ran for more than %u ms\n", name,
                                          kStopGraceMs);
    } else {
        size = std::snprintf(line, sizeof line,
                             "velorin: stopped by %s%s; the program did not end when told to\n", name, where);
    }
    if (size > 0) writeAll(STDERR_FILENO, line, std::min(static_cast<size_t>(size), sizeof line - 1));
    _exit(128 + signal);
}

// Runs in every forked child (see the top of the file); a signal the program ignores stays ignored.
void restoreSignalsInChild() {
    if (forkingReporter) return;
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != onStopSignal) continue;
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        sigemptyset(&defaults.sa_mask);
        sigaction(signal, &defaults, nullptr);
    }
}

bool reached(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) >= 0; }

void watch() {
    for (;;) {
        char byte = 0;
        const ssize_t got = read(wakeRead, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        break;
    }
    // A stop has begun: from here on the program only ends.
    bool waiting = false;
    uint32_t waitingSince = 0;
    for (;;) {
        const uint32_t now = monotonicMs();
        if (answered.load() >= requests.load()) {
            waiting = false;
        } else if (!waiting) {
            waiting = true;
            waitingSince = now;
        } else if (now - waitingSince >= kStopGraceMs) {
            endProcess(lastSignal.load(), StopReason::StuckFrame);
        }
        const uint32_t deadline = endDeadline.load();
        if (deadline != 0 && reached(now, deadline)) endProcess(lastSignal.load(), StopReason::NoEnd);
        monotonicSleep(kWatchStepMs);
    }
}

// Sets the time by which the program must have ended, keeping an earlier one.
void endBy(uint32_t deadline) {
    const uint32_t current = endDeadline.load();
    if (current == 0 || reached(current, deadline)) endDeadline.store(deadline == 0 ? 1 : deadline);
}

}  // namespace

void installStopSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0 || fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
            diagnostic("cannot watch for SIGINT and SIGTERM; they end the program at once");
            return;
        }
        wakeRead = fds[0];
        wakeWrite = fds[1];
        pthread_atfork(nullptr, nullptr, restoreSignalsInChild);
        std::thread(watch).detach();
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGINT, SIGTERM}) {
            struct sigaction previous {};
            // A signal that the parent chose to ignore (SIGINT of a background job) stays ignored.
            if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
            sigaction(signal, &action, nullptr);
        }
    });
}

void pollStopSignals() {
    const uint64_t before = answered.load();
    if (pendingSignal.exchange(0) != 0) {
        const uint64_t seen = requests.load();
        answered.store(seen);
        if (!stopping) {
            stopping = true;
            stopStartedMs = monotonicMs();
            endBy(stopStartedMs + kForceStopMs + kExitGraceMs);
            // Two signals before the loop came back count as the second one.
            if (seen - before < 2) {
                userSysCommand(nullptr, SC_CLOSE);
                return;
            }
        }
    } else if (!stopping || forced || monotonicMs() - stopStartedMs < kForceStopMs) {
        return;
    }
    if (forced) return;
    forced = true;
    endBy(monotonicMs() + kExitGraceMs);
    closeWithoutAsking();
}

bool stopEndsWaiting() {
    return pendingSignal.load() != 0 ||
           (stopping && !forced && monotonicMs() - stopStartedMs >= kForceStopMs);
}

}  // namespace detail

void setStopPositionReporter(StopPositionReporter reporter) { detail::reporter() = std::move(reporter); }

}  // namespace velorin::platform
