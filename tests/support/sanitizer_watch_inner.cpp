// A test program for the sanitizer watch's own tests, not run by CTest:
// its one test starts the fault program with the fault that
// LENS_TEST_FAULT names and asks nothing of it, so only the watch can fail
// it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/child_process.h"

TEST(ChildFault, StartsTheFaultProgram) {
    const char* fault = std::getenv("LENS_TEST_FAULT");
    EXPECT_TRUE(RunChild({LENS_SANITIZER_FAULT, fault != nullptr ? fault : ""}).started);
}
