// SIGINT and SIGTERM handlers, and the watchdog that ends a program that does not answer them.
//
// Thread safety. The handler only touches lock-free atomics and writes one byte to a non-blocking
// pipe, both async-signal-safe. The watchdog thread is started with the handlers (never from a
// handler) and sleeps on that pipe. Every signal counts a request before it marks one pending; the
// main loop takes the pending one (pollStopSignals) and records how many requests it has answered.
// The watchdog ends the process when, kStopGraceMs after it woke, the answered count is still below
// the requests it saw on waking.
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
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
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

#include "platform/backend.h"
#include "platform/charset.h"

namespace velorin::platform {
namespace detail {
namespace {

std::atomic<uint64_t> requests{0};  // signals received
std::atomic<uint64_t> answered{0};  // requests counted when the main loop last took one
std::atomic<int> pendingSignal{0};  // the signal of the request not yet taken; 0: none
std::atomic<int> lastSignal{0};
int wakeRead = -1;
int wakeWrite = -1;

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

// How long the forked copy may take to name the position, and how much of the name is kept.
constexpr int kReportMs = 500;
constexpr size_t kPositionBytes = 256;
// How often the watchdog looks whether the request was answered.
constexpr uint32_t kWatchStepMs = 10;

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
    const pid_t child = fork();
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

// Written with write(2): the stuck thread may hold the stdio lock of stderr.
[[noreturn]] void endProcess(int signal) {
    char position[kPositionBytes];
    const size_t length = readPosition(position, sizeof position);
    const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    char line[kPositionBytes + 128];
    const int size =
        length > 0
            ? std::snprintf(line, sizeof line,
                            "velorin: stopped by %s in %.*s, where a frame ran for more than %u ms\n", name,
                            static_cast<int>(length), position, kStopGraceMs)
            : std::snprintf(line, sizeof line, "velorin: stopped by %s; a frame ran for more than %u ms\n",
                            name, kStopGraceMs);
    if (size > 0) writeAll(STDERR_FILENO, line, std::min(static_cast<size_t>(size), sizeof line - 1));
    _exit(128 + signal);
}

void watch() {
    for (;;) {
        char byte = 0;
        const ssize_t got = read(wakeRead, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        const uint64_t target = requests.load();
        const uint32_t start = monotonicMs();
        while (answered.load() < target && monotonicMs() - start < kStopGraceMs) monotonicSleep(kWatchStepMs);
        if (answered.load() < target) endProcess(lastSignal.load());
    }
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
    if (pendingSignal.exchange(0) == 0) return;
    answered.store(requests.load());
    userSysCommand(nullptr, SC_CLOSE);
}

}  // namespace detail

void setStopPositionReporter(StopPositionReporter reporter) { detail::reporter() = std::move(reporter); }

}  // namespace velorin::platform
