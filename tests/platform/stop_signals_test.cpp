// The platform's SIGINT and SIGTERM handlers stay in this process: a forked child (a library's
// helper, such as the window system's message box) has no watchdog that would act on them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

namespace velorin::platform {
namespace {

TEST(StopSignals, AForkedChildEndsOnSigtermAsUsual) {
    ASSERT_TRUE(startup(Backend::Headless).ok());  // installs the handlers
    struct sigaction ours {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &ours), 0);
    ASSERT_NE(ours.sa_handler, SIG_DFL);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the parent's handler the signal would only be noted, and the child go on.
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    // The program itself keeps them.
    struct sigaction after {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, ours.sa_handler);
    shutdown();
}

}  // namespace
}  // namespace velorin::platform
