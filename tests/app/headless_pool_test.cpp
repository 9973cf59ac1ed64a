// The pool of report and convert, without a screen: a large one has its
// pages made by a helper, which stays until the pool is given back, so
// that it is never over and not joined, whatever ends the program
// meanwhile (a signal in the middle of a report joins nothing).
#include <gtest/gtest.h>

#include <chrono>

#include "app/pool_input.h"
#include "capture/buffer_pool.h"
#include "tests/support/thread_count.h"

namespace {
TEST(HeadlessPoolTest, ThePageHelperStaysUntilThePoolIsGivenBack) {
    // 1000 records of 1522 bytes: past the size from which a helper makes
    // the pages.
    ASSERT_TRUE(SizeHeadlessPool("report", 1514, 1000, false));
    size_t withHelper = ThreadCount();
    EXPECT_EQ(bufferPool.allocatedCount, 1000);
    EXPECT_FALSE(ThreadCountFallsTo(withHelper - 1, std::chrono::milliseconds(60))) << "the helper ended on its own";
    FreeHeadlessPool();
    EXPECT_EQ(ThreadCount(), withHelper - 1) << "giving the pool back joined the helper";
    EXPECT_EQ(bufferPool.allocatedCount, 0);
}

// A small pool's pages come as they are used: no helper.
TEST(HeadlessPoolTest, ASmallPoolHasNoHelper) {
    size_t before = ThreadCount();
    ASSERT_TRUE(SizeHeadlessPool("report", 32, 100, false));
    EXPECT_EQ(ThreadCount(), before);
    FreeHeadlessPool();
}
}  // namespace
