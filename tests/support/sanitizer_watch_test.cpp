// The sanitizer watch: a program that a test starts, however it is
// started, writes its report into the test's own directory, ends with a
// failing status, and the test fails showing the report. The fault
// program and the test programs are built with the same sanitizer, so each
// fault is tried in the build whose sanitizer reports it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/sanitizer_watch.h"
#include "tests/support/tmux_session.h"

namespace {
enum class Sanitizer { none, address, thread };

#if defined(__SANITIZE_ADDRESS__)
constexpr Sanitizer kBuilt = Sanitizer::address;
#elif defined(__SANITIZE_THREAD__)
constexpr Sanitizer kBuilt = Sanitizer::thread;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr Sanitizer kBuilt = Sanitizer::address;
#elif __has_feature(thread_sanitizer)
constexpr Sanitizer kBuilt = Sanitizer::thread;
#else
constexpr Sanitizer kBuilt = Sanitizer::none;
#endif
#else
constexpr Sanitizer kBuilt = Sanitizer::none;
#endif

struct FaultCase {
    const char* name;
    const char* fault;       // the fault program's argument
    Sanitizer reportedBy;    // the build that reports it (the address one has UndefinedBehaviorSanitizer too)
    const char* reportText;  // a phrase of its report
};

const FaultCase kFaults[] = {
    {"HeapOverflow", "heap-overflow", Sanitizer::address, "heap-buffer-overflow"},
    {"SignedOverflow", "signed-overflow", Sanitizer::address, "signed integer overflow"},
    {"Race", "race", Sanitizer::thread, "data race"},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The faults that this build's sanitizer reports (none in a plain build).
std::vector<FaultCase> FaultsOfThisBuild() {
    std::vector<FaultCase> faults;
    for (const FaultCase& fault : kFaults)
        if (fault.reportedBy == kBuilt) faults.push_back(fault);
    return faults;
}

class ChildReportTest : public ::testing::TestWithParam<FaultCase> {
protected:
    // The reports taken, which must show the fault and only in the files.
    void ExpectReported(const std::string& standardError) {
        std::string reports = TakeSanitizerReports();
        EXPECT_NE(reports.find(GetParam().reportText), std::string::npos) << "the reports:\n" << reports;
        EXPECT_EQ(standardError.find(GetParam().reportText), std::string::npos)
            << "the report went to standard error too:\n" << standardError;
    }
};

TEST_P(ChildReportTest, AChildOfTheTestWritesItsReportThereAndEndsFailing) {
    ChildResult run = RunChild({LENS_SANITIZER_FAULT, GetParam().fault});
    ASSERT_TRUE(run.started);
    EXPECT_NE(run.status, 0) << run.err;
    ExpectReported(run.err);
}

// A pane's program is started by the tmux server, which the test started.
TEST_P(ChildReportTest, APanesProgramWritesItsReportThereAndEndsFailing) {
    std::string reason;
    if (!TmuxSession::Available(&reason)) GTEST_SKIP() << reason;
    TmuxSession tmux;
    std::string error;
    ASSERT_TRUE(tmux.Start(PaneSpec{}, {LENS_SANITIZER_FAULT, GetParam().fault}, &error)) << error;
    PaneEnd end = tmux.WaitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_TRUE(end.status > 0 || end.signal != 0) << "status " << end.status;
    ExpectReported(tmux.Capture().Dump());
}

// Nobody takes the report: the test's end fails, and shows it.
TEST_P(ChildReportTest, ATestWhoseChildReportedFailsShowingTheReport) {
    ChildResult run = RunChild({"env", std::string("LENS_TEST_FAULT=") + GetParam().fault, LENS_SANITIZER_WATCH_INNER});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("[  FAILED  ] ChildFault.StartsTheFaultProgram"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("wrote sanitizer reports"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(GetParam().reportText), std::string::npos) << run.out;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ChildReportTest);
INSTANTIATE_TEST_SUITE_P(Faults, ChildReportTest, ::testing::ValuesIn(FaultsOfThisBuild()),
                         [](const ::testing::TestParamInfo<FaultCase>& test) { return std::string(test.param.name); });

// In every build: a child without a fault leaves nothing, and its test passes.
TEST(ChildWithoutFaultTest, LeavesNoReportAndItsTestPasses) {
    ChildResult run = RunChild({LENS_SANITIZER_FAULT});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TakeSanitizerReports(), "");
    ChildResult inner = RunChild({LENS_SANITIZER_WATCH_INNER});
    EXPECT_EQ(inner.status, 0) << inner.out;
    EXPECT_NE(inner.out.find("[  PASSED  ] 1 test"), std::string::npos) << inner.out;
}
}  // namespace
