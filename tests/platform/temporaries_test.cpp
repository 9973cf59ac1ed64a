// The held temporaries' signal rules: a thread
// started while the ending signals are blocked never runs their handler,
// and the caller's own mask comes back as it was.
#include "platform/temporaries.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <thread>

namespace {
bool Blocked(int signalNumber) {
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, signalNumber) == 1;
}

TEST(EndingSignalsTest, AThreadStartedWhileTheyAreBlockedNeverTakesThem) {
    ASSERT_FALSE(Blocked(SIGINT));
    sigset_t before;
    PlatformBlockEndingSignals(&before);
    bool inThread[3] = {};
    std::thread([&] {
        inThread[0] = Blocked(SIGINT);
        inThread[1] = Blocked(SIGTERM);
        inThread[2] = Blocked(SIGHUP);
    }).join();
    PlatformRestoreSignals(&before);
    EXPECT_TRUE(inThread[0] && inThread[1] && inThread[2]);
    EXPECT_FALSE(Blocked(SIGINT) || Blocked(SIGTERM) || Blocked(SIGHUP)) << "the caller's mask as it was";
    EXPECT_FALSE(Blocked(SIGPIPE)) << "only the ending signals";
}
}  // namespace
